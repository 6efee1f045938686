#!/usr/bin/env bash
# Installs what is needed, builds, and starts Tessaryn against the engine double.
# Extra arguments go to the application (for example --minimized).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TSY_RUN_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSY_BUILD_TESTS=ON -DTSY_UNITY=ON
cmake --build "$build" --parallel "$(nproc)" --target tessaryn engine_double

# The engine double stands in for the real engine.
# The command is a JSON array: each part goes in as a JSON string, escaped whatever it holds.
json_string() {
    local in="$1" out="" c i
    for ((i = 0; i < ${#in}; i++)); do
        c="${in:i:1}"
        case "$c" in
            '"') out+='\"' ;;
            '\') out+='\\' ;;
            $'\n') out+='\n' ;;
            $'\r') out+='\r' ;;
            $'\t') out+='\t' ;;
            [[:cntrl:]]) out+="$(printf '\\u%04x' "'$c")" ;;
            *) out+="$c" ;;
        esac
    done
    printf '"%s"' "$out"
}
export TSY_DATA_DIR="${TSY_DATA_DIR:-$root/.run-data}"
# The double keeps the profiles, their settings, saved items and drafts in engine-double/ of the
# data folder, so that an engine restart leaves them as they were. TSY_DOUBLE_ARGS adds options of
# the double, split at white space: TSY_DOUBLE_ARGS="--search-step-ms 200 --ai-consent-required".
if [ -z "${TSY_ENGINE_CMD:-}" ]; then
    read -r -a double_args <<< "${TSY_DOUBLE_ARGS:-}"
    command="[$(json_string "$build/engine_double"),$(json_string --data-dir),$(json_string "$TSY_DATA_DIR/engine-double")"
    for arg in "${double_args[@]}"; do
        command+=",$(json_string "$arg")"
    done
    export TSY_ENGINE_CMD="$command]"
fi
exec "$build/tessaryn" "$@"
