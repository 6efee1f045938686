// The five desktop plug-ins the host program gives the application: window
// manager, tray icon, native notifications, screen information and URL opener.
// The host implements them with Qt; tests give fakes. A plug-in the host cannot
// offer is left null, and the application treats it as unavailable.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tsy::plugins {

// The main window. Calls that can wait on the native window are tasks.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowManager() override = default;

    virtual QCoro::Task<> ensureInitialized() = 0;
    // Resumes once the native window exists and can be shown.
    virtual QCoro::Task<> waitUntilReadyToShow() = 0;

    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual bool isMaximized() const = 0;
    virtual void unmaximize() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual bool isVisible() const = 0;

    virtual void setSize(QSize size) = 0;
    virtual QSize size() const = 0;
    // The frame the desktop's window manager puts around the window (title bar and borders),
    // as known once the window is ready to show; none where the host adds none or cannot tell.
    virtual QMargins frameMargins() const { return {}; }
    // Centres the window, its frame included, on the work area of its screen, without animation.
    virtual void center() = 0;
    virtual QRect geometry() const = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual QSize minimumSize() const = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual QString title() const = 0;

    // While on, a close request is not carried out but reported through closeRequested().
    virtual void setPreventClose(bool on) = 0;
    virtual bool isPreventClose() const = 0;
    virtual void show(bool active = true) = 0;
    virtual void focus() = 0;
    // Out of the taskbar or the tray and in front, with the keyboard: what a click on the
    // tray icon or on a notification asks for.
    void bringForward()
    {
        if (isMinimized())
            restore();
        show(true);
        focus();
    }
    virtual void hide() = 0;
    // Ends the window; the host then leaves its event loop.
    virtual void destroy() = 0;

    // The widget of the interface inside the window; the window takes ownership.
    virtual void setContent(QWidget *content) = 0;

Q_SIGNALS:
    void closeRequested();
};

struct TrayMenuItem {
    enum class Kind { normal, separator };
    QString key;
    QString label;
    Kind kind = Kind::normal;
    int id = 0; // given by the application; reported back when clicked
};

// The notification-area icon and its menu.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayIcon() override = default;

    virtual QCoro::Task<> setIcon(QString filePath) = 0;
    virtual QCoro::Task<> setToolTip(QString text) = 0;
    virtual QCoro::Task<> setContextMenu(std::vector<TrayMenuItem> items) = 0;
    virtual QCoro::Task<> popUpContextMenu() = 0;
    virtual QCoro::Task<> destroy() = 0;

Q_SIGNALS:
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);
    void menuItemClicked(int id);
};

struct NotificationRequest {
    QString id;
    QString title;
    QString body;
    std::function<void()> onClick; // optional
};

// Desktop notifications.
class Notifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Notifications() override = default;

    // Throws when the desktop offers no notification service. Parameters by value: the
    // implementations suspend, and a reference would outlive what it refers to.
    virtual QCoro::Task<> setUp(QString appName, QString shortcutPolicy) = 0;
    virtual QCoro::Task<> show(NotificationRequest request) = 0;
};

struct ScreenInfo {
    QRect geometry;
    QRect workArea;
    double devicePixelRatio = 1.0;
};

class Screen {
public:
    virtual ~Screen() = default;
    virtual ScreenInfo primaryScreen() const = 0;
};

// Opens an address or a local folder with the system.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // An http, https or mailto address; the host's opener refuses any other. False when
    // refused, or when the system did not open it.
    virtual bool open(const QUrl &url) = 0;
    // A local folder the application chose itself (the logs folder): the only way a file
    // address is opened.
    virtual bool openFolder(const QString &path) { return open(QUrl::fromLocalFile(path)); }
};

// What the host hands the application.
struct Plugins {
    std::shared_ptr<WindowManager> windowManager;
    std::shared_ptr<TrayIcon> trayIcon;
    std::shared_ptr<Notifications> notifications;
    std::shared_ptr<Screen> screen;
    std::shared_ptr<UrlOpener> urlOpener;
};

} // namespace tsy::plugins
