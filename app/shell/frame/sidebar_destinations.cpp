/*
 * Holds the ordered table of sidebar pages and turns two kinds of input into frame decisions: a
 * location into a table position, and a key press into an action. The table's order ties them
 * together, since both selectedDestinationIndex and the Ctrl+digit branch of frameShortcutFor
 * answer with a 0-based position in it. These functions keep no state and perform nothing
 * themselves; the caller acts on the result.
 */
#include "shell/frame/sidebar_destinations.h"

#include "kit/navigation/locations.h"

namespace tsy::shell {

namespace loc = kit::locations;

std::vector<SidebarDestination> sidebarDestinations(const text::AppLocalizations &l10n)
{
    // The label is chosen while the list is built, so a language change needs a new list.
    auto d = [&](const QString &route, const char *fr, const char *en, kit::Icon icon) {
        return SidebarDestination{route, l10n.pick(fr, en), icon};
    };
    // The order is also the keyboard order: Ctrl+3 gives index 2, "My CV". Inserting an entry
    // moves the digit of each entry after it.
    return {
        d(loc::dashboard(), "Tableau de bord", "Dashboard", kit::icons::dashboard),
        d(loc::search(), "Recherche", "Search", kit::icons::search),
        d(loc::cvDocuments(), "Mon CV", "My CV", kit::icons::description),
        d(loc::saved(), "Sauvegardées", "Saved", kit::icons::bookmark),
        d(loc::automation(), "Candidatures auto", "Auto applications", kit::icons::send),
        d(loc::monitors(), "Veilles", "Monitors", kit::icons::notifications),
        d(loc::workspaces(), "Espaces", "Workspaces", kit::icons::workspaces),
        d(loc::sources(), "Sources", "Sources", kit::icons::hub),
        d(loc::organisations(), "Organisations", "Organisations", kit::icons::domain),
        d(loc::profile(), "Mon profil", "My profile", kit::icons::person),
        d(loc::localAi(), "IA locale", "Local AI", kit::icons::localRuntime),
        d(loc::help(), "Aide & services", "Help & services", kit::icons::helpFilled),
        d(loc::settings(), "Paramètres", "Settings", kit::icons::configMissing),
    };
}

std::optional<int> selectedDestinationIndex(const QString &location)
{
    // Routes do not depend on the language.
    const auto destinations = sidebarDestinations({});
    // The first match wins, so if one route began with another, the shorter one would have to come
    // later in the list to leave the longer one reachable.
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        if (location.startsWith(destinations[i].route))
            return int(i);
    }
    return std::nullopt;
}

// Expects a digit from 1 to 9 and does not check it.
quint32 digitRowScanCode(int digit)
{
#ifdef Q_OS_WIN
    return quint32(0x01 + digit); // set-1 scan codes: "1" is 0x02
#else
    return quint32(9 + digit); // X11/XKB key codes (evdev + 8): "1" is 10
#endif
}

// The same key in both numberings: 0x35 is 53, and the X11 offset of 8 makes it 61.
quint32 slashScanCode()
{
#ifdef Q_OS_WIN
    return 0x35;
#else
    return 61;
#endif
}

std::optional<FrameShortcut> frameShortcutFor(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode,
                                              Qt::LayoutDirection direction)
{
    // A digit of the keypad carries the keypad flag; it is the same key for the user.
    const auto mods = modifiers & ~Qt::KeypadModifier;
    // The Alt, Back, F1 and Ctrl+Shift cases are settled before the Ctrl-only test below, which
    // would turn them all away.
    if (mods == Qt::AltModifier && key == (direction == Qt::RightToLeft ? Qt::Key_Right : Qt::Key_Left))
        return FrameShortcut{FrameShortcut::back};
    if (key == Qt::Key_Back && mods == Qt::NoModifier)
        return FrameShortcut{FrameShortcut::back}; // the keyboard's own Back key
    if (key == Qt::Key_F1)
        return mods == Qt::NoModifier ? std::optional(FrameShortcut{FrameShortcut::help}) : std::nullopt;
    if (key == Qt::Key_Slash && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return FrameShortcut{FrameShortcut::help}; // "/" is Shift+":" on AZERTY
    if (mods != Qt::ControlModifier)
        return std::nullopt;
    // Position goes before character. On AZERTY under X11, Ctrl with the "&" key arrives with scan
    // code 10, which equals digitRowScanCode(1), and so gives destination 0. Keypad keys skip this
    // step and are matched by their key value further down.
    if (nativeScanCode != 0 && !(modifiers & Qt::KeypadModifier)) {
        for (int digit = 1; digit <= 9; ++digit) {
            if (nativeScanCode == digitRowScanCode(digit))
                return FrameShortcut{FrameShortcut::goToDestination, digit - 1};
        }
        if (nativeScanCode == slashScanCode())
            return FrameShortcut{FrameShortcut::help};
    }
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
    // Reached by keypad digits and when the scan code is unknown or unmatched. The Qt key values
    // are consecutive, so Key_3 gives 2; Ctrl+0 falls outside the range and does nothing.
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return FrameShortcut{FrameShortcut::goToDestination, key - Qt::Key_1};
    return std::nullopt;
}

bool keyGoesBack(int key, Qt::KeyboardModifiers modifiers, bool typing, bool popupOrDialogOpen)
{
    // Any modifier other than the keypad flag disqualifies the key, so Shift+Backspace does not go
    // back.
    if ((key != Qt::Key_Backspace && key != Qt::Key_Escape) || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return !typing && !popupOrDialogOpen;
}

std::vector<ShortcutHelpRow> shortcutHelpRows(const text::AppLocalizations &l10n)
{
    // The key names hold characters such as "←" and "…", hence the UTF-8 decoding.
    auto row = [&](const char *keys, const char *fr, const char *en) {
        return ShortcutHelpRow{QString::fromUtf8(keys), l10n.pick(fr, en)};
    };
    return {
        row("Ctrl+K", "Palette de commandes", "Command palette"),
        row("Ctrl+F", "Nouvelle recherche", "New search"),
        row("Ctrl+1 … Ctrl+8", "Aller à une section du menu", "Go to a menu section"),
        row("Ctrl+L", "Verrouiller", "Lock"),
        row("F1 · Ctrl+/", "Afficher cette aide", "Show this help"),
        row("Alt+←", "Revenir à la page précédente", "Back to the previous page"),
        ShortcutHelpRow{l10n.pick("Échap", "Esc"), l10n.pick("Fermer une fenêtre de dialogue", "Close a dialog")},
    };
}

} // namespace tsy::shell
