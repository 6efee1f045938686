/*
 * Drives the client's connectivity handling against an engine double: the first load, a recheck,
 * events pushed over the socket, and the dialogs that follow a refused action. Each test builds
 * its own AuthFixture and calls publishReady(); control() scripts what the double will answer or
 * push. The dialog tests turn a real refusal into an exception_ptr, pass it to
 * handleConnectivityError in a spawned task, and press buttons from the test body while that task
 * waits. The dialog throttle is a singleton that outlives a fixture, so those tests call forget()
 * to let the next handling open a dialog again.
 */
#include "double_control.h"

#include "engine_connection/connectivity.h"
#include "platform/async/async.h"
#include "connection/connection_required_dialog.h"
#include "connection/connection_status_dialog.h"
#include "kit/dialogs/dialogs.h"

#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;
namespace json = boost::json;

namespace {

void control(AuthFixture &f, const QString &action, const char *body) { doubleControl(*f.server, action, body); }

struct Caught {
    std::exception_ptr error;
};
// Hands the exception back as a plain value, so the task ends normally and nothing is rethrown at
// the caller. The client is taken by value: the coroutine frame then holds a reference for as long
// as the request is suspended.
QCoro::Task<Caught> refusalTask(std::shared_ptr<engine::EngineClient> client)
{
    Caught caught;
    try {
        co_await client->postJson(QStringLiteral("/connectivity/refused-action"));
    } catch (...) {
        // The pointer keeps the exception alive after the catch block, so one refusal can be
        // handled several times by a test. It stays null if the post succeeds.
        caught.error = std::current_exception();
    }
    co_return caught;
}
std::exception_ptr refusal(std::shared_ptr<engine::EngineClient> client) { return run(refusalTask(std::move(client))).error; }

// Polls, because the dialog is opened by a spawned task and may not exist yet. The result is null
// if the wait runs out, so callers check it before pressing anything. The scan does not stop at a
// match: with two visible dialogs, the last one listed would be returned.
connection::ConnectionRequiredDialog *openDialog()
{
    connection::ConnectionRequiredDialog *found = nullptr;
    waitUntil([&] {
        for (auto *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<connection::ConnectionRequiredDialog *>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    }, 2000);
    return found;
}

// Matches the exact visible text, so the labels depend on the current language. QFAIL returns from
// this helper only: the calling test is marked failed but runs on to its next check.
void press(connection::ConnectionRequiredDialog *dialog, const QString &label)
{
    for (auto *b : dialog->buttons())
        if (b->text() == label)
            return b->click();
    QFAIL(qPrintable(QStringLiteral("no button ") + label));
}

// Looks once and does not wait, which lets it serve both as a waitUntil condition and as a check
// that no status dialog is open.
connection::ConnectionStatusDialog *statusDialogShown()
{
    for (auto *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<connection::ConnectionStatusDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

class TestConnectivity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsThenRechecks()
    {
        AuthFixture f;
        // The plain answer and the recheck answer carry different states, limited and offline, so
        // the state held by the provider tells which of the two was stored last.
        control(f, QStringLiteral("connectivity/set"),
                R"({"answer": {"state": "limited", "internet": {"up": true}, "services": [{"id": "gemini", "state": "auth_failed", "configured": true}]},
                    "recheck": {"state": "offline", "internet": {"up": false}, "services": []}})");
        f.publishReady();
        // This first read starts the load and sees the value from before any answer, hence not
        // loaded.
        QVERIFY(!f.container->read(engine::connectivityProvider).loaded);
        QVERIFY(waitUntil([&] { return f.container->read(engine::connectivityProvider).loaded; }));
        QCOMPARE(int(f.container->read(engine::connectivityProvider).state), int(engine::NetState::limited));
        const auto after = run(engine::recheckConnectivity(*f.container));
        QCOMPARE(int(after.state), int(engine::NetState::offline));
        // The recheck both returns its result and stores it in the provider; the two are checked
        // separately.
        QCOMPARE(int(f.container->read(engine::connectivityProvider).state), int(engine::NetState::offline));
    }

    void aLateFirstAnswerDoesNotOverwriteANewerState()
    {
        AuthFixture f;
        // Only GET is slowed, so the recheck can overtake the first load.
        f.server->setDelay("GET", QStringLiteral("/api/v1/system/connectivity"), std::chrono::milliseconds(300));
        control(f, QStringLiteral("connectivity/set"), R"({"recheck": {"state": "offline", "internet": {"up": false}}})");
        f.publishReady();
        // The value is dropped on purpose: the read is there to send the slow GET before the
        // recheck starts.
        f.container->read(engine::connectivityProvider);
        const auto rechecked = run(engine::recheckConnectivity(*f.container)); // answered before the slow GET
        QCOMPARE(int(rechecked.state), int(engine::NetState::offline));
        // 450 ms outlasts the 300 ms delay, so the old answer has had time to arrive. Without the
        // wait, the last comparison would pass before there was anything to ignore.
        QTest::qWait(450);
        QCOMPARE(int(f.container->read(engine::connectivityProvider).state), int(engine::NetState::offline));
    }

    void eventsOverTheSocketReplaceTheState()
    {
        AuthFixture f;
        f.publishReady();
        // Both waits come before listen(): a first answer still on its way would otherwise land in
        // the list of seen states, and an event pushed with no socket open would have no receiver.
        QVERIFY(waitUntil([&] { return f.container->read(engine::connectivityProvider).loaded; }));
        QVERIFY(waitUntil([&] { return enginedouble::eventHub(*f.server).openCount() > 0; }));
        QList<int> seen; // NetState values
        auto subscription = f.container->listen(engine::connectivityProvider,
                                                [&seen](const engine::ConnectivityStatus &s) { seen << int(s.state); });
        // Without "services" the event is not a full state: it changes nothing.
        control(f, QStringLiteral("events/push"), R"({"type": "connectivity.changed", "data": {"state": "offline"}})");
        control(f, QStringLiteral("connectivity/set"),
                R"({"answer": {"state": "limited", "internet": {"up": true},
                               "services": [{"id": "smtp", "state": "timeout", "configured": true}]}, "push": true})");
        // Events arrive in order: once the second is in, the first was seen and ignored.
        QVERIFY(waitUntil([&] { return !f.container->read(engine::connectivityProvider).services.empty(); }));
        const auto status = f.container->read(engine::connectivityProvider);
        QCOMPARE(int(status.state), int(engine::NetState::limited));
        QCOMPARE(status.services[0].id, QStringLiteral("smtp"));
        // Exactly one entry shows that the incomplete offline event did not reach listeners even
        // for a moment, which reading the final state alone could not show.
        QCOMPARE(seen, QList<int>{int(engine::NetState::limited)});
    }

    // Handles the same refusal three times to follow the throttle: dialog and Retry, dialog again
    // and Cancel, then the message alone.
    void refusalShowsTheDialogThenOnlyAMessage()
    {
        AuthFixture f;
        f.publishReady();
        QWidget screen;
        screen.resize(800, 600);
        screen.show();
        auto error = refusal(f.client());
        QVERIFY(engine::isConnectivityError(error));
        bool handled = false;
        bool done = false;
        int retries = 0;
        connection::ConnectivityActions actions;
        // Counts its calls: one after Retry, and still one after Cancel.
        actions.retry = [&retries]() -> QCoro::Task<> {
            ++retries;
            co_return;
        };
        async::spawn(QStringLiteral("t"), [&]() -> QCoro::Task<> {
            handled = co_await connection::handleConnectivityError(&screen, *f.container, error, actions);
            done = true;
        });
        auto *dialog = openDialog();
        QVERIFY(dialog);
        press(dialog, QStringLiteral("Retry"));
        QVERIFY(waitUntil([&] { return done; }));
        QVERIFY(handled);
        QCOMPARE(retries, 1);

        // After "retry" the next refusal of the feature gets the dialog at once.
        done = false;
        async::spawn(QStringLiteral("t"), [&]() -> QCoro::Task<> {
            handled = co_await connection::handleConnectivityError(&screen, *f.container, error, actions);
            done = true;
        });
        dialog = openDialog();
        QVERIFY(dialog);
        press(dialog, QStringLiteral("Cancel"));
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(retries, 1);

        // Within five minutes: only the short message.
        done = false;
        async::spawn(QStringLiteral("t"), [&]() -> QCoro::Task<> {
            handled = co_await connection::handleConnectivityError(&screen, *f.container, error, actions);
            done = true;
        });
        // No button is pressed this time. A dialog would keep the task waiting and done would stay
        // false, so reaching the end shows that none was opened.
        QVERIFY(waitUntil([&] { return done; }));
        QVERIFY(kit::Snackbar::shownIn(&screen));
        QCOMPARE(kit::Snackbar::shownIn(&screen)->text(), QStringLiteral("Internet connection required"));
        engine::ConnectivityDialogThrottle::instance().forget(QStringLiteral("opportunity_search_live"));
    }

    // Presses "Check connection" under three conditions: the recheck says offline, it says
    // limited, and the engine is gone. No retry action is given, so only the check's own outcome
    // is shown.
    void checkAnswerSaysStillOfflineAndAFailedCheckStaysInside()
    {
        AuthFixture f;
        control(f, QStringLiteral("connectivity/set"), R"({"recheck": {"state": "offline", "internet": {"up": false}}})");
        f.publishReady();
        QWidget screen;
        screen.resize(800, 600);
        screen.show();
        auto error = refusal(f.client());
        bool done = false;
        async::spawn(QStringLiteral("t"), [&]() -> QCoro::Task<> {
            co_await connection::handleConnectivityError(&screen, *f.container, error, {});
            done = true;
        });
        auto *dialog = openDialog();
        QVERIFY(dialog);
        press(dialog, QStringLiteral("Check connection"));
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(kit::Snackbar::shownIn(&screen)->text(), QStringLiteral("Still offline."));
        // An offline result ends with the message; the status dialog belongs to the limited case
        // below.
        QVERIFY(!statusDialogShown());
        engine::ConnectivityDialogThrottle::instance().forget(QStringLiteral("opportunity_search_live"));

        // Limited: its label, then the status dialog.
        control(f, QStringLiteral("connectivity/set"), R"({"recheck": {"state": "limited", "internet": {"up": true}}})");
        done = false;
        async::spawn(QStringLiteral("t"), [&]() -> QCoro::Task<> {
            co_await connection::handleConnectivityError(&screen, *f.container, error, {});
            done = true;
        });
        dialog = openDialog();
        QVERIFY(dialog);
        press(dialog, QStringLiteral("Check connection"));
        QVERIFY(waitUntil([&] { return statusDialogShown() != nullptr; }));
        QCOMPARE(kit::Snackbar::shownIn(&screen)->text(), QStringLiteral("Limited connectivity"));
        // The handler waits on the status dialog, so it has to be closed before done can become
        // true.
        statusDialogShown()->reject();
        QVERIFY(waitUntil([&] { return done; }));
        engine::ConnectivityDialogThrottle::instance().forget(QStringLiteral("opportunity_search_live"));

        // The engine goes away: the recheck fails, the error is shown, nothing reaches the caller.
        f.server.reset();
        done = false;
        bool threw = false;
        async::spawn(QStringLiteral("t"), [&]() -> QCoro::Task<> {
            // The catch sits inside the coroutine so that an escaping exception is recorded and
            // done is still set; the test then fails on threw and not on a timed-out wait.
            try {
                co_await connection::handleConnectivityError(&screen, *f.container, error, {});
            } catch (...) {
                threw = true;
            }
            done = true;
        });
        dialog = openDialog();
        QVERIFY(dialog);
        press(dialog, QStringLiteral("Check connection"));
        QVERIFY(waitUntil([&] { return done; }));
        QVERIFY(!threw);
        QCOMPARE(kit::Snackbar::shownIn(&screen)->kind(), kit::Snackbar::Kind::Error);
        engine::ConnectivityDialogThrottle::instance().forget(QStringLiteral("opportunity_search_live"));
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
