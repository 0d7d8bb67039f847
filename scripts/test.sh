#!/usr/bin/env bash
# Builds and runs the whole test suite: once in a normal build (with the plug-in
# binaries, which the host test loads) and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. GUI tests run on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup-deps.sh

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$root/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

run_ctest() {
    local dir=$1
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

echo "== normal build =="
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/tests -j "$jobs"
run_ctest build/tests

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEVRA_SANITIZE=ON \
      -DZEVRA_BUILD_BENCHMARKS=OFF -DZEVRA_BUILD_TOOLS=OFF -DZEVRA_HOST_TESTS=OFF
cmake --build build/asan -j "$jobs" --target zevra_all_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/common/lsan.supp:print_suppressions=0"
run_ctest build/asan
