// Fakes of the tray-icon and notification plug-ins that record what the application asks.
#pragma once

#include "platform/plugins/plugins.h"

#include <QStringList>

#include <stdexcept>
#include <vector>

namespace tsy::testing {

class FakeTrayIcon : public plugins::TrayIcon {
    Q_OBJECT
public:
    QCoro::Task<> setIcon(QString filePath) override
    {
        if (failIcon)
            throw std::runtime_error("no tray");
        iconPath = filePath;
        co_return;
    }
    QCoro::Task<> setToolTip(QString text) override
    {
        toolTip = text;
        co_return;
    }
    QCoro::Task<> setContextMenu(std::vector<plugins::TrayMenuItem> items) override
    {
        if (failMenu)
            throw std::runtime_error("menu refused");
        menu = items;
        ++menuSets;
        co_return;
    }
    QCoro::Task<> popUpContextMenu() override
    {
        ++popUps;
        co_return;
    }
    QCoro::Task<> destroy() override
    {
        ++destroyed;
        co_return;
    }
    QStringList labels() const
    {
        QStringList out;
        for (const auto &item : menu)
            out << (item.kind == plugins::TrayMenuItem::Kind::separator ? QStringLiteral("-") : item.label);
        return out;
    }
    int idOf(const QString &key) const
    {
        for (const auto &item : menu)
            if (item.key == key)
                return item.id;
        return -1;
    }

    bool failIcon = false;
    bool failMenu = false;
    QString iconPath, toolTip;
    std::vector<plugins::TrayMenuItem> menu;
    int menuSets = 0, popUps = 0, destroyed = 0;
};

class FakeNotifications : public plugins::Notifications {
    Q_OBJECT
public:
    QCoro::Task<> setUp(QString appName, QString shortcutPolicy) override
    {
        if (failSetUp)
            throw std::runtime_error("no notification service");
        setUpWith = {appName, shortcutPolicy};
        co_return;
    }
    QCoro::Task<> show(plugins::NotificationRequest request) override
    {
        if (failShow)
            throw std::runtime_error("refused");
        shown.push_back(request);
        co_return;
    }
    bool failSetUp = false;
    bool failShow = false;
    QStringList setUpWith;
    std::vector<plugins::NotificationRequest> shown;
};

} // namespace tsy::testing
