#!/usr/bin/env bash
# The layer check passes on the tree and fails on a copy with an include planted
# a layer too high, naming the file and the include.
set -euo pipefail
repo="$1"
check="$repo/scripts/check-layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

bash "$check" "$repo" > "$work/tree.out" || { cat "$work/tree.out"; fail "the tree itself has an upward include"; }

plant() { # plant <file relative to app/> <line>; runs the check on a fresh copy
    rm -rf "$work/copy"; mkdir -p "$work/copy"
    cp -r "$repo/app" "$work/copy/app"
    printf '%s\n' "$2" >> "$work/copy/app/$1"
    if bash "$check" "$work/copy" > "$work/out" 2>&1; then
        fail "planted $2 in $1, and the check passed"
    fi
    grep -q "app/$1" "$work/out" || { cat "$work/out"; fail "the report does not name $1"; }
}

plant kit/pageparts/frames.cpp '#include "shell/router/routes.h"'
plant engine_connection/engine_client.cpp '#include "kit/theme/theme.h"'
plant accounts/login_screen.cpp '#include "shell/frame/app_frame.h"'
plant platform/cells/cells.cpp '#include "engine_connection/engine_state.h"'
plant engine_connection/engine_state.cpp '#include <QWidget>'
plant engine_connection/engine_state.h '#include <QtWidgets/QLabel>'

echo "the check passes on the tree and fails on every planted include"
