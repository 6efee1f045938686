// The application against the engine double as a real child process, when the engine
// freezes (SIGSTOP) or dies (SIGKILL) under a signed-in user.
#include "accounts/auth_controller.h"
#include "accounts/engine_restart_notice.h"
#include "app_on_double.h"
#include "double_control.h"
#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "help/help_screen.h"
#include "help/support_request_form.h"
#include "kit/actions/interrupted_actions.h"
#include "kit/forms/form_field.h"
#include "kit/forms/unsent_texts.h"
#include "kit/navigation/locations.h"
#include "kit/errors/error_message.h"
#include "kit/navigation/navigation.h"
#include "shell/frame/account_badge.h"
#include "shell/frame/app_frame.h"
#include "testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>

using namespace tsy;
using namespace std::chrono_literals;

namespace {

const QString kEmail = QStringLiteral("ada@example.org");
const QString kPassword = QStringLiteral("correct-password");

// The whole application on the double program, with a short client time-out.
struct RunningApp : testing::AppOnDouble {
    RunningApp() : AppOnDouble({}, [](engine::EngineSupervisor::Config &config) { config.restartBaseDelay = 50ms; })
    {
        container.overrideWithValue(kit::systemLanguageProvider, QStringLiteral("en"));
        container.overrideWithValue(engine::engineClientTimeoutProvider, engine::EngineClientTimeouts{1500ms, 1500ms});
        start();
    }
    std::shared_ptr<accounts::AuthController> auth() { return container.notifier(accounts::authStateProvider); }

    // Makes a profile in the double and opens it, as the user would on the sign-in page.
    bool signIn()
    {
        if (!testing::waitUntil([&] { return supervisor()->state().usable() && !accounts::isUnknown(auth()->state()); }, 15000))
            return false;
        const auto &state = supervisor()->state();
        testing::run(testing::doubleControlTask(*state.port, *state.token, QStringLiteral("auth-add-profile"),
                                                QStringLiteral(R"({"email":"%1","display_name":"Ada","password":"%2"})")
                                                    .arg(kEmail, kPassword)
                                                    .toUtf8()));
        testing::run(auth()->logIn(kEmail, kPassword));
        return testing::waitUntil([&] { return frame() != nullptr; });
    }
    shell::AppFrame *frame() { return qobject_cast<shell::AppFrame *>(router()->shellFrame()); }
};

QStringList snackbarTexts(QWidget *window)
{
    QStringList out;
    for (auto *bar : window->findChildren<QFrame *>(QStringLiteral("snackbar")))
        for (auto *label : bar->findChildren<QLabel *>())
            out << label->text();
    return out;
}

} // namespace

class TestEngineFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { text::Localization::instance().setLanguage(text::Language::English); }

    // A frozen engine holds the lock call: the badge says so and cannot be used, and the
    // client's time-out ends it with the catalogue text; the badge is usable again.
    void lockAgainstAFrozenEngineShowsBusyThenTheError()
    {
        RunningApp app;
        QVERIFY(app.signIn());
        auto *badge = app.frame()->accountBadge();
        const qint64 pid = app.supervisor()->currentProcessId();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);

        app.frame()->lock();
        QVERIFY(!badge->isEnabled());
        // The account's language (French here) is the interface's; the busy line follows it.
        QCOMPARE(badge->statusLine(), QStringLiteral("Verrouillage…"));
        QCOMPARE(badge->accessibleDescription(), QStringLiteral("Verrouillage…"));
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(badge->statusLine(), QStringLiteral("Locking…"));
        QTest::qWait(500);
        QVERIFY(!badge->isEnabled()); // still waiting on the engine

        const QString expected = kit::errorText(
            text::current(), std::make_exception_ptr(engine::ApiException(QStringLiteral("engine_unreachable"))));
        QWidget *window = app.window->window();
        QTRY_VERIFY_WITH_TIMEOUT(snackbarTexts(window).contains(expected), 5000);
        if (app.frame()) {
            QVERIFY(app.frame()->accountBadge()->isEnabled());
            QCOMPARE(app.frame()->accountBadge()->statusLine(), QStringLiteral("Local mode"));
        }
        ::kill(pid_t(pid), SIGCONT);
    }

    // The engine dies under an open profile: once it is back, the sign-in page says that it
    // restarted and the profile must be unlocked again, in either language.
    void engineRestartWhileSignedInIsExplained()
    {
        RunningApp app;
        QVERIFY(app.signIn());
        const qint64 pid = app.supervisor()->currentProcessId();
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(app.supervisor()->currentProcessId() != pid && app.supervisor()->state().usable(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!accounts::isUnknown(app.auth()->state()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(app.location().startsWith(QStringLiteral("/welcome")) || app.location().startsWith(QStringLiteral("/login")), 5000);
        auto *notice = app.router()->currentPage()->findChild<accounts::EngineRestartNotice *>();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(notice->text(), QStringLiteral("The engine restarted: unlock your profile again to continue."));
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(notice->text(), QStringLiteral("Le moteur a redémarré : déverrouillez de nouveau votre profil pour continuer."));
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // The engine dies while a support request is being sent: once it is back and the profile
    // open again, the first page says the send could not be completed, and the help page
    // offers the request's text again.
    void aSendCutOffByTheEngineIsToldAfterTheRestart()
    {
        RunningApp app;
        QVERIFY(app.signIn());
        app.router()->go(kit::locations::help());
        help::SupportRequestForm *form = nullptr;
        const auto helpForm = [&]() -> help::SupportRequestForm * {
            auto *screen = qobject_cast<help::HelpScreen *>(app.router()->currentPage());
            return screen ? screen->form() : nullptr;
        };
        QVERIFY(testing::waitUntil([&] { return (form = helpForm()) != nullptr; }));
        form->nameField()->lineEdit()->setText(QStringLiteral("Ada"));
        form->emailField()->lineEdit()->setText(kEmail);
        form->subjectField()->lineEdit()->setText(QStringLiteral("Sources"));
        form->bodyField()->edit()->setPlainText(QStringLiteral("The sources page does not load."));
        const auto &state = app.supervisor()->state();
        testing::run(testing::doubleControlTask(*state.port, *state.token, QStringLiteral("delay"),
                                                R"({"method":"POST","path":"/api/v1/support/requests","ms":20000})"));
        form->sendButton()->click();
        QVERIFY(form->busy());
        const qint64 pid = app.supervisor()->currentProcessId();
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(app.supervisor()->currentProcessId() != pid && app.supervisor()->state().usable(), 15000);
        QVERIFY(app.signIn());
        auto *notice = app.frame()->interruptedNotice();
        QVERIFY(notice->isVisible());
        // In the account's language (French here), and again in the other one.
        QCOMPARE(notice->text(), QStringLiteral("« Envoyer la demande » n’a pas pu aboutir car le moteur s’est arrêté. "
                                                "Vérifiez, et recommencez si besoin."));
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(notice->text(), QStringLiteral("“Send the request” could not be completed because the engine stopped. "
                                                "Check it, and do it again if needed."));
        app.router()->go(kit::locations::help());
        QVERIFY(testing::waitUntil([&] { return (form = helpForm()) != nullptr; }));
        QVERIFY(!notice->isVisible());
        QCOMPARE(form->subjectField()->text(), QStringLiteral("Sources"));
        QCOMPARE(form->bodyField()->text(), QStringLiteral("The sources page does not load."));
        QVERIFY(form->restoredNotice()->isVisible());
    }

    // A lock the user asks for is not an engine restart: no notice.
    void aPlainLockSaysNothingOfARestart()
    {
        RunningApp app;
        QVERIFY(app.signIn());
        app.frame()->lock();
        QTRY_VERIFY_WITH_TIMEOUT(app.location().startsWith(QStringLiteral("/login")), 5000);
        auto *notice = app.router()->currentPage()->findChild<accounts::EngineRestartNotice *>();
        QVERIFY(notice);
        QVERIFY(notice->isHidden());
    }
};

QTEST_MAIN(TestEngineFaults)
#include "tst_engine_faults.moc"
