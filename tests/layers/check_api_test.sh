#!/usr/bin/env bash
# The api check passes on the tree and fails on a copy with an engine client call or an
# engine path written outside the api files, or an engine call named get, list or set in an
# api header, naming the file, the line and what is wrong.
set -euo pipefail
repo="$1"
check="$repo/scripts/check-api.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

bash "$check" "$repo" > "$work/tree.out" || { cat "$work/tree.out"; fail "the tree itself has an engine call the check refuses"; }

fresh() { rm -rf "$work/copy"; mkdir -p "$work/copy"; cp -r "$repo/app" "$work/copy/app"; }

# add <file relative to app/> <line>...: appends the lines to the copy's file and prints
# where the first landed, as the report writes it: app/<file>:<line>
add() {
    local file="$1"; shift
    local at=$(( $(wc -l < "$work/copy/app/$file") + 1 ))
    printf '%s\n' "$@" >> "$work/copy/app/$file"
    echo "app/$file:$at"
}

# plant <file> <line> <expected text>: the line in a fresh copy, refused with a report
# that names where it landed and holds the expected text
plant() {
    fresh
    local at; at=$(add "$1" "$2")
    if bash "$check" "$work/copy" > "$work/out" 2>&1; then
        fail "planted $2 in $1, and the check passed"
    fi
    grep -qF -- "$at: $3" "$work/out" || { cat "$work/out"; fail "planted $2 in $1: the report lacks: $at: $3"; }
}

# A call of the client outside an api file, whichever of its calls it is.
plant sync/online_account_panel.cpp '    co_await client->postJson(path);' 'calls the engine client (postJson)'
plant automation/automation_actions.cpp '        co_await engine::requireEngineClientForScreen(*owner)->getJson(path);' \
    'calls the engine client (getJson)'
plant profile/profile_cards.cpp 'co_await client -> deleteRequest (path);' 'calls the engine client (deleteRequest)'
plant kit/format/countries.cpp '    auto bytes = co_await engine.getBytes(path, {});' 'calls the engine client (getBytes)'
plant shell/tray/tray_controller.cpp 'client->uploadFile(path, bytes, name, type);' 'calls the engine client (uploadFile)'

# An engine path outside an api file: one the api files call, or any under /api/v1.
plant automation/automation_overview_tab.cpp '    const QString path = QStringLiteral("/automation/enable");' \
    'the engine path "/automation/enable" outside an api file'
plant organisations/organisation_detail_screen.cpp 'const auto rest = QLatin1String("/members/");' \
    'the engine path "/members/" outside an api file'
plant workspaces/workspaces_screen.cpp 'const QString orgs = u"/orgs"_qs;' 'the engine path "/orgs" outside an api file'
plant shell/frame/app_frame.cpp 'const QUrl health(QStringLiteral("http://127.0.0.1") + "/api/v1/health");' \
    'the engine path "/api/v1/health" outside an api file'

# An engine call of an api header named by get, list or set, a member of a class too.
plant sync/sync_api.h 'QCoro::Task<SyncStatus> getSyncStatus(std::shared_ptr<engine::EngineClient> client);' \
    'the engine call getSyncStatus is named by a get, list or set verb'
plant profile/cv_import_api.h 'QCoro::Task<std::vector<CvImport>> listCvImports(std::shared_ptr<engine::EngineClient> client);' \
    'the engine call listCvImports is named by a get, list or set verb'
plant organisations/organisations_api.h '    QCoro::Task<> setMemberRole(QString id, QString accountId, QString role);' \
    'the engine call setMemberRole is named by a get, list or set verb'

# Passed: the api files and the engine layer themselves, the routes of kit/navigation/,
# comments and the texts of literals, paths that are not the engine's, a setter of a record
# that calls nothing, and a verb that only starts like one.
fresh
add sync/sync_api.cpp 'QCoro::Task<> pingSync(std::shared_ptr<engine::EngineClient> c) { co_await c->postJson(QStringLiteral("/sync/ping")); }' > /dev/null
add engine_connection/engine_state.cpp 'const QString health = QStringLiteral("/api/v1/health");' > /dev/null
add kit/navigation/locations.cpp 'const QString route = QStringLiteral("/orgs/o");' > /dev/null
add sync/sync_tab.cpp '// co_await client->getJson(QStringLiteral("/sync/status"));' \
    '/* the panel once called' '   client->postJson(QStringLiteral("/sync/run")); */' \
    'const char *note = "client->getJson(\"/sync\") is for api files";' \
    "const char quote = '\"'; const QString rest = QStringLiteral(\"/data/assets\");" > /dev/null
add automation/automation_api.h 'void setPausedFlag(RulesMap &rules, bool on);' \
    'QCoro::Task<TotpSetup> setupTotp(std::shared_ptr<engine::EngineClient> client);' \
    'QCoro::Task<> listenForChanges(std::shared_ptr<engine::EngineClient> client);' > /dev/null
bash "$check" "$work/copy" > "$work/out" 2>&1 || { cat "$work/out"; fail "code the check leaves alone was refused"; }

echo "the check passes on the tree and fails on every planted engine call and path"
