#include "shell/root/root_app.h"

#include "platform/async/async.h"
#include "shell/router/routes.h"
#include "shell/startup/engine_link.h"
#include "shell/theme/theme.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tsy::shell {

const cells::Provider<std::shared_ptr<desktop::SystemAppearance>> systemAppearanceProvider{
    "systemAppearance", [](cells::Ref) { return desktop::makeSystemAppearance(); }};

bool darkThemeFor(ThemeMode mode, bool systemPrefersDark)
{
    return mode == ThemeMode::dark || (mode == ThemeMode::system && systemPrefersDark);
}

RootApp::RootApp(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("rootApp"));
    setWindowTitle(QStringLiteral("Tessaryn"));

    // Language and theme first, so the first page is built in its final look.
    languageSubscription_ = followEffectiveLocale(container_);
    appearance_ = container_.read(systemAppearanceProvider);
    connect(appearance_.get(), &desktop::SystemAppearance::prefersDarkChanged, this, [this](bool) { applyTheme(); });
    settingsSubscription_ = container_.listen(settingsProvider, [this](const AppSettings &) { applyTheme(); });
    applyTheme();

    auto app = container_.read(routerProvider);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(app->router->view());
    app->router->start();

    // Queued: the engine is asked to start once the root is in place, without waiting.
    QPointer<RootApp> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        auto supervisor = self->container_.notifier(engine::engineSupervisorProvider);
        async::spawn(QStringLiteral("start engine"),
                     [supervisor]() -> QCoro::Task<> { return supervisor->ensureEngineStarted(); });
    });
}

RootApp::~RootApp() = default;

void RootApp::applyTheme()
{
    const bool dark = darkThemeFor(container_.read(settingsProvider).themeMode, appearance_->prefersDark());
    if (ThemeManager::instance().isDark() != dark || !property("themed").toBool()) {
        ThemeManager::instance().apply(dark);
        setProperty("themed", true);
    }
}

} // namespace tsy::shell
