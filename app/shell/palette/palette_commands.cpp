/*
 * Describes the palette's entries and filters them by what the user types. paletteCommandSpecs
 * lists the sidebar pages first and then the other entries, each as plain data with a route or an
 * action kind rather than a callable. matchingCommands compares query and command text after both
 * have gone through foldForSearch, so case and the listed accents make no difference.
 */
#include "shell/palette/palette_commands.h"

#include "kit/format/labelled.h"
#include "kit/navigation/locations.h"
#include "kit/theme/icons.h"
#include "shell/frame/sidebar_destinations.h"

namespace tsy::shell {

QString foldForSearch(const QString &text)
{
    // The two strings are read in parallel: the character at a position here becomes the one at
    // the same position in `plain`. They must keep equal length and order. "Paramètres" becomes
    // "parametres".
    static const QString accented = QString::fromUtf8("àâäáãçéèêëíìîïñóòôöõúùûüÿ");
    static const QString plain = QStringLiteral("aaaaaceeeeiiiinooooouuuuy");
    // Lowered first, so the table needs no capitals.
    QString folded = text.toLower();
    for (QChar &c : folded) {
        const auto at = accented.indexOf(c);
        if (at >= 0)
            c = plain.at(at);
    }
    return folded;
}

// Keeps the commands that contain every word of the query, in any order and also inside longer
// words: "cv importer" finds "Importer un CV". An empty or blank query has no words and returns
// all commands. The given order is kept; there is no ranking.
std::vector<PaletteCommand> matchingCommands(const QString &query, const std::vector<PaletteCommand> &commands)
{
    const QStringList words = foldForSearch(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<PaletteCommand> matches;
    for (const auto &command : commands) {
        // The space keeps a word from matching across the end of the title and the start of the
        // keywords.
        const QString haystack = foldForSearch(command.title + QLatin1Char(' ') + command.keywords);
        bool all = true;
        for (const auto &word : words) {
            if (!haystack.contains(word)) {
                all = false;
                break;
            }
        }
        if (all)
            matches.push_back(command);
    }
    return matches;
}

std::vector<PaletteCommandSpec> paletteCommandSpecs(const text::AppLocalizations &l10n)
{
    std::vector<PaletteCommandSpec> specs;
    const auto destinations = sidebarDestinations(l10n);
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        const auto &d = destinations[i];
        PaletteCommandSpec spec;
        spec.title = kit::labelled(l10n, {"Aller à", "Go to"}, d.label);
        spec.icon = d.icon;
        // Mirrors the Ctrl+digit rule of frameShortcutFor: index 0 shows Ctrl+1 and index 8 shows
        // Ctrl+9. Later pages have no digit, so their shortcut stays empty.
        if (i < 9)
            spec.shortcut = QStringLiteral("Ctrl+%1").arg(i + 1);
        spec.route = d.route;
        specs.push_back(spec);
    }
    auto go = [&](const char *fr, const char *en, kit::Icon icon, const QString &route, const char *shortcut = "") {
        PaletteCommandSpec spec;
        spec.title = l10n.pick(fr, en);
        spec.icon = icon;
        spec.shortcut = QString::fromLatin1(shortcut);
        spec.route = route;
        specs.push_back(spec);
    };
    go("Nouvelle recherche", "New search", kit::icons::search, kit::locations::search(), "Ctrl+F");
    go("Nouvelle veille", "New monitor", kit::icons::notificationsActive, kit::locations::monitors());
    go("Ajouter une source", "Add a source", kit::icons::addLink, kit::locations::sources());
    go("Importer un CV", "Import a CV", kit::icons::uploadFile, kit::locations::profileCv());
    go("Nouvel espace", "New workspace", kit::icons::groupWork, kit::locations::workspaces());
    // The extra words come from both languages, so that "dark" can find this entry under its
    // French title too.
    specs.push_back({l10n.pick("Changer de thème (clair, sombre, système)", "Switch theme (light, dark, system)"),
                     kit::icons::contrast, {}, QStringLiteral("theme sombre dark clair light"),
                     PaletteActionKind::cycleTheme, {}});
    go("Confidentialité", "Privacy", kit::icons::privacyTip, kit::locations::settings(2));
    go("IA", "AI", kit::icons::psychology, kit::locations::settings(3));
    go("Synchronisation", "Sync", kit::icons::sync, kit::locations::settings(4));
    go("Sauvegardes", "Backups", kit::icons::backup, kit::locations::settings(5));
    // Names an action kind where the entries made by go() carry a route.
    specs.push_back({l10n.pick("Raccourcis clavier", "Keyboard shortcuts"), kit::icons::keyboard,
                     QStringLiteral("F1"), {}, PaletteActionKind::showShortcuts, {}});
    specs.push_back({l10n.pick("Verrouiller", "Lock"), kit::icons::lock, QStringLiteral("Ctrl+L"), {},
                     PaletteActionKind::lock, {}});
    return specs;
}

// Steps light, dark, system and back to light. An unknown or empty name also gives light.
QString nextThemeModeName(const QString &mode)
{
    if (mode == QLatin1String("light"))
        return QStringLiteral("dark");
    if (mode == QLatin1String("dark"))
        return QStringLiteral("system");
    return QStringLiteral("light");
}

} // namespace tsy::shell
