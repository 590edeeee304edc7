#!/usr/bin/env bash
# Installs what is needed, builds, and runs the game on the sample bundle built beside the
# program, in a window when a display is there (headless with --frames or without one),
# with its saved files in the default app-data folder ($XDG_DATA_HOME/cascade, else
# ~/.local/share/cascade). Arguments are passed on to the
# program (see --help); paths in them are taken from the folder this is run in.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh"
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
build=$root/build/default
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target game_runner
exec "$build/tools/game/game" "$@"
