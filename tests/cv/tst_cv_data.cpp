// The CV body as it is saved: the normalisation of the editor's working copy, new entries,
// the section table's vocabularies and the reading of a document; the readers of what the
// engine derives from a CV (quality, versions, comparisons, tailoring).
#include "cv/cv_api.h"
#include "cv/cv_review_api.h"

#include <QTest>

#include <boost/json.hpp>

using namespace tsy;
namespace json = boost::json;

// Feeds small JSON texts to the CV builders and readers and compares what comes out, with no
// server and no window. Most tests are table-driven: a slot ending in _data declares columns and
// rows, and the slot of the same name runs once per row, fetching its values by column name.
// parse() turns a literal into an object and at() picks one value out of a built body. The
// declaration below lets a json::value travel in a QVariant, which a test column of that type
// requires.
Q_DECLARE_METATYPE(json::value)

namespace {

// Throws when the text is malformed or its root is not an object, so a bad literal ends in an
// exception rather than a misleading comparison. The object is returned by value and outlives the
// temporary it is taken from.
json::object parse(const char *text) { return json::parse(text).as_object(); }

// The value at a JSON pointer of the built body, or the text "<absent>".
json::value at(const json::object &body, const char *pointer)
{
    // find_pointer belongs to json::value, hence the copy of the object. The pointer it returns
    // leads into this copy, so the result is copied out before the function ends.
    json::value whole = body;
    boost::system::error_code error;
    // The overload with an error code gives null for a missing path instead of throwing. The
    // marker text keeps a missing key apart from a key that holds JSON null, and the rows below
    // expect both cases.
    const json::value *found = whole.find_pointer(pointer, error);
    return found ? *found : json::value("<absent>");
}

// The language is passed in here, so one test run can ask for both without switching the
// application's language.
text::AppLocalizations inEnglish() { return {text::Language::English}; }
text::AppLocalizations inFrench() { return {text::Language::French}; }

// Relies on the caller having declared the columns source, pointer and expected, in that order,
// since a row streams its values into them by position.
void addBodyRows()
{
    // Taking expected as a json::value lets a row pass null, a bool, a text or an array directly.
    // The QByteArray conversions are needed because QTest stores a streamed const char * as a
    // QString, which would not match the column type.
    const auto row = [](const char *name, const char *source, const char *pointer, json::value expected) {
        QTest::newRow(name) << QByteArray(source) << QByteArray(pointer) << expected;
    };
    // The first title is only spaces, so its entry goes although it has an organization. " B " is
    // trimmed and moves up to index 0, with every field it lacked filled in: empty texts, null
    // dates, a false flag and no bullets.
    row("blank title: entry absent", R"({"experience":[{"title":"  ","organization":"X"},{"title":" B "}]})",
        "/experience", json::parse(R"([{"title":"B","organization":"","location":"","start":null,"end":null,"current":false,"bullets":[]}])"));
    // Blank values differ by field: a start date of spaces is saved as null, while a null location
    // is saved as empty text in the next row.
    row("empty start is null", R"({"experience":[{"title":"A","start":" "}]})", "/experience/0/start", nullptr);
    row("empty location is empty text", R"({"experience":[{"title":"A","location":null}]})", "/experience/0/location", "");
    row("lines trimmed, empties out", R"({"experience":[{"title":"A","bullets":[" a ",""," b "]}]})",
        "/experience/0/bullets", json::parse(R"(["a","b"])"));
    row("interests of spaces dropped", R"({"interests":["  "," music ",""]})", "/interests", json::parse(R"(["music"])"));
    // The url decides whether a link stays: "Site" goes despite its label, while " G " stays,
    // trimmed and without its unknown key x.
    row("blank-url link dropped", R"({"identity":{"links":[{"label":"Site","url":"  "},{"label":" G ","url":" g.io ","x":1}]}})",
        "/identity/links", json::parse(R"([{"label":"G","url":"g.io"}])"));
    row("no identity: six texts and no links", "{}", "/identity",
        json::parse(R"({"full_name":"","headline":"","email":"","phone":"","city":"","country":"","links":[]})"));
    // esco_uri is written only when it has a value. A null leaves the key out altogether, unlike
    // start, which is written as null.
    row("esco_uri kept", R"({"skills":[{"name":"C++","esco_uri":"http://e/1"}]})", "/skills/0/esco_uri", "http://e/1");
    row("esco_uri null dropped", R"({"skills":[{"name":"C++","esco_uri":null}]})", "/skills/0/esco_uri", "<absent>");
    row("unknown entry key dropped", R"({"projects":[{"name":"P","colour":"red"}]})", "/projects/0/colour", "<absent>");
    row("unknown top key dropped", R"({"photo":"x"})", "/photo", "<absent>");
    // The number 1 counts as a set flag, but the text "true" does not: a flag is not read out of
    // text.
    row("flag 1 is true", R"({"references_on_request":1})", "/references_on_request", true);
    row("flag \"true\" is false", R"({"references_on_request":"true"})", "/references_on_request", false);
    row("entry flag 1 stays true", R"({"education":[{"degree":"MSc","current":1}]})", "/education/0/current", true);
    row("summary trimmed", R"({"summary":"  Hello "})", "/summary", "Hello");
    // Sections and texts missing from the source are still written, as empty text or an empty
    // array.
    row("goals missing", "{}", "/goals", "");
    row("empty section written", "{}", "/references", json::array{});
    row("level missing is empty", R"({"languages":[{"language":"German"}]})", "/languages/0/level", "");
}

} // namespace

// Has no fields and no init or cleanup, so nothing passes from one test to the next.
class TestCvData : public QObject {
    Q_OBJECT
private slots:
    void buildsTheSavedBody_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("pointer");
        QTest::addColumn<json::value>("expected");

        addBodyRows();
    }
    void buildsTheSavedBody()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, pointer);
        QFETCH(json::value, expected);
        const json::object built = cv::buildCvData(parse(source.constData()));
        // Both sides are compared as serialized text, so a failure shows readable JSON. Objects
        // keep their insertion order, so a row that expects a whole object also fixes the order of
        // its keys.
        QCOMPARE(json::serialize(at(built, pointer.constData())), json::serialize(expected));
    }

    void writesTheKeysInOrder()
    {
        // The source starts with interests and holds an unknown key. The body must still begin
        // with summary and end with interests, drop photo, and write the keys the source lacks.
        const json::object built = cv::buildCvData(parse(R"({"interests":[],"photo":1,"summary":"s"})"));
        QStringList keys;
        for (const auto &entry : built)
            keys << QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
        QCOMPARE(keys, (QStringList{"summary", "goals", "references_on_request", "identity", "experience", "internships",
                                    "education", "skills", "projects", "certifications", "languages", "volunteering",
                                    "publications", "references", "interests"}));
    }

    void makesNewEntries_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("expected");
        // A new language starts at level B2, while a new skill has an empty level and the group
        // "technical".
        QTest::newRow("languages") << QByteArray("languages") << QByteArray(R"({"language":"","level":"B2"})");
        QTest::newRow("skills") << QByteArray("skills") << QByteArray(R"({"name":"","group":"technical","level":""})");
        // The dates of a new entry are empty text, not null. They become null only when
        // buildCvData() makes the body to save.
        QTest::newRow("experience") << QByteArray("experience")
                                    << QByteArray(R"({"title":"","organization":"","location":"","start":"","end":"","current":false,"bullets":[]})");
    }
    void makesNewEntries()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, expected);
        const cv::CvSectionSpec *spec = cv::cvSection(section.toStdString());
        // Ends the test on a null spec before it is dereferenced below.
        QVERIFY(spec);
        QCOMPARE(QByteArray::fromStdString(json::serialize(cv::newCvEntry(*spec))), expected);
    }

    void namesTheTableInOrder()
    {
        QStringList keys;
        for (const auto &section : cv::cvSections())
            keys << QString::fromLatin1(section.key);
        // These ten keys stand in the same relative order as in the saved body. interests is not
        // among them, although it is part of the body.
        QCOMPARE(keys, (QStringList{"experience", "internships", "education", "skills", "projects", "certifications",
                                    "languages", "volunteering", "publications", "references"}));
        // The title field differs by section: an education entry is titled by its degree.
        QCOMPARE(QString::fromLatin1(cv::cvSection("education")->titleField), QStringLiteral("degree"));
        QCOMPARE(cv::cvSection("volunteering")->fields.size(), std::size_t(7));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        // The value column matters only to the "choice" rows. Unknown keys such as "modern" and
        // "awards" come back unchanged in both languages, and an empty level has a label of its
        // own where an empty group has none.
        QTest::newRow("template admin") << "template" << "admin" << "" << "Administration" << "Administration";
        QTest::newRow("template unknown") << "template" << "modern" << "" << "modern" << "modern";
        QTest::newRow("template ats") << "template" << "ats_classic" << "" << "Classic ATS" << "ATS classique";
        QTest::newRow("section interests") << "section" << "interests" << "" << "Interests" << "Centres d'intérêt";
        QTest::newRow("section unknown") << "section" << "awards" << "" << "awards" << "awards";
        QTest::newRow("field headline") << "field" << "headline" << "" << "Professional headline" << "Titre professionnel";
        QTest::newRow("group empty") << "choice" << "group" << "" << "" << "";
        QTest::newRow("group soft") << "choice" << "group" << "soft" << "Soft skill" << "Comportementale";
        QTest::newRow("level empty") << "choice" << "level" << "" << "Not specified" << "Non précisé";
        QTest::newRow("level B2") << "choice" << "level" << "B2" << "B2" << "B2";
        QTest::newRow("level native") << "choice" << "level" << "native" << "Native" << "Langue maternelle";
    }
    void labels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // Picks the label function by kind. A kind other than the three tested here falls through
        // to cvChoiceLabel(), the one call that uses value.
        const auto label = [&](const text::AppLocalizations &l) {
            if (kind == QLatin1String("template"))
                return cv::cvTemplateLabel(l, key);
            if (kind == QLatin1String("section"))
                return cv::cvSectionTitle(l, key);
            if (kind == QLatin1String("field"))
                return cv::cvFieldLabel(l, key);
            return cv::cvChoiceLabel(l, key, value);
        };
        QCOMPARE(label(inEnglish()), english);
        QCOMPARE(label(inFrench()), french);
    }

    void suggestsSafeFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // An empty title gets no replacement name; only the extension is left.
        QTest::newRow("empty") << "" << ".pdf";
        // Each slash, backslash or control character becomes one dash: a/b\c gives a-b-c, and so
        // does a text with a newline and a tab.
        QTest::newRow("slashes") << "a/b\\c" << "a-b-c.pdf";
        QTest::newRow("control") << QStringLiteral("a\nb\tc") << "a-b-c.pdf";
        QTest::newRow("plain") << "My CV" << "My CV.pdf";
    }
    void suggestsSafeFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(cv::cvExportFileName(title, QStringLiteral("pdf")), expected);
    }

    void readsADocumentLeniently()
    {
        // An empty object is still a document, with the template, language and version count it
        // falls back on.
        const cv::CvDocument bare = cv::readCvDocument(json::object{});
        QCOMPARE(bare.templateId, QStringLiteral("ats_classic"));
        QCOMPARE(bare.language, QStringLiteral("fr"));
        QCOMPARE(bare.versions, 1);
        QVERIFY(bare.data.empty());
        const cv::CvDocument full = cv::readCvDocument(
            parse(R"({"id":"d1","title":"T","template":"student","language":"en","versions":3,"data":{"summary":"s"}})"));
        QCOMPARE(full.id, QStringLiteral("d1"));
        QCOMPARE(full.versions, 3);
        QCOMPARE(cv::readCvDocuments(parse(R"({"items":[{"id":"a"},{"id":7}]})")).size(), std::size_t(2));
        // The numeric id 7 makes the second item unreadable, yet it keeps its place: the list has
        // two elements and the second yields no record.
        QVERIFY(!kit::recordOf(cv::readCvDocuments(parse(R"({"items":[{"id":"a"},{"id":7}]})")).at(1)));
    }

    void labelsVersionOrigins_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("manual") << "manual" << "Manual edit" << "Modification manuelle";
        // Origins are matched with their case, so "Manual" falls under the other origins, as empty
        // text does. The number in restored_from_2 does not appear in its label.
        QTest::newRow("capital Manual") << "Manual" << "Other origin" << "Autre origine";
        QTest::newRow("tailored") << "tailored" << "Tailored to an opportunity" << "Adapté à une opportunité";
        QTest::newRow("from the profile") << "imported_profile" << "Created from the profile" << "Créé depuis le profil";
        QTest::newRow("restored_from_2") << "restored_from_2" << "Restored version" << "Version restaurée";
        QTest::newRow("empty") << "" << "Other origin" << "Autre origine";
    }
    void labelsVersionOrigins()
    {
        QFETCH(QString, origin);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(cv::cvVersionOriginLabel(inEnglish(), origin), english);
        QCOMPARE(cv::cvVersionOriginLabel(inFrench(), origin), french);
    }

    // A failed check is false or 0, in versions and in a tailoring's report alike.
    void readsAFailedIntegrityCheck_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("failed");
        QTest::newRow("false") << QByteArray("false") << true;
        QTest::newRow("0") << QByteArray("0") << true;
        QTest::newRow("0.0") << QByteArray("0.0") << true;
        QTest::newRow("true") << QByteArray("true") << false;
        QTest::newRow("1") << QByteArray("1") << false;
        QTest::newRow("text false") << QByteArray(R"("false")") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }
    void readsAFailedIntegrityCheck()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, failed);
        // The value is pasted in as raw JSON, which is why the "text false" row brings its own
        // quotes. A tailoring has the same flag one level down, inside report.
        const json::object version = parse(("{\"version\":2,\"integrity_ok\":" + value + "}").constData());
        QCOMPARE(cv::readCvVersion(version).integrityWarning, failed);
        const json::object tailoring = parse(("{\"report\":{\"integrity_ok\":" + value + "}}").constData());
        QCOMPARE(cv::readTailoringResult(tailoring).integrityWarning, failed);
        // A missing flag is no warning: only an explicit false or zero is.
        QVERIFY(!cv::readCvVersion(parse(R"({"version":2})")).integrityWarning);
        QVERIFY(!cv::readTailoringResult(json::object{}).integrityWarning);
    }

    void readsQualityVersionsAndComparisons()
    {
        const cv::CvQualityReport bare = cv::readCvQualityReport(json::object{});
        // A negative score is read as 0, as -4 shows below, so a sum of 0 means that all three are
        // 0.
        QCOMPARE(bare.completeness + bare.clarity + bare.atsReadability, 0);
        QVERIFY(bare.issues.empty());
        const cv::CvQualityReport full = cv::readCvQualityReport(
            parse(R"({"indicators":{"completeness":72.9,"clarity":130,"ats_readability":-4},"issues":[{"message":"m"}]})"));
        // Scores are cut, not rounded: 72.9 gives 72. A score above 100 is kept as it is, and one
        // below zero is raised to 0.
        QCOMPARE(full.completeness, 72);
        QCOMPARE(full.clarity, 130);
        QCOMPARE(full.atsReadability, 0);
        QCOMPARE(std::get<cv::CvQualityIssue>(full.issues.at(0)).severity, QString());

        // The repeated 3 does no harm, and a CV with no versions listed counts as being at version
        // 1.
        const cv::CvVersions versions = cv::readCvVersions(parse(R"({"items":[{"version":3},{"version":2},{"version":3}]})"));
        QCOMPARE(cv::cvCurrentVersion(versions), 3);
        QCOMPARE(cv::cvCurrentVersion({}), 1);

        // A before that is an object is flattened to its non-empty texts, here "word". The second
        // section has no before, which stays unset rather than empty, and its added number 1
        // becomes the text "1".
        const auto sections = cv::readCvComparison(parse(
            R"({"sections":[{"section":"summary","before":{"x":"word","y":""},"after":"new"},{"added":[1,"a"],"reordered":true}]})"));
        QCOMPARE(sections.size(), std::size_t(2));
        QCOMPARE(*sections.at(0).before, QStringLiteral("word"));
        QCOMPARE(sections.at(0).after, QStringLiteral("new"));
        QVERIFY(!sections.at(1).before);
        QCOMPARE(sections.at(1).added, (QStringList{QStringLiteral("1"), QStringLiteral("a")}));
        QVERIFY(sections.at(1).reordered);
    }

    void readsTailoringTargetsAndResults()
    {
        // An item without an opportunity, or whose opportunity has no id, is left out. A missing
        // title is no obstacle, so o2, the fourth item, ends up at index 1.
        const auto targets = cv::readTailorTargets(parse(
            R"({"items":[{"opportunity":{"id":"o1","title":"Dev"}},{"opportunity":{"title":"No id"}},{},{"opportunity":{"id":"o2"}}]})"));
        QCOMPARE(targets.size(), std::size_t(2));
        QCOMPARE(targets.at(0).title, QStringLiteral("Dev"));
        QCOMPARE(targets.at(1).id, QStringLiteral("o2"));
        const cv::TailoringResult bare = cv::readTailoringResult(parse(R"({"cv":{"id":"cv-9"}})"));
        QCOMPARE(bare.cvId, QStringLiteral("cv-9"));
        QVERIFY(bare.matched.isEmpty() && bare.unmet.isEmpty() && !bare.integrityWarning);
    }
};

// No widget is created here, so the tests run on a core application without a display.
QTEST_GUILESS_MAIN(TestCvData)
#include "tst_cv_data.moc"
