/*
 * Builds the root widget in an order that matters: language and theme, then the router's view,
 * then, from the event loop, the start of the engine. Afterwards, changes of the settings and of
 * the desktop's light or dark wish meet in applyTheme, which works out the wanted look anew and
 * does nothing when it is already showing.
 */
#include "shell/root/root_app.h"

#include "platform/async/async.h"
#include "shell/frame/app_frame.h"
#include "shell/router/routes.h"
#include "engine_connection/data_folders.h"
#include "engine_connection/engine_supervisor.h"
#include "kit/theme/theme.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace tsy::shell {

const cells::Provider<std::shared_ptr<desktop::SystemAppearance>> systemAppearanceProvider{
    "systemAppearance", [](cells::Ref) { return desktop::makeSystemAppearance(); }};

// Light mode gives false even on a desktop that prefers dark; the second argument counts in system
// mode alone.
bool darkThemeFor(kit::ThemeMode mode, bool systemPrefersDark)
{
    return mode == kit::ThemeMode::dark || (mode == kit::ThemeMode::system && systemPrefersDark);
}

RootApp::RootApp(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("rootApp"));
    setWindowTitle(QStringLiteral("Tessaryn"));

    // Language and theme first, so the first page is built in its final look.
    languageSubscription_ = kit::followEffectiveLocale(container_);
    appearance_ = container_.read(systemAppearanceProvider);
    connect(appearance_.get(), &desktop::SystemAppearance::prefersDarkChanged, this, [this](bool) { applyTheme(); });
    // The sidebar's width animation and the theme cross-fade follow the desktop's wish.
    AppFrame::setAnimationsEnabled(appearance_->animationsEnabled());
    connect(appearance_.get(), &desktop::SystemAppearance::animationsEnabledChanged, this,
            [](bool enabled) { AppFrame::setAnimationsEnabled(enabled); });
    // Settings other than the theme mode lead here too; applyTheme returns early when the darkness
    // stays the same.
    settingsSubscription_ = container_.listen(kit::settingsProvider, [this](const kit::AppSettings &) { applyTheme(); });
    applyTheme();

    auto app = container_.read(kit::routerProvider);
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
    const bool dark = darkThemeFor(container_.read(kit::settingsProvider).themeMode, appearance_->prefersDark());
    // An unset property reads as false, so the first call applies the theme even if the manager
    // already has that darkness, and does so without a fade. Later, going from system mode on a
    // dark desktop to dark mode changes nothing and stops at the next test.
    const bool themed = property("themed").toBool();
    if (kit::ThemeManager::instance().isDark() == dark && themed)
        return;
    // A change of theme cross-fades: a picture of the old look fades out over the new one.
    QLabel *oldLook = nullptr;
    if (themed && AppFrame::animationsEnabled() && isVisible() && width() > 0 && height() > 0) {
        oldLook = new QLabel(this);
        oldLook->setObjectName(QStringLiteral("themeCrossFade"));
        // Clicks go through the fading picture to the page below.
        oldLook->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Must be taken before apply, or it would show the new look. The label is not shown yet,
        // so it is not in its own picture.
        oldLook->setPixmap(grab());
        oldLook->setGeometry(rect());
    }
    kit::ThemeManager::instance().apply(dark);
    setProperty("themed", true);
    if (!oldLook)
        return;
    // A child added to a visible parent stays hidden until it is shown.
    oldLook->show();
    oldLook->raise();
    auto *effect = new QGraphicsOpacityEffect(oldLook);
    oldLook->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", oldLook);
    fade->setDuration(200);
    fade->setEasingCurve(QEasingCurve::Linear);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The effect and the animation are children of the label, so deleting it frees all three. The
    // fade is linear: at 100 of its 200 ms the opacity is 0.5.
    connect(fade, &QPropertyAnimation::finished, oldLook, &QObject::deleteLater);
    fade->start();
}

} // namespace tsy::shell
