#include "qt_plugins.h"

#include "kit/actions/external_url.h"
#include "platform/logging/logging.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QScreen>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if TSY_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace tsy::host {

#if TSY_HAVE_XCB
namespace {
xcb_connection_t *xcbConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Asks the window manager to set _NET_FRAME_EXTENTS on the window not mapped yet; false where
// it does not say it would (no window manager, or one without the request).
bool requestFrameExtents(QWidget *window)
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return false;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t request = atomNamed(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t supported = atomNamed(c, "_NET_SUPPORTED");
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
    if (!tree)
        return false;
    const xcb_window_t root = tree->root;
    std::free(tree);
    bool offered = false;
    if (xcb_get_property_reply_t *list = xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr)) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(list));
        const auto *end = atoms + (list->format == 32 ? xcb_get_property_value_length(list) / 4 : 0);
        offered = std::find(atoms, end, request) != end;
        std::free(list);
    }
    if (!offered || request == xcb_atom_t(XCB_ATOM_NONE))
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    return true;
}

// The window's _NET_FRAME_EXTENTS in its own (scaled) pixels, once the window manager set it.
bool readFrameExtents(QWidget *window, QMargins &out)
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return false;
    const xcb_atom_t extents = atomNamed(c, "_NET_FRAME_EXTENTS");
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, xcb_window_t(window->winId()), extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    const bool found = reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16;
    if (found) {
        // Left, right, top, bottom, in device pixels: rounded up, so the frame is never more than counted.
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        const qreal ratio = window->devicePixelRatioF() > 0 ? window->devicePixelRatioF() : 1.0;
        const auto logical = [ratio](uint32_t n) { return int(std::ceil(n / ratio)); };
        out = QMargins(logical(v[0]), logical(v[2]), logical(v[1]), logical(v[3]));
    }
    std::free(reply);
    return found;
}
} // namespace
#endif

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (preventClose) {
        event->ignore();
        Q_EMIT closeRequested();
        return;
    }
    QMainWindow::closeEvent(event);
}

QtWindowManager::QtWindowManager(QObject *parent) : plugins::WindowManager(parent), window_(new MainWindow)
{
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(window_, &MainWindow::closeRequested, this, &plugins::WindowManager::closeRequested);
}

QtWindowManager::~QtWindowManager() { delete window_.data(); }

QCoro::Task<> QtWindowManager::ensureInitialized() { co_return; }

QCoro::Task<> QtWindowManager::waitUntilReadyToShow()
{
    if (!window_)
        co_return;
    // The native window, so that its platform can tell the frame it will get before it shows.
    window_->winId();
#if TSY_HAVE_XCB
    // On X11 the window manager adds the frame only when the window maps; asked, it says now
    // what the frame will be (_NET_REQUEST_FRAME_EXTENTS), so the first place already counts it.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QPointer<MainWindow> self(window_);
        if (requestFrameExtents(window_)) {
            for (int tries = 0; tries < 50 && self && !readFrameExtents(window_, frame_); ++tries) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                if (!self)
                    co_return;
            }
        }
    }
#endif
}

bool QtWindowManager::isFullScreen() const { return window_ && window_->isFullScreen(); }
void QtWindowManager::setFullScreen(bool on)
{
    if (!window_)
        return;
    window_->setWindowState(on ? (window_->windowState() | Qt::WindowFullScreen)
                               : (window_->windowState() & ~Qt::WindowFullScreen));
}
bool QtWindowManager::isMaximized() const { return window_ && window_->isMaximized(); }
void QtWindowManager::unmaximize()
{
    if (window_)
        window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
}
bool QtWindowManager::isMinimized() const { return window_ && window_->isMinimized(); }
void QtWindowManager::restore()
{
    if (window_)
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
}
bool QtWindowManager::isVisible() const { return window_ && window_->isVisible(); }
void QtWindowManager::setSize(QSize size)
{
    if (window_)
        window_->resize(size);
}
QSize QtWindowManager::size() const { return window_ ? window_->size() : QSize(); }
QMargins QtWindowManager::frameMargins() const
{
    if (!window_)
        return {};
    // The frame as the platform knows it (once shown) or as the window manager said it will
    // be, whichever is larger on each side: a scaled platform rounds the device pixels down.
    const QRect frame = window_->frameGeometry(), inner = window_->geometry();
    return QMargins(std::max(inner.left() - frame.left(), frame_.left()), std::max(inner.top() - frame.top(), frame_.top()),
                    std::max(frame.right() - inner.right(), frame_.right()),
                    std::max(frame.bottom() - inner.bottom(), frame_.bottom()));
}
void QtWindowManager::center()
{
    if (!window_)
        return;
    QScreen *screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame is centred, title bar included; a frame taller than the area keeps its title
    // bar in it. The window itself is placed inside its frame: move() would leave it to the
    // platform to count the frame, which before the first show it may not know yet.
    const QMargins frame = frameMargins();
    const QSize s = window_->size().grownBy(frame);
    const QPoint corner(area.x() + (area.width() - s.width()) / 2, std::max(area.y(), area.y() + (area.height() - s.height()) / 2));
    window_->setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), window_->size()));
}
QRect QtWindowManager::geometry() const { return window_ ? window_->geometry() : QRect(); }
void QtWindowManager::setMinimumSize(QSize size)
{
    if (window_)
        window_->setMinimumSize(size);
}
QSize QtWindowManager::minimumSize() const { return window_ ? window_->minimumSize() : QSize(); }
void QtWindowManager::setTitle(const QString &title)
{
    if (window_)
        window_->setWindowTitle(title);
}
QString QtWindowManager::title() const { return window_ ? window_->windowTitle() : QString(); }
void QtWindowManager::setPreventClose(bool on)
{
    if (window_)
        window_->preventClose = on;
}
bool QtWindowManager::isPreventClose() const { return window_ && window_->preventClose; }
void QtWindowManager::show(bool active)
{
    if (!window_)
        return;
    window_->setAttribute(Qt::WA_ShowWithoutActivating, !active);
    window_->show();
    if (active) {
        window_->raise();
        window_->activateWindow();
    }
}
void QtWindowManager::focus()
{
    if (window_)
        window_->activateWindow();
}
void QtWindowManager::hide()
{
    if (window_)
        window_->hide();
}
void QtWindowManager::destroy()
{
    if (window_) {
        window_->hide();
        window_->deleteLater();
    }
    if (quitOnDestroy)
        QCoreApplication::exit(0);
}
void QtWindowManager::setContent(QWidget *content)
{
    if (window_)
        window_->setCentralWidget(content);
}

plugins::ScreenInfo QtScreen::primaryScreen() const
{
    plugins::ScreenInfo info;
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        info.geometry = s->geometry();
        info.workArea = s->availableGeometry();
        info.devicePixelRatio = s->devicePixelRatio();
    }
    return info;
}

bool QtUrlOpener::open(const QUrl &url)
{
    // The system would also run a file, a script or a custom scheme's handler: only web and
    // mail addresses go through here.
    if (!kit::isOpenableExternalUrl(url)) {
        log::Logger(QStringLiteral("url_opener")).warning(QStringLiteral("refused to open an address of scheme \"%1\"").arg(url.scheme().left(40)));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool QtUrlOpener::openFolder(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

plugins::Plugins makeQtPlugins()
{
    plugins::Plugins p;
    p.windowManager = std::make_shared<QtWindowManager>();
    p.screen = std::make_shared<QtScreen>();
    p.urlOpener = std::make_shared<QtUrlOpener>();
    return p;
}

} // namespace tsy::host
