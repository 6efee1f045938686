// Fakes of the tray-icon and notification plug-ins that record what the application asks.
#pragma once

#include "platform/plugins/plugins.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <stdexcept>
#include <vector>

namespace tsy::testing {

// Stands in for the desktop plug-ins: each call stores what it was given or bumps a counter, and a
// test reads these public fields or getters afterwards. In the tray and notification fakes a test
// raises a fail flag beforehand to make a call throw. The throw happens inside a coroutine, so the
// caller meets it when it awaits the returned task, not at the call itself. The window fake keeps
// plain state in place of a real window, and it owns the content widget it is handed.
class FakeTrayIcon : public plugins::TrayIcon {
    Q_OBJECT
public:
    QCoro::Task<> setIcon(QString filePath) override
    {
        // Checked before the assignment, so a refused icon leaves the earlier path in place.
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
        // Counts accepted menus only: one refused call between two good ones leaves 2 here, and
        // `menu` holds the last accepted list.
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
        // Flattens the last accepted menu for comparison in one step: an item, a separator and
        // another item give three entries, the middle one "-".
        QStringList out;
        for (const auto &item : menu)
            out << (item.kind == plugins::TrayMenuItem::Kind::separator ? QStringLiteral("-") : item.label);
        return out;
    }
    int idOf(const QString &key) const
    {
        // The first item with the key wins; -1 means that no item in the current menu has it.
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
        // Replaced on each successful set-up as name then policy, so an empty list means that none
        // has succeeded.
        setUpWith = {appName, shortcutPolicy};
        co_return;
    }
    QCoro::Task<> show(plugins::NotificationRequest request) override
    {
        if (failShow)
            throw std::runtime_error("refused");
        // Requests accumulate in call order; a refused one is not added.
        shown.push_back(request);
        co_return;
    }
    bool failSetUp = false;
    bool failShow = false;
    QStringList setUpWith;
    std::vector<plugins::NotificationRequest> shown;
};

// Records every address the application asks the system to open.
class RecordingUrlOpener : public plugins::UrlOpener {
public:
    bool open(const QUrl &url) override
    {
        // Recorded before the answer is given, so a refused address is listed too.
        opened << url;
        return !refuse;
    }
    bool refuse = false;
    QList<QUrl> opened;
};

// A main window that exists only as state: what the application set is what it reads.
class FakeWindowManager : public plugins::WindowManager {
    Q_OBJECT
public:
    ~FakeWindowManager() override { delete content_; }
    QCoro::Task<> ensureInitialized() override { co_return; }
    QCoro::Task<> waitUntilReadyToShow() override { co_return; }
    bool isFullScreen() const override { return fullScreen_; }
    void setFullScreen(bool on) override { fullScreen_ = on; }
    bool isMaximized() const override { return false; }
    void unmaximize() override {}
    bool isMinimized() const override { return minimized_; }
    void restore() override { minimized_ = false; }
    bool isVisible() const override { return visible_; }
    // Taken as given, without clamping to the minimum size.
    void setSize(QSize size) override { size_ = size; }
    QSize size() const override { return size_; }
    QMargins frameMargins() const override { return frame; }
    void center() override {}
    // The origin is fixed, so only the size can change the result: at the start it is 1280 by 800
    // at (0, 0).
    QRect geometry() const override { return QRect(QPoint(0, 0), size_); }
    void setMinimumSize(QSize size) override { minimumSize_ = size; }
    QSize minimumSize() const override { return minimumSize_; }
    void setTitle(const QString &title) override { title_ = title; }
    QString title() const override { return title_; }
    void setPreventClose(bool on) override { preventClose_ = on; }
    bool isPreventClose() const override { return preventClose_; }
    void show(bool) override { visible_ = true; }
    void focus() override {}
    void hide() override { visible_ = false; }
    void destroy() override
    {
        // Only hides and counts; the content widget lives on until it is replaced or this object
        // is destroyed.
        visible_ = false;
        ++destroyed;
    }
    void setContent(QWidget *content) override
    {
        // The previous widget is deleted here, so callers must not keep using a pointer to it.
        delete content_;
        content_ = content;
    }

    int destroyed = 0;
    QMargins frame; // the window manager's title bar and borders

private:
    bool fullScreen_ = false, minimized_ = false, visible_ = false, preventClose_ = false;
    QSize size_{1280, 800}, minimumSize_;
    QString title_;
    // Turns null by itself if the widget is deleted elsewhere, for instance by a parent, which
    // keeps the deletes above from freeing it twice.
    QPointer<QWidget> content_;
};

} // namespace tsy::testing
