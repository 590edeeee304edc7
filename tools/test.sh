#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: once with GCC, and once with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz targets.
# Last, clang under ThreadSanitizer builds and runs only the thread tests (label "thread").
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"

jobs=$(nproc)
export ALSOFT_DRIVERS=null
status=0

run_config() { # name, cmake options...; BUILD_TARGETS and TEST_LABEL narrow a run
    local name=$1
    shift
    echo "== $name"
    cmake -S . -B "build/$name" -G Ninja "$@" > "build/$name.configure.log" 2>&1 ||
        { cat "build/$name.configure.log"; return 1; }
    cmake --build "build/$name" -j "$jobs" ${BUILD_TARGETS:+--target $BUILD_TARGETS} || return 1
    ctest --test-dir "build/$name" -j "$jobs" --output-on-failure --timeout 600 \
        ${TEST_LABEL:+-L "$TEST_LABEL" --no-tests=error} || return 1
}

mkdir -p build
run_config default -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    run_config sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DPROJECT_SANITIZE=address -DPROJECT_FUZZ=ON || status=1
BUILD_TARGETS="lang_thread_tests net_thread_tests common_online_tests platform_quartzcore_tests framework_ios_thread_tests audio_thread_tests" TEST_LABEL=thread TSAN_OPTIONS=halt_on_error=1 \
    run_config tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DPROJECT_SANITIZE=thread || status=1
exit $status
