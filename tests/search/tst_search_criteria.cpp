// The criteria edits and labels, and the categories reference list from the double.
#include "search_fixture.h"

#include "kit/format/formatters.h"
#include "search/search_api.h"
#include "search/search_criteria.h"

#include <QtTest>

using namespace tsy;
using namespace tsy::search;
using tsy::testing::SearchFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

// The edits, labels and flattening are checked on values built in place, without an engine. The
// one test that needs the fixture is the one that loads the categories reference list.
class TestSearchCriteria : public QObject {
    Q_OBJECT

private slots:
    // A cleared criterion keeps its key: an emptied list stays as an empty array and a cleared
    // single value becomes null. withText with no value does the same as withNull, and radius_km,
    // which was not edited, is kept.
    void editsMakeNewMapsAndKeepClearedKeys()
    {
        const SearchFilters engine(json::object{{"categories", json::array{"internship"}}, {"education", "master"},
                                                {"radius_km", 25}, {"work_mode", "remote"}});
        SearchFilters edited = engine.withTexts("categories", withoutFirst(engine.texts("categories"), "internship"));
        edited = edited.withNull("education");
        edited = edited.withText("work_mode", std::nullopt);
        QCOMPARE(edited, SearchFilters(json::object{{"categories", json::array{}}, {"education", nullptr}, {"radius_km", 25},
                                                    {"work_mode", nullptr}}));
        QCOMPARE(engine.json().at("education"), json::value("master")); // the map given is left as it was
        // One occurrence is removed, not every match: from a, b, a the first a goes and b, a
        // remains.
        QCOMPARE(withoutFirst({"a", "b", "a"}, "a"), (QStringList{"b", "a"}));
        // A value of the wrong type reads as an empty list, so callers need not check the type
        // first.
        QCOMPARE(SearchFilters(json::object{{"keywords", "not a list"}}).texts("keywords"), QStringList{});
    }

    // The criteria go back in the order the engine wrote them: an edited key stays in its
    // place, a new one comes last, and what the screens read keeps its type.
    void editsKeepTheEngineOrderAndTypes()
    {
        const SearchFilters engine(json::object{{"radius_km", 25}, {"work_mode", "remote"}, {"keywords", json::array{"data"}},
                                                {"include_expired", 1}, {"amount_min", "12"}});
        const SearchFilters edited = engine.withText("work_mode", QStringLiteral("hybrid")).withNull("radius_km").withFlag("remote_only", false);
        // The serialized text is compared because it also shows the order of the keys, which
        // comparing JSON objects would not. The 1 and the "12" come out as they went in.
        QCOMPARE(QString::fromStdString(json::serialize(edited.json())),
                 QStringLiteral(R"({"radius_km":null,"work_mode":"hybrid","keywords":["data"],"include_expired":1,"amount_min":"12","remote_only":false})"));
        QCOMPARE(edited.text("work_mode"), std::optional<QString>(QStringLiteral("hybrid")));
        QCOMPARE(edited.text("radius_km"), std::nullopt);
        QCOMPARE(engine.number("radius_km"), std::optional<std::int64_t>(25));
        QCOMPARE(engine.number("amount_min"), std::nullopt); // a text is not a number
        // The number 1 reads as a set flag, though it is still written back as 1 and not as true.
        QVERIFY(engine.flag("include_expired") && !edited.flag("remote_only"));
        QVERIFY(edited != engine && engine == SearchFilters(engine.json()));
    }

    void keywordSubmission_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected"); // empty: nothing added
        QTest::newRow("new word, trimmed") << "  python " << QStringList{"stage", "python"};
        QTest::newRow("blank") << "   " << QStringList{};
        QTest::newRow("already there") << "stage" << QStringList{};
        // The comparison with the existing words is case-sensitive, so "Stage" is added next to
        // "stage".
        QTest::newRow("other case is another word") << "Stage" << QStringList{"stage", "Stage"};
    }
    void keywordSubmission()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        // keywordAdded returns the whole new list, or no value when there is nothing to add.
        // value_or turns the latter into the empty list used in the rows.
        const auto added = keywordAdded({"stage"}, typed);
        QCOMPARE(added.value_or(QStringList{}), expected);
    }

    void deadlineRangeAndValue()
    {
        const DateRange range = deadlineRange(QDate(2026, 12, 16));
        QCOMPARE(range.first, QDate(2026, 12, 16));
        // The range spans 1095 days, three times 365. As 29 February 2028 lies within it, it ends
        // on 15 December 2029, a day short of the third anniversary.
        QCOMPARE(range.last, QDate(2029, 12, 15));
        QCOMPARE(range.first.daysTo(range.last), 1095);
        QCOMPARE(deadlineValue(QDate(2027, 3, 5)), QStringLiteral("2027-03-05"));
    }

    void chipTexts()
    {
        const text::AppLocalizations fr{text::Language::French}, en{text::Language::English};
        QCOMPARE(experienceChipText(fr, 3), QStringLiteral("Jusqu’à 3 ans"));
        QCOMPARE(experienceChipText(en, 3), QStringLiteral("Up to 3 years"));
        // The lower bound is formatted by the shared formatter, so this checks the sign placed in
        // front and leaves the layout of the number to that formatter.
        QCOMPARE(amountChipText(en, 150000, QStringLiteral("XAF")),
                 QStringLiteral("≥ ") + kit::formatAmountRange(en, 150000, std::nullopt, QStringLiteral("XAF")));
        QCOMPARE(workModeLabel(fr, "onsite"), QStringLiteral("Présentiel"));
        QCOMPARE(contractTypeCodes().size(), 10);
        // Joining the codes checks their order as well as their presence.
        QCOMPARE(offerLanguageCodes().join(','), QStringLiteral("fr,en,es,pt,de,ar"));
    }

    void categoriesFromTheDouble()
    {
        SearchFixture f;
        auto value = f.container->read(categoriesReferenceProvider);
        // The subscription has to stay alive until the data arrives, since value is updated
        // through it. It is declared after value, so it is destroyed first and its callback cannot
        // outlive the variable it refers to.
        cells::Subscription keep = f.container->listen(categoriesReferenceProvider, [&](const auto &v) { value = v; });
        QVERIFY(waitUntil([&] { return value.hasData(); }));
        const auto entries = flattenCategories(value.value());
        // Each top-level category, then its direct children.
        QCOMPARE(entries.at(0).code, QStringLiteral("employment"));
        QCOMPARE(entries.at(1).code, QStringLiteral("employment.it"));
        const text::AppLocalizations fr{text::Language::French}, en{text::Language::English};
        QCOMPARE(categoryChipLabel(en, entries, "scholarship.master"), QStringLiteral("Master's scholarships"));
        QCOMPARE(categoryChipLabel(fr, entries, "scholarship.master"), QStringLiteral("Bourses de master"));
        // A code the list does not hold reads as its category label.
        QCOMPARE(categoryChipLabel(en, entries, "training.online"), kit::categoryLabel(en, QStringLiteral("training.online")));
        QCOMPARE(categoryChipLabel(en, {}, "grant"), kit::categoryLabel(en, QStringLiteral("grant")));
        // Reading the provider and then listening to it share one request to the engine.
        QCOMPARE(f.count("GET", QStringLiteral("/ref/categories")), 1);
    }

    void flatteningIgnoresMalformedEntries()
    {
        // Each entry tests one fault: a number as name_en reads as an empty name, while the text
        // "x" among the children and the text at the top level are skipped. That leaves a and a.b,
        // as a.b.c lies one level too deep.
        const kit::MapList list(json::array{
            json::object{{"code", "a"}, {"name_en", 3}, {"children", json::array{json::object{{"code", "a.b"}, {"children", json::array{json::object{{"code", "a.b.c"}}}}}, "x"}}},
            "not an object"});
        const auto entries = flattenCategories(list);
        QCOMPARE(int(entries.size()), 2); // deeper levels are not used
        QCOMPARE(entries.at(0).nameEn, QString());
        QCOMPARE(entries.at(1).code, QStringLiteral("a.b"));
    }
};

// As the class lives in a .cpp file, the moc output is included below. Without it the program
// would lack the meta-object that Q_OBJECT declares.
QTEST_MAIN(TestSearchCriteria)
#include "tst_search_criteria.moc"
