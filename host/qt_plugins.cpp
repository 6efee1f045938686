#include "qt_plugins.h"

#include "kit/actions/external_url.h"
#include "platform/logging/logging.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QScreen>

#include <algorithm>

namespace tsy::host {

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
QCoro::Task<> QtWindowManager::waitUntilReadyToShow() { co_return; }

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
void QtWindowManager::center()
{
    if (!window_)
        return;
    QScreen *screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // move() places the frame, so centre the frame, title bar included.
    const QSize s = window_->frameGeometry().size();
    // A frame taller than the area keeps its title bar in it.
    window_->move(area.x() + (area.width() - s.width()) / 2, std::max(area.y(), area.y() + (area.height() - s.height()) / 2));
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
