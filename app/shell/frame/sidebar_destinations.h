// The frame's destinations, which one a location selects, the collapse rule and the
// keyboard shortcuts of the signed-in interface. Pure logic, shared by the frame and the palette.
#pragma once

#include "platform/text/text.h"
#include "kit/theme/icons.h"

#include <QKeySequence>
#include <QString>

#include <optional>
#include <vector>

class QKeyEvent;

namespace tsy::shell {

struct SidebarDestination {
    QString route;
    QString label;
    // One filled glyph for both states: the icon font here has a single style, and mixing
    // filled and outlined glyphs looks unfinished. The highlight marks the selection.
    kit::Icon icon;
};

// The 13 destinations in sidebar order.
std::vector<SidebarDestination> sidebarDestinations(const text::AppLocalizations &l10n);

// The first destination whose route is a plain text prefix of the location; none when no route is.
std::optional<int> selectedDestinationIndex(const QString &location);

inline constexpr int kNarrowWindowWidth = 1100;
inline constexpr int kSidebarExpandedWidth = 248;
inline constexpr int kSidebarCollapsedWidth = 72;

inline bool isNarrowWindow(int windowWidth) { return windowWidth < kNarrowWindowWidth; }
inline bool sidebarCollapsedFor(bool collapsedPreference, int windowWidth)
{
    return collapsedPreference || isNarrowWindow(windowWidth);
}

// What a key press does in the frame.
struct FrameShortcut {
    enum Kind { palette, search, goToDestination, lock, help, back } kind;
    int destination = -1; // 0-based index for goToDestination
};

// Ctrl+K, Ctrl+F, Ctrl+1…Ctrl+9, Ctrl+L, F1, Ctrl+/; Control and no other modifier (F1: none at all).
// Alt+Left (Alt alone) goes back; Alt+Right is the mirror of it in a right-to-left layout.
// The digits and "/" are also matched by the position of their key (`nativeScanCode`,
// 0 when unknown), so that they work on layouts where those characters need Shift, such
// as French AZERTY (Ctrl with the "&" key is Ctrl+1); a "/" that takes Shift to type counts.
std::optional<FrameShortcut> frameShortcutFor(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0,
                                              Qt::LayoutDirection direction = Qt::LeftToRight);

// Whether Backspace or Escape (no modifier), left unused by the focused control, closes a pushed
// page. Never while the focus is in a field that takes typed text (`typing`): Backspace there
// is a slip away from deleting a character, and Escape cancels an edit; never while a popup
// or a dialog is open, since the key is theirs.
bool keyGoesBack(int key, Qt::KeyboardModifiers modifiers, bool typing, bool popupOrDialogOpen);

// The native scan code of the key in the position of "1" … "9" and of "/" on a US
// keyboard, on this platform.
quint32 digitRowScanCode(int digit);
quint32 slashScanCode();

// The rows of the shortcuts dialog: the keys shown and their description.
struct ShortcutHelpRow {
    QString keys;
    QString description;
};
std::vector<ShortcutHelpRow> shortcutHelpRows(const text::AppLocalizations &l10n);

} // namespace tsy::shell
