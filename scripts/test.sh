#!/usr/bin/env bash
# Builds and runs the whole test suite: once in a normal build (with the plug-in
# binaries, which the host test loads) and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. GUI tests run on a virtual display.
#
#   bash scripts/test.sh            every stage
#   bash scripts/test.sh asan       only the named stage(s)
#
# A new stage is one function stage_<name> plus its name in all_stages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup-deps.sh

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$root/.cache/ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

all_stages=(normal asan)

# configure_and_build <build dir> <target> [cmake options...]
configure_and_build() {
    local dir=$1 target=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs" --target "$target"
}

# run_ctest <build dir>: the tests of one build tree, on a virtual display.
run_ctest() {
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600
}

stage_normal() {
    configure_and_build build/tests all -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_ctest build/tests
}

stage_asan() {
    configure_and_build build/asan zevra_all_tests -DCMAKE_BUILD_TYPE=Debug -DZEVRA_SANITIZE=ON \
        -DZEVRA_BUILD_BENCHMARKS=OFF -DZEVRA_BUILD_TOOLS=OFF -DZEVRA_HOST_TESTS=OFF
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    LSAN_OPTIONS="suppressions=$root/tests/common/lsan.supp:print_suppressions=0" \
        run_ctest build/asan
}

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")

for stage in "${stages[@]}"; do
    if ! declare -F "stage_$stage" > /dev/null; then
        echo "unknown stage: $stage (stages: ${all_stages[*]})" >&2
        exit 2
    fi
    echo "== $stage =="
    start=$SECONDS
    "stage_$stage"
    echo "== $stage passed in $((SECONDS - start)) s =="
done
