#!/usr/bin/env bash
# Installs what is needed, checks that no include points up a layer, builds every
# test with AddressSanitizer and UndefinedBehaviorSanitizer, and runs them all.
# Exits non-zero on any failure; prints how long the build and the tests took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TSY_TEST_BUILD_DIR:-$root/build-tests}"

"$root/scripts/install-deps.sh"
bash "$root/scripts/check-layers.sh" "$root"

# ccache can reuse objects built with precompiled headers only with these.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_BASEDIR="$root"

started=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
    -DTSY_SHARED_APP=ON -DTSY_WERROR=ON -DTSY_SANITIZE=ON -DTSY_BUILD_TESTS=ON -DTSY_BUILD_BENCH=OFF
cmake --build "$build" --parallel "$(nproc)"
built=$(date +%s)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" | tee "$build/ctest.out" || status=$?
tested=$(date +%s)

echo "build: $((built - started)) s, tests: $((tested - built)) s ($(nproc) cores)"
# CTest's own summary stays the last line.
grep -E '^[0-9]+% tests passed' "$build/ctest.out" | tail -n 1 || true
exit "$status"
