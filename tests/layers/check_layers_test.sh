#!/usr/bin/env bash
# The layer check passes on the tree and fails on a copy with an include planted a layer
# too high, from a feature to a feature not ranked below it, or from a kit folder to a kit
# folder not ranked below it, naming the file, the line and what is wrong.
set -euo pipefail
repo="$1"
check="$repo/scripts/check-layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

bash "$check" "$repo" > "$work/tree.out" || { cat "$work/tree.out"; fail "the tree itself has an include the check refuses"; }

fresh() { rm -rf "$work/copy"; mkdir -p "$work/copy"; cp -r "$repo/app" "$work/copy/app"; }

# add <file relative to app/> <line>: appends the line to the copy's file (made if new)
# and prints where it landed, as the report writes it: app/<file>:<line>
add() {
    mkdir -p "$(dirname "$work/copy/app/$1")"
    printf '%s\n' "$2" >> "$work/copy/app/$1"
    echo "app/$1:$(wc -l < "$work/copy/app/$1")"
}

# refused <what> <expected text>...: the check fails on the copy, and its report holds
# every expected text
refused() {
    local what="$1"; shift
    if bash "$check" "$work/copy" > "$work/out" 2>&1; then
        fail "$what, and the check passed"
    fi
    local expected
    for expected in "$@"; do
        grep -qF -- "$expected" "$work/out" || { cat "$work/out"; fail "$what: the report lacks: $expected"; }
    done
}

accepted() {
    bash "$check" "$work/copy" > "$work/out" 2>&1 || { cat "$work/out"; fail "$1, and the check failed"; }
}

# plant <file> <line> <expected text>...: one include in a fresh copy, refused
plant() {
    fresh
    local at; at=$(add "$1" "$2")
    refused "planted $2 in $1" "$at: " "${@:3}"
}

plant kit/pageparts/frames.cpp '#include "shell/router/routes.h"' 'a layer above kit/'
plant engine_connection/engine_client.cpp '#include "kit/theme/theme.h"' 'a layer above engine_connection/'
plant accounts/login_screen.cpp '#include "shell/frame/app_frame.h"' 'a layer above accounts/'
plant platform/cells/cells.cpp '#include "engine_connection/engine_state.h"' 'a layer above platform/'
plant engine_connection/engine_state.cpp '#include <QWidget>' 'the engine layer uses no widgets'
plant engine_connection/engine_state.h '#include <QtWidgets/QLabel>' 'the engine layer uses no widgets'
plant kit/theme/theme.cpp '#include <shell/frame/app_frame.h>' 'a layer above kit/'

# A feature includes only features ranked below it: the report names the included file
# and both folders with their ranks.
plant ai/ai_consent.cpp '#include "monitors/monitors_api.h"' \
    'includes "monitors/monitors_api.h"' 'ai/ (rank 1)' 'monitors/ (rank 5)'
plant tracking/drafts_card.cpp '#include "dashboard/dashboard_api.h"' 'tracking/ (rank 4)' 'dashboard/ (rank 5)'
plant opportunities/opportunity_card.cpp '#include <search/search_api.h>' 'opportunities/ (rank 3)' 'search/ (rank 4)'

# Two features of one rank including each other: both includes are reported.
fresh
there=$(add search/search_screen.cpp '#include "tracking/saved_lists_api.h"')
back=$(add tracking/saved_list_tab.cpp '#include "search/search_api.h"')
refused "search and tracking include each other" "$there: " "$back: " 'search/ (rank 4)' 'tracking/ (rank 4)'

# One include of an equal rank is enough.
plant settings/backups_tab.cpp '#include "profile/onboarding_wizard.h"' 'settings/ (rank 2)' 'profile/ (rank 2)'

# A new feature folder needs a rank before it lands; the folders already ranked take
# their place: automation above what it uses, cv beside accounts.
fresh
add weather/weather_api.cpp '#include "accounts/auth_controller.h"' > /dev/null
refused "a folder with no rank" 'app/weather/: a feature folder with no rank'
fresh
add automation/automation_api.cpp '#include "tracking/saved_lists_api.h"' > /dev/null
add automation/automation_api.cpp '#include "ai/ai_consent.h"' > /dev/null
add automation/automation_api.cpp '#include "profile/onboarding_wizard.h"' > /dev/null
add automation/automation_api.cpp '#include "automation/automation_api.h"' > /dev/null
accepted "automation includes tracking, ai, profile and itself"
at=$(add cv/cv_api.cpp '#include "accounts/auth_controller.h"')
refused "cv includes accounts" "$at: " 'cv/ (rank 1)' 'accounts/ (rank 1)'

# Inside the kit, a folder includes only kit folders ranked below it: the report names the
# included file and both folders with their ranks.
plant kit/theme/icons.cpp '#include "kit/widgets/card.h"' \
    'includes "kit/widgets/card.h"' 'kit/widgets/ (rank 3)' 'kit/theme/ (rank 1)'
plant kit/a11y/focus_carry.cpp '#include <kit/forms/unsent_texts.h>' 'kit/forms/ (rank 4)' 'kit/a11y/ (rank 0)'
plant kit/widgets/chip.h '#include "kit/pageparts/frames.h"' 'kit/pageparts/ (rank 6)' 'kit/widgets/ (rank 3)'
# Two kit folders of one rank: one include either way is enough.
plant kit/dialogs/dialogs.cpp '#include "kit/navigation/navigation.h"' 'kit/navigation/ (rank 5)' 'kit/dialogs/ (rank 5)'
plant kit/navigation/navigation.cpp '#include "kit/dialogs/dialogs.h"' 'kit/dialogs/ (rank 5)' 'kit/navigation/ (rank 5)'

# Down the kit's ranks, and within one folder, is allowed; a new kit folder needs a rank.
fresh
add kit/actions/screen_action.cpp '#include "kit/pageparts/states.h"' > /dev/null
add kit/widgets/card.cpp '#include "kit/widgets/chip.h"' > /dev/null
add kit/forms/form_field.cpp '#include <kit/a11y/row_focus.h>' > /dev/null
accepted "actions include page parts, widgets include widgets, forms include a11y"
fresh
add kit/charts/bar_chart.cpp '#include "kit/theme/theme.h"' > /dev/null
refused "a kit folder with no rank" 'app/kit/charts/: a kit folder with no rank'

echo "the check passes on the tree and fails on every planted include"
