#!/usr/bin/env bash
# Engine calls have one shape (docs/ARCHITECTURE.md, "Add a screen"): a free function of an
# api file (`*_api.cpp`) that takes the client; screens and cells call it. Lists, and fails on:
#   - a call of the engine client (every public call of EngineClient, read from
#     app/engine_connection/engine_client.h) outside the api files and app/engine_connection/;
#   - an engine path literal there: one that starts with "/api/v1", or with a path segment the
#     api files and the engine layer start a literal with ("/sync/…", "/orgs", "/members", …).
#     The route paths, written only in app/kit/navigation/, are not engine paths;
#   - an engine call (a coroutine) declared in an api header under a verb of get, list or set:
#     they are fetch…, create…, update…, delete… or the action's own verb (run…, approve…).
# Comments are not read, and the texts of literals are not taken for code.
# Usage: check-api.sh [repository root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
app="$root/app"
client_header="engine_connection/engine_client.h"

# The client's calls: the coroutines EngineClient declares before its private part.
calls=$(awk '
    /^class EngineClient[^;]*$/ { inside = 1; next }
    inside && /^(private|protected):/ { exit }
    inside && match($0, /QCoro::Task<.*>[[:space:]]+[A-Za-z_][A-Za-z0-9_]*\(/) {
        s = substr($0, RSTART, RLENGTH - 1); sub(/.*[[:space:]]/, "", s); print s
    }' "$app/$client_header" | sort -u | tr '\n' ' ')
if [ -z "$calls" ]; then
    echo "scripts/check-api.sh: found no call of EngineClient in app/$client_header"
    exit 1
fi

# Every file in one awk run: the segments the engine files use are known before any line is judged.
mapfile -t files < <(cd "$app" && find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | LC_ALL=C sort)
status=0
(cd "$app" && awk -v calls="$calls" '
    # The code of the line without its comments and literals (each literal left as ""),
    # and the texts of its literals in lits[1..nlits]. A block comment or a raw string
    # goes on over lines: its state stays in the globals below from one line to the next.
    function scan(line,    i, n, c, d, code, lit, at) {
        nlits = 0
        if (!inblock && !inraw && line !~ /["\047\/]/) return line
        code = ""; n = length(line); i = 1
        while (i <= n) {
            c = substr(line, i, 1); d = substr(line, i, 2)
            if (inblock) {
                if (d == "*/") { inblock = 0; i += 2 } else i++
                continue
            }
            if (inraw) {
                at = index(substr(line, i), ")" rawdelim "\"")
                if (at == 0) { rawtext = rawtext substr(line, i) "\n"; i = n + 1; continue }
                rawtext = rawtext substr(line, i, at - 1)
                lits[++nlits] = rawtext; code = code "\"\""
                inraw = 0; i += at + length(rawdelim) + 1
                continue
            }
            if (d == "//") break
            if (d == "/*") { inblock = 1; i += 2; continue }
            if (d == "R\"" && (i == 1 || substr(line, i - 1, 1) !~ /[A-Za-z0-9_]/ || substr(line, i - 2, 2) ~ /^(u8|[uUL])$/)) {
                rawdelim = substr(line, i + 2); sub(/\(.*/, "", rawdelim)
                inraw = 1; rawtext = ""; i += 3 + length(rawdelim)
                continue
            }
            if (c == "\"" || c == "\047") {
                lit = ""; i++
                while (i <= n && substr(line, i, 1) != c) {
                    if (substr(line, i, 1) == "\\") { lit = lit substr(line, i, 2); i += 2 } else { lit = lit substr(line, i, 1); i++ }
                }
                i++
                if (c == "\"") { lits[++nlits] = lit; code = code "\"\"" } else code = code "\047\047"
                continue
            }
            code = code c; i++
        }
        return code
    }
    function firstSegment(text,    s) {
        if (text !~ /^\/[a-z]/) return ""
        s = substr(text, 2); sub(/[^a-z0-9_-].*/, "", s)
        return s
    }
    function engineFile(f) { return f ~ /_api\.cpp$/ || f ~ /^engine_connection\// }
    BEGIN {
        n = split(calls, list, " ")
        callre = "(->|\\.)[[:space:]]*("
        for (i = 1; i <= n; i++) callre = callre (i > 1 ? "|" : "") list[i]
        callre = callre ")[[:space:]]*\\("
        verbre = "QCoro::Task<.*>[[:space:]]+(get|list|set)[A-Z_][A-Za-z0-9_]*[[:space:]]*\\("
        bad = 0
    }
    # While the files are read: the segments the engine files start their path literals with.
    # The lines are judged at the end, once every segment is known.
    FNR == 1 { inblock = 0; inraw = 0 }
    engineFile(FILENAME) {
        scan($0)
        for (k = 1; k <= nlits; k++) if ((s = firstSegment(lits[k])) != "") segment[s] = 1
    }
    { file[++lines] = FILENAME; text[lines] = $0; number[lines] = FNR }
    END {
        last = ""
        for (l = 1; l <= lines; l++) {
            f = file[l]
            if (f != last) { inblock = 0; inraw = 0; last = f }
            code = scan(text[l])
            if (!engineFile(f)) {
                if (match(code, callre)) {
                    what = substr(code, RSTART, RLENGTH); sub(/^(->|\.)[[:space:]]*/, "", what); sub(/[[:space:]]*\($/, "", what)
                    printf "app/%s:%d: calls the engine client (%s) outside an api file: call an engine call of the feature'"'"'s <feature>_api.cpp\n", f, number[l], what
                    bad = 1
                }
                if (f !~ /^kit\/navigation\//) {
                    for (k = 1; k <= nlits; k++) {
                        s = firstSegment(lits[k])
                        if (lits[k] ~ /^\/api\/v1([\/?]|$)/ || (s != "" && (s in segment))) {
                            printf "app/%s:%d: the engine path \"%s\" outside an api file: only <feature>_api.cpp writes engine paths\n", f, number[l], lits[k]
                            bad = 1
                        }
                    }
                }
            }
            if (f ~ /_api\.h$/ && match(code, verbre)) {
                name = substr(code, RSTART, RLENGTH); sub(/[[:space:]]*\($/, "", name); sub(/.*[[:space:]>]/, "", name)
                printf "app/%s:%d: the engine call %s is named by a get, list or set verb: fetch…, create…, update…, delete… or the action'"'"'s own verb\n", f, number[l], name
                bad = 1
            }
        }
        exit bad
    }' "${files[@]}") || status=1

if [ "$status" -eq 0 ]; then
    echo "api: only the api files call the engine client and write engine paths; no engine call is named get, list or set"
fi
exit "$status"
