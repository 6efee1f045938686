// The signed-in frame: a collapsible sidebar with the destinations, the connection
// indicator and the account badge, and the routed page beside it. It also holds the
// keyboard shortcuts of the signed-in interface.
#pragma once

#include "accounts/auth_controller.h"
#include "kit/widgets/icon_button.h"
#include "platform/cells/cells.h"
#include "platform/router/router.h"
#include "shell/frame/account_badge.h"
#include "shell/frame/sidebar_destinations.h"
#include "shell/frame/shortcuts_help_dialog.h"
#include "shell/frame/sidebar_item.h"
#include "shell/palette/palette_commands.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tsy::kit {
class IconGlyph;
class InterruptedActionsNotice;
} // namespace tsy::kit

class QKeyEvent;
class QLabel;
class QMenu;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace tsy::shell {
class LockCover;
}

namespace tsy::connection {
class ConnectionStatusChip;
}

namespace tsy::shell {




class AppFrame : public router::ShellFrame {
    Q_OBJECT
public:
    explicit AppFrame(cells::Container &container, QWidget *parent = nullptr);
    ~AppFrame() override;

    const QString &location() const { return location_; }
    const QString &matchedLocation() const { return location_; }
    bool collapsed() const { return collapsed_; }
    bool narrow() const { return narrow_; }
    int sidebarWidth() const;
    QWidget *sidebar() const { return sidebar_; }
    QToolButton *collapseButton() const { return collapseButton_; }
    AccountBadge *accountBadge() const { return badge_; }
    connection::ConnectionStatusChip *connectionChip() const { return chip_; }
    const std::vector<SidebarItem *> &items() const { return items_; }
    // The menu the badge opens (shown by a click on the badge).
    QMenu *accountMenu() const { return accountMenu_; }
    // Shown in place of the sidebar and the page from the moment a lock is asked.
    LockCover *lockCover() const { return lockCover_; }
    bool locking() const;
    // Over the first page after an engine restart: the actions its going cut off.
    kit::InterruptedActionsNotice *interruptedNotice() const { return interruptedNotice_; }

    // Whether width changes animate; off where the desktop asks for no animations.
    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();
    // Whether the sidebar's width is on its way to a new value.
    bool sidebarAnimating() const;

    // The actions of the frame, also used by the palette.
    void goTo(const QString &route);
    void lock();
    void signOut();
    void openPalette();
    void openShortcutsHelp();
    // Closes the page pushed over another (Alt+Left, the mouse's back button, Backspace or
    // Escape left unused); false when the page shown was not pushed.
    bool goBack();
    bool canGoBack() const;

protected:
    void locationChanged(const QString &matchedLocation) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The first paint starts the what's-new check of this frame.
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void updateWidth(bool animate);
    void applyTexts();
    void applyTheme();
    std::vector<PaletteCommand> paletteCommands();
    bool handleShortcut(QKeyEvent *event, bool run);
    void showLockCover(accounts::LockProgress progress);

    cells::Container &container_;
    QString location_;
    bool collapsed_ = false;
    bool narrow_ = false;
    bool collapsedPreference_ = false;
    std::optional<accounts::Account> account_;
    QFrame *sidebar_;
    QWidget *header_;
    QLabel *productName_;
    QVBoxLayout *itemsLayout_;
    std::vector<SidebarItem *> items_;
    connection::ConnectionStatusChip *chip_;
    QWidget *chipRow_;
    AccountBadge *badge_;
    QMenu *accountMenu_;
    kit::IconButton *collapseButton_;
    LockCover *lockCover_;
    QWidget *pageColumn_;
    kit::InterruptedActionsNotice *interruptedNotice_;
    QString noticeLocation_;
    QVariantAnimation *widthAnimation_;
    QPointer<QWidget> watchedWindow_;
    bool whatsNewStarted_ = false;
};

// What the router builds for the frame's locations.
router::ShellFrame *buildAppFrame(cells::Container &container);


} // namespace tsy::shell
