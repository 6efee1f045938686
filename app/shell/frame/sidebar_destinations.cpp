#include "shell/frame/sidebar_destinations.h"

namespace tsy::shell {

std::vector<SidebarDestination> sidebarDestinations(const text::AppLocalizations &l10n)
{
    auto d = [&](const char *route, const char *fr, const char *en, const char *icon, const char *selectedIcon) {
        return SidebarDestination{QString::fromLatin1(route), l10n.pick(fr, en), QString::fromLatin1(icon),
                                  QString::fromLatin1(selectedIcon)};
    };
    return {
        d("/dashboard", "Tableau de bord", "Dashboard", "space_dashboard", "dashboard"),
        d("/search", "Recherche", "Search", "search", "saved_search"),
        d("/cv", "Mon CV", "My CV", "description", "article"),
        d("/saved", "Sauvegardées", "Saved", "bookmark_border", "bookmark"),
        d("/automation", "Candidatures auto", "Auto applications", "send", "forward_to_inbox"),
        d("/monitors", "Veilles", "Monitors", "notifications_none", "notifications_active"),
        d("/workspaces", "Espaces", "Workspaces", "workspaces_outline", "workspaces"),
        d("/sources", "Sources", "Sources", "source", "source"),
        d("/orgs", "Organisations", "Organisations", "corporate_fare", "domain"),
        d("/profile", "Mon profil", "My profile", "person_outline", "person"),
        d("/ai", "IA locale", "Local AI", "memory", "psychology"),
        d("/help", "Aide & services", "Help & services", "help_outline", "help"),
        d("/settings", "Paramètres", "Settings", "settings", "settings_applications"),
    };
}

std::optional<int> selectedDestinationIndex(const QString &location)
{
    // Routes do not depend on the language.
    const auto destinations = sidebarDestinations({});
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        if (location.startsWith(destinations[i].route))
            return int(i);
    }
    return std::nullopt;
}

std::optional<FrameShortcut> frameShortcutFor(int key, Qt::KeyboardModifiers modifiers)
{
    // A digit of the keypad carries the keypad flag; it is the same key for the user.
    const auto mods = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_F1)
        return mods == Qt::NoModifier ? std::optional(FrameShortcut{FrameShortcut::help}) : std::nullopt;
    if (mods != Qt::ControlModifier)
        return std::nullopt;
    switch (key) {
    case Qt::Key_K:
        return FrameShortcut{FrameShortcut::palette};
    case Qt::Key_F:
        return FrameShortcut{FrameShortcut::search};
    case Qt::Key_L:
        return FrameShortcut{FrameShortcut::lock};
    case Qt::Key_Slash:
        return FrameShortcut{FrameShortcut::help};
    default:
        break;
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return FrameShortcut{FrameShortcut::goToDestination, key - Qt::Key_1};
    return std::nullopt;
}

std::vector<ShortcutHelpRow> shortcutHelpRows(const text::AppLocalizations &l10n)
{
    auto row = [&](const char *keys, const char *fr, const char *en) {
        return ShortcutHelpRow{QString::fromUtf8(keys), l10n.pick(fr, en)};
    };
    return {
        row("Ctrl+K", "Palette de commandes", "Command palette"),
        row("Ctrl+F", "Nouvelle recherche", "New search"),
        row("Ctrl+1 … Ctrl+8", "Aller à une section du menu", "Go to a menu section"),
        row("Ctrl+L", "Verrouiller", "Lock"),
        row("F1 · Ctrl+/", "Afficher cette aide", "Show this help"),
        row("Esc", "Fermer une fenêtre de dialogue", "Close a dialog"),
    };
}

} // namespace tsy::shell
