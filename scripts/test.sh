#!/usr/bin/env bash
# Installs what is needed, checks that no include points up a layer, builds every
# test and runs them all. Exits non-zero on any failure; prints how long the build and
# the tests took.
#   TSY_SANITIZE=1  builds and runs them with AddressSanitizer and UndefinedBehaviorSanitizer
#                   (in build-tests-asan). Run it before handing work in: on a 2-core machine
#                   the sanitized build and run take about twice as long, which CI cannot afford.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitize="${TSY_SANITIZE:-0}"
if [ "$sanitize" = 1 ]; then
    build="${TSY_TEST_BUILD_DIR:-$root/build-tests-asan}"
    sanitize_flag=ON
else
    build="${TSY_TEST_BUILD_DIR:-$root/build-tests}"
    sanitize_flag=OFF
fi

"$root/scripts/install-deps.sh"
bash "$root/scripts/check-layers.sh" "$root"
bash "$root/scripts/check-glyphs.sh" "$root"
bash "$root/scripts/check-api.sh" "$root"

# ccache serves the build folder again: paths below the checkout are hashed relative to it, and
# the working folder, which -g would add, is left out. The sources load a precompiled header,
# which ccache caches only with pch_defines; the header differs per folder, so a fresh clone
# builds without the cache. The cache must not drop what a whole build made.
export CCACHE_SLOPPINESS="time_macros,include_file_mtime,include_file_ctime,pch_defines"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

started=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
    -DTSY_SHARED_APP=ON -DTSY_WERROR=ON -DTSY_SANITIZE="$sanitize_flag" -DTSY_BUILD_TESTS=ON -DTSY_BUILD_BENCH=OFF \
    -DTSY_UNITY=ON
cmake --build "$build" --parallel "$(nproc)"
built=$(date +%s)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# Roads labelled "pending" still find faults of the program that are not mended yet: they are
# named here with the reason, and `ctest --test-dir <build> -L pending` runs them.
if [ -s "$build/tests/roads/pending-roads.txt" ]; then
    echo "roads not run (pending):"
    sed 's/^/  /' "$build/tests/roads/pending-roads.txt"
fi
# The roads spend most of their time waiting on the program under test, a reader's pause or the
# engine's silence, not on the processor: they run after the in-process tests, more at a time.
roads_parallel="${TSY_ROADS_PARALLEL:-$(( $(nproc) * 2 > 4 ? $(nproc) * 2 : 4 ))}"
# The in-process tests too wait about half of their time (on the double's answers, timers, child
# processes): half as many again as there are cores keep the cores busy (on two, three at a time).
# Sanitized, they work twice as hard: one a core.
if [ "$sanitize" = 1 ]; then
    tests_parallel="${TSY_TESTS_PARALLEL:-$(nproc)}"
else
    tests_parallel="${TSY_TESTS_PARALLEL:-$(( $(nproc) + ($(nproc) + 1) / 2 ))}"
fi
ctest --test-dir "$build" --output-on-failure --parallel "$tests_parallel" -LE 'pending|road' | tee "$build/ctest.out" || status=$?
ctest --test-dir "$build" --output-on-failure --parallel "$roads_parallel" -L road -LE pending | tee "$build/ctest-roads.out" || status=$?
tested=$(date +%s)

# Fuzzing, when clang is here: each libFuzzer target of fuzz/ for a few seconds from its
# kept inputs (fuzz/corpus/<target>/). New inputs go to a scratch folder; a failing input
# is left in the fuzz build folder, to be kept as a seed (its replay test then runs it).
# The clang build costs about as much again as the libraries: it runs only when the run so far
# leaves room for it well under the time CI allows (TSY_FUZZ_START_BEFORE seconds after the start).
fuzzed=$tested
clang="$(command -v clang++-14 || command -v clang++ || true)"
start_before="${TSY_FUZZ_START_BEFORE:-600}"
if [ -n "$clang" ] && [ $((tested - started)) -ge "$start_before" ]; then
    echo "fuzzing skipped: the build and the tests took $((tested - started)) s (over ${start_before} s); the kept inputs ran as tests"
elif [ -n "$clang" ]; then
    fuzzbuild="${TSY_FUZZ_BUILD_DIR:-$root/build-fuzz}"
    seconds="${TSY_FUZZ_SECONDS:-5}"
    targets=$(ls "$root/fuzz/corpus")
    cmake -S "$root" -B "$fuzzbuild" -G Ninja -DCMAKE_CXX_COMPILER="$clang" \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
        -DTSY_FUZZ=ON -DTSY_BUILD_TESTS=OFF -DTSY_BUILD_BENCH=OFF >/dev/null
    # shellcheck disable=SC2046
    cmake --build "$fuzzbuild" --parallel "$(nproc)" --target $(printf 'fuzz_%s ' $targets)
    for target in $targets; do
        scratch=$(mktemp -d)
        if "$fuzzbuild/fuzz/fuzz_$target" "$scratch" "$root/fuzz/corpus/$target" -max_total_time="$seconds" \
            -artifact_prefix="$fuzzbuild/fuzz_$target-" >"$fuzzbuild/fuzz_$target.log" 2>&1; then
            echo "fuzz_$target: $(grep -Eo '#[0-9]+' "$fuzzbuild/fuzz_$target.log" | tail -n 1 | tr -d '#') runs, no failure"
        else
            echo "fuzz_$target FAILED; copy the input named below into fuzz/corpus/$target/:"
            tail -n 40 "$fuzzbuild/fuzz_$target.log"
            status=1
        fi
        rm -rf "$scratch"
    done
    fuzzed=$(date +%s)
else
    echo "no clang: fuzzing skipped (the kept inputs ran as tests)"
fi

echo "build: $((built - started)) s, tests: $((tested - built)) s, fuzzing: $((fuzzed - tested)) s ($(nproc) cores)"
# CTest's own summaries, the in-process tests' and the roads', stay the last lines.
grep -hE '^[0-9]+% tests passed' "$build/ctest.out" "$build/ctest-roads.out" || true
exit "$status"
