#include "shell/startup/app_entry.h"

#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "platform/plugins/plugins_provider.h"
#include "shell/root/quit.h"
#include "shell/root/root_app.h"
#include "kit/settings/settings.h"
#include "shell/router/routes.h"
#include "engine_connection/data_folders.h"
#include "engine_connection/engine_supervisor.h"
#include "kit/licences/licences.h"
#include "shell/startup/quit_signals.h"
#include "shell/startup/ui_log.h"
#include "kit/theme/theme.h"
#include "shell/tray/tray_controller.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace tsy::shell {
namespace {
const log::Logger entryLog(QStringLiteral("app"));
}

QString startLine(const QStringList &arguments)
{
    // The host's version carries the build number; without a host (the tests) the release's.
    const QString version = QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(TSY_APP_VERSION)
                                                                             : QCoreApplication::applicationVersion();
    // As a JSON array: every argument whole, an empty one kept, a line break escaped.
    const QByteArray list = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    return QStringLiteral("starting Tessaryn %1 with arguments %2").arg(version, QString::fromUtf8(list));
}

bool startMinimizedFlag(const QStringList &arguments) { return arguments.contains(QStringLiteral("--minimized")); }

QCoro::Task<> prepareMainWindow(plugins::WindowManager &window, std::function<void()> onReady, QRect workArea)
{
    auto ready = window.waitUntilReadyToShow();
    co_await ready;
    if (window.isFullScreen())
        window.setFullScreen(false);
    if (window.isMaximized())
        window.unmaximize();
    if (window.isMinimized())
        window.restore();
    // The whole window stays in the work area, the frame the window manager adds (title bar,
    // borders) included: on a scaled or small screen 1280 × 800 can be more than there is room
    // for (at 150 % on 1280 × 800 the work area is 853 × 533), and so can the minimum size,
    // which then yields to the room there is rather than push the window off the screen.
    const QSize first(1280, 800);
    const QSize least(960, 640);
    const QSize room = workArea.isValid() ? workArea.marginsRemoved(window.frameMargins()).size() : QSize();
    window.setMinimumSize(room.isValid() ? least.boundedTo(room) : least);
    window.setSize(room.isValid() ? first.boundedTo(room) : first);
    window.center();
    window.setTitle(QStringLiteral("Tessaryn"));
    onReady();
}

QCoro::Task<RootApp *> runApp(cells::Container &container, QStringList arguments)
{
    const bool minimized = startMinimizedFlag(arguments);
    installRoutes();
    setUpLogging(engine::engineLogsDirectory());
    kit::registerFontLicence();
    kit::registerComponentLicences();
    kit::loadEmbeddedFonts();
    entryLog.info(startLine(arguments));
    // The preferences are read now, before the first screen.
    container.read(kit::settingsProvider);

    const auto plugins = container.read(plugins::pluginsProvider);
    auto *window = plugins.windowManager.get();
    if (!window) {
        // Nothing could show: the host's loop ends with the failed start's code rather than
        // leave a process without a window. (Queued: the loop may not run yet.)
        entryLog.severe(QStringLiteral("the window cannot be made: no window manager; exiting with code 1"));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        co_return nullptr;
    }
    QPointer<plugins::WindowManager> self(window);
    auto init = window->ensureInitialized();
    co_await init;
    if (!self)
        co_return nullptr;
    const QRect workArea = plugins.screen ? plugins.screen->primaryScreen().workArea : QRect();
    auto prepared = prepareMainWindow(*window, [window, minimized] {
        // Close requests go to the tray controller's close policy (it quits while there is no tray).
        window->setPreventClose(true);
        if (!minimized)
            window->bringForward();
    }, workArea);
    co_await prepared;
    if (!self)
        co_return nullptr;
    auto tray = startTrayController(container);
    co_await tray;
    if (!self)
        co_return nullptr;
    // Without a tray icon a minimised start would leave the user with nothing.
    if (minimized && !container.read(quitStateProvider)->trayReady) {
        if (window->isMinimized())
            window->restore();
        window->show(false);
    }

    auto *root = new RootApp(container);
    window->setContent(root);
    co_return root;
}

void app(QStringList arguments, plugins::Plugins plugins)
{
    auto *container = new cells::Container(QCoreApplication::instance());
    container->overrideWithValue(plugins::pluginsProvider, std::move(plugins));
    routeQuitSignals(*container);
    async::spawn(QStringLiteral("start"), [container, arguments = std::move(arguments)]() -> QCoro::Task<> {
        auto started = runApp(*container, arguments);
        co_await started;
    });
}

} // namespace tsy::shell
