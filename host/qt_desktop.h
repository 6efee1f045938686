// The notification-area icon (QSystemTrayIcon with a QMenu) and desktop notifications
// over the freedesktop D-Bus service. Where the desktop offers neither, set-up fails with
// an error the application logs; the window stays reachable.
#pragma once

#include "platform/plugins/plugins.h"

#include <QHash>
#include <QPointer>

#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace tsy::host {

class QtTrayIcon : public plugins::TrayIcon {
    Q_OBJECT
public:
    explicit QtTrayIcon(QObject *parent = nullptr);
    ~QtTrayIcon() override;

    QCoro::Task<> setIcon(const QString &filePath) override;
    QCoro::Task<> setToolTip(const QString &text) override;
    QCoro::Task<> setContextMenu(const std::vector<plugins::TrayMenuItem> &items) override;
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
    explicit DBusNotifications(QObject *parent = nullptr);

    QCoro::Task<> setUp(const QString &appName, const QString &shortcutPolicy) override;
    QCoro::Task<> show(const plugins::NotificationRequest &request) override;

    // The body as sent to a server that does or does not read markup.
    static QString bodyForServer(const QString &body, bool serverReadsMarkup);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    bool ready_ = false;
    bool bodyMarkup_ = false;
    QString appName_;
    QHash<uint, std::function<void()>> clicks_;
};

} // namespace tsy::host
