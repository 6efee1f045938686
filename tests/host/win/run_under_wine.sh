#!/usr/bin/env bash
# The Windows layer's tests: the cross build (layer, resources, driver), the driver under wine
# on a virtual X server, then the resources read back with icoutils.
# usage: run_under_wine.sh <source root> <work folder> <cmake> <wine64>
set -euo pipefail
source_root="$1"; work="$2"; cmake="$3"; wine="$4"

"$cmake" -S "$source_root/tests/host/win" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_TOOLCHAIN_FILE="$source_root/cmake/mingw-w64-x86_64.cmake" >"$work.configure.log" \
    || { cat "$work.configure.log"; exit 1; }
"$cmake" --build "$work/build" --parallel "${JOBS:-2}"
driver="$work/build/host_win_tests.exe"

# A prefix of the tests' own, made on the first run; no Mono or Gecko asked for.
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
status=0
xvfb-run -a "$wine" "$driver" || status=$?
# The prefix's server goes with the run (it would linger for seconds holding the prefix).
wineserver -k 2>/dev/null || true

python3 "$source_root/tests/host/win/check_resources.py" "$driver" || status=1
exit $status
