// The Qt-backed plug-ins of the host program: the main window, screen
// information and opening URLs with the system.
#pragma once

#include "platform/plugins/plugins.h"

#include <QMainWindow>
#include <QPointer>

namespace tsy::host {

// The main window. While prevent-close is on, closing it only reports the request.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
    bool preventClose = false;

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
};

class QtWindowManager : public plugins::WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(QObject *parent = nullptr);
    ~QtWindowManager() override;

    MainWindow *window() const { return window_; }

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> waitUntilReadyToShow() override;
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    bool isMaximized() const override;
    void unmaximize() override;
    bool isMinimized() const override;
    void restore() override;
    bool isVisible() const override;
    void setSize(QSize size) override;
    QSize size() const override;
    QMargins frameMargins() const override;
    void center() override;
    QRect geometry() const override;
    void setMinimumSize(QSize size) override;
    QSize minimumSize() const override;
    void setTitle(const QString &title) override;
    QString title() const override;
    void setPreventClose(bool on) override;
    bool isPreventClose() const override;
    void show(bool active) override;
    void focus() override;
    void hide() override;
    void destroy() override;
    void setContent(QWidget *content) override;

    // When set, destroy() also quits the application (the host program's case).
    bool quitOnDestroy = true;

private:
    QPointer<MainWindow> window_;
    QMargins frame_; // as the window manager said before the window showed
};

class QtScreen : public plugins::Screen {
public:
    plugins::ScreenInfo primaryScreen() const override;
};

class QtUrlOpener : public plugins::UrlOpener {
public:
    bool open(const QUrl &url) override;
    bool openFolder(const QString &path) override;
};

plugins::Plugins makeQtPlugins();

} // namespace tsy::host
