// Pictures of the dashboard, light and dark, wide (columns side by side) and narrow (stacked),
// for a new user and for a user with applications, searches and market statistics. With
// TSY_SCREENSHOT_DIR set (under Xvfb for real fonts) the pictures go there, for the
// documentation; otherwise into a temporary folder.
#include "dashboard_fixture.h"

#include "dashboard/market_statistics_card.h"
#include "kit/pageparts/sheet_blocks.h"
#include "kit/theme/theme.h"

#include <QtTest>

using namespace tsy;
using namespace tsy::dashboard;
using tsy::testing::DashboardFixture;
using tsy::testing::savePicture;

namespace json = boost::json;

// Each data row builds its own fixture and saves one picture. The checks only make sure that the
// page is complete and laid out as intended; the pixels are not compared with anything.
class TestDashboardScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // The row name is also the name given to the picture, so it must stay unique. The rows are a
    // selection of sizes, themes and languages, not every combination.
    void dashboard_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("withApplications");
        QTest::newRow("dashboard-new-user-wide") << 1600 << 1250 << false << false << false;
        QTest::newRow("dashboard-new-user-wide-dark") << 1600 << 1250 << true << true << false;
        // The narrow rows are much taller, 2200 against 1250 for the same content, because the
        // stacked columns need the height.
        QTest::newRow("dashboard-new-user-narrow") << 1000 << 2200 << false << true << false;
        QTest::newRow("dashboard-applications-wide") << 1600 << 1500 << false << false << true;
        QTest::newRow("dashboard-applications-wide-dark") << 1600 << 1500 << true << false << true;
        QTest::newRow("dashboard-applications-narrow-dark") << 1000 << 2600 << true << true << true;
    }
    void dashboard()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        QFETCH(bool, french);
        QFETCH(bool, withApplications);
        // Applied before the fixture and its widgets exist, so they are built in the right theme
        // from the start.
        kit::ThemeManager::instance().apply(dark);
        DashboardFixture f;
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        if (withApplications) {
            // Two searches, the seeded applications, and statistics past the sample the engine needs.
            f.search().createRun(json::object{{"text", "stage en informatique à Dakar"}, {"filters", json::object{}}});
            f.search().createRun(json::object{{"text", "bourse de master"},
                                              {"filters", json::object{{"categories", json::array{"scholarship"}}}}});
            // Canned figures keep this card independent of the double's catalogue. The sample of
            // 320 is well past the minimum of 50.
            f.marketAnswer(R"({"sample":320,"sources":5,"since":"2026-10-18","sufficient":true,"min_sample":50,
                "postings_with_skills":214,
                "skills":[{"label":"Excel","count":88},{"label":"Gestion de projet","count":61},{"label":"Python","count":40},
                          {"label":"Comptabilité","count":31}],
                "countries":[{"code":"SN","count":120},{"code":"CI","count":64},{"code":"CM","count":41},{"code":"FR","count":22}],
                "contracts":[{"code":"permanent","count":70},{"code":"fixed_term","count":52},{"code":"internship","count":33},
                             {"code":"seasonal","count":4}]})");
        } else {
            // The new user's picture shows the market card when the sample is too small for
            // statistics.
            f.dashboardDouble().setMarketMode(enginedouble::DashboardDouble::MarketMode::smallSample);
        }
        auto *page = f.showDashboard(width);
        QVERIFY(page);
        f.window->resize(width, height);
        // The statistics come by a request of their own, so the page can be there before this card
        // is.
        QTRY_VERIFY_WITH_TIMEOUT(page->market()->isVisible(), 10000);
        // The columns stand side by side above a width of 1300: 1600 expects true, 1000 false.
        // Polled because the layout follows the resize only once events run.
        QTRY_COMPARE_WITH_TIMEOUT(page->columns()->sideBySide(), width > 1300, 10000);
        QTest::qWait(200);
        // An empty result from savePicture() fails the row, so a missing picture does not go
        // unnoticed.
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }
};

QTEST_MAIN(TestDashboardScreenshots)
#include "tst_dashboard_screenshots.moc"
