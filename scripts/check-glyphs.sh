#!/usr/bin/env bash
# Every glyph of the icon font is named once, in app/kit/theme/icons.h, and the rest of
# the app uses those names. Lists each glyph value written anywhere else in app/ (a code
# point of the font's private-use area, U+E000 to U+F8FF, as 0xe… or \ue…) and each value
# icons.h declares twice, and fails when there is one. Usage: check-glyphs.sh [repository root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
app="$root/app"
icons="kit/theme/icons.h"
status=0

# A code point outside icons.h: a hex literal of exactly four digits, or a \u escape.
if found=$(cd "$app" && grep -rnIE --include='*.cpp' --include='*.h' \
        '(\b0[xX]([eE][0-9a-fA-F]|[fF][0-8])[0-9a-fA-F]{2}\b)|(\\u([eE][0-9a-fA-F]|[fF][0-8])[0-9a-fA-F]{2})' . \
        | sed 's|^\./||' | grep -v "^$icons:"); then
    while IFS= read -r line; do
        echo "app/${line%%:*}:$(cut -d: -f2 <<< "$line"): a glyph value outside $icons; name it there and use icons::"
    done <<< "$found"
    status=1
fi

# A value declared twice in icons.h.
dups=$(grep -oE 'Icon [A-Za-z0-9_]+\{0[xX][0-9a-fA-F]+\}' "$app/$icons" \
    | sed -E 's/Icon ([A-Za-z0-9_]+)\{0[xX]([0-9a-fA-F]+)\}/\L\2\E \1/' | sort \
    | awk '{ names[$1] = names[$1] " " $2; count[$1]++ } END { for (v in count) if (count[v] > 1) print v ":" names[v] }')
if [ -n "$dups" ]; then
    while IFS= read -r d; do
        echo "app/$icons: the glyph 0x${d%%:*} is declared more than once:${d#*:}"
    done <<< "$dups"
    status=1
fi

[ "$status" -eq 0 ] && echo "every glyph is named once, in app/$icons"
exit "$status"
