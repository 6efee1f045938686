// The commands of the command palette, and how a typed query picks among them.
#pragma once

#include "platform/text/text.h"
#include "kit/theme/icons.h"

#include <QString>

#include <functional>
#include <vector>

namespace tsy::shell {

// Lower-cases the text and folds the French accented letters onto their plain letter,
// so that "PARAMÈTRES" and "parametres" compare equal.
QString foldForSearch(const QString &text);

struct PaletteCommand {
    QString title;           // shown and searched
    kit::Icon icon;
    std::function<void()> action;
    QString shortcut;        // shown as a key chip, never searched; empty when none
    QString keywords;        // searched, never shown
};

// The commands whose title and keywords hold every word of the query, in list order.
// A blank query matches every command.
std::vector<PaletteCommand> matchingCommands(const QString &query, const std::vector<PaletteCommand> &commands);

// What a palette command does, before it is bound to the frame's router and state.
enum class PaletteActionKind { navigate, cycleTheme, showShortcuts, lock };

struct PaletteCommandSpec {
    QString title;
    kit::Icon icon;
    QString shortcut;
    QString keywords;
    PaletteActionKind kind = PaletteActionKind::navigate;
    QString route; // for navigate
};

// The 25 commands in order: the 13 destinations, then the common actions.
std::vector<PaletteCommandSpec> paletteCommandSpecs(const text::AppLocalizations &l10n);

// The theme cycle of the palette: system → light → dark → system. Modes are "system", "light", "dark";
// anything else counts as system.
QString nextThemeModeName(const QString &mode);

} // namespace tsy::shell
