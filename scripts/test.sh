#!/usr/bin/env bash
# Builds and runs the whole test suite in four stages, each in its own build tree
# under build/; GUI tests run on a virtual display:
#   normal  every test program, the plug-in binaries, the host test that loads
#           the built VST3 and LV2, the LV2 label check that reads the bundle
#           with lilv, and the checks of the harness and scripts in tests/scripts
#           (RelWithDebInfo, build/tests)
#   asan    every test program under AddressSanitizer and UndefinedBehaviorSanitizer
#           (Debug, build/asan; no host test, tools or benchmarks)
#   tsan    the test programs that start threads of their own (listed in tsan_suites)
#           under ThreadSanitizer (build/tsan)
#   ardour  (only when named) the plug-in's round trip through a headless Ardour
#           session (insert, render, save, reopen, render), 20 times as LV2 and 20
#           times as VST3, on a live virtual display (tests/host/ardour; build/tests;
#           ZEVRA_ARDOUR_RUNS changes the count); any crash or failed run fails it
#   fuzz    libFuzzer (clang) on the host chunk codec, the slot blobs, preset-file
#           text and the XML reader, 60 s each from the seed corpus (build/fuzz;
#           ZEVRA_FUZZ_SECONDS changes the time); their scratch folders are removed
#           when it ends
#
#   bash scripts/test.sh            every stage but those run only when named
#   bash scripts/test.sh asan       only the named stage(s)
#
# A new stage is one function stage_<name> plus its name in all_stages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup-deps.sh

# The build runs the plug-in (JUCE's LV2 step loads it to describe it), and the plug-in
# installs its factory presets under HOME, over the user's edits of them: everything
# after the set-up runs with a HOME of its own, removed at the end, so the run never
# touches the developer's presets. Each test program still makes a scratch HOME of its own.
run_home=$(mktemp -d "${TMPDIR:-/tmp}/zevra-test-run-home.XXXXXX")
trap 'rm -rf "$run_home"' EXIT
trap 'exit 130' INT TERM HUP
export HOME=$run_home

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$root/.cache/ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

all_stages=(normal asan tsan fuzz)
# Stages that run only when named.
named_stages=(ardour)

# configure_and_build <build dir> "<target> [target...]" [cmake options...]
configure_and_build() {
    local dir=$1 targets
    read -ra targets <<< "$2"
    shift 2
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
}

# run_ctest <build dir>: the tests of one build tree, on a virtual display: each test in
# its own process, and each program once more whole in a shuffled order
# (<suite>.whole_shuffled; the seed it prints repeats the order).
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

# The test programs whose tests start threads of their own, run under ThreadSanitizer:
# the tests/ folder, then after a colon a gtest filter when only some of its tests
# start threads (the slot stress test; the slot and host-chunk tests; the real-time tests
# with their automation; the change flags raised on two threads; the editor under
# automation from another thread and torn down while audio runs; a dialog's finish
# functions racing; the window test automated from another thread). The hostile-XML
# test is left out: its thread only watches for a parse that never returns, giving each
# up to 60 s, a limit set for a normal build that ThreadSanitizer's slowdown could reach.
tsan_suites=(
    stress
    state
    processor:RealTime.*
    foundation:ChangeNotification.*
    editor:EditorLifetimeTest.*:EditorBindingTest.*:EditorRefreshTest.*:EditorPanelTest.*
    ui_kit_widgets:DialogFixture.FinishFunctionsRaceToOneResult
    editor_window:EditorOnScreen.RestackingKeepsTheFocusOfATextFieldInADialog
)

# Those programs under ThreadSanitizer (build/tsan), one after another on a virtual
# display, each stopped after ZEVRA_TSAN_TIMEOUT seconds (600). Reports in JUCE's own
# code are suppressed in tests/common/tsan.supp; any other report fails the stage.
stage_tsan() {
    local entry suite filter targets=()
    for entry in "${tsan_suites[@]}"; do
        targets+=("zevra_${entry%%:*}_tests")
    done
    configure_and_build build/tsan "${targets[*]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEVRA_TSAN=ON \
        -DZEVRA_BUILD_BENCHMARKS=OFF -DZEVRA_BUILD_TOOLS=OFF -DZEVRA_HOST_TESTS=OFF
    for entry in "${tsan_suites[@]}"; do
        suite=${entry%%:*}
        filter=*
        [ "$suite" = "$entry" ] || filter=${entry#*:}
        echo "-- tsan: $suite ($filter)"
        TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/common/tsan.supp" \
            timeout "${ZEVRA_TSAN_TIMEOUT:-600}" xvfb-run -a -s "-screen 0 1280x1024x24" \
            "build/tsan/tests/zevra_${suite}_tests" --gtest_filter="$filter"
    done
}

# The plug-in in a real host: Ardour's headless session tool loads the built LV2 and
# VST3 on a live virtual display, as a desktop has one, and takes each through a
# saved and reopened session. Each of the tool's phases is stopped after 5 minutes,
# the whole stage after 30.
stage_ardour() {
    bash scripts/setup-deps.sh ardour sox
    configure_and_build build/tests "ZEVRA_VST3 ZEVRA_LV2" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    timeout 1800 xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash tests/host/ardour/run-round-trips.sh build/tests/ZEVRA_artefacts/RelWithDebInfo "${ZEVRA_ARDOUR_RUNS:-20}"
}

# The state fuzzers (clang, libFuzzer with ASan and UBSan), 60 s each from the seed
# corpus: the host chunk, the slot blobs and preset-file text (seeded also with the
# factory presets), and the XML reader, whose tree must equal juce::XmlDocument's under
# the C and a UTF-8 locale for every text it accepts (seeded with the preset texts,
# guided by tests/fuzz/xml.dict). A crash, leak, out-of-memory, sanitizer report or an
# input that runs longer than the per-input limit fails the stage at once, with the input saved
# as build/fuzz/<fuzzer>-<kind>-<hash>.
#
# Each fuzzer makes its scratch HOME (zevra-fuzz-home*) in the temporary folder: the
# stage points TMPDIR at a folder of its own and removes it when it ends, passed,
# failed, crashed or interrupted.
stage_fuzz() {
    CC=clang-14 CXX=clang++-14 configure_and_build build/fuzz zevra_fuzzers -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZEVRA_FUZZ=ON -DZEVRA_BUILD_BENCHMARKS=OFF -DZEVRA_BUILD_TOOLS=OFF -DZEVRA_HOST_TESTS=OFF
    (
        scratch=$(mktemp -d "${TMPDIR:-/tmp}/zevra-fuzz.XXXXXX")
        trap 'rm -rf "$scratch"' EXIT
        trap 'exit 130' INT TERM HUP
        export TMPDIR=$scratch
        for name in set_state blob_apply preset_load xml_reader; do
            seeds=("tests/fuzz/corpus/$name")
            [ "$name" = preset_load ] && seeds+=(source/resources/presets)
            options=()
            if [ "$name" = xml_reader ]; then
                seeds=(tests/fuzz/corpus/preset_load source/resources/presets)
                options=(-dict=tests/fuzz/xml.dict)
            fi
            mkdir -p "build/fuzz/corpus/$name"
            if ! ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
                "build/fuzz/tests/fuzz/zevra_fuzz_$name" -max_total_time="${ZEVRA_FUZZ_SECONDS:-60}" \
                -timeout="${ZEVRA_FUZZ_INPUT_SECONDS:-5}" -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=65536 \
                -print_final_stats=1 -artifact_prefix="build/fuzz/$name-" "${options[@]}" \
                "build/fuzz/corpus/$name" "${seeds[@]}"; then
                echo "fuzz: zevra_fuzz_$name failed; its input is saved as build/fuzz/$name-*" >&2
                exit 1
            fi
        done
    )
}

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")

for stage in "${stages[@]}"; do
    if ! declare -F "stage_$stage" > /dev/null; then
        echo "unknown stage: $stage (stages: ${all_stages[*]} ${named_stages[*]})" >&2
        exit 2
    fi
    echo "== $stage =="
    start=$SECONDS
    "stage_$stage"
    echo "== $stage passed in $((SECONDS - start)) s =="
done
