// The dashboard page through the router against the engine double: the greeting, where each
// item leads ("go" replaces the dashboard, "open" puts the place on top of it), Retry and F5
// that fetch the dashboard again but not the market statistics, a failed or unreadable
// answer shown as an error with Retry, and the whole road from sign-in.
#include "dashboard_fixture.h"

#include "accounts/login_screen.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"

#include "kit/widgets/compact_row.h"
#include "dashboard/counter_tile.h"
#include "dashboard/counters_card.h"
#include "dashboard/deadlines_card.h"
#include "dashboard/applications_summary_card.h"
#include "dashboard/market_statistics_card.h"
#include "dashboard/recent_activity_card.h"
#include "dashboard/recommendations_card.h"
#include "dashboard/source_health_card.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/unreadable_row.h"
#include "opportunities/opportunity_card.h"
#include "shell/frame/sidebar_item.h"
#include "tracking/tracking_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::dashboard;
using tsy::testing::DashboardFixture;

namespace {

// Every row kind the navigation table clicks, from one answer.
const QByteArray kRoutesAnswer = R"({
  "counters":{"discovered":1,"new_since_last_search":2,"relevant":3,"saved":4,"in_progress":5,"submitted":6},
  "deadlines":{"items":[{"saved_id":"s/1 x","title":"Deadline","days_left":3}]},
  "recommendations":[{"id":"opp?7","title":"Recommended"}],
  "applications":{"by_status":{"submitted":1},"follow_ups":[{"saved_id":"s#2","title":"Follow","submitted_on":"2026-01-02"}]},
  "activity":[{"id":"run&3=x","raw_text":"stage","results_count":2}]
})";

// Fills the display name alone and leaves the other account fields at their defaults; the
// SignedInState converts to an AuthState on return.
accounts::AuthState signedInAs(const QString &name)
{
    accounts::SignedInState in;
    in.account.displayName = name;
    return in;
}

} // namespace

// Each test that shows a page makes its own DashboardFixture, so the answers, the request counts
// and the router's history start afresh for each data row.
class TestDashboardScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // The first word of the display name is the first name: "Marie Claire Ndiaye" gives "Marie".
    // Signed out, the result is empty, not a placeholder.
    void firstName_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::newRow("three words") << true << "Marie Claire Ndiaye" << "Marie";
        QTest::newRow("one word") << true << "Awa" << "Awa";
        QTest::newRow("not signed in") << false << QString() << QString();
    }
    void firstName()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, name);
        QFETCH(QString, first);
        // Both branches of the conditional must have one type, so the signed-out state is wrapped
        // in an AuthState as signedInAs() already does.
        const accounts::AuthState state = signedIn ? signedInAs(name) : accounts::AuthState{accounts::SignedOutState{}};
        QCOMPARE(DashboardScreen::firstName(state), first);
        // The language is passed in, so this check does not depend on the application's current
        // one. With no name the greeting is "Hello " with its trailing space, which is what the
        // signed-out row expects.
        QCOMPARE(DashboardScreen::greeting({text::Language::English}, DashboardScreen::firstName(state)), QStringLiteral("Hello ") + first);
        QCOMPARE(DashboardScreen::greeting({text::Language::French}, DashboardScreen::firstName(state)), QStringLiteral("Bonjour ") + first);
    }

    void header()
    {
        DashboardFixture f;
        auto *page = f.showDashboard();
        QVERIFY(page);
        // The fixture's account is "Ada Lovelace".
        QCOMPARE(page->scaffold()->titleLabel()->text(), QStringLiteral("Hello Ada"));
        QCOMPARE(page->retryButton()->toolTip(), QStringLiteral("Retry"));
        QCOMPARE(page->retryButton()->accessibleName(), QStringLiteral("Retry"));
        QCOMPARE(page->newSearchButton()->text(), QStringLiteral("New search"));
        // The language changes while the page is open, and the same page pointer is read
        // afterwards: title, tooltip and button must retranslate in place, without the page being
        // opened again.
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(page->scaffold()->titleLabel()->text(), QStringLiteral("Bonjour Ada"));
        QCOMPARE(page->retryButton()->toolTip(), QStringLiteral("Réessayer"));
        QCOMPARE(page->newSearchButton()->text(), QStringLiteral("Nouvelle recherche"));
    }

    // "what" picks the control to click and "index" matters for the tiles only. "pushed" tells the
    // two kinds of navigation apart: true when the place opens on top of the dashboard, false when
    // it replaces it.
    void navigation_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("Discovered") << "tile" << 0 << "/search" << false;
        QTest::newRow("New") << "tile" << 1 << "/search" << false;
        QTest::newRow("Relevant") << "tile" << 2 << "/search" << false;
        QTest::newRow("Saved") << "tile" << 3 << "/saved" << false;
        // In preparation and Submitted lead to the same tab of the saved page, so these two rows
        // share a route.
        QTest::newRow("In preparation") << "tile" << 4 << "/saved?tab=1" << false;
        QTest::newRow("Submitted") << "tile" << 5 << "/saved?tab=1" << false;
        // The ids in kRoutesAnswer hold characters that mean something in a location. "s/1 x" must
        // arrive as "s%2F1%20x"; with a bare slash the id would be split into two path segments.
        QTest::newRow("deadline") << "deadline" << 0 << "/saved/s%2F1%20x" << true;
        QTest::newRow("follow-up") << "followUp" << 0 << "/saved/s%232" << true;
        QTest::newRow("recommendation") << "recommendation" << 0 << "/opportunities/opp%3F7" << true;
        // Here the id is a query value: in "run&3=x" a bare & would end the parameter and leave
        // "run" as the id, so & becomes %26 and = becomes %3D.
        QTest::newRow("activity") << "activity" << 0 << "/search?run=run%263%3Dx" << false;
        QTest::newRow("Manage") << "manage" << 0 << "/sources" << false;
        QTest::newRow("New search") << "newSearch" << 0 << "/search" << false;
    }
    void navigation()
    {
        QFETCH(QString, what);
        QFETCH(int, index);
        QFETCH(QString, route);
        QFETCH(bool, pushed);
        DashboardFixture f;
        // Set before the page is shown, so that the first fetch already reads it.
        f.answer(kRoutesAnswer);
        auto *page = f.showDashboard();
        QVERIFY(page);
        // Every row reaches its control through the card that owns it, and at() rejects a missing
        // one instead of clicking nothing. New search is the last branch, so a mistyped "what"
        // would end up there and fail on the route.
        if (what == QLatin1String("tile"))
            QTest::mouseClick(page->counters()->tiles().at(std::size_t(index)), Qt::LeftButton);
        else if (what == QLatin1String("deadline"))
            QTest::mouseClick(page->deadlines()->rows().at(0), Qt::LeftButton);
        else if (what == QLatin1String("followUp"))
            QTest::mouseClick(page->applications()->followUpRows().at(0), Qt::LeftButton);
        else if (what == QLatin1String("recommendation"))
            QTest::mouseClick(page->recommendations()->cards().at(0), Qt::LeftButton, {}, QPoint(40, 20));
        else if (what == QLatin1String("activity"))
            QTest::mouseClick(page->activity()->rows().at(0), Qt::LeftButton);
        else if (what == QLatin1String("manage"))
            page->sources()->manageButton()->click();
        else
            page->newSearchButton()->click();
        // The location is polled for up to ten seconds, since the navigation may finish only after
        // the event loop has run.
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), route, 10000);
        // Opened on top, back returns to the dashboard; a "go" leaves nothing to go back to.
        QCOMPARE(f.router()->canPop(), pushed);
        if (pushed) {
            f.router()->pop();
            QTRY_COMPARE_WITH_TIMEOUT(f.location(), kit::locations::dashboard(), 10000);
        }
    }

    void keyboardOpensRows()
    {
        DashboardFixture f;
        f.answer(kRoutesAnswer);
        auto *page = f.showDashboard();
        QVERIFY(page);
        // The tiles keep the order of the navigation rows, so index 3 is Saved. Return on it must
        // lead where a click does.
        CounterTile *saved = page->counters()->tiles().at(3);
        saved->setFocus();
        QTest::keyClick(saved, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), kit::locations::saved(), 10000);
    }

    void retryFetchesTheDashboardOnly_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Retry button") << false;
        QTest::newRow("F5") << true;
    }
    void retryFetchesTheDashboardOnly()
    {
        QFETCH(bool, byKey);
        DashboardFixture f;
        f.answer(R"({"counters":{"saved":1}})");
        auto *page = f.showDashboard();
        QVERIFY(page);
        // The market statistics are waited for before their requests are counted. If their first
        // read were still on its way, it would arrive later and look like a second one caused by
        // Retry.
        QTRY_VERIFY_WITH_TIMEOUT(page->market()->isVisible(), 10000);
        const int market = f.count("GET", QStringLiteral("/dashboard/market"));
        QCOMPARE(f.count("GET", QStringLiteral("/dashboard")), 1);
        // A different count, 9 instead of 1, makes it visible that the page took the second answer
        // and did not merely send a request.
        f.answer(R"({"counters":{"saved":9}})");
        if (byKey) {
            // Qt matches shortcuts against the active window, so the window is activated and
            // waited for before F5 is sent.
            f.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(f.window));
            QTest::keyClick(f.window, Qt::Key_F5);
        }
        else
            page->retryButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", QStringLiteral("/dashboard")), 2, 10000);
        // The page takes the new answer in place.
        QTRY_COMPARE_WITH_TIMEOUT(f.screen()->page()->counters()->tiles().at(3)->countText(), QStringLiteral("9"), 10000);
        // The same pointer as before: a refresh updates the page and does not build a new one, so
        // anything holding the page stays valid.
        QCOMPARE(f.screen()->page(), page);
        // A request that must not happen cannot be waited for, so a stray market request gets 200
        // ms to show up before the count is compared.
        QTest::qWait(200);
        QCOMPARE(f.count("GET", QStringLiteral("/dashboard/market")), market);
        QVERIFY(page->market()->isVisible());
    }

    // In each mistyped row a single member has the wrong type, and that is enough to refuse the
    // whole answer. A mistyped recommendation is treated more mildly, as the next test shows.
    void failuresShowTheErrorWithRetry_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the engine fails
        QTest::newRow("engine error") << QByteArray();
        QTest::newRow("mistyped count") << QByteArray(R"({"counters":{"saved":"many"}})");
        QTest::newRow("mistyped list") << QByteArray(R"({"activity":{"id":"r"}})");
        QTest::newRow("mistyped rate") << QByteArray(R"({"stats":{"submitted":1,"response_rate":"46%"}})");
        QTest::newRow("mistyped status count") << QByteArray(R"({"applications":{"by_status":{"submitted":"2"}}})");
    }

    // A recommendation of the wrong shape is its own unreadable row; the page and the others stay.
    void mistypedRecommendationIsOneUnreadableRow()
    {
        // The first recommendation has the number 5 as its title, the second is sound. Of the two
        // items, one must become a card and one an unreadable row, so neither is dropped in
        // silence.
        DashboardFixture f;
        f.answer(R"({"recommendations":[{"id":"o","title":5},{"id":"p","title":"Grant for the lab"}]})");
        QVERIFY(f.show(kit::locations::dashboard()));
        QTRY_COMPARE_WITH_TIMEOUT(f.screen()->view()->shown(), kit::AsyncView::Shown::Data, 10000);
        auto *card = f.screen()->page()->recommendations();
        QCOMPARE(card->cards().size(), std::size_t(1));
        QCOMPARE(card->cards().front()->opportunity().title, QStringLiteral("Grant for the lab"));
        QCOMPARE(card->findChildren<kit::UnreadableRow *>().size(), 1);
    }
    void failuresShowTheErrorWithRetry()
    {
        QFETCH(QByteArray, answer);
        DashboardFixture f;
        // The fault is matched on the full path, hence the API prefix, and count = 1 spends it on
        // the first request so that Retry gets through. A mistyped answer, by contrast, stays in
        // the double until it is replaced.
        if (answer.isEmpty())
            f.server->setFault("GET", QString::fromLatin1(enginedouble::kApiPrefix) + QStringLiteral("/dashboard"),
                               {.status = 500, .code = QStringLiteral("internal_error"), .detail = QStringLiteral("boom"), .extra = {}, .count = 1});
        else
            f.answer(answer);
        QVERIFY(f.show(kit::locations::dashboard()));
        QTRY_COMPARE_WITH_TIMEOUT(f.screen()->view()->shown(), kit::AsyncView::Shown::Error, 10000);
        // The cast gives null when the view shows anything but an ErrorState, so the next check
        // also proves which kind of content is there.
        auto *error = qobject_cast<kit::ErrorState *>(f.screen()->view()->content());
        QVERIFY(error);
        QVERIFY(error->retryButton());
        // No part of the dashboard is shown beside it.
        QVERIFY(!f.screen()->findChild<DashboardPage *>());
        // Must come before the click: in the mistyped rows Retry would otherwise read the same bad
        // answer again.
        f.dashboardDouble().setDashboardAnswer(boost::json::parse(R"({"counters":{"saved":2}})"));
        error->retryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.screen()->page(), 10000);
        // The 2 can come only from the answer set just above, so it is the retried request that
        // filled the page.
        QCOMPARE(f.screen()->page()->counters()->tiles().at(3)->countText(), QStringLiteral("2"));
    }

    // Sign in, the greeting, the Saved tile, the sidebar's Dashboard, a deadline's sheet, back, Retry:
    // the real sign-in screen, frame and pages, as a person goes.
    void road()
    {
        // The profile exists in the double but nobody is signed in, so the test has to go through
        // the sign-in screen.
        DashboardFixture f(DashboardFixture::Start::profileOnly);
        QVERIFY(f.show(kit::locations::login()));
        auto *login = f.page<accounts::LoginScreen>();
        QVERIFY(login);
        QTest::keyClicks(login->emailField()->lineEdit(), DashboardFixture::kEmail);
        QTest::keyClicks(login->passwordField()->lineEdit(), DashboardFixture::kPassword);
        login->submitButton()->setFocus();
        QTest::keyClick(login->submitButton(), Qt::Key_Return);
        // Every sign-in lands on the dashboard, inside the frame.
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), kit::locations::dashboard(), 10000);
        // The location changes before the data has come, so the page is waited for separately. The
        // screen is tested first because the condition is polled while it may still be null.
        QTRY_VERIFY_WITH_TIMEOUT(f.screen() && f.screen()->page(), 20000);
        auto *frame = qobject_cast<shell::AppFrame *>(f.router()->shellFrame());
        QVERIFY(frame);
        QVERIFY(frame->isAncestorOf(f.screen()));
        DashboardPage *page = f.screen()->page();
        QCOMPARE(page->scaffold()->titleLabel()->text(), QStringLiteral("Hello Ada"));
        // The three saved items the double seeds, read through the real fetch and not from a
        // canned answer.
        QCOMPARE(page->counters()->tiles().at(3)->countText(), QStringLiteral("3"));

        // The saved screen is another page's: where the tile leads is what counts here.
        QTest::mouseClick(page->counters()->tiles().at(3), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), kit::locations::saved(), 10000);
        // Waits until the dashboard is no longer the current screen, so that the return below is a
        // real one.
        QTRY_VERIFY_WITH_TIMEOUT(!f.screen(), 10000);

        // Counted after leaving, so earlier reads are in the baseline and the return must add
        // exactly one.
        const int read = f.count("GET", QStringLiteral("/dashboard"));
        QTest::mouseClick(frame->items().front(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), kit::locations::dashboard(), 10000);
        // Back a moment later: the page as it was left, its data read again in place.
        QCOMPARE(f.screen()->page(), page);
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", QStringLiteral("/dashboard")), read + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.screen() && f.screen()->page(), 20000);
        // Fetched again from the screen after the second read, so the rows below are looked up on
        // the page now shown.
        page = f.screen()->page();

        // The seeded item in preparation has its own deadline 20 days away.
        kit::CompactRow *deadline = nullptr;
        // The row is found by its status text, not by its position, because other deadlines may
        // stand in the list beside it.
        for (kit::CompactRow *row : page->deadlines()->rows())
            if (row->subtitle().contains(QStringLiteral("Preparing")))
                deadline = row;
        QVERIFY(deadline);
        QTest::mouseClick(deadline, Qt::LeftButton);
        // The address names saved-1, so the click opened the sheet of the item in preparation and
        // not a neighbour's.
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), *kit::locations::savedItem(QStringLiteral("saved-1")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.page<tracking::TrackingSheet>(), 10000);

        f.router()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), kit::locations::dashboard(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.screen() && f.screen()->page(), 20000);
        // A new baseline, taken once the dashboard is back, so that the request counted next is
        // the one the button sends.
        const int before = f.count("GET", QStringLiteral("/dashboard"));
        f.screen()->page()->retryButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", QStringLiteral("/dashboard")), before + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.screen()->page(), 10000);
    }
};

// With Qt Widgets in use, QTEST_MAIN makes a QApplication, which the screens need.
QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboard_screen.moc"
