#!/usr/bin/env bash
# Installs what is needed, builds, and runs the game headless on the shipped sample
# bundle, with its app-data folder in the build tree. Arguments are passed on to the
# program (--frames N, --size WxH, --capture FILE, or other --bundle and --appdata
# folders).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
mkdir -p build
cmake -S . -B build/default -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > build/default.configure.log 2>&1 ||
    { cat build/default.configure.log; exit 1; }
cmake --build build/default -j "$(nproc)" --target game_runner
exec build/default/tools/game/game --bundle build/default/bundle \
    --appdata build/default/appdata "$@"
