/*
 * Gives the application a tray icon through QSystemTrayIcon and desktop notifications through the
 * freedesktop D-Bus service. The tooltip and menu calls work only between setIcon and destroy, and
 * throw when there is no icon. Notifications need setUp first: it asks whether the server reads
 * markup in bodies and subscribes to its signals. After that, show files a click handler under the
 * id the server returns, and the signals run or drop it by that id.
 */
#include "qt_desktop.h"

#include "kit/format/action_text.h"
#include "platform/text/text.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMenu>
#include <QSystemTrayIcon>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

namespace tsy::host {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

std::runtime_error failure(const QString &message) { return std::runtime_error(message.toStdString()); }

// A call on the notification service, sent without waiting. (QDBusInterface would first
// introspect the service with a blocking call on the UI thread.)
QDBusPendingCall callService(const QDBusConnection &bus, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return bus.asyncCall(message);
}

// Awaits a D-Bus call without blocking the event loop.
QCoro::Task<QDBusMessage> awaitCall(QDBusPendingCall call)
{
    // The coroutine's frame owns the watcher, so it outlives the suspension. A call that is
    // already over skips the wait and goes straight to its result.
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(call);
    if (!watcher->isFinished()) {
        auto finished = qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
        co_await finished;
    }
    if (watcher->isError())
        throw failure(watcher->error().name() + QStringLiteral(": ") + watcher->error().message());
    co_return watcher->reply();
}
} // namespace

// ---------------------------------------------------------------------------
QtTrayIcon::QtTrayIcon(QObject *parent) : plugins::TrayIcon(parent) {}
QtTrayIcon::~QtTrayIcon()
{
    // The icon goes first because it still refers to the menu, which setContextMenu does not hand
    // over to it. After destroy() both are null and nothing is deleted here.
    delete tray_;
    delete menu_;
}

void QtTrayIcon::requireIcon() const
{
    if (!tray_)
        throw failure(QStringLiteral("the tray icon is not set"));
}

QCoro::Task<> QtTrayIcon::setIcon(QString filePath)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        throw failure(QStringLiteral("this desktop has no notification area"));
    const QIcon icon(filePath);
    if (icon.isNull())
        throw failure(QStringLiteral("cannot read the tray icon ") + filePath);
    // The icon is made and connected once; later calls only swap its picture. Connecting again
    // would emit each press several times.
    if (!tray_) {
        tray_ = new QSystemTrayIcon;
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Qt reports one activation rather than a press and a release, so both signals are
            // sent for it, in that order.
            if (reason == QSystemTrayIcon::Trigger) {
                Q_EMIT mouseDown(Qt::LeftButton);
                Q_EMIT mouseUp(Qt::LeftButton);
            } else if (reason == QSystemTrayIcon::Context) {
                Q_EMIT mouseDown(Qt::RightButton);
                Q_EMIT mouseUp(Qt::RightButton);
            }
        });
    }
    tray_->setIcon(icon);
    tray_->show();
    co_return;
}

QCoro::Task<> QtTrayIcon::setToolTip(QString text)
{
    requireIcon();
    tray_->setToolTip(text);
    co_return;
}

QCoro::Task<> QtTrayIcon::setContextMenu(std::vector<plugins::TrayMenuItem> items)
{
    requireIcon();
    auto *menu = new QMenu;
    for (const auto &item : items) {
        if (item.kind == plugins::TrayMenuItem::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        auto *action = menu->addAction(kit::actionText(item.label));
        // Copied because `item` refers into `items`, which is gone when the action is triggered.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { Q_EMIT menuItemClicked(id); });
    }
    // The desktop shows the attached menu itself on a right click.
    tray_->setContextMenu(menu);
    // The old menu is deleted only once the new one is attached, so the icon is never left with a
    // deleted menu. On the first call this deletes null.
    delete menu_;
    menu_ = menu;
    co_return;
}

QCoro::Task<> QtTrayIcon::popUpContextMenu()
{
    // Attached to the icon, the menu is already shown by the desktop on the right click.
    requireIcon();
    co_return;
}

QCoro::Task<> QtTrayIcon::destroy()
{
    if (tray_) {
        // Deletion waits for the event loop, since this may run from a signal of the icon or menu
        // itself, such as a click on a menu item. With the pointers null, a second destroy() does
        // nothing and setIcon can make a new icon.
        tray_->hide();
        tray_->deleteLater();
        tray_ = nullptr;
    }
    if (menu_) {
        menu_->deleteLater();
        menu_ = nullptr;
    }
    co_return;
}

// ---------------------------------------------------------------------------
DBusNotifications::DBusNotifications(QObject *parent)
    : DBusNotifications([] { return QDBusConnection::sessionBus(); }, parent)
{
}

// Only stores the source: the bus is first asked for in setUp.
DBusNotifications::DBusNotifications(BusSource bus, QObject *parent)
    : plugins::Notifications(parent), busSource_(std::move(bus))
{
}

QString DBusNotifications::bodyForServer(const QString &body, bool serverReadsMarkup)
{
    // For a server that reads markup, "a < b" is sent as "a &lt; b", so it shows as typed; other
    // servers would display the entity itself.
    return serverReadsMarkup ? body.toHtmlEscaped() : body;
}

QCoro::Task<> DBusNotifications::setUp(QString appName, QString shortcutPolicy)
{
    Q_UNUSED(shortcutPolicy); // a Windows notion: the freedesktop service needs no shortcut
    auto bus = busSource_();
    if (!bus.isConnected())
        throw failure(QStringLiteral("no session bus"));
    auto reply = co_await awaitCall(callService(bus, QStringLiteral("GetCapabilities")));
    // A reply without arguments gives an empty list, so bodies are then sent as plain text.
    const QStringList capabilities = reply.arguments().value(0).toStringList();
    bodyMarkup_ = capabilities.contains(QStringLiteral("body-markup"));
    appName_ = appName;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    // Set last: if the capabilities call throws on a first setUp, show() still refuses.
    bus_ = bus;
    ready_ = true;
}

QCoro::Task<> DBusNotifications::show(plugins::NotificationRequest request)
{
    if (!ready_ || !bus_)
        throw failure(QStringLiteral("notifications are not set up"));
    QStringList actions;
    if (request.onClick)
        // "default" is the click on the notification itself; some servers also show its label.
        actions << QStringLiteral("default") << text::tx("Ouvrir", "Open");
    auto onClick = request.onClick;
    // The order and types are those of Notify: 0u replaces no earlier notification and must stay
    // unsigned, the empty text names no icon, and -1 leaves the display time to the server.
    const QVariantList arguments{appName_, 0u, QString(), request.title, bodyForServer(request.body, bodyMarkup_),
                                 actions, QVariantMap{}, -1};
    auto reply = co_await awaitCall(callService(*bus_, QStringLiteral("Notify"), arguments));
    const uint id = reply.arguments().value(0).toUInt();
    if (onClick && id != 0)
        clicks_.insert(id, std::move(onClick));
}

void DBusNotifications::onActionInvoked(uint id, const QString &action)
{
    Q_UNUSED(action);
    // Taking the handler out before running it makes it run at most once. An id not filed here
    // gives an empty handler, which is skipped.
    auto click = clicks_.take(id);
    if (click)
        click();
}

void DBusNotifications::onClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Drops the handler of a notification closed without a click, which would otherwise stay in
    // the map; after a click there is nothing left to remove.
    clicks_.remove(id);
}

} // namespace tsy::host
