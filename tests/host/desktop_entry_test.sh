#!/usr/bin/env bash
# The desktop files as installed: `cmake --install` of the desktop component into a fresh prefix,
# the entry validated by desktop-file-validate, one icon per hicolor size at that size.
# usage: desktop_entry_test.sh <cmake> <build folder>
set -euo pipefail
cmake="$1"; build="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing (scripts/install-deps.sh installs desktop-file-utils)"; exit 1; }
"$cmake" --install "$build" --prefix "$prefix" --component desktop >/dev/null

entry="$prefix/share/applications/tessaryn.desktop"
desktop-file-validate "$entry"
grep -qx "Exec=tessaryn" "$entry" || { echo "the entry does not start tessaryn"; exit 1; }
grep -qx "Icon=tessaryn" "$entry" || { echo "the entry does not name the icon tessaryn"; exit 1; }

for size in 16 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/tessaryn.png"
    [ -f "$icon" ] || { echo "no ${size} px icon: $icon"; exit 1; }
    # A PNG's width and height are the two big-endian words after its signature and IHDR tag.
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || { echo "the ${size} px icon is ${width}x${height}"; exit 1; }
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/tessaryn.svg" ] || { echo "no scalable icon"; exit 1; }
echo "desktop entry and icons: ok"
