/*
 * Sets up the program around an engine double and drives it for a screen test. The constructor
 * replaces the container's providers before anything reads them; the methods then reach the
 * supervisor, the sign-in and the router through that container. Signing in and showing a page
 * build on startSettled(), which waits for the first sign-in state. Dialogs are answered from a
 * queue by an event filter on the application, file dialogs from a queue of their own.
 */
#include "screen_fixture.h"

#include "platform/plugins/plugins_provider.h"
#include "platform/text/text.h"
#include "shell/root/root_app.h"
#include "shell/router/routes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace tsy::testing {

DialogAnswers::DialogAnswers() { QCoreApplication::instance()->installEventFilter(this); }
DialogAnswers::~DialogAnswers()
{
    // The application object may already be gone, and instance() is then null.
    if (auto *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

// Gives one queued answer to each new top-level dialog, in order: with two queued, a third dialog
// is left open and not recorded. Each path returns false, so the dialog still receives its show
// event.
bool DialogAnswers::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || pending_.empty())
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->isWindow())
        return false;
    // A dialog shown again (after a hide) is not the next one.
    if (std::find(seen_.begin(), seen_.end(), dialog) != seen_.end())
        return false;
    // Kept as a QPointer, which turns null when the dialog is destroyed, so a later dialog at the
    // same address still counts as new.
    seen_.emplace_back(dialog);
    answered_ << QString::fromLatin1(dialog->metaObject()->className());
    // Answer once the show is over, as a user would.
    QTimer::singleShot(0, dialog, [dialog, answer = std::move(pending_.front())] { answer(dialog); });
    // The answer is used up now, even if the dialog is destroyed before the timer fires: the
    // dialog is the timer's context, so the call is then dropped.
    pending_.pop_front();
    return false;
}

ScreenFixture::ScreenFixture(EngineAtStart engineAtStart)
    : server(std::make_unique<enginedouble::EngineDouble>(QStringLiteral("launch-token"))),
      container(std::make_unique<cells::Container>())
{
    // Comes first because the ready state below carries the double's port.
    if (!server->listen())
        qFatal("the engine double could not listen");
    shell::installRoutes();
    text::Localization::instance().setLanguage(text::Language::English);

    const engine::EngineState ready = readyState(server->port(), server->token());
    const bool readyNow = engineAtStart == EngineAtStart::ready;
    // With notStarted the supervisor is made but reports nothing until publishReady().
    container->overrideWith(engine::engineSupervisorProvider, [ready, readyNow](cells::Ref) {
        auto supervisor = std::make_shared<ScriptedSupervisor>();
        if (readyNow)
            supervisor->publishState(ready);
        return supervisor;
    });
    const QString prefs = dir.filePath(QStringLiteral("preferences.json"));
    container->overrideWith(kit::preferencesFileProvider, [prefs](cells::Ref) { return prefs; });
    container->overrideWith(kit::systemLanguageProvider, [](cells::Ref) { return QStringLiteral("en"); });
    container->overrideWithValue(shell::systemAppearanceProvider, std::shared_ptr<desktop::SystemAppearance>(appearance));
    plugins::Plugins fakes;
    fakes.windowManager = windowManager;
    fakes.trayIcon = tray;
    fakes.notifications = notifications;
    fakes.urlOpener = urlOpener;
    container->overrideWithValue(plugins::pluginsProvider, fakes);
    // The callback uses this fixture's queues, which are declared after the container and would be
    // destroyed before it; the destructor therefore resets the container itself.
    container->overrideWith(kit::fileDialogProvider, [this](cells::Ref) {
        return kit::FileDialog([this](QWidget *, kit::FileDialogRequest request) -> QCoro::Task<std::optional<QString>> {
            // Recorded before the queue is looked at, so a request with no answer is listed too.
            fileRequests_.push_back(request);
            if (nextFiles_.empty()) {
                qWarning("a file dialog opened with no answer given: taken as cancelled");
                co_return std::nullopt;
            }
            auto chosen = std::move(nextFiles_.front());
            nextFiles_.pop_front();
            co_return chosen;
        });
    });
    container->overrideWith(accounts::authRetryDelaysProvider, [](cells::Ref) {
        using namespace std::chrono_literals;
        // Four retries wait 450 ms in total.
        return std::vector<std::chrono::milliseconds>{30ms, 60ms, 120ms, 240ms};
    });
}

ScreenFixture::~ScreenFixture()
{
    // The window's layout made it the parent of the router's view, so the view goes here, while
    // the router still exists. Null when no window was opened, which delete accepts.
    delete window;
    container.reset(); // closes the client and its socket before the double goes
    QCoreApplication::processEvents();
}

ScriptedSupervisor &ScreenFixture::supervisor()
{
    // The cast holds because the constructor's override makes a ScriptedSupervisor.
    return static_cast<ScriptedSupervisor &>(*container->notifier(engine::engineSupervisorProvider));
}

void ScreenFixture::publishReady() { supervisor().publishState(readyState(server->port(), server->token())); }

std::shared_ptr<accounts::AuthController> ScreenFixture::startSettled()
{
    // Also brings up a fixture begun with notStarted. If the state never settles, the controller
    // is still returned, after a warning.
    if (!container->read(engine::engineSupervisorProvider).usable())
        publishReady();
    auto c = auth();
    if (!waitUntil([this] { return !accounts::isUnknown(state()); }))
        qWarning("the first sign-in state read did not settle");
    return c;
}

QString ScreenFixture::addProfile()
{
    if (profileId_.isEmpty())
        profileId_ = engine().addProfile(kEmail, kName, kPassword);
    return profileId_;
}

std::shared_ptr<accounts::AuthController> ScreenFixture::signIn()
{
    // The profile has to exist in the double before logIn() asks for it.
    addProfile();
    auto c = startSettled();
    run(c->logIn(kEmail, kPassword));
    return c;
}

QWidget *ScreenFixture::openWindow(int width)
{
    if (!window) {
        window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router()->view());
    }
    window->resize(width, 800);
    window->show();
    return window;
}

// An engine that is not usable is left so, since startSettled() would publish it as ready; the
// start-up screens can thus be shown.
bool ScreenFixture::show(const QString &location, int width)
{
    // Settled first, so that the redirect judges the location by the real sign-in state.
    if (container->read(engine::engineSupervisorProvider).usable())
        startSettled();
    openWindow(width);
    router()->go(location);
    // A redirect to another location never meets this condition, so the wait runs out and the
    // result is false.
    const bool shown = waitUntil([&] { return router()->location() == location && router()->currentPage(); });
    return shown && QTest::qWaitForWindowExposed(window);
}

void ScreenFixture::answerNextDialog(int result)
{
    answerNextDialog([result](QDialog *dialog) { dialog->done(result); });
}

} // namespace tsy::testing
