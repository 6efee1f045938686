#!/usr/bin/env bash
# Opt-in: the tools that cross-build the Windows layer of the host program and run its tests
# under wine (about 170 MB). install-deps.sh alone and CI do not install them; without them
# CMake leaves the host_win_layer test out and says so.
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" g++-mingw-w64-x86-64-posix wine wine64 icoutils
