#!/usr/bin/env bash
# Lists every include in app/ that points up a layer, from a feature to a feature not
# ranked below it, or from a kit folder to a kit folder not ranked below it, and fails
# when there is one.
#   platform (0) < engine_connection (1) < kit (2) < features (3) < shell (4)
# The engine layer also uses no Qt Widgets header. Usage: check-layers.sh [repository root]
# One grep over the tree and one awk pass: forking per include line took a minute.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
app="$root/app"

# The order among the feature folders (docs/ARCHITECTURE.md, "Layers and folders"): a
# feature includes its own folder and features of a lower rank only, so features of one
# rank never include each other and no two features can include each other. Every feature
# folder has a rank; a folder is written here before its first file lands.
ranks='
1 accounts ai cv help
2 connection profile settings
3 opportunities sync
4 organisations search tracking
5 automation dashboard monitors sources workspaces
'

# The same order inside the kit (docs/ARCHITECTURE.md, "Layers and folders", the kit's
# table): a kit folder includes its own files and kit folders of a lower rank only. Theme
# holds the icons and styled labels every widget draws with; widgets lay out with layout (a
# dialog's closing row); forms show the restored-text notice, a widget; dialogs keep their
# fields' typed texts (forms), and so does every registered screen (navigation); page parts
# say "Copied" with a snackbar (dialogs). Every kit folder has a rank.
kit_ranks='
0 a11y format
1 errors theme
2 layout
3 widgets
4 forms
5 dialogs navigation
6 notifications pageparts settings
7 actions legal licences
'

widgets_dir=""
for d in /usr/include/x86_64-linux-gnu/qt6/QtWidgets /usr/include/qt6/QtWidgets; do
    [ -d "$d" ] && widgets_dir="$d" && break
done

# Our top folders: an include whose first component is not one of them is not ours.
folders=$(find "$app" -mindepth 1 -maxdepth 1 -type d -printf '%f ')
# The Qt Widgets headers, by name, for the engine layer's check.
widgets=""
[ -n "$widgets_dir" ] && widgets=$(find "$widgets_dir" -maxdepth 1 -printf '%f ')

# The kit's folders, for the check that each has a rank.
kit_folders=""
[ -d "$app/kit" ] && kit_folders=$(find "$app/kit" -mindepth 1 -maxdepth 1 -type d -printf '%f ')

status=0
(cd "$app" && grep -rnH --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' . || true) |
    awk -v folders="$folders" -v widgets="$widgets" -v ranks="${ranks//$'\n'/;}" \
        -v kit_folders="$kit_folders" -v kit_ranks="${kit_ranks//$'\n'/;}" '
    function layer(d) {
        if (d == "platform") return 0
        if (d == "engine_connection") return 1
        if (d == "kit") return 2
        if (d == "shell") return 4
        return 3
    }
    # Reads "<rank> <folder>…" rows, separated by ";", into into[folder] = rank.
    function read_ranks(text, into, prefix,    n, i, m, j, rows, row) {
        n = split(text, rows, ";")
        for (i = 1; i <= n; i++) {
            m = split(rows[i], row, " ")
            for (j = 2; j <= m; j++) {
                if (row[j] in into) {
                    printf "scripts/check-layers.sh: %s%s/ has two ranks, %d and %s\n", prefix, row[j], into[row[j]], row[1]
                    bad = 1
                }
                into[row[j]] = row[1] + 0
            }
        }
    }
    BEGIN {
        n = split(folders, f, " "); for (i = 1; i <= n; i++) ours[f[i]] = 1
        n = split(widgets, w, " "); for (i = 1; i <= n; i++) widget[w[i]] = 1
        n = split(kit_folders, f, " "); for (i = 1; i <= n; i++) kit_dir[f[i]] = 1
        bad = 0
        read_ranks(ranks, rank, "")
        read_ranks(kit_ranks, kit_rank, "kit/")
        for (d in ours) if (layer(d) == 3 && !(d in rank)) {
            printf "app/%s/: a feature folder with no rank: give it one in scripts/check-layers.sh\n", d
            bad = 1
        }
        for (d in kit_dir) if (!(d in kit_rank)) {
            printf "app/kit/%s/: a kit folder with no rank: give it one in scripts/check-layers.sh\n", d
            bad = 1
        }
    }
    {
        # ./<rel>:<line>:<text>
        first = index($0, ":"); file = substr($0, 3, first - 3); rest = substr($0, first + 1)
        second = index(rest, ":"); lineno = substr(rest, 1, second - 1); text = substr(rest, second + 1)
        own = file; sub(/\/.*/, "", own)
        target = ""
        if (match(text, /"[^"]*"/) || match(text, /<[^>]*>/)) target = substr(text, RSTART + 1, RLENGTH - 2)
        top = target; sub(/\/.*/, "", top)
        if (top != target && (top in ours)) {
            if (layer(top) > layer(own)) {
                printf "app/%s:%s: includes \"%s\", a layer above %s/\n", file, lineno, target, own
                bad = 1
            } else if (layer(own) == 3 && layer(top) == 3 && top != own && \
                       (own in rank) && (top in rank) && rank[top] >= rank[own]) {
                printf "app/%s:%s: includes \"%s\" of %s/ (rank %d): %s/ (rank %d) includes only features ranked below it\n", \
                    file, lineno, target, top, rank[top], own, rank[own]
                bad = 1
            } else if (own == "kit" && top == "kit") {
                # kit/<folder>/…: the folder of the including file and of the included one
                from = file; sub(/^kit\//, "", from); kit_own = from; sub(/\/.*/, "", kit_own)
                to = target; sub(/^kit\//, "", to); kit_top = to; sub(/\/.*/, "", kit_top)
                if (kit_own != from && kit_top != to && kit_own != kit_top && \
                    (kit_own in kit_rank) && (kit_top in kit_rank) && kit_rank[kit_top] >= kit_rank[kit_own]) {
                    printf "app/%s:%s: includes \"%s\" of kit/%s/ (rank %d): kit/%s/ (rank %d) includes only kit folders ranked below it\n", \
                        file, lineno, target, kit_top, kit_rank[kit_top], kit_own, kit_rank[kit_own]
                    bad = 1
                }
            }
        } else if (layer(own) == 1 && match(text, /<Q[^>]*>/)) {
            header = substr(text, RSTART + 1, RLENGTH - 2)
            if (header ~ /^QtWidgets/) { sub(/^QtWidgets\//, "", header); hit = 1 } else hit = (header in widget)
            if (hit) {
                printf "app/%s:%s: includes <%s>: the engine layer uses no widgets\n", file, lineno, header
                bad = 1
            }
        }
    }
    END { exit bad }' || status=1

if [ "$status" -eq 0 ]; then
    echo "layers: no include points up, every feature and every kit folder includes only those ranked below it"
fi
exit "$status"
