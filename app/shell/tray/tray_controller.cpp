/*
 * Keeps the application within reach while its window is hidden: it decides whether closing the
 * window hides or quits, runs the tray icon and its menu, and shows engine notifications.
 * startTrayController awaits the setup, which connects the close request first, then tries the
 * notification service and the tray, and listens to engine events last; a service that fails is
 * logged and the setup goes on. Plug-in signals start named tasks, which check a QPointer before
 * they use the controller. The trayReady flag in quitStateProvider links the parts: until it is
 * set, closing the window quits.
 */
#include "shell/tray/tray_controller.h"

#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "platform/plugins/plugins_provider.h"
#include "shell/root/quit.h"
#include "shell/router/routes.h"
#include "kit/dialogs/save_file.h"
#include "kit/settings/settings.h"
#include "shell/tray/desktop_notification.h"
#include "kit/notifications/notifications_refresh.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace tsy::shell {

namespace {
const log::Logger desktopLog(QStringLiteral("desktop"));

// Rethrows the stored exception, the only way to learn its type. One that does not derive from
// std::exception gets a fixed text.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

TrayController::TrayController(cells::Container &container, QObject *parent) : QObject(parent), container_(container) {}

TrayController::~TrayController() = default;

// These flags live in the container's quit state rather than in the controller, so the start
// sequence reads the same trayReady when it decides whether a minimised start must show the
// window.
bool TrayController::trayReady() const { return container_.read(quitStateProvider)->trayReady; }
bool TrayController::quitting() const { return container_.read(quitStateProvider)->quitting; }
void TrayController::setTrayReady(bool ready) { container_.read(quitStateProvider)->trayReady = ready; }

// Reads the locale at each call, so a menu or hint built after a language change uses the new
// language.
text::AppLocalizations TrayController::trayLocalizations() const
{
    return {text::languageFromCode(container_.read(kit::effectiveLocaleProvider))};
}

// Prefers the icon file beside the program, else copies the embedded icon to the cache folder. The
// path comes back even when the copy could not be made, so a missing icon is left for setIcon to
// deal with.
QString TrayController::trayIconPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/images/tray_icon.ico");
    if (QFileInfo::exists(beside))
        return beside;
    // The user's own cache folder, never the shared temporary one where anyone can place
    // the file first; rewritten whenever it is not this build's icon.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString copy = QDir(folder).filePath(QStringLiteral("tray_icon.ico"));
    QFile embedded(QStringLiteral(":/assets/images/tray_icon.ico"));
    if (!embedded.open(QIODevice::ReadOnly))
        return copy;
    const QByteArray icon = embedded.readAll();
    QFile existing(copy);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == icon)
        return copy;
    // Closed before the file is replaced, since an open handle can block the replacement on
    // Windows.
    existing.close();
    if (const auto failure = kit::writeFileAtomically(copy, icon))
        desktopLog.warning(QStringLiteral("the tray icon could not be written to ") + copy + QStringLiteral(": ") + *failure);
    return copy;
}

// Each service is tried on its own, so the tray works without notifications and the other way
// round. The order matters: the close request is connected before the first wait, so a close
// during setup is already handled, and as a quit, because the tray is not ready yet.
QCoro::Task<> TrayController::setUpTrayAndNotifications()
{
    // The controller may be destroyed while this coroutine is suspended, so `self` is checked
    // after the waits before members are used again.
    QPointer<TrayController> self(this);
    const auto plugins = container_.read(plugins::pluginsProvider);
    if (plugins.windowManager) {
        connect(plugins.windowManager.get(), &plugins::WindowManager::closeRequested, this, [this] {
            async::spawn(QStringLiteral("window close"), [self = QPointer(this)]() -> QCoro::Task<> {
                if (self)
                    co_await self->handleWindowClose();
            });
        });
    }

    try {
        if (!plugins.notifications)
            throw std::runtime_error("no notification service");
        auto setUp = plugins.notifications->setUp(QStringLiteral("Tessaryn"), QStringLiteral("requireCreate"));
        co_await setUp;
    } catch (...) {
        // Only logged: the tray does not depend on notifications.
        desktopLog.warning(QStringLiteral("native notifications unavailable: ") + describe(std::current_exception()));
    }
    if (!self)
        co_return;

    bool iconSet = false;
    // Kept for after the handler, because C++ allows no co_await inside a catch block and removing
    // the icon has to be awaited.
    bool trayFailed = false;
    try {
        if (!plugins.trayIcon)
            throw std::runtime_error("no tray icon service");
        auto icon = plugins.trayIcon->setIcon(trayIconPath());
        co_await icon;
        iconSet = true;
        auto tip = plugins.trayIcon->setToolTip(QStringLiteral("Tessaryn"));
        co_await tip;
        auto *tray = plugins.trayIcon.get();
        connect(tray, &plugins::TrayIcon::mouseDown, this, &TrayController::handleMouseDown);
        connect(tray, &plugins::TrayIcon::menuItemClicked, this, &TrayController::handleMenuItem);
        auto built = buildTrayMenu();
        co_await built;
        // Ready only with the menu in place: a hidden window needs the menu's Quit.
        setTrayReady(true);
        // The labels are fixed when the menu is built, so a language change needs a new menu. The
        // callback holds `self` because it can run after the controller is gone.
        localeSubscription_ = container_.listen(kit::effectiveLocaleProvider, [self](const QString &) {
            async::spawn(QStringLiteral("tray menu"), [self]() -> QCoro::Task<> {
                if (self)
                    co_await self->buildTrayMenu();
            });
        });
    } catch (...) {
        desktopLog.warning(QStringLiteral("system tray unavailable: ") + describe(std::current_exception()));
        trayFailed = true;
    }
    if (!self)
        co_return;
    // Skipped when setIcon itself failed, as there is then no icon to remove.
    if (trayFailed && iconSet) {
        // An icon without its menu would hide the window with no way to quit: remove it.
        try {
            auto removed = plugins.trayIcon->destroy();
            co_await removed;
        } catch (...) {
        }
        if (!self)
            co_return;
    }

    // Subscribed whether or not the tray came up, since the notification list must be refreshed in
    // either case.
    eventsSubscription_ = engine::listenEngineEvents(container_, [self](const engine::EngineEvent &event) {
        if (!self)
            return;
        try {
            self->onDesktopEngineEvent(event);
        } catch (...) {
            // One event's failure never stops the listening.
        }
    });
}

// Used by the setup and again on each language change. It throws when there is no tray service or
// the menu cannot be set; during setup that marks the tray as failed.
QCoro::Task<> TrayController::buildTrayMenu()
{
    const auto l10n = trayLocalizations();
    std::vector<plugins::TrayMenuItem> items;
    // Ids keep counting across builds: if the first menu takes 1, 2 and 3, the next takes 4, 5 and
    // 6, so an id from a replaced menu matches no item of the new one. The separator uses one too.
    items.push_back({QStringLiteral("open"), l10n.pick("Ouvrir Tessaryn", "Open Tessaryn"),
                     plugins::TrayMenuItem::Kind::normal, nextItemId_++});
    items.push_back({{}, {}, plugins::TrayMenuItem::Kind::separator, nextItemId_++});
    items.push_back({QStringLiteral("quit"), l10n.pick("Quitter", "Quit"), plugins::TrayMenuItem::Kind::normal,
                     nextItemId_++});
    const auto plugins = container_.read(plugins::pluginsProvider);
    if (!plugins.trayIcon)
        throw std::runtime_error("no tray icon service");
    auto set = plugins.trayIcon->setContextMenu(items);
    co_await set;
    // Stored only once the tray has accepted the menu, so after a failure handleMenuItem still
    // knows the items of the previous one.
    menu_ = std::move(items);
}

// Left opens the window and right opens the menu; other buttons do nothing. The work runs in tasks
// because a signal handler cannot wait.
void TrayController::handleMouseDown(Qt::MouseButton button)
{
    QPointer<TrayController> self(this);
    if (button == Qt::LeftButton) {
        async::spawn(QStringLiteral("tray open"), [self]() -> QCoro::Task<> {
            if (self)
                co_await self->showMainWindow();
        });
    } else if (button == Qt::RightButton) {
        async::spawn(QStringLiteral("tray menu"), [self]() -> QCoro::Task<> {
            if (!self)
                co_return;
            if (auto tray = self->container_.read(plugins::pluginsProvider).trayIcon)
                co_await tray->popUpContextMenu();
        });
    }
}

// Finds the clicked item by id, then acts on its key, which stays the same in both languages while
// the label changes. An unknown id is ignored.
void TrayController::handleMenuItem(int id)
{
    QPointer<TrayController> self(this);
    for (const auto &item : menu_) {
        if (item.id != id)
            continue;
        if (item.key == QLatin1String("open")) {
            async::spawn(QStringLiteral("tray open"), [self]() -> QCoro::Task<> {
                if (self)
                    co_await self->showMainWindow();
            });
        } else if (item.key == QLatin1String("quit")) {
            async::spawn(QStringLiteral("tray quit"), [self]() -> QCoro::Task<> {
                if (self)
                    co_await self->quitApplication();
            });
        }
        return;
    }
}

// Hides the window only when the tray is ready, no quit is under way and the user has chosen
// closing to the tray. Otherwise it quits, since a window hidden without a tray icon could not be
// brought back.
QCoro::Task<> TrayController::handleWindowClose()
{
    if (!trayReady() || quitting()) {
        co_await quitApplication();
        co_return;
    }
    if (!container_.read(kit::settingsProvider).closeToTray) {
        co_await quitApplication();
        co_return;
    }
    const auto plugins = container_.read(plugins::pluginsProvider);
    if (plugins.windowManager)
        plugins.windowManager->hide();
    if (!closeHintShown_ && plugins.notifications) {
        // Set before the wait, so a second close while the hint is still being shown does not
        // raise another. It stays set if showing fails.
        closeHintShown_ = true;
        const auto l10n = trayLocalizations();
        plugins::NotificationRequest hint;
        hint.id = QStringLiteral("close-hint");
        hint.title = QStringLiteral("Tessaryn");
        hint.body = l10n.pick("Tessaryn continue dans la zone de notification pour exécuter vos veilles. Clic droit sur "
                              "l'icône pour quitter.",
                              "Tessaryn keeps running in the notification area to run your monitors. Right-click the "
                              "icon to quit.");
        try {
            auto shown = plugins.notifications->show(hint);
            co_await shown;
        } catch (...) {
            // The hint is a courtesy; its failure is not worth a log line.
        }
    } else {
        // Also reached when there is no notification service: the hint then counts as shown and is
        // not tried again.
        closeHintShown_ = true;
    }
}

// Shared by the menu's Quit and by window closes that end the application. A termination signal
// goes to shell's quitApplication instead, without the question about edits.
QCoro::Task<> TrayController::quitApplication()
{
    cells::Container *container = &container_;
    // Asked for by the user: edits not saved yet are asked about first.
    auto quit = shell::quitAfterAsking(*container);
    co_await quit;
}

// Serves the tray click, the menu's Open and notification clicks. Without a route the current
// screen stays; with one, the window comes forward first and then the router moves. A missing
// window manager or router skips only its own step.
QCoro::Task<> TrayController::showMainWindow(std::optional<QString> route)
{
    const auto plugins = container_.read(plugins::pluginsProvider);
    if (auto window = plugins.windowManager)
        window->bringForward();
    if (route) {
        if (auto router = container_.read(kit::routerProvider))
            (*router)->go(*route);
    }
    co_return;
}

void TrayController::onDesktopEngineEvent(const engine::EngineEvent &event)
{
    if (event.type != QLatin1String("notification"))
        return;
    // Before the checks below, so a notification that asks for nothing on the desktop still
    // refreshes the list in the application.
    kit::invalidateNotificationsList(container_);
    const auto request = desktopNotificationFor(boost::json::value(event.data));
    if (!request)
        return;
    const auto notifications = container_.read(plugins::pluginsProvider).notifications;
    QPointer<TrayController> self(this);
    plugins::NotificationRequest shown;
    // A new id for each notification, such as "n7" then "n8", so one does not share its id with
    // another or with "close-hint".
    shown.id = QStringLiteral("n%1").arg(nextNotificationId_++);
    shown.title = request->title;
    shown.body = request->body;
    // The click may come long after the event, so it keeps its own copy of the route and a
    // QPointer in case the controller is gone by then.
    shown.onClick = [self, route = request->route] {
        async::spawn(QStringLiteral("notification click"), [self, route]() -> QCoro::Task<> {
            if (self)
                co_await self->showMainWindow(route);
        });
    };
    // The task holds the service and the request rather than the controller, so it does not need
    // the controller to finish. Errors, a missing service included, are caught here and logged.
    async::spawn(QStringLiteral("desktop notification"), [notifications, shown]() -> QCoro::Task<> {
        try {
            if (!notifications)
                throw std::runtime_error("no notification service");
            auto done = notifications->show(shown);
            co_await done;
        } catch (...) {
            desktopLog.warning(QStringLiteral("toast failed: ") + describe(std::current_exception()));
        }
    });
}

// Starts as an empty slot, since the controller needs an awaited setup that a provider's function
// cannot wait for; startTrayController fills it.
const cells::Provider<std::shared_ptr<TrayControllerSlot>> trayControllerProvider{
    "trayController", [](cells::Ref) { return std::make_shared<TrayControllerSlot>(); }};

QCoro::Task<std::shared_ptr<TrayController>> startTrayController(cells::Container &container)
{
    auto controller = std::make_shared<TrayController>(container);
    auto setUp = controller->setUpTrayAndNotifications();
    co_await setUp;
    // Filled only after the setup has ended, so a reader of the provider finds either no
    // controller or one whose setup is over, though its tray may have failed.
    container.read(trayControllerProvider)->controller = controller;
    co_return controller;
}

} // namespace tsy::shell
