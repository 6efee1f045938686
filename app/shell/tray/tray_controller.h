// The desktop side of the application: the notification-area icon and its menu, what
// closing the window does, bringing the window back, and the desktop notifications the
// engine asks for.
#pragma once

#include "engine_connection/engine_events.h"
#include "platform/cells/cells.h"
#include "platform/plugins/plugins.h"
#include "platform/text/text.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tsy::shell {

class TrayController : public QObject {
    Q_OBJECT
public:
    explicit TrayController(cells::Container &container, QObject *parent = nullptr);
    ~TrayController() override;

    // Once, by the start sequence: notifications, the tray icon and its menu, the engine's events.
    QCoro::Task<> setUpTrayAndNotifications();
    // The three-item menu in the current language; replaces the previous one.
    QCoro::Task<> buildTrayMenu();
    // The close policy, on each close request of the main window.
    QCoro::Task<> handleWindowClose();
    QCoro::Task<> quitApplication();
    QCoro::Task<> showMainWindow(std::optional<QString> route = std::nullopt);
    void onDesktopEngineEvent(const engine::EngineEvent &event);
    text::AppLocalizations trayLocalizations() const;

    bool trayReady() const;
    bool quitting() const;
    bool closeHintShown() const { return closeHintShown_; }
    const std::vector<plugins::TrayMenuItem> &menu() const { return menu_; }

    // The tray icon file on disk: assets/images/tray_icon.ico in the data folder beside the program,
    // or a copy of the embedded one when the program runs from its build folder.
    static QString trayIconPath();

private:
    void handleMouseDown(Qt::MouseButton button);
    void handleMenuItem(int id);
    void setTrayReady(bool ready);

    cells::Container &container_;
    bool closeHintShown_ = false;
    int nextItemId_ = 1;
    int nextNotificationId_ = 1;
    std::vector<plugins::TrayMenuItem> menu_;
    cells::Subscription localeSubscription_;
    cells::Subscription eventsSubscription_;
};

// The controller, once the start sequence made it; never cleared.
struct TrayControllerSlot {
    std::shared_ptr<TrayController> controller;
};
extern const cells::Provider<std::shared_ptr<TrayControllerSlot>> trayControllerProvider;

// Creates the controller in `container`, sets it up and publishes it in trayControllerProvider.
QCoro::Task<std::shared_ptr<TrayController>> startTrayController(cells::Container &container);

} // namespace tsy::shell
