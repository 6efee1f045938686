// The dashboard's cards as the user sees them, from exact answers of the engine double:
// the pipeline bars, the deadlines and their badges, the statistics, the getting-started
// steps, the sources, the activity, the market statistics, and the layout by width.
#include "dashboard_fixture.h"
#include "profile_store.h"

#include "dashboard/applications_summary_card.h"
#include "profile/completeness_card.h"
#include "kit/format/formatters.h"
#include "kit/widgets/compact_row.h"
#include "dashboard/counter_tile.h"
#include "dashboard/counters_card.h"
#include "dashboard/dashboard_texts.h"
#include "dashboard/deadlines_card.h"
#include "dashboard/getting_started_card.h"
#include "dashboard/getting_started_step.h"
#include "dashboard/market_statistics_card.h"
#include "dashboard/personal_stats_card.h"
#include "dashboard/pipeline_bars.h"
#include "dashboard/recent_activity_card.h"
#include "dashboard/source_health_card.h"
#include "opportunities/opportunity_labels.h"
#include "kit/pageparts/sheet_blocks.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

using namespace tsy;
using namespace tsy::dashboard;
using tsy::testing::DashboardFixture;

namespace {
// Gives a text or label function its language directly, so a French wording can be checked without
// switching the language of the widgets on screen.
text::AppLocalizations lang(bool french) { return {french ? text::Language::French : text::Language::English}; }
} // namespace

// Most tests here fix an answer on the double, show the page, then read the cards through their
// accessors. The answer goes in before showDashboard(), because the page reads it while it is
// being shown. The layout and icon tests build a card on its own instead. Texts are often checked
// a second time after the shared Localization changes language, on the same page and without a
// reload.
class TestDashboardCards : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void pipeline_data()
    {
        // QFETCH finds these columns by name and needs the same type, so a column renamed or
        // retyped here must change in pipeline() too.
        QTest::addColumn<QByteArray>("byStatus");
        QTest::addColumn<bool>("bars");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QList<double>>("fractions");
        // The heading counts 3 + 0 + 1 = 4 applications. Each bar is measured against the largest
        // status, not the total: preparing is 3/3 = 1.0 and interview 1/3. The status with 0 gets
        // no row.
        QTest::newRow("zero dropped") << QByteArray(R"({"preparing":3,"submitted":0,"interview":1})") << true
                                      << "Where your 4 applications stand" << QStringList{"preparing", "interview"}
                                      << QList<double>{1.0, 1.0 / 3.0};
        // Statuses that are all zero still give a pipeline, with its heading and no rows. Only an
        // object with no statuses, the "empty" row below, falls back to the empty text.
        QTest::newRow("all zero") << QByteArray(R"({"preparing":0,"ready":0})") << true
                                  << "Where your 0 applications stand" << QStringList{} << QList<double>{};
        // 2.9 is cut to 2, not rounded to 3, and null counts as nothing: 2 + 4 = 6 in the heading,
        // and ready fills 2/4 = 0.5.
        QTest::newRow("truncated and null") << QByteArray(R"({"ready":2.9,"submitted":null,"rejected":4})") << true
                                            << "Where your 6 applications stand" << QStringList{"ready", "rejected"}
                                            << QList<double>{0.5, 1.0};
        QTest::newRow("empty") << QByteArray("{}") << false << QString() << QStringList{} << QList<double>{};
    }
    void pipeline()
    {
        QFETCH(QByteArray, byStatus);
        QFETCH(bool, bars);
        QFETCH(QString, heading);
        QFETCH(QStringList, statuses);
        QFETCH(QList<double>, fractions);
        DashboardFixture f;
        // byStatus is pasted in as raw JSON, and the other parts of the dashboard are left out of
        // the answer, so the page must also come up with those missing.
        f.answer(R"({"applications":{"by_status":)" + byStatus + "}}");
        auto *page = f.showDashboard();
        QVERIFY(page);
        ApplicationsSummaryCard *card = page->applications();
        // The card holds either the bars or the empty text; the accessor of the absent one returns
        // null.
        QCOMPARE(card->bars() != nullptr, bars);
        // Leaves before the checks below, which would follow the null bars().
        if (!bars) {
            QCOMPARE(card->emptyText()->text(), QStringLiteral("No tracked applications."));
            return;
        }
        QVERIFY(!card->emptyText());
        QCOMPARE(card->bars()->heading()->text(), heading);
        QStringList shown;
        QList<double> filled;
        for (const auto &row : card->bars()->pipeline().rows) {
            shown << row.status;
            filled << row.fraction;
        }
        QCOMPARE(shown, statuses);
        // The sizes are compared first because the loop indexes both lists by the length of the
        // first; a failed QCOMPARE returns from the test.
        QCOMPARE(filled.size(), fractions.size());
        // The fractions come from divisions such as 1/3, so they are compared with a relative
        // tolerance. That works poorly around 0, but the smallest fraction expected here is 1/3.
        for (qsizetype i = 0; i < filled.size(); ++i)
            QVERIFY(qFuzzyCompare(filled[i], fractions[i]));
    }

    void deadlines_data()
    {
        // Each row is one deadline, with the short badge text, its highlight, the longer tooltip,
        // and the badge again in French.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("french");
        QTest::newRow("0") << QByteArray(R"({"saved_id":"s","title":"T","days_left":0})") << "Due today" << true << "last day" << "J-0";
        QTest::newRow("1") << QByteArray(R"({"saved_id":"s","title":"T","days_left":1})") << "1 day left" << true << "1 day left" << "J-1";
        QTest::newRow("5") << QByteArray(R"({"saved_id":"s","title":"T","days_left":5})") << "5 days left" << true << "5 days left" << "J-5";
        // The last highlighted value: 7 days left is still urgent, 8 in the next row is not. A
        // deadline already passed is highlighted as well.
        QTest::newRow("7") << QByteArray(R"({"saved_id":"s","title":"T","days_left":7})") << "7 days left" << true << "7 days left" << "J-7";
        QTest::newRow("8") << QByteArray(R"({"saved_id":"s","title":"T","days_left":8})") << "8 days left" << false << "8 days left" << "J-8";
        // A deadline gone by says so, never "-12 days left".
        QTest::newRow("-12") << QByteArray(R"({"saved_id":"s","title":"T","days_left":-12})") << "Passed" << true
                             << "deadline passed" << "Dépassée";
        // A missing days_left reads like 0 in the texts but, unlike a real 0, is not highlighted.
        // The two rows differ in that flag alone.
        QTest::newRow("missing") << QByteArray(R"({"saved_id":"s","title":"T"})") << "Due today" << false << "last day" << "J-0";
        // Beyond any sane date: the count reads "—" and the row stays.
        QTest::newRow("40 million days") << QByteArray(R"({"saved_id":"s","title":"T","days_left":40000000})") << "—"
                                         << false << "—" << "—";
    }
    void deadlines()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, badge);
        QFETCH(bool, highlighted);
        QFETCH(QString, tooltip);
        QFETCH(QString, french);
        DashboardFixture f;
        // The windows stay the same for every row, since the chips show these counts as given and
        // do not recount the items.
        f.answer(R"({"deadlines":{"windows":{"days_7":1,"days_14":2,"days_30":3},"items":[)" + item + "]}}");
        auto *page = f.showDashboard();
        QVERIFY(page);
        DeadlinesCard *card = page->deadlines();
        QCOMPARE(card->badges().size(), std::size_t(1));
        QCOMPARE(card->badges()[0]->text(), badge);
        // The highlight is read as a dynamic property of the label, so the test depends on the
        // property's name, not on a colour. An unset property would read as false.
        QCOMPARE(card->badges()[0]->property("highlighted").toBool(), highlighted);
        QCOMPARE(card->badges()[0]->toolTip(), tooltip);
        // With a deadline in the list, the empty text does not exist at all, rather than being
        // hidden.
        QVERIFY(!card->emptyText());
        QStringList chips;
        for (QLabel *chip : card->windowChips())
            chips << chip->text();
        QCOMPARE(chips, (QStringList{"7 days: 1", "14 days: 2", "30 days: 3"}));
        // The French badge and tooltip.
        text::Localization::instance().setLanguage(text::Language::French);
        // A count that cannot be shown has no French form to compare, so that row stops here.
        if (badge == QStringLiteral("—"))
            return;
        // badges() is asked again and compared at once, so the card has to take the new language
        // without a reload or a wait.
        QCOMPARE(card->badges()[0]->text(), french);
        // The expected tooltip is worked out from the badge: "J-5" loses its first two characters,
        // leaving 5, which gives "5 jours restants". "Dépassée" has no number to take, so its
        // tooltip is written out.
        QCOMPARE(card->badges()[0]->toolTip(), french.startsWith(QLatin1String("J-"))
                                                   ? kit::daysLeftText(lang(true), french.mid(2).toInt())
                                                   : QStringLiteral("date limite dépassée"));
        QCOMPARE(card->windowChips()[0]->text(), QStringLiteral("7 jours : 1"));
    }

    void deadlineTexts()
    {
        // The formatter has four forms: 0 is the last day, 1 the singular, larger numbers the
        // plural, and anything below zero one fixed text whatever the number.
        QCOMPARE(kit::daysLeftText(lang(true), 0), QStringLiteral("dernier jour"));
        QCOMPARE(kit::daysLeftText(lang(true), 1), QStringLiteral("1 jour restant"));
        QCOMPARE(kit::daysLeftText(lang(true), 5), QStringLiteral("5 jours restants"));
        QCOMPARE(kit::daysLeftText(lang(true), -12), QStringLiteral("date limite dépassée"));
        QCOMPARE(kit::daysLeftText(lang(false), -1), QStringLiteral("deadline passed"));
        DashboardFixture f;
        // An empty list, with no windows either, leaves no badges and brings up the empty text.
        f.answer(R"({"deadlines":{"items":[]}})");
        auto *page = f.showDashboard();
        QVERIFY(page);
        QVERIFY(page->deadlines()->badges().empty());
        QCOMPARE(page->deadlines()->emptyText()->text(), QStringLiteral("No deadlines in the next 30 days."));
    }

    void statistics_data()
    {
        QTest::addColumn<QByteArray>("stats");
        QTest::addColumn<QStringList>("lines");
        // Both figures are rounded, unlike the pipeline's counts, which are cut: 0.456 becomes 46%
        // and 12.6 becomes 13 days.
        QTest::newRow("rate") << QByteArray(R"({"submitted":5,"accepted":2,"response_rate":0.456,"average_response_days":12.6})")
                              << QStringList{"Submitted: 5", "Response rate: 46%", "Average response time: 13 days", "Accepted: 2"};
        // A missing rate or average keeps its line and shows a dash, so the card has the same four
        // lines as with full data.
        QTest::newRow("no rate") << QByteArray(R"({"submitted":5,"accepted":1})")
                                 << QStringList{"Submitted: 5", "Response rate: —", "Average response time: — days", "Accepted: 1"};
        // Nothing submitted replaces all the lines with one sentence, even though accepted and
        // response_rate carry values here.
        QTest::newRow("none submitted") << QByteArray(R"({"submitted":0,"accepted":3,"response_rate":1})")
                                        << QStringList{"Statistics will appear after your first applications."};
        // The rate is a fraction from 0 to 1. 45.6 is not taken for a percentage, and a negative
        // average is no duration, so both read as a dash.
        QTest::newRow("a rate above 1, negative days")
            << QByteArray(R"({"submitted":5,"accepted":2,"response_rate":45.6,"average_response_days":-3})")
            << QStringList{"Submitted: 5", "Response rate: —", "Average response time: — days", "Accepted: 2"};
    }

    // A counter below zero is no count to show: its tile reads "—", the others their numbers.
    void negativeCounterReadsDash()
    {
        DashboardFixture f;
        // Two counters are sent and the rest are missing. The tiles keep a fixed order: discovered
        // is at 0 and saved at 3, while the tile at 5 shows that a missing counter reads 0, not a
        // dash.
        f.answer(R"({"counters":{"discovered":3,"saved":-4}})");
        auto *page = f.showDashboard();
        QVERIFY(page);
        QCOMPARE(page->counters()->tiles().at(0)->countText(), QStringLiteral("3"));
        QCOMPARE(page->counters()->tiles().at(3)->countText(), QStringLiteral("—"));
        QCOMPARE(page->counters()->tiles().at(5)->countText(), QStringLiteral("0"));
    }
    void statistics()
    {
        QFETCH(QByteArray, stats);
        QFETCH(QStringList, lines);
        DashboardFixture f;
        f.answer(R"({"stats":)" + stats + "}");
        auto *page = f.showDashboard();
        QVERIFY(page);
        // The whole list is compared, so an extra, missing or moved line fails too.
        QCOMPARE(page->stats()->lines(), lines);
    }

    void statisticsInFrench()
    {
        DashboardFixture f;
        f.answer(R"({"stats":{"submitted":2,"accepted":0,"response_rate":0.5}})");
        auto *page = f.showDashboard();
        QVERIFY(page);
        text::Localization::instance().setLanguage(text::Language::French);
        // The line at 1 is the response rate. French puts a narrow no-break space before the
        // percent sign; an ordinary space there would fail the comparison.
        QCOMPARE(page->stats()->lines().at(1), QStringLiteral("Taux de réponse : 50\u202F%"));
    }

    void gettingStarted_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("profileDone");
        QTest::addColumn<QString>("trailing");
        // The profile step is done from 60% on: 59 leaves it open and 60 ticks it. The trailing
        // figure is shown in both cases.
        QTest::newRow("59") << QByteArray(R"({"is_new_user":true,"profile_completeness":59})") << true << false << "59%";
        QTest::newRow("60") << QByteArray(R"({"is_new_user":true,"profile_completeness":60})") << true << true << "60%";
        // is_new_user may come as the number 1 instead of true. Another number, such as 2 in the
        // last row, does not count as true, so the card stays away.
        QTest::newRow("the number 1") << QByteArray(R"({"is_new_user":1,"profile_completeness":10})") << true << false << "10%";
        QTest::newRow("false") << QByteArray(R"({"is_new_user":false,"profile_completeness":10})") << false << false << QString();
        QTest::newRow("the number 2") << QByteArray(R"({"is_new_user":2})") << false << false << QString();
    }
    void gettingStarted()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, shown);
        QFETCH(bool, profileDone);
        QFETCH(QString, trailing);
        DashboardFixture f;
        f.answer(answer);
        auto *page = f.showDashboard();
        QVERIFY(page);
        QCOMPARE(page->gettingStarted() != nullptr, shown);
        // Without the card there are no steps to look at, so profileDone and trailing go unused in
        // those rows.
        if (!shown)
            return;
        const auto &steps = page->gettingStarted()->steps();
        QCOMPARE(steps.size(), std::size_t(4));
        QCOMPARE(steps[0]->isDone(), profileDone);
        QCOMPARE(steps[0]->trailing(), trailing);
        // Compared in both directions: the icon is green when the step is done, and is not green
        // when it is open.
        QCOMPARE(steps[0]->icon()->color() == GettingStartedStep::kDoneGreen, profileDone);
        QStringList labels;
        for (auto *step : steps) {
            labels << step->label();
            // The answer says nothing about the CV, the search or the monitor, so these steps must
            // be open and carry no figure. Only the profile step has one.
            if (step != steps[0]) {
                QVERIFY(!step->isDone());
                QVERIFY(step->trailing().isEmpty());
            }
        }
        QCOMPARE(labels, (QStringList{"Complete the profile", "Import a CV", "Run a search", "Create a monitor"}));
        // A done step still leads to the profile.
        steps[0]->click();
        // The location is polled, as the page change need not be finished when click() returns.
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), kit::locations::profile(), 10000);
    }

    // "Complete the profile" tells the completeness My profile shows: one figure, the profile's.
    void gettingStartedTellsTheProfilesCompleteness()
    {
        DashboardFixture f;
        auto &profile = f.server->data<enginedouble::ProfileDouble>();
        // No dashboard answer is fixed in this test. The profile's lists are filled instead, so
        // the step's figure has to come out of the double's own data.
        profile.replaceList("skills", boost::json::array{boost::json::object{{"name", "Python"}, {"level", nullptr}, {"is_primary", true}}});
        profile.replaceList("languages", boost::json::array{boost::json::object{{"language_code", "fr"}, {"cefr_level", "C2"}}});
        auto *page = f.showDashboard();
        QVERIFY(page && page->gettingStarted());
        QCOMPARE(page->gettingStarted()->steps()[0]->trailing(), QStringLiteral("25%"));
        QVERIFY(f.show(kit::locations::profile()));
        profile::ProfileCompletenessCard *card = nullptr;
        // Finding the card is not enough, as its bar may come later. The lambda looks again on
        // each try and ends once both are there, leaving the card in the outer variable for the
        // check below.
        QVERIFY(testing::waitUntil([&] { return (card = f.window->findChild<profile::ProfileCompletenessCard *>()) && card->bar(); }, 20000));
        QCOMPARE(card->bar()->value(), 25);
    }

    void sourcesAndActivity_data()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("English") << false;
        QTest::newRow("French") << true;
    }
    void sourcesAndActivity()
    {
        QFETCH(bool, french);
        DashboardFixture f;
        // The counts cover the forms a text can take: 0, 1 and several, for failures and for
        // results. C has no consecutive_failures and must read as 0. A source with 0 failures is
        // still listed, because the card shows the failing list as it is given.
        f.answer(R"({"sources":{"active":4,"healthy":2,"total":6,"failing":[
                        {"name":"A","consecutive_failures":1},{"name":"B","consecutive_failures":0},{"name":"C"},
                        {"name":"D","consecutive_failures":3}]},
                     "activity":[{"id":"r1","trigger":"monitor","raw_text":"one","results_count":0},
                                 {"id":"r2","raw_text":"two","results_count":1},
                                 {"id":"r3","raw_text":"three","results_count":7}]})");
        auto *page = f.showDashboard();
        QVERIFY(page);
        // The language is set after the page is up, so the French row checks texts that were first
        // made in another language and then changed.
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        QStringList failures;
        for (auto *row : page->sources()->failingRows())
            failures << row->title() + QLatin1Char(':') + row->subtitle();
        QStringList results;
        // A subtitle is several parts joined by " · ", and the result count is the last. Index -1
        // takes that one however many parts come before it.
        for (auto *row : page->activity()->rows())
            results << row->subtitle().section(QStringLiteral(" · "), -1);
        if (french) {
            QCOMPARE(page->sources()->summaryLine()->text(), QStringLiteral("4 actives, 2 en bon état, 6 au total"));
            // Zero takes the plural in this French text, as in the English one: "0 échecs". Only 1
            // is singular.
            QCOMPARE(failures, (QStringList{"A:1 échec consécutif", "B:0 échecs consécutifs", "C:0 échecs consécutifs",
                                            "D:3 échecs consécutifs"}));
            QCOMPARE(results, (QStringList{"Aucun résultat", "1 résultat", "7 résultats"}));
        } else {
            QCOMPARE(page->sources()->summaryLine()->text(), QStringLiteral("4 active, 2 healthy, 6 in total"));
            QCOMPARE(failures, (QStringList{"A:1 consecutive failure", "B:0 consecutive failures", "C:0 consecutive failures",
                                            "D:3 consecutive failures"}));
            QCOMPARE(results, (QStringList{"No results", "1 result", "7 results"}));
        }
    }

    void layoutByWidth_data()
    {
        // The widths sit on either side of the limits: two columns need more than 1000, and three
        // tiles a row need at least 560. 1000 itself already has six tiles but still one column,
        // so the two limits are separate rules.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perRow");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("1001") << 1001 << 6 << true;
        QTest::newRow("1000") << 1000 << 6 << false;
        QTest::newRow("560") << 560 << 3 << false;
        QTest::newRow("559") << 559 << 2 << false;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, perRow);
        QFETCH(bool, sideBySide);
        // The rule is checked as a plain function first, then on a card that is really laid out.
        QCOMPARE(CountersCard::tilesPerRow(width), perRow);
        // The parts on their own, at exactly the width the body gives them.
        cells::Container container;
        DashboardCounters counters;
        // The card is built from the container and the counters, which are declared before it and
        // so are destroyed after it.
        CountersCard card(container, counters);
        card.resize(width, 300);
        card.show();
        QTRY_COMPARE_WITH_TIMEOUT(card.perRow(), perRow, 10000);
        // The gaps of 12 between tiles are taken off before the width is shared. At 560 with 3
        // tiles: (560 - 24) / 3 = 178. At 559 with 2: (559 - 12) / 2 = 273. The check allows 1
        // pixel either way, since the division drops a remainder that the layout has to put
        // somewhere.
        const int tileWidth = (width - (perRow - 1) * 12) / perRow;
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(card.tiles()[0]->width() - tileWidth) <= 1, 10000);
        kit::SheetBlocks columns;
        columns.resize(width, 400);
        columns.show();
        // Polled, because the blocks are arranged by the layout pass after show(), not by resize()
        // itself.
        QTRY_COMPARE_WITH_TIMEOUT(columns.sideBySide(), sideBySide, 10000);
    }

    // The counters' icons carry no word: the font's fiber_new draws an English "NEW" that a
    // French dashboard showed beside "Nouvelles".
    void countersIconsCarryNoWord()
    {
        cells::Container container;
        DashboardCounters counters;
        CountersCard card(container, counters);
        text::Localization::instance().setLanguage(text::Language::French);
        QStringList labels;
        for (CounterTile *tile : card.tiles()) {
            labels << tile->label();
            for (auto *glyph : tile->findChildren<kit::IconGlyph *>())
                QVERIFY2(glyph->icon() != kit::Icon{0xe05e}, qPrintable(tile->label()));
        }
        // Proves that the loop saw tiles and that they were already in French; with no tiles, the
        // icon check would pass without looking at anything.
        QVERIFY(labels.contains(QStringLiteral("Nouvelles")));
        // The Localization is one instance shared by the tests, so English is put back for those
        // that follow.
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // A count is grouped as the language writes it.
    void counterNumbersAreGrouped()
    {
        cells::Container container;
        DashboardCounters counters;
        counters.discovered = 12345;
        CountersCard card(container, counters);
        QCOMPARE(card.tiles()[0]->countText(), QStringLiteral("12,345"));
        // A screen reader hears the grouped number followed by the tile's label.
        QCOMPARE(card.tiles()[0]->accessibleName(), QStringLiteral("12,345 Discovered"));
        text::Localization::instance().setLanguage(text::Language::French);
        // The separator is asked of QLocale instead of being written out, because the character
        // used for French depends on the locale data Qt carries.
        QCOMPARE(card.tiles()[0]->countText(), QStringLiteral("12") + QLocale(QStringLiteral("fr")).groupSeparator() + QStringLiteral("345"));
        text::Localization::instance().setLanguage(text::Language::English);
    }

    void layoutInTheWindow()
    {
        DashboardFixture f;
        // This is the window's width, not the page body's, so it is chosen well above the limit of
        // 1000 for two columns.
        auto *page = f.showDashboard(1700);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->columns()->sideBySide(), 10000);
        QCOMPARE(page->counters()->perRow(), 6);
        // Both columns start at the same height once the turned layout has placed them; the
        // market card is in the left one.
        QTRY_COMPARE_WITH_TIMEOUT(page->deadlines()->mapTo(page, QPoint()).y(), page->applications()->mapTo(page, QPoint()).y(), 10000);
        QVERIFY(page->columns()->leftBlock()->isAncestorOf(page->market()));
        // A window of 900 cannot give the body more than 1000, so the columns must stack while the
        // same page stays open.
        f.window->resize(900, 800);
        QTRY_VERIFY_WITH_TIMEOUT(!page->columns()->sideBySide(), 10000);
        // The card's own width inside the window is not known in advance, so the expected number
        // of tiles is worked out from it with the same limit of 560.
        QTRY_COMPARE_WITH_TIMEOUT(page->counters()->perRow(), page->counters()->width() >= 560 ? 3 : 2, 10000);
    }

    void market_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("charts");
        // Without min_sample the text names 50 as the number needed. With a sample of 0 there is
        // no line about postings and sources, only the note.
        QTest::newRow("nothing yet") << QByteArray(R"({"sample":0,"sufficient":false})")
                                     << QStringList{"Not enough postings yet for an overview (0 of 50 needed). Run more searches."}
                                     << QStringList{};
        // A min_sample in the answer replaces the 50. The line on what was collected is shown
        // together with the note, but no charts are.
        QTest::newRow("120 not sufficient")
            << QByteArray(R"({"sample":120,"sources":3,"since":"2026-01-05","sufficient":false,"min_sample":200})")
            << QStringList{"120 postings from 3 sources, collected since 05/01/2026",
                           "Not enough postings yet for an overview (120 of 200 needed). Run more searches."}
            << QStringList{};
        // sufficient accepts the number 1 as true. A list that is empty drops its chart, title
        // included, and the others keep their order. The since date is shown day first.
        QTest::newRow("sufficient, no skills")
            << QByteArray(R"({"sample":80,"sources":2,"since":"2026-01-05","sufficient":1,"skills":[],
                              "countries":[{"code":"SN","count":40}],"contracts":[{"code":"fixed_term","count":9}]})")
            << QStringList{"80 postings from 2 sources, collected since 05/01/2026"}
            << QStringList{"Countries", "Contract types (when stated)"};
        QTest::newRow("sufficient, no contracts")
            << QByteArray(R"({"sample":80,"sources":2,"since":"2026-01-05","sufficient":true,"postings_with_skills":30,
                              "skills":[{"label":"Excel","count":12}],"countries":[{"code":"SN","count":40}],"contracts":[]})")
            << QStringList{"80 postings from 2 sources, collected since 05/01/2026"}
            << QStringList{"Skills most often stated", "Countries"};
    }
    void market()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, charts);
        DashboardFixture f;
        f.marketAnswer(answer);
        auto *page = f.showDashboard();
        QVERIFY(page);
        MarketStatisticsCard *card = page->market();
        // The market has a read of its own, and showDashboard() waits only for the page, so the
        // card may become visible later.
        QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), 10000);
        QCOMPARE(card->lines(), lines);
        QCOMPARE(card->chartTitles(), charts);
    }

    void marketHiddenWhenItCannotBeShown_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the fetch fails
        QTest::newRow("failure") << QByteArray();
        // A sample that is text instead of a number makes the answer unreadable, and it is treated
        // like a failed read.
        QTest::newRow("mistyped") << QByteArray(R"({"sample":"many","sufficient":false})");
    }
    void marketHiddenWhenItCannotBeShown()
    {
        QFETCH(QByteArray, answer);
        DashboardFixture f;
        if (answer.isEmpty())
            f.dashboardDouble().setMarketMode(enginedouble::DashboardDouble::MarketMode::failure);
        else
            f.marketAnswer(answer);
        auto *page = f.showDashboard();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(f.count("GET", QStringLiteral("/dashboard/market")) >= 1, 10000);
        // The card is meant to stay hidden, so there is no change to wait for. The request has
        // been seen, and this pause gives its answer time to arrive; without it the checks could
        // pass before the card had anything to react to.
        QTest::qWait(200);
        QVERIFY(!page->market()->isVisible());
        QVERIFY(page->market()->lines().isEmpty());
        // The rest of the page is there.
        QVERIFY(page->deadlines()->isVisible());
        // A market read that fails must not take the other cards with it.
        QVERIFY(page->stats()->isVisible());
    }

    void contractTypes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("fr");
        QTest::newRow("fixed_term") << "fixed_term" << "Fixed-term (CDD)" << "CDD";
        QTest::newRow("permanent") << "permanent" << "Permanent (CDI)" << "CDI";
        QTest::newRow("temporary") << "temporary" << "Temporary" << "Intérim";
        // A code that is not in the table, the empty one included, becomes "Other" and is never
        // shown raw.
        QTest::newRow("seasonal") << "seasonal" << "Other" << "Autre";
        QTest::newRow("empty") << "" << "Other" << "Autre";
        // Codes are matched exactly, so "Permanent" is not "permanent".
        QTest::newRow("case counts") << "Permanent" << "Other" << "Autre";
    }
    void contractTypes()
    {
        QFETCH(QString, code);
        QFETCH(QString, en);
        QFETCH(QString, fr);
        // The label depends only on the language passed in and the code, so this test needs no
        // fixture and no page.
        QCOMPARE(opportunities::contractTypeLabel(lang(false), code), en);
        QCOMPARE(opportunities::contractTypeLabel(lang(true), code), fr);
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDashboardCards)
#include "tst_dashboard_cards.moc"
