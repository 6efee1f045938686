#!/usr/bin/env bash
# The glyph check passes on the tree and fails on a copy with a glyph value written outside
# icons.h, or one value declared twice in it, naming the file and the line.
set -euo pipefail
repo="$1"
check="$repo/scripts/check-glyphs.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

bash "$check" "$repo" > "$work/tree.out" || { cat "$work/tree.out"; fail "the tree itself has a glyph the check refuses"; }

fresh() { rm -rf "$work/copy"; mkdir -p "$work/copy"; cp -r "$repo/app" "$work/copy/app"; }

# plant <file relative to app/> <line> <expected text>: appends the line to a fresh copy's
# file; the check fails and its report names where the line landed and the expected text.
plant() {
    fresh
    printf '%s\n' "$2" >> "$work/copy/app/$1"
    local at="app/$1:$(wc -l < "$work/copy/app/$1")"
    if bash "$check" "$work/copy" > "$work/out" 2>&1; then
        fail "planted $2 in $1, and the check passed"
    fi
    grep -qF -- "$at: $3" "$work/out" || { cat "$work/out"; fail "planted $2 in $1: the report lacks: $at: $3"; }
}

plant settings/backups_tab.cpp 'constexpr kit::Icon kDeleteIcon{0xe872};' 'a glyph value outside'
plant tracking/sheet_parts.h 'inline constexpr kit::Icon more{0xE5D4}; // more_vert' 'a glyph value outside'
plant shell/frame/sidebar_destinations.cpp '    d(loc::help(), "Aide", "Help", 0xf1c4),' 'a glyph value outside'
plant search/search_screen.cpp 'const QString glyph = QStringLiteral("\ue8b6");' 'a glyph value outside'
plant kit/widgets/icon_button.cpp 'const Icon fallback{0xe000};' 'a glyph value outside'

# Values that are not glyphs pass: colours, other code points, longer literals.
fresh
printf '%s\n' 'constexpr QRgb kInk = 0xffe0e0e0;' 'constexpr char16_t kEllipsis = 0x2026;' 'const int mask = 0xe0;' \
    >> "$work/copy/app/search/search_screen.cpp"
bash "$check" "$work/copy" > "$work/out" 2>&1 || { cat "$work/out"; fail "values that are not glyphs were refused"; }

# One value under two names in icons.h.
fresh
sed -i 's|^} // namespace icons|inline constexpr Icon trash{0xe872};\n&|' "$work/copy/app/kit/theme/icons.h"
if bash "$check" "$work/copy" > "$work/out" 2>&1; then
    fail "a value declared twice in icons.h, and the check passed"
fi
grep -qF 'the glyph 0xe872 is declared more than once: remove trash' "$work/out" || { cat "$work/out"; fail "the report lacks the doubled value and its names"; }

echo "the check passes on the tree and fails on every planted glyph"
