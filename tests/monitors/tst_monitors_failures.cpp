// The monitors screen's calls not failed elsewhere made to fail once, in French: the run
// history and the notifications show their error panel with Retry (which then reads again);
// Run now and Delete say the catalogue's text, bring their buttons back and leave the cards
// as they were.
#include "monitors/monitor_card.h"
#include "monitors/monitor_run_history_dialog.h"
#include "monitors/monitors_tab.h"
#include "monitors/notifications_tab.h"

#include "kit/pageparts/async_view.h"

#include "failed_calls.h"
#include "monitors_fixture.h"

#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::monitors;
using tsy::testing::Fault;
using tsy::testing::MonitorsFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Four calls to the engine are each made to fail once on one shared French window, and the test
// checks what the user is told and what stays on screen. The two reads must show an error state
// whose Retry leads to a settled view. The two writes must report the failure, then leave both
// cards with usable buttons and cause no new read of the monitor list. A row names the call, the
// fault and the Step that triggers it; rows share the fixture, so the reading steps close their
// dialog or go back to the first tab.
enum class Step { historyRead, notificationsRead, runNow, remove };

} // namespace

// QFETCH and the data columns keep values in QVariant, which needs Step to be a known metatype.
// The macro specialises a template at global scope, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestMonitorsFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<MonitorsFixture> f;

    // Looked up anew at each use, because the page and its cards may be rebuilt while the event
    // loop runs.
    MonitorsTab *tab() { return f->page<MonitorsTab>(); }

private Q_SLOTS:
    void initTestCase()
    {
        f = std::make_unique<MonitorsFixture>();
        // The language is set before open(), so the screen's texts are built in French from the
        // start.
        text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f->open());
    }
    void cleanupTestCase() { f.reset(); }
    // The window outlives a row, so a message left by the previous row is removed before it could
    // be taken for this row's. Deleting null does nothing when none is shown.
    void init() { delete kit::Snackbar::shownIn(f->window); }

    void aFailedCallLeavesTheMonitorsAsTheyWere_data()
    {
        testing::failedCallColumns<Step>();
        QTest::newRow("GET monitors history") << "GET" << "/monitors/history" << Fault::internal << Step::historyRead;
        QTest::newRow("GET notifications") << "GET" << "/notifications" << Fault::busy << Step::notificationsRead;
        QTest::newRow("POST monitor run") << "POST" << "/monitors/{id}/run" << Fault::conflict << Step::runNow;
        QTest::newRow("DELETE monitor") << "DELETE" << "/monitors/{id}" << Fault::internal << Step::remove;
    }
    void aFailedCallLeavesTheMonitorsAsTheyWere()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        auto *screen = f->page<MonitorsScreen>();
        QVERIFY(screen);

        if (step == Step::historyRead) {
            QPointer<MonitorRunHistoryDialog> dialog;
            // The answer is registered before the click that opens the dialog. It only records the
            // dialog and leaves it open; the QPointer turns null again if the dialog is destroyed.
            f->answerNextDialog([&](QDialog *d) { dialog = qobject_cast<MonitorRunHistoryDialog *>(d); });
            testing::failOnce(*f->server, method, path, fault);
            screen->historyButton()->click();
            QVERIFY(waitUntil([&] { return dialog != nullptr; }));
            QVERIFY2(waitUntil([&] { return testing::showsReadError(dialog, fault); }), testing::toldText(dialog));
            QVERIFY(!testing::engineWordsShownRaw(dialog));
            testing::shownErrorState(dialog)->retryButton()->click();
            // The fault was used up by the first read, so Retry should get an answer. Leaving both
            // Error and Loading is enough, whether the history has entries or not.
            QVERIFY(waitUntil([&] { return dialog->findChild<kit::AsyncView *>()->shown() != kit::AsyncView::Shown::Error
                                           && dialog->findChild<kit::AsyncView *>()->shown() != kit::AsyncView::Shown::Loading; }));
            dialog->reject();
            return;
        }
        if (step == Step::notificationsRead) {
            testing::failOnce(*f->server, method, path, fault);
            screen->tabBar()->setCurrentIndex(1);
            NotificationsTab *notifications = nullptr;
            QVERIFY(waitUntil([&] { return (notifications = f->page<NotificationsTab>()) != nullptr; }));
            QVERIFY2(waitUntil([&] { return testing::showsReadError(notifications, fault); }), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            testing::shownErrorState(notifications)->retryButton()->click();
            QVERIFY(waitUntil([&] { return notifications->view()->shown() == kit::AsyncView::Shown::Data
                                           || notifications->view()->shown() == kit::AsyncView::Shown::Empty; }));
            // Back to the first tab, since the run and delete rows need the monitor cards and use
            // this same window.
            screen->tabBar()->setCurrentIndex(0);
            return;
        }

        testing::failOnce(*f->server, method, path, fault); // runs the loop: the cards may be rebuilt
        QVERIFY(waitUntil([&] { return tab() && tab()->cards().size() == 2; }));
        // Counted after the cards are in and before the click, so the comparison at the end sees
        // only reads caused by the failed action.
        const int reads = f->count("GET", QStringLiteral("/monitors"));
        MonitorCard *card = tab()->card(QStringLiteral("mon-internships"));
        QVERIFY(card);
        // Deleting asks for confirmation first, so the confirming click has to be ready before the
        // button is pressed. Run now registers no answer.
        if (step == Step::remove)
            f->answerNextDialog([](QDialog *d) { qobject_cast<kit::ConfirmDialog *>(d)->confirmButton()->click(); });
        (step == Step::runNow ? card->runNowButton() : card->deleteButton())->click();
        QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
        QVERIFY(!testing::engineWordsShownRaw(f->window));
        QVERIFY(waitUntil([&] {
            // The card is fetched again at each poll instead of reusing the pointer from before
            // the click, which a rebuild would leave dangling.
            MonitorCard *again = tab()->card(QStringLiteral("mon-internships"));
            return again && again->runNowButton()->isEnabled() && again->deleteButton()->isEnabled();
        }));
        QCOMPARE(tab()->cards().size(), 2);
        QCOMPARE(f->count("GET", QStringLiteral("/monitors")), reads);
    }
};

QTEST_MAIN(TestMonitorsFailures)
#include "tst_monitors_failures.moc"
