// The criteria panel through its widgets, against the double's reference lists: every
// edit hands a new map to its owner; cleared criteria keep their keys with null.
#include "search_fixture.h"
#include "search_test_page.h"

#include "kit/dialogs/pickers.h"
#include "kit/format/countries.h"
#include "kit/format/formatters.h"
#include "kit/widgets/display.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/segmented_choice.h"
#include "search/keyword_chips_editor.h"
#include "search/search_api.h"
#include "search/search_criteria.h"
#include "search/search_criteria_panel.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tsy;
using namespace tsy::search;
using tsy::testing::SearchFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// A shown panel whose edits are kept, as the search screen keeps them in the state.
struct PanelHost {
    // The callback plays the owner: it keeps a copy of each map in edits and hands the same map
    // back through setFilters, so the panel shows its own edit and tests can chain several edits.
    PanelHost(SearchFixture &f, SearchFilters filters)
    {
        window.resize(1000, 900);
        auto *layout = new QVBoxLayout(&window);
        // The lambda reads panel through this, and panel is assigned only once the constructor
        // returns, so the panel must not report an edit while it is being built.
        panel = new SearchCriteriaPanel(*f.container, std::move(filters), [this](SearchFilters next) {
            // The copy comes before the move; in the other order edits would keep a moved-from
            // map.
            edits.push_back(next);
            panel->setFilters(std::move(next));
        });
        layout->addWidget(panel);
        // isVisible() is true only when the ancestors are shown too, so the visibility checks in
        // the tests need a shown window.
        window.show();
    }
    // Needs at least one edit, since back() on an empty vector is undefined. Tests whose edit
    // arrives later wait for edits to fill before calling it.
    const SearchFilters &last() const { return edits.back(); }

    // The layout makes the panel a child of window, which deletes it; the panel pointer below owns
    // nothing.
    QWidget window;
    SearchCriteriaPanel *panel = nullptr;
    std::vector<SearchFilters> edits;
};

void waitForReferenceLists(SearchFixture &f)
{
    // The two lists load independently, so both must have data before names are compared.
    QVERIFY(waitUntil([&] {
        return f.container->read(categoriesReferenceProvider).hasData() && f.container->read(kit::countriesProvider).hasData();
    }));
}

} // namespace

class TestCriteriaPanel : public QObject {
    Q_OBJECT

private slots:
    void removalsKeepTheirKeys()
    {
        SearchFixture f;
        PanelHost host(f, SearchFilters(json::object{{"categories", json::array{"internship"}}, {"education", "master"},
                                        {"experience_max_years", 3}, {"amount_min", 150000}, {"amount_currency", "XAF"}}));
        auto *panel = host.panel;
        QVERIFY(panel->educationRow()->isVisible() && panel->experienceRow()->isVisible() && panel->amountRow()->isVisible());
        // One number becomes one chip: 3 reads "Up to 3 years".
        QCOMPARE(testing::chipLabels(panel->experienceField()->chips()), QStringList{QStringLiteral("Up to 3 years")});
        // amount_min and amount_currency share a single chip, which is why removing it further
        // down must clear both keys.
        QCOMPARE(testing::chipLabels(panel->amountField()->chips()),
                 QStringList{amountChipText(text::current(), 150000, QStringLiteral("XAF"))});

        // A list criterion that loses its last entry becomes an empty array, whereas the
        // single-valued education below becomes null.
        panel->categoriesField()->chips().first()->removeButton()->click();
        QCOMPARE(host.last().json().at("categories"), json::value(json::array{}));
        panel->educationField()->chips().first()->removeButton()->click();
        QVERIFY(host.last().json().at("education").is_null());
        // The click has already gone through the host and back into setFilters, so the row's
        // visibility can be read without waiting.
        QVERIFY(!panel->educationRow()->isVisible());
        panel->amountField()->chips().first()->removeButton()->click();
        QVERIFY(host.last().json().at("amount_min").is_null() && host.last().json().at("amount_currency").is_null());
        // Every edit kept the other keys as they were.
        QCOMPARE(host.last().json().at("experience_max_years"), json::value(3));
    }

    void workModeChosenThenCleared()
    {
        SearchFixture f;
        PanelHost host(f, SearchFilters(json::object{{"keywords", json::array{"python"}}}));
        auto *choice = host.panel->workModeChoice();
        QVERIFY(!choice->value()); // absent: no segment chosen
        // Segment 1 stands for "hybrid".
        QTest::mouseClick(choice->segment(1), Qt::LeftButton);
        QCOMPARE(host.last().json().at("work_mode"), json::value("hybrid"));
        // Pressing the chosen segment again clears the choice: work_mode goes from "hybrid" to
        // null, not back to being absent.
        QTest::mouseClick(choice->segment(1), Qt::LeftButton);
        QVERIFY(host.last().json().at("work_mode").is_null());
        QVERIFY(!choice->value());
    }

    void namesComeFromTheReferenceLists()
    {
        SearchFixture f;
        // The seed mixes codes with and without a name in the lists: "cm" becomes "Cameroon",
        // while "zz" has none and is shown as the code itself.
        PanelHost host(f, SearchFilters(json::object{{"categories", json::array{"scholarship.master", "training"}},
                                        {"countries", json::array{"cm", "zz"}},
                                        {"contract_types", json::array{"fixed_term"}},
                                        {"languages", json::array{"en"}}}));
        waitForReferenceLists(f);
        auto *panel = host.panel;
        // Loaded providers do not prove that the chips have been redrawn, so this waits for the
        // first country chip to carry its name.
        QVERIFY(waitUntil([&] { return testing::chipLabels(panel->countriesField()->chips()).first() == QLatin1String("Cameroon"); }));
        QCOMPARE(testing::chipLabels(panel->categoriesField()->chips()),
                 (QStringList{"Master's scholarships", kit::categoryLabel(text::current(), QStringLiteral("training"))}));
        QCOMPARE(testing::chipLabels(panel->countriesField()->chips()), (QStringList{"Cameroon", "zz"}));
        QCOMPARE(testing::chipLabels(panel->languagesField()->chips()), QStringList{"EN"});
        // The add menus offer what is not chosen yet; picking appends.
        QMenu *menu = panel->categoriesField()->addButton()->optionsMenu();
        // Emitted by hand in place of opening the menu, so that whatever is prepared at that
        // moment is there before the actions are read.
        emit menu->aboutToShow();
        QStringList offered;
        for (QAction *a : menu->actions())
            offered << a->text();
        QVERIFY(offered.contains(QStringLiteral("Employment")));
        QVERIFY(!offered.contains(QStringLiteral("Master's scholarships")));
        // "&" of an engine name is a character of the entry, not a shortcut mark.
        QVERIFY(offered.contains(QStringLiteral("Grants && funding")));
        // The entry is looked up by its text, so the test does not depend on the order of the
        // menu.
        QAction *employment = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QLatin1String("Employment"))
                employment = a;
        QVERIFY(employment);
        employment->trigger();
        // The edit may come after trigger() returns, and last() needs a non-empty list.
        QVERIFY(waitUntil([&] { return !host.edits.empty(); }));
        QCOMPARE(host.last().json().at("categories"), json::value(json::array{"scholarship.master", "training", "employment"}));
        emit panel->contractTypesField()->addButton()->optionsMenu()->aboutToShow();
        QCOMPARE(panel->contractTypesField()->addButton()->optionsMenu()->actions().size(), 9);
    }

    void keywordsEditor()
    {
        SearchFixture f;
        PanelHost host(f, SearchFilters(json::object{{"keywords", json::array{"python"}}, {"exclude_keywords", json::array{}}}));
        QLineEdit *field = host.panel->keywordsEditor()->field();
        QCOMPARE(field->placeholderText(), QStringLiteral("Add a keyword"));
        QCOMPARE(host.panel->excludeEditor()->field()->placeholderText(), QStringLiteral("Word to leave out"));
        // Blanks alone and a word already in the list both make no edit, yet Return still empties
        // the field.
        for (const char *typed : {"   ", "python"}) {
            QTest::keyClicks(field, QString::fromUtf8(typed));
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(host.edits.empty());
            QVERIFY(field->text().isEmpty());
        }
        // The surrounding spaces are trimmed and the word goes to the end: "python" is followed by
        // "django", not " django ".
        QTest::keyClicks(field, QStringLiteral(" django "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(host.last().json().at("keywords"), json::value(json::array{"python", "django"}));
        QVERIFY(field->text().isEmpty());
        // Removing a chip keeps what is being typed.
        QTest::keyClicks(field, QStringLiteral("fla"));
        // This removal sends a new map through setFilters while "fla" is still unfinished, so
        // refreshing the editor must leave the field's text alone.
        host.panel->keywordsEditor()->chips().first()->removeButton()->click();
        QCOMPARE(host.last().json().at("keywords"), json::value(json::array{"django"}));
        QCOMPARE(field->text(), QStringLiteral("fla"));
    }

    void deadlinePickedWithinThreeYears()
    {
        SearchFixture f;
        PanelHost host(f, SearchFilters());
        auto *panel = host.panel;
        QCOMPARE(panel->deadlineButton()->text(), QStringLiteral("Any date"));
        QVERIFY(!panel->deadlineClearButton()->isVisible());
        const QDate today = QDate::currentDate();
        QDate first, last;
        // The answer is registered before the click that opens the dialog. The handler copies the
        // calendar's bounds out, so they are compared in the test body, then rejects the dialog.
        f.answerNextDialog([&](QDialog *dialog) {
            auto *picker = qobject_cast<kit::DatePickerDialog *>(dialog);
            first = picker->calendar()->minimumDate();
            last = picker->calendar()->maximumDate();
            picker->reject();
        });
        panel->deadlineButton()->click();
        // first stays an invalid date until the handler has run, so a valid one means the dialog
        // was really shown.
        QVERIFY(waitUntil([&] { return first.isValid(); }));
        QCOMPARE(first, today);
        // The limit is 3 × 365 = 1095 days, not three calendar years: when the span holds a leap
        // day it ends one day before the same date three years on.
        QCOMPARE(last, today.addDays(1095));
        // Gives a late edit time to arrive; checked at once, the empty list would prove little.
        QTest::qWait(50);
        QVERIFY(host.edits.empty()); // cancelled: nothing changes

        f.answerNextDate(today.addDays(30));
        panel->deadlineButton()->click();
        QVERIFY(waitUntil([&] { return !host.edits.empty(); }));
        const QString value = QString::fromStdString(std::string(host.last().json().at("deadline_before").as_string()));
        QCOMPARE(value, today.addDays(30).toString(Qt::ISODate));
        // Ten characters are yyyy-MM-dd (4+1+2+1+2), so no time of day is sent along.
        QCOMPARE(value.size(), 10);
        QCOMPARE(panel->deadlineButton()->text(), kit::formatDate(text::current(), value));
        QVERIFY(panel->deadlineClearButton()->isVisible());
        QCOMPARE(panel->deadlineClearButton()->toolTip(), QStringLiteral("Delete"));
        panel->deadlineClearButton()->click();
        QVERIFY(host.last().json().at("deadline_before").is_null());

        panel->includeExpiredBox()->click();
        QCOMPARE(host.last().json().at("include_expired"), json::value(true));
    }

    void editsReachTheRunWithTheUneditedKeys()
    {
        SearchFixture f;
        testing::run(f.controller()->interpretQuery(QStringLiteral("stage à Douala")));
        json::object engine = f.searchState().filters->json();
        // Put into the map before the controller and the panel receive it, so it has to survive
        // both the panel's edit and the start of the run.
        engine["radius_km"] = 25; // a key no editor knows
        f.controller()->setSearchFilters(engine);
        // Unlike PanelHost, the edit goes through the controller and the panel takes back the
        // filters of the state it returns. value() throws if that state holds none.
        SearchCriteriaPanel panel(*f.container, engine, [&](SearchFilters next) {
            panel.setFilters(f.controller()->setSearchFilters(std::move(next)).filters.value());
        });
        // Expects the analysed sentence to have given exactly one country, since the expected list
        // afterwards is empty.
        panel.countriesField()->chips().first()->removeButton()->click();
        testing::run(f.controller()->startSearchRun());
        const auto body = json::parse(f.received("POST", QStringLiteral("/search/runs")).last().body.toStdString()).as_object();
        // The expected body is the starting map with only countries replaced, so a key dropped,
        // added or altered on the way makes the comparison fail.
        json::object expected = engine;
        expected["countries"] = json::array{};
        QCOMPARE(body.at("filters").as_object(), expected);
    }
};

QTEST_MAIN(TestCriteriaPanel)
#include "tst_criteria_panel.moc"
