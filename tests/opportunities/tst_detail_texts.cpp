// The wording of the detail page in both languages, the reading of its record (the engine's
// order kept, a breakdown that cannot be drawn as it came), and the comparison's values.
#include "opportunities/compare_opportunities_dialog.h"
#include "opportunities/assessment_column.h"
#include "opportunities/opportunity_detail_api.h"
#include "opportunities/opportunity_detail_labels.h"
#include "kit/format/json_readers.h"

#include <QtTest>

using namespace tsy;
using namespace tsy::opportunities;
namespace json = boost::json;

// A column of optionals lets a table tell a missing value from an empty text or a zero. QTest
// stores a cell by its meta-type, so the two optional types are declared to that system before a
// table uses them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Both languages are fixed values handed to the functions under test, so these checks do not
// depend on the application's current language and need no reset between rows.
const text::AppLocalizations en{text::Language::English};
const text::AppLocalizations fr{text::Language::French};
// Any code other than "en" gives French, so a mistyped language in a row is tested as French
// rather than reported.
text::AppLocalizations lang(const QString &code) { return code == QLatin1String("en") ? en : fr; }
// The country lookup given to strengthText and detailFieldValueText. It knows "CM" alone, returns
// another code unchanged, and gives the same English name whatever the language, which is why a
// French expectation below also reads "Cameroon".
QString cameroon(const QString &code) { return code == QLatin1String("CM") ? QStringLiteral("Cameroon") : code; }
} // namespace

// A slot ending in _data fills a table, and QTest runs the slot of the same name once per row, so
// both names must change together. QFETCH finds a column by its name and type, which ties the
// fetches to the addColumn calls in the same way.
class TestDetailTexts : public QObject {
    Q_OBJECT

private slots:
    // A strength is "code:value", cut at the first colon. The code chooses the sentence and the
    // value fills it, after being named when it is a country, an education level or a category. An
    // unknown code leaves the value alone on the page: "salary:low" gives "low".
    void strengths_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("expected");
        QTest::newRow("experience en") << "en" << "experience_ok:3" << "Enough experience (at least 3 years required)";
        QTest::newRow("experience fr") << "fr" << "experience_ok:3" << "Expérience suffisante (au moins 3 ans demandés)";
        QTest::newRow("unknown code: the value") << "en" << "salary:low" << "low";
        // Cut at the first colon, this is the code "skills_match" and the value "c++:17". A cut at
        // the last one would give the unknown code "skills_match:c++" and show just "17".
        QTest::newRow("further colons stay in the value") << "en" << "skills_match:c++:17" << "Skills: c++:17";
        // With no colon the whole text still serves as the code, and this sentence has no place
        // for a value.
        QTest::newRow("no colon: both") << "fr" << "remote" << "Télétravail possible";
        QTest::newRow("country named") << "en" << "location:CM" << "Wanted country: Cameroon";
        QTest::newRow("education level") << "fr" << "education_ok:master" << "Niveau d'études atteint : Master";
        QTest::newRow("objective category") << "en" << "objective:scholarship" << "Matches your objective: Scholarships";
    }
    void strengths()
    {
        QFETCH(QString, language);
        QFETCH(QString, strength);
        QFETCH(QString, expected);
        QCOMPARE(strengthText(lang(language), strength, cameroon), expected);
    }

    // The name is looked up during the call and goes into the returned text, so a sentence built
    // before the list arrives keeps the code until strengthText is called again.
    void countryBeforeTheListLoads()
    {
        // Without the list, the code stands for the name.
        QCOMPARE(strengthText(en, QStringLiteral("location:CM"), [](const QString &c) { return c; }),
                 QStringLiteral("Wanted country: CM"));
    }

    // Gaps have the same "code:value" form as strengths but fall back differently: an unknown code
    // keeps the whole text, "salary:low", where a strength keeps the value alone. No country
    // lookup is passed here.
    void gaps_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("gap");
        QTest::addColumn<QString>("expected");
        // The "<-" inside the value is replaced by a real arrow; the skills on both sides stay as
        // the engine wrote them.
        QTest::newRow("transferable en") << "en" << "skills_transferable:react<-vue"
                                         << "Required, but close to something you already know, so it counts partly: react ← vue";
        QTest::newRow("transferable fr") << "fr" << "skills_transferable:react<-vue"
                                         << "Exigée, mais proche de ce que vous maîtrisez déjà, elle compte en partie : react ← vue";
        QTest::newRow("unknown code: the whole text") << "en" << "salary:low" << "salary:low";
        // "phd" has no label in the education table, so the sentence is kept and the code fills
        // it.
        QTest::newRow("level outside the table") << "en" << "education_required:phd" << "Required education: phd";
        QTest::newRow("experience fr") << "fr" << "experience_required:5" << "Expérience demandée : 5 ans";
        // The number chooses singular or plural: 1 gives "1 year", and the row above gives "5
        // ans".
        QTest::newRow("experience en") << "en" << "experience_required:1" << "Required experience: 1 year";
        // The value arrives as text. When it is no whole number it is copied as it stands, with
        // the neutral "year(s)". The comparison, which holds a number, writes "2.5 years" instead.
        QTest::newRow("experience not a whole number") << "en" << "experience_required:2.5" << "Required experience: 2.5 year(s)";
        QTest::newRow("posting language") << "en" << "posting_language:en" << "Required language: en";
    }
    void gaps()
    {
        QFETCH(QString, language);
        QFETCH(QString, gap);
        QFETCH(QString, expected);
        QCOMPARE(gapText(lang(language), gap), expected);
    }

    // The id decides first: a known one has its own sentence in each language and the engine's
    // message is dropped. An unknown id shows the message, in whatever language it came.
    void signs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("known en") << "en" << "too_good_salary" << "ignored" << "Very high pay without experience or qualifications: be careful.";
        QTest::newRow("known fr") << "fr" << "urgency_pressure" << ""
                                  << "Pression pour répondre très vite, souvent associée à une demande de paiement.";
        QTest::newRow("unknown: the message") << "en" << "odd" << "Strange bank" << "Strange bank";
        // With neither a known id nor a message the result is empty, so a caller has to be ready
        // for a sign without text.
        QTest::newRow("unknown without message") << "en" << "odd" << "" << "";
    }
    void signs()
    {
        QFETCH(QString, language);
        QFETCH(QString, id);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(fraudSignalText(lang(language), id, message), expected);
    }

    // Codes are matched exactly, and the fallback differs by table: an unknown work mode reads
    // "Not specified", while an unknown field or criterion shows its own code so that the reader
    // still sees which one it is.
    void labels()
    {
        QCOMPARE(workModeLabel(en, QStringLiteral("remote")), QStringLiteral("Remote"));
        QCOMPARE(workModeLabel(fr, QStringLiteral("onsite")), QStringLiteral("Présentiel"));
        // Matching is case-sensitive: "Remote" is not the code "remote", and counts as unknown.
        QCOMPARE(workModeLabel(en, QStringLiteral("Remote")), QStringLiteral("Not specified"));
        QCOMPARE(workModeLabel(fr, std::nullopt), QStringLiteral("Non précisé"));
        QCOMPARE(detailFieldLabel(fr, QStringLiteral("target_audience")), QStringLiteral("Public visé"));
        QCOMPARE(detailFieldLabel(en, QStringLiteral("funding_body")), QStringLiteral("funding_body"));
        QCOMPARE(criterionLabel(en, QStringLiteral("objectives")), QStringLiteral("Goals"));
        QCOMPARE(criterionLabel(fr, QStringLiteral("salary")), QStringLiteral("salary"));
        QCOMPARE(eligibilityVerdictLabel(en, QStringLiteral("not_eligible")), QStringLiteral("Not eligible: the deadline has passed"));
        // A missing verdict reads as something still to check, not as a refusal.
        QCOMPARE(eligibilityVerdictLabel(fr, std::nullopt), QStringLiteral("Éligibilité à vérifier"));
        QCOMPARE(toVerifyText(en, QStringLiteral("no_published_criteria")),
                 QStringLiteral("The listing does not publish precise eligibility criteria: check with the publisher."));
        QCOMPARE(uiLanguageCode(en), QStringLiteral("en"));
        QCOMPARE(uiLanguageCode(fr), QStringLiteral("fr"));
    }

    // The target is the interface language, with one exception: a French listing under a French
    // interface goes to English. A listing without a language is treated as one that is not
    // French.
    void translationTargets_data()
    {
        QTest::addColumn<QString>("ui");
        QTest::addColumn<std::optional<QString>>("listing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fr ui, fr listing") << "fr" << std::optional<QString>(QStringLiteral("fr")) << "en";
        QTest::newRow("fr ui, en listing") << "fr" << std::optional<QString>(QStringLiteral("en")) << "fr";
        QTest::newRow("fr ui, no language") << "fr" << std::optional<QString>() << "fr";
        QTest::newRow("en ui, fr listing") << "en" << std::optional<QString>(QStringLiteral("fr")) << "en";
        // The exception has no mirror: an English listing under an English interface keeps "en" as
        // its target.
        QTest::newRow("en ui, en listing") << "en" << std::optional<QString>(QStringLiteral("en")) << "en";
    }
    void translationTargets()
    {
        QFETCH(QString, ui);
        QFETCH(std::optional<QString>, listing);
        QFETCH(QString, expected);
        QCOMPARE(translationTarget(lang(ui), listing), expected);
    }

    void reliability()
    {
        // Both flags are set, so both wordings appear, in this order. The reliability is cut, not
        // rounded: 87.9 reads 87, where rounding would give 88.
        DetailSource source{QStringLiteral("A"), {}, true, true, 87.9};
        QCOMPARE(sourceSubtitle(en, source), QStringLiteral("Original publisher · official source · Source reliability: 87%"));
        QCOMPARE(sourceSubtitle(fr, source), QStringLiteral("Éditeur d'origine · source officielle · Fiabilité de la source : 87 %"));
        // 1e300 fits no built-in integer type, and converting such a double to one is undefined in
        // C++. The text has to come from the number itself, written in full rather than with an
        // exponent.
        source = {QStringLiteral("B"), {}, false, false, 1e300};
        // Only the start is compared, because the double nearest to 1e300 is not exactly a one
        // followed by zeros: its later digits differ.
        QVERIFY(sourceSubtitle(en, source).startsWith(QStringLiteral("Repost · Source reliability: 1000000")));
    }

    void recordKeepsTheEnginesOrder()
    {
        // A boost::json object is walked in the order its keys were parsed, and the reader has to
        // carry that order into a sequence. A sorted map would put "ai_summary" before "amount"
        // and "work_mode", and the page would follow it. Declared with plain auto, record owns its
        // object and does not refer into the parsed temporary.
        const auto record = json::parse(R"({
            "fields": {"work_mode": {"value_text": "hybrid", "extracted_by": "ai"}, "amount": {"value_text": "x"},
                       "broken": 3, "ai_summary": {"extracted_by": "ai"}},
            "qualifications": {"skill": [{"label": "Python"}], "education": [], "language": [{"label": "en"}]},
            "relevance": {"score": 70, "breakdown": {"skills": {"score": 0.5}, "deadline": {"score": 1}, "education": {"score": 0.2}}}
        })").as_object();
        const auto d = readOpportunityDetail(record);
        QStringList fields, kinds, criteria;
        for (const auto &[name, v] : d.fields)
            fields << name;
        for (const auto &[kind, items] : d.qualifications)
            kinds << kind;
        for (const auto &e : d.relevance->breakdown)
            criteria << e.criterion;
        // "ai_summary" has no value_text and is kept all the same: a field needs to be an object
        // to enter the list, not to have a text.
        QCOMPARE(fields, (QStringList{"work_mode", "amount", "ai_summary"})); // "broken" is no object
        // "education" came as an empty list and still keeps its place among the kinds.
        QCOMPARE(kinds, (QStringList{"skill", "education", "language"}));
        QCOMPARE(criteria, (QStringList{"skills", "deadline", "education"}));
    }

    // A breakdown entry that cannot be drawn is left out or drawn empty; the scores are held to 0..1.
    void breakdownDrawsWhatItCan()
    {
        // Six entries go in and five come out: "skills" is a number, not an object, and is
        // dropped. The rest keep their order, so the indexes below are education, experience,
        // location, language and deadline.
        const auto record = json::parse(R"({"relevance": {"breakdown": {
            "skills": 4, "education": {"score": 1.7}, "experience": {"score": -2, "evaluated": 0},
            "location": {"evaluated": false}, "language": {"score": "high"}, "deadline": {"score": 0.25, "evaluated": true}}}})")
                                .as_object();
        const auto d = readOpportunityDetail(record);
        const auto &b = d.relevance->breakdown;
        // QCOMPARE leaves the slot on a mismatch, so with fewer entries the indexing below is not
        // reached.
        QCOMPARE(int(b.size()), 5);
        QCOMPARE(b[0].criterion, QStringLiteral("education"));
        // 1.7 is brought down to 1.0, and the -2 of the next entry up to 0.0. A score outside the
        // range is held to its nearest end rather than thrown away.
        QCOMPARE(b[0].score, std::optional<double>(1.0));
        QCOMPARE(b[1].score, std::optional<double>(0.0));
        QVERIFY(!b[1].notEvaluated); // 0 is not false
        QVERIFY(!b[2].score);
        QVERIFY(b[2].notEvaluated);
        // A score that is a text reads as no score. Inside the breakdown a wrong type does not
        // throw, unlike the values in mistypedValueFails.
        QVERIFY(!b[3].score);
        QCOMPARE(b[4].score, std::optional<double>(0.25));
        QVERIFY(!b[4].notEvaluated);
    }

    // The flag needs the JSON value true itself. The number 1 and the text "true" both read as
    // false, without an exception.
    void highRiskOnlyWhenTrue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("highRisk");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("text") << "\"true\"" << false;
    }
    void highRiskOnlyWhenTrue()
    {
        QFETCH(QString, value);
        QFETCH(bool, highRisk);
        // The row's text is pasted into the JSON as source, so "\"true\"" becomes a JSON string
        // and true a boolean.
        const auto record = json::parse(QStringLiteral(R"({"fraud_signals": {"high_risk": %1, "signals": [{"id": "x"}]}})")
                                            .arg(value)
                                            .toStdString())
                                .as_object();
        QCOMPARE(readOpportunityDetail(record).fraudSignals.highRisk, highRisk);
    }

    // At these places a wrong type fails the whole detail. "fields" as a list throws, for example,
    // while a single field that is no object is just left out, as "broken" is above.
    void mistypedValueFails_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("title a number") << R"({"overview": {"title": 5}})";
        QTest::newRow("fields a list") << R"({"fields": []})";
        QTest::newRow("clauses a text") << R"({"eligibility": {"clauses": "all"}})";
    }
    void mistypedValueFails()
    {
        QFETCH(QString, record);
        // The parsing stands outside the assertion, so the JsonTypeError expected below can come
        // only from the reader.
        const auto object = json::parse(record.toStdString()).as_object();
        QVERIFY_THROWS_EXCEPTION(kit::JsonTypeError, readOpportunityDetail(object));
    }

    // An element of one of the detail's lists that cannot be read is that element's failure:
    // the others and the rest of the detail are read.
    void anUnreadableListElementKeepsItsPlace()
    {
        // Each list mixes one element of the wrong type with a readable one: a source that is a
        // bare text, a message that is a number, a label that is a list. The failed element stays
        // at its index, where a bad breakdown entry is removed and shifts those after it.
        const auto d = readOpportunityDetail(json::parse(R"({"overview": {"title": "T"},
            "publisher": {"sources": ["a", {"name": "Portal", "reliability": 0.5}]},
            "fraud_signals": {"signals": [{"id": "x", "message": 3}, {"id": "fee"}]},
            "documents_required": [{"label": "CV"}, {"label": ["x"]}]})").as_object());
        QCOMPARE(d.overview.title, QStringLiteral("T"));
        // recordOf tests false for an element that could not be read, so code that walks these
        // lists has to check it before using the record.
        QVERIFY(!kit::recordOf(d.publisher.sources[0]));
        QCOMPARE(kit::recordOf(d.publisher.sources[1])->name, QStringLiteral("Portal"));
        QVERIFY(!kit::recordOf(d.fraudSignals.list[0]));
        // This sign has no message at all and is readable: a missing key is accepted, a mistyped
        // one is not.
        QCOMPARE(kit::recordOf(d.fraudSignals.list[1])->id, QStringLiteral("fee"));
        QCOMPARE(kit::recordOf(d.documentsRequired[0])->label, QStringLiteral("CV"));
        QVERIFY(!kit::recordOf(d.documentsRequired[1]));
    }

    void compareValues_data()
    {
        QTest::addColumn<std::optional<double>>("years");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("french");
        // Whole years as the detail page writes them, not "3.0" or "0.0".
        QTest::newRow("3") << std::optional<double>(3) << "3 years" << "3 ans";
        // The decimal sign follows the language, a point in English and a comma in French, and 2.5
        // takes the plural in both.
        QTest::newRow("2.5") << std::optional<double>(2.5) << "2.5 years" << "2,5 ans";
        QTest::newRow("1") << std::optional<double>(1) << "1 year" << "1 an";
        // Zero is plural in English and singular in French, so one rule for both languages would
        // get one of them wrong.
        QTest::newRow("0") << std::optional<double>(0) << "0 years" << "0 an";
        QTest::newRow("missing") << std::optional<double>() << "—" << "—";
    }
    void compareValues()
    {
        QFETCH(std::optional<double>, years);
        QFETCH(QString, shown);
        QFETCH(QString, french);
        CompareItem item;
        item.experienceMinYears = years;
        // columnValues is static, so no dialog is opened. Its values are picked by position: a
        // line inserted into the comparison moves the indexes used here and in the two other
        // comparison tests.
        QCOMPARE(CompareOpportunitiesDialog::columnValues(en, item).at(5), shown);
        QCOMPARE(CompareOpportunitiesDialog::columnValues(fr, item).at(5), french);
    }

    // The education asked is named by its level, never its code.
    void compareEducation_data()
    {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        // "none" is a level of its own with its own label; the dash is kept for an item that names
        // no level.
        QTest::newRow("none") << std::optional<QString>("none") << "No diploma" << "Aucun diplôme";
        QTest::newRow("master") << std::optional<QString>("master") << "Master's degree" << "Master";
        // A code without a label comes through unchanged in both languages.
        QTest::newRow("unknown") << std::optional<QString>("phd_plus") << "phd_plus" << "phd_plus";
        QTest::newRow("missing") << std::optional<QString>() << "—" << "—";
    }
    void compareEducation()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, english);
        QFETCH(QString, french);
        CompareItem item;
        item.educationRequired = code;
        QCOMPARE(CompareOpportunitiesDialog::columnValues(en, item).at(4), english);
        QCOMPARE(CompareOpportunitiesDialog::columnValues(fr, item).at(4), french);
    }

    // A qualification chip: the education level by its label, a number of years in the
    // language, any other label as the engine wrote it.
    void qualificationItems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("no diploma") << "education" << "none" << "No diploma" << "Aucun diplôme";
        QTest::newRow("bac") << "education" << "bac" << "High-school diploma" << "Baccalauréat";
        QTest::newRow("education text") << "education" << "Licence en gestion" << "Licence en gestion" << "Licence en gestion";
        // The number is read out of the label and written again in the asked language, so "2 ans"
        // becomes "2 years" in English. A bare "5" gains its unit.
        QTest::newRow("years in French") << "experience" << "2 ans" << "2 years" << "2 ans";
        QTest::newRow("one year in English") << "experience" << "1 year" << "1 year" << "1 an";
        QTest::newRow("a bare number") << "experience" << "5" << "5 years" << "5 ans";
        QTest::newRow("experience text") << "experience" << "Gestion de projet" << "Gestion de projet" << "Gestion de projet";
        // The kind chooses the table: "none" is a diploma level under "education", but under
        // "skill" it is an ordinary word.
        QTest::newRow("a skill stays") << "skill" << "none" << "none" << "none";
    }
    void qualificationItems()
    {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(qualificationItemText(en, kind, label), english);
        QCOMPARE(qualificationItemText(fr, kind, label), french);
    }

    // The values an AI extracted, named rather than shown as codes.
    void extractedValues_data()
    {
        // The field's name decides how its value is read. "hybrid" becomes a label under work_mode
        // and stays as it came under eligibility_raw.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("work mode") << "work_mode" << "hybrid" << "Hybrid" << "Hybride";
        QTest::newRow("category") << "category" << "internship" << "Internships" << "Stages";
        QTest::newRow("country") << "country_code" << "CM" << "Cameroon" << "Cameroon";
        // The date is turned from year-month-day into day/month/year, the same in both languages.
        QTest::newRow("deadline") << "deadline_on" << "2026-05-31" << "31/05/2026" << "31/05/2026";
        QTest::newRow("other field") << "eligibility_raw" << "hybrid" << "hybrid" << "hybrid";
    }
    void extractedValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(detailFieldValueText(en, name, value, cameroon), english);
        QCOMPARE(detailFieldValueText(fr, name, value, cameroon), french);
    }

    void verificationStatuses_data()
    {
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("pending") << std::optional<QString>("pending") << "Awaiting verification" << "En attente de vérification";
        QTest::newRow("checked") << std::optional<QString>("checked") << "Checked" << "Vérifiée";
        // An unknown status shows its own code, unlike an unknown work mode, which reads "Not
        // specified". Here that wording is for a missing status.
        QTest::newRow("unknown") << std::optional<QString>("odd") << "odd" << "odd";
        QTest::newRow("missing") << std::optional<QString>() << "Not specified" << "Non précisé";
    }
    void verificationStatuses()
    {
        QFETCH(std::optional<QString>, status);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(verificationStatusLabel(en, status), english);
        QCOMPARE(verificationStatusLabel(fr, status), french);
    }

    void compareEligibilityAndAmount()
    {
        CompareItem item;
        item.eligibilityRaw = QStringLiteral("one\ntwo\nthree\nfour\nfive");
        // The range has an upper bound and no lower one, and position 3 is still expected to read
        // the dash.
        item.amount = AmountRange{std::nullopt, 500, QStringLiteral("EUR")};
        auto values = CompareOpportunitiesDialog::columnValues(en, item);
        // Of the five lines the comparison keeps the first three, which bounds the height of the
        // cell.
        QCOMPARE(values.at(6), QStringLiteral("one\ntwo\nthree"));
        QCOMPARE(values.at(3), QStringLiteral("—"));
        QCOMPARE(values.at(0), QStringLiteral("—"));
        item.eligibilityRaw = QStringLiteral("only one");
        values = CompareOpportunitiesDialog::columnValues(en, item);
        // A text of fewer than three lines is kept whole, without padding.
        QCOMPARE(values.at(6), QStringLiteral("only one"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output is included after it; without
// that the meta-object would be missing when linking.
QTEST_MAIN(TestDetailTexts)
#include "tst_detail_texts.moc"
