// The notification-area icon (QSystemTrayIcon with a QMenu) and desktop notifications
// over the freedesktop D-Bus service. Where the desktop offers neither, set-up fails with
// an error the application logs; the window stays reachable.
#pragma once

#include "platform/plugins/plugins.h"

#include <QDBusConnection>
#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace tsy::host {

class QtTrayIcon : public plugins::TrayIcon {
    Q_OBJECT
public:
    explicit QtTrayIcon(QObject *parent = nullptr);
    ~QtTrayIcon() override;

    QCoro::Task<> setIcon(QString filePath) override;
    QCoro::Task<> setToolTip(QString text) override;
    QCoro::Task<> setContextMenu(std::vector<plugins::TrayMenuItem> items) override;
    QCoro::Task<> popUpContextMenu() override;
    QCoro::Task<> destroy() override;

private:
    void requireIcon() const;
    QSystemTrayIcon *tray_ = nullptr;
    QMenu *menu_ = nullptr;
};

// org.freedesktop.Notifications on the session bus. The body is always shown as plain text:
// where the server reads markup, it is escaped first.
class DBusNotifications : public plugins::Notifications {
    Q_OBJECT
public:
    // Finds the bus to talk to when set up: the session bus unless told otherwise.
    using BusSource = std::function<QDBusConnection()>;
    explicit DBusNotifications(QObject *parent = nullptr);
    explicit DBusNotifications(BusSource bus, QObject *parent = nullptr);

    QCoro::Task<> setUp(QString appName, QString shortcutPolicy) override;
    QCoro::Task<> show(plugins::NotificationRequest request) override;

    // The body as sent to a server that does or does not read markup.
    static QString bodyForServer(const QString &body, bool serverReadsMarkup);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    BusSource busSource_;
    std::optional<QDBusConnection> bus_;
    bool ready_ = false;
    bool bodyMarkup_ = false;
    QString appName_;
    QHash<uint, std::function<void()>> clicks_;
};

} // namespace tsy::host
