#!/usr/bin/env bash
# Lists every include in app/ that points up a layer, and fails when there is one.
#   platform (0) < engine_connection (1) < kit (2) < features (3) < shell (4)
# The engine layer also uses no Qt Widgets header. Usage: check-layers.sh [repository root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
app="$root/app"

layer_of() {
    case "$1" in
        platform) echo 0 ;;
        engine_connection) echo 1 ;;
        kit) echo 2 ;;
        shell) echo 4 ;;
        *) echo 3 ;; # every feature folder
    esac
}

widgets_dir=""
for d in /usr/include/x86_64-linux-gnu/qt6/QtWidgets /usr/include/qt6/QtWidgets; do
    [ -d "$d" ] && widgets_dir="$d" && break
done

status=0
while IFS= read -r -d '' file; do
    rel="${file#"$app"/}"
    own="${rel%%/*}"
    own_layer=$(layer_of "$own")
    while IFS= read -r line; do
        lineno="${line%%:*}"
        target="${line#*:}"
        target="${target#*\"}"
        target="${target%%\"*}"
        top="${target%%/*}"
        [ "$top" = "$target" ] && continue # a file of the same folder
        [ -d "$app/$top" ] || continue     # not one of ours
        if [ "$(layer_of "$top")" -gt "$own_layer" ]; then
            echo "app/$rel:$lineno: includes \"$target\", a layer above $own/"
            status=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
    if [ "$own_layer" -eq 1 ] && [ -n "$widgets_dir" ]; then
        while IFS= read -r line; do
            lineno="${line%%:*}"
            header="${line#*<}"
            header="${header%%>*}"
            header="${header#QtWidgets/}"
            if [ -e "$widgets_dir/$header" ] || [[ "$line" == *"<QtWidgets"* ]]; then
                echo "app/$rel:$lineno: includes <$header>: the engine layer uses no widgets"
                status=1
            fi
        done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file" || true)
    fi
done < <(find "$app" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ "$status" -eq 0 ]; then
    echo "layers: no include points up"
fi
exit "$status"
