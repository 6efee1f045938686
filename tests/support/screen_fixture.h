// The set-up of a screen test: the engine double in-process on a loopback port, a
// fresh container whose outside world is replaced (a supervisor that reports the
// double, preferences in a temporary folder, the system language, the appearance,
// the plug-ins, the file dialog), the real sign-in, and the router's view in a window.
//
//   ScreenFixture f;
//   f.signIn();
//   QVERIFY(f.show(kit::locations::saved()));
//   auto *screen = f.page<SavedScreen>();
//   f.answerNextDialog(QDialog::Accepted);          // the confirmation that comes next
//   f.chooseNextFile(f.dir.filePath("a.tsybak"));   // the file dialog that comes next
//
// With useRealFileDialog() the file dialogs are Qt's own, answered as a user would
// (answerNextFileDialog: the path typed into its name field, then its button).
//
// Every fixture starts in the light theme and in English, and puts both back when it goes:
// a test that needs the dark theme or French says so itself, and leaks it into no other.
// This version's what's-new dialog counts as seen, so that a signed-in frame shows its page
// alone; a test of the dialog stores another version, or none, with setWhatsNewSeen().
#pragma once

#include "accounts/auth_controller.h"
#include "engine_connection/engine_client.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/pickers.h"
#include "kit/navigation/navigation.h"
#include "kit/settings/preferences.h"
#include "kit/settings/settings.h"
#include "kit/theme/theme.h"
#include "platform/cells/cells.h"
#include "platform/desktop/appearance.h"
#include "platform/router/router.h"
#include "platform/plugins/plugins_provider.h"
#include "platform/text/text.h"
#include "shell/root/root_app.h"
#include "shell/router/routes.h"

#include "auth_store.h"
#include "await_task.h"
#include "engine_double.h"
#include "event_store.h"
#include "fake_desktop.h"
#include "scripted_supervisor.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QTimeEdit>
#include <QPushButton>
#include <QCalendarWidget>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tsy::testing {

// Runs a task to its end while the event loop turns; its exception is rethrown here.
template <class T>
T run(QCoro::Task<T> task)
{
    return awaitTask(std::move(task));
}
inline void run(QCoro::Task<> task) { awaitTask(std::move(task)); }

// Answers the dialogs that open next, in order, once each is shown.
class DialogAnswers : public QObject {
public:
    using Answer = std::function<void(QDialog *)>;
    DialogAnswers();
    ~DialogAnswers() override;
    void push(Answer answer) { pending_.push_back(std::move(answer)); }
    int pending() const { return int(pending_.size()); }
    // The class names of the dialogs answered so far.
    const QStringList &answered() const { return answered_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::deque<Answer> pending_;
    QStringList answered_;
    std::vector<QPointer<QDialog>> seen_;
};

class ScreenFixture {
public:
    enum class EngineAtStart { ready, notStarted };
    static inline const QString kEmail = QStringLiteral("ada@example.org");
    static inline const QString kName = QStringLiteral("Ada Lovelace");
    static inline const QString kPassword = QStringLiteral("correct-password");

    explicit ScreenFixture(EngineAtStart engineAtStart = EngineAtStart::ready);
    virtual ~ScreenFixture();
    ScreenFixture(const ScreenFixture &) = delete;
    ScreenFixture &operator=(const ScreenFixture &) = delete;

    // The engine.
    enginedouble::AuthDouble &engine() { return server->data<enginedouble::AuthDouble>(); }
    ScriptedSupervisor &supervisor();
    void publishReady();
    int requestsTo(const QString &path) { return int(engine().requestsTo(path).size()); }
    // The requests `method` `path` (below /api/v1) the double received so far, in order;
    // their JSON bodies (null for an empty one); how many came.
    QList<enginedouble::Request> received(const QByteArray &method, const QString &path) const;
    std::vector<boost::json::value> bodies(const QByteArray &method, const QString &path) const;
    int count(const QByteArray &method, const QString &path) const { return int(received(method, path).size()); }

    // The version whose what's-new dialog counts as seen, written to the preferences file
    // (this version's from the start); empty: none, so the frame shows the dialog. Set it
    // before signing in: the frame reads it after its first paint.
    void setWhatsNewSeen(const QString &version);

    // Sign-in.
    std::shared_ptr<accounts::AuthController> auth() { return container->notifier(accounts::authStateProvider); }
    accounts::AuthState state() { return container->read(accounts::authStateProvider); }
    std::shared_ptr<engine::EngineClient> client() { return container->read(engine::engineClientProvider); }
    kit::AppSettings settings() { return container->read(kit::settingsProvider); }
    // Engine ready and the first sign-in state read finished.
    std::shared_ptr<accounts::AuthController> startSettled();
    // The profile kEmail / kPassword in the double (made once); its id.
    QString addProfile();
    // That profile signed in through the real controller.
    std::shared_ptr<accounts::AuthController> signIn();

    // The engine goes away under the user (restarting: its client is closed, requests on
    // their way fail, the pages go to the start-up screen), then is ready again and the
    // profile is opened again, as after an engine restart.
    void engineGone();
    void engineBackAndSignIn();

    // The router and its view.
    std::shared_ptr<kit::AppRouter> routerHandle() { return container->read(kit::routerProvider); }
    router::Router *router() { return routerHandle()->router.get(); }
    QString location() { return router()->location(); }
    // The router's view in a shown window `width` wide (made once).
    QWidget *openWindow(int width = 1280);
    // Opens the window, goes to `location` and waits until its page is shown there;
    // false when another location or no page came.
    bool show(const QString &location, int width = 1280);
    // The current page, or the first T inside it.
    template <class T>
    T *page()
    {
        QWidget *current = router()->currentPage();
        if (auto *t = qobject_cast<T *>(current))
            return t;
        return current ? current->findChild<T *>() : nullptr;
    }

    // The next dialog shown gets `answer` (QDialog::Accepted, Rejected, or a button's
    // result), or is handed to `answer`.
    void answerNextDialog(int result);
    void answerNextDialog(DialogAnswers::Answer answer) { dialogs.push(std::move(answer)); }
    // The next file dialog gives `path`; nothing means it was cancelled.
    void chooseNextFile(std::optional<QString> path) { nextFiles_.push_back(std::move(path)); }
    // The next date picker is answered with `day` (chosen, then OK) or, with nothing, dismissed;
    // a day outside the picker's bounds gives the nearest bound. The same for the time picker.
    void answerNextDate(std::optional<QDate> day);
    void answerNextTime(std::optional<QTime> time);
    // What the screens asked the file dialog, in order.
    const std::vector<kit::FileDialogRequest> &fileRequests() const { return fileRequests_; }
    // From now on the file dialogs are the kit's own (Qt's widget dialog, never a native
    // one a test could not drive); chooseNextFile then has no effect. Before the first file dialog.
    void useRealFileDialog();
    // The next file dialog (a real one) gets `path` typed into its file name field and
    // its accept button pressed, or, with nothing, its Cancel button; `look` sees it first.
    void answerNextFileDialog(std::optional<QString> path, std::function<void(QFileDialog *)> look = {});

    QTemporaryDir dir;
    std::unique_ptr<enginedouble::EngineDouble> server;
    std::shared_ptr<FakeWindowManager> windowManager = std::make_shared<FakeWindowManager>();
    std::shared_ptr<RecordingUrlOpener> urlOpener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<FakeTrayIcon> tray = std::make_shared<FakeTrayIcon>();
    std::shared_ptr<FakeNotifications> notifications = std::make_shared<FakeNotifications>();
    std::shared_ptr<desktop::FakeAppearance> appearance = std::make_shared<desktop::FakeAppearance>();
    DialogAnswers dialogs;
    std::unique_ptr<cells::Container> container;
    QWidget *window = nullptr;

private:
    std::deque<std::optional<QString>> nextFiles_;
    std::vector<kit::FileDialogRequest> fileRequests_;
    bool realFileDialog_ = false;
    QString profileId_;
};

// ---------------------------------------------------------------------------

inline DialogAnswers::DialogAnswers() { QCoreApplication::instance()->installEventFilter(this); }
inline DialogAnswers::~DialogAnswers()
{
    if (auto *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

inline bool DialogAnswers::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || pending_.empty())
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->isWindow())
        return false;
    // A dialog shown again (after a hide) is not the next one.
    if (std::find(seen_.begin(), seen_.end(), dialog) != seen_.end())
        return false;
    seen_.emplace_back(dialog);
    answered_ << QString::fromLatin1(dialog->metaObject()->className());
    // Answer once the show is over, as a user would.
    QTimer::singleShot(0, dialog, [dialog, answer = std::move(pending_.front())] { answer(dialog); });
    pending_.pop_front();
    return false;
}

inline ScreenFixture::ScreenFixture(EngineAtStart engineAtStart)
    : server(std::make_unique<enginedouble::EngineDouble>(QStringLiteral("launch-token"))),
      container(std::make_unique<cells::Container>())
{
    if (!server->listen())
        qFatal("the engine double could not listen");
    shell::installRoutes();
    // The light theme, unless the test asked for the dark one before making the fixture.
    if (!kit::ThemeManager::instance().isDark())
        kit::ThemeManager::instance().apply(false);
    text::Localization::instance().setLanguage(text::Language::English);

    const engine::EngineState ready = readyState(server->port(), server->token());
    const bool readyNow = engineAtStart == EngineAtStart::ready;
    container->overrideWith(engine::engineSupervisorProvider, [ready, readyNow](cells::Ref) {
        auto supervisor = std::make_shared<ScriptedSupervisor>();
        if (readyNow)
            supervisor->publishState(ready);
        return supervisor;
    });
    const QString prefs = dir.filePath(QStringLiteral("preferences.json"));
    container->overrideWith(kit::preferencesFileProvider, [prefs](cells::Ref) { return prefs; });
    setWhatsNewSeen(QStringLiteral(TSY_APP_VERSION));
    container->overrideWith(kit::systemLanguageProvider, [](cells::Ref) { return QStringLiteral("en"); });
    container->overrideWithValue(shell::systemAppearanceProvider, std::shared_ptr<desktop::SystemAppearance>(appearance));
    plugins::Plugins fakes;
    fakes.windowManager = windowManager;
    fakes.trayIcon = tray;
    fakes.notifications = notifications;
    fakes.urlOpener = urlOpener;
    container->overrideWithValue(plugins::pluginsProvider, fakes);
    container->overrideWith(kit::fileDialogProvider, [this](cells::Ref ref) {
        if (realFileDialog_)
            return kit::systemFileDialog(ref);
        return kit::FileDialog([this](QWidget *, kit::FileDialogRequest request) -> QCoro::Task<std::optional<QString>> {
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
        return std::vector<std::chrono::milliseconds>{30ms, 60ms, 120ms, 240ms};
    });
}

inline void ScreenFixture::setWhatsNewSeen(const QString &version)
{
    kit::PreferencesStore prefs(dir.filePath(QStringLiteral("preferences.json")));
    if (version.isEmpty())
        prefs.remove(kit::prefkeys::whatsNewSeenVersion);
    else
        prefs.setString(kit::prefkeys::whatsNewSeenVersion, version);
}

inline ScreenFixture::~ScreenFixture()
{
    delete window;
    container.reset(); // closes the client and its socket before the double goes
    QCoreApplication::processEvents();
    kit::ThemeManager::instance().apply(false);
    text::Localization::instance().setLanguage(text::Language::English);
}

inline QList<enginedouble::Request> ScreenFixture::received(const QByteArray &method, const QString &path) const
{
    const QString full = QLatin1String(enginedouble::kApiPrefix) + path;
    QList<enginedouble::Request> found;
    for (const auto &r : server->requests())
        if (r.method == method && r.path == full)
            found << r;
    return found;
}

inline std::vector<boost::json::value> ScreenFixture::bodies(const QByteArray &method, const QString &path) const
{
    std::vector<boost::json::value> found;
    for (const auto &r : received(method, path))
        found.push_back(r.json());
    return found;
}

inline ScriptedSupervisor &ScreenFixture::supervisor()
{
    return static_cast<ScriptedSupervisor &>(*container->notifier(engine::engineSupervisorProvider));
}

inline void ScreenFixture::publishReady() { supervisor().publishState(readyState(server->port(), server->token())); }

inline std::shared_ptr<accounts::AuthController> ScreenFixture::startSettled()
{
    if (!container->read(engine::engineSupervisorProvider).usable())
        publishReady();
    auto c = auth();
    if (!waitUntil([this] { return !accounts::isUnknown(state()); }))
        qWarning("the first sign-in state read did not settle");
    return c;
}

inline QString ScreenFixture::addProfile()
{
    if (profileId_.isEmpty())
        profileId_ = engine().addProfile(kEmail, kName, kPassword);
    return profileId_;
}

inline std::shared_ptr<accounts::AuthController> ScreenFixture::signIn()
{
    addProfile();
    auto c = startSettled();
    run(c->logIn(kEmail, kPassword));
    return c;
}

inline void ScreenFixture::engineGone()
{
    supervisor().publishState(restartingState());
    if (!waitUntil([this] { return accounts::isUnknown(state()) && !client(); }))
        qWarning("the engine's going was not followed");
}

inline void ScreenFixture::engineBackAndSignIn()
{
    publishReady();
    auto c = startSettled();
    const accounts::AuthState now = state();
    if (const auto *locked = accounts::locked(now))
        run(c->unlockProfile(locked->profileId, kPassword));
    else if (!accounts::isSignedIn(now))
        run(c->logIn(kEmail, kPassword));
}

inline QWidget *ScreenFixture::openWindow(int width)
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

inline bool ScreenFixture::show(const QString &location, int width)
{
    // Settled first, so that the redirect judges the location by the real sign-in state.
    if (container->read(engine::engineSupervisorProvider).usable())
        startSettled();
    openWindow(width);
    router()->go(location);
    const bool shown = waitUntil([&] { return router()->location() == location && router()->currentPage(); });
    return shown && QTest::qWaitForWindowExposed(window);
}

inline void ScreenFixture::answerNextDialog(int result)
{
    answerNextDialog([result](QDialog *dialog) { dialog->done(result); });
}

inline void ScreenFixture::useRealFileDialog()
{
    if (container->exists(kit::fileDialogProvider))
        qFatal("useRealFileDialog comes before the first file dialog");
    realFileDialog_ = true;
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

inline void ScreenFixture::answerNextFileDialog(std::optional<QString> path, std::function<void(QFileDialog *)> look)
{
    answerNextDialog([path, look](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        auto *name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        auto *buttons = files ? files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")) : nullptr;
        if (!name || !buttons) {
            qWarning("a file was given for a dialog that is no widget file dialog");
            dialog->reject();
            return;
        }
        if (look)
            look(files);
        if (!path)
            return buttons->button(QDialogButtonBox::Cancel)->click();
        // Entered whole, as a pasted path: typed key by key, each step would select in the
        // dialog's list the folder it names so far (the offscreen platform keeps no focus
        // in the field to drop them again), and the first of them would be opened instead.
        name->setText(*path);
        const QList<QAbstractButton *> accepting = buttons->buttons();
        for (QAbstractButton *button : accepting)
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                return button->click();
        qWarning("the file dialog has no accept button");
        dialog->reject();
    });
}

inline void ScreenFixture::answerNextDate(std::optional<QDate> day)
{
    answerNextDialog([day](QDialog *dialog) {
        auto *picker = qobject_cast<kit::DatePickerDialog *>(dialog);
        if (!picker) {
            qWarning("a date was given for a dialog that is no date picker");
            dialog->reject();
            return;
        }
        if (!day)
            return picker->reject();
        picker->calendar()->setSelectedDate(*day);
        picker->okButton()->click();
    });
}

inline void ScreenFixture::answerNextTime(std::optional<QTime> time)
{
    answerNextDialog([time](QDialog *dialog) {
        auto *picker = qobject_cast<kit::TimePickerDialog *>(dialog);
        if (!picker) {
            qWarning("a time was given for a dialog that is no time picker");
            dialog->reject();
            return;
        }
        if (!time)
            return picker->reject();
        picker->timeEdit()->setTime(*time);
        picker->okButton()->click();
    });
}

} // namespace tsy::testing
