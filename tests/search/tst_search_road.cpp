// The whole road of a search through real widgets on a page with both panels, against
// the double: analyse a sentence, remove a criterion, start, follow the run to its end,
// sort, show more, save and export. Also the pictures of both panels in both themes
// (TSY_SCREENSHOT_DIR, under Xvfb for real fonts, writes them for the documentation).
#include "search_fixture.h"
#include "search_test_page.h"

#include "kit/dialogs/dialogs.h"
#include "kit/format/countries.h"
#include "kit/theme/theme.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/item_list_view.h"
#include "kit/widgets/segmented_choice.h"
#include "opportunities/opportunity_card.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::search;
using tsy::testing::SearchFixture;
using tsy::testing::SearchTestPage;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// Takes one search from a typed sentence to an exported file on a page with both panels, and in a
// second test draws that page in each theme. The helper analyse types the sentence and waits for
// its criteria; the tests then change them, start the run and end it by hand through the fixture.
// The helper card looks the result card up afresh on each call and gives null when the row has
// none, so it can be polled inside a wait. Each step waits for the state or the widgets to catch
// up before the next one acts.
opportunities::OpportunityCard *card(SearchTestPage &page, int row)
{
    return qobject_cast<opportunities::OpportunityCard *>(page.results->cardList()->rowWidget(row));
}

// Returns void because QVERIFY leaves a function with a bare return. The sentence must name a
// place in Cameroon, as the last wait expects that country's chip.
void analyse(SearchFixture &f, SearchTestPage &page, const QString &sentence)
{
    page.query->setText(sentence); // keyClicks types only ASCII
    QTest::keyClick(page.query, Qt::Key_End);
    QTest::keyClick(page.query, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return f.searchState().stage == SearchStage::editing && page.criteria->isVisible(); }));
    // Asking for value(0) gives an empty string while there are no chips yet, so the wait can go
    // on polling.
    QVERIFY(waitUntil([&] { return testing::chipLabels(page.criteria->countriesField()->chips()).value(0) == QLatin1String("Cameroon"); }));
}

} // namespace

class TestSearchRoad : public QObject {
    Q_OBJECT

private slots:

    void wholeRoad()
    {
        SearchFixture f;
        SearchTestPage page(*f.container);
        page.resize(1100, 1000);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        analyse(f, page, QStringLiteral("stage en informatique à Douala"));
        QCOMPARE(testing::chipLabels(page.criteria->categoriesField()->chips()), QStringList{QStringLiteral("Internships")});
        QCOMPARE(testing::chipLabels(page.criteria->keywordsEditor()->chips()), QStringList{QStringLiteral("informatique")});
        page.criteria->countriesField()->chips().first()->removeButton()->click();
        // The removal must have reached the criteria before the run starts, or the request would
        // still carry the country.
        QVERIFY(waitUntil([&] { return page.criteria->countriesField()->chips().isEmpty(); }));

        page.start->click();
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/search/runs")) == 1; }));
        const auto body = json::parse(f.received("POST", QStringLiteral("/search/runs")).first().body.toStdString()).as_object();
        // The sentence is sent as typed, Douala included, while the countries are empty: the
        // filters come from the edited criteria and not from the text.
        QCOMPARE(body.at("text"), json::value("stage en informatique à Douala"));
        QCOMPARE(body.at("filters").at("countries"), json::value(json::array{}));
        // The store has made the run and the client knows its id; the run is ended after both, so
        // its end finds a client following it.
        QVERIFY(waitUntil([&] { return !f.store().lastRunId().isEmpty() && searchRunId(f.searchState()); }));
        const QString id = f.store().lastRunId();
        QVERIFY(!page.results->isVisible());

        f.finishRun(id);
        QVERIFY(waitUntil([&] { return page.results->isVisible() && card(page, 0); }));
        QVERIFY(!page.criteria->isVisible());
        const int total = f.searchState().total;
        // Show more needs a second page, so the results must be more than the 30 of the first.
        QVERIFY(total > 30);
        QCOMPARE(page.results->countLabel()->text(), QStringLiteral("%1 results").arg(total));

        // Sort by deadline: the first page is read again in that order.
        QVERIFY(testing::chooseInComboBox(page.results->sortBox(), 1));
        // One read came with the end of the run, and the new order makes the second.
        QVERIFY(waitUntil([&] { return f.searchState().sort == QLatin1String("deadline") && f.resultReads(id) == 2; }));
        // The state can change before the cards are rebuilt, so the test waits until the first
        // card shows the state's first item.
        QVERIFY(waitUntil([&] {
            return card(page, 0) && card(page, 0)->opportunity().id == f.searchState().items.front().id;
        }));
        const auto &items = f.searchState().items;
        QVERIFY(kit::readStringOr(items.at(0).whole.json(), "deadline_on") <= kit::readStringOr(items.at(1).whole.json(), "deadline_on"));

        // Show more appends the next page under the first.
        page.results->showMoreButton()->click();
        // Two pages make at most 60: a total of 45 gives 45 items, a total of 75 gives 60.
        QVERIFY(waitUntil([&] { return int(f.searchState().items.size()) == std::min(60, total); }));
        QCOMPARE(f.searchState().total, total);
        QVERIFY(waitUntil([&] { return page.results->cardList()->builtRows().size() > 0; }));

        // Save the first result.
        card(page, 0)->saveButton()->click();
        // The card is looked up again on each try, in case saving rebuilds its row.
        QVERIFY(waitUntil([&] { return card(page, 0) && card(page, 0)->saveButton()->toolTip() == QLatin1String("Saved"); }));
        QVERIFY(kit::Snackbar::shownIn(page.results));
        QCOMPARE(kit::Snackbar::shownIn(page.results)->text(), QStringLiteral("Opportunity saved"));

        // Export as CSV.
        const QString path = f.dir.filePath(QStringLiteral("results.csv"));
        // Set before the export starts, since the menu entry asks where to write.
        f.chooseNextFile(path);
        page.results->exportButton()->menu()->actions().at(0)->trigger();
        QVERIFY(waitUntil([&] { return QFile::exists(path); }));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must match what the store sent, byte for byte.
        QCOMPARE(file.readAll(), f.store().lastExport());
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        // The theme belongs to the whole process and outlasts a row, so the light row sets it as
        // well. It is applied before the page is built.
        kit::ThemeManager::instance().apply(dark);
        SearchFixture f;
        SearchTestPage page(*f.container);
        page.resize(1100, 980);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A longer sentence than in the other test, to fill contract, work mode, level and
        // experience for the picture too.
        analyse(f, page, QStringLiteral("stage en informatique en CDD à distance à Douala, master, 2 ans d'expérience"));
        QTest::qWait(100);
        // The row's name goes into the file names, as in criteria-light and criteria-dark, so the
        // themes do not overwrite each other.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(!testing::savePicture(&page, QStringLiteral("criteria-") + tag).isEmpty());

        // Internships are not fixed-term contracts: without that criterion the run finds some.
        page.criteria->contractTypesField()->chips().first()->removeButton()->click();
        page.criteria->experienceField()->chips().first()->removeButton()->click();
        QTest::mouseClick(page.criteria->workModeChoice()->segment(0), Qt::LeftButton);
        page.start->click();
        QVERIFY(waitUntil([&] { return !f.store().lastRunId().isEmpty() && searchRunId(f.searchState()); }));
        f.finishRun(f.store().lastRunId());
        // Waits for a first card, so that the picture shows results and not an empty list.
        QVERIFY(waitUntil([&] { return card(page, 0) != nullptr; }));
        QTest::qWait(100);
        QVERIFY(!testing::savePicture(&page, QStringLiteral("results-") + tag).isEmpty());
    }
};

QTEST_MAIN(TestSearchRoad)
#include "tst_search_road.moc"
