// The CV body as it is saved: the normalisation of the editor's working copy, new entries,
// the section table's vocabularies and the reading of a document.
#include "cv/cv_api.h"

#include <QTest>

#include <boost/json.hpp>

using namespace tsy;
namespace json = boost::json;

Q_DECLARE_METATYPE(json::value)

namespace {

json::object parse(const char *text) { return json::parse(text).as_object(); }

// The value at a JSON pointer of the built body, or the text "<absent>".
json::value at(const json::object &body, const char *pointer)
{
    json::value whole = body;
    boost::system::error_code error;
    const json::value *found = whole.find_pointer(pointer, error);
    return found ? *found : json::value("<absent>");
}

text::AppLocalizations inEnglish() { return {text::Language::English}; }
text::AppLocalizations inFrench() { return {text::Language::French}; }

void addBodyRows()
{
    const auto row = [](const char *name, const char *source, const char *pointer, json::value expected) {
        QTest::newRow(name) << QByteArray(source) << QByteArray(pointer) << expected;
    };
    row("blank title: entry absent", R"({"experience":[{"title":"  ","organization":"X"},{"title":" B "}]})",
        "/experience", json::parse(R"([{"title":"B","organization":"","location":"","start":null,"end":null,"current":false,"bullets":[]}])"));
    row("empty start is null", R"({"experience":[{"title":"A","start":" "}]})", "/experience/0/start", nullptr);
    row("empty location is empty text", R"({"experience":[{"title":"A","location":null}]})", "/experience/0/location", "");
    row("lines trimmed, empties out", R"({"experience":[{"title":"A","bullets":[" a ",""," b "]}]})",
        "/experience/0/bullets", json::parse(R"(["a","b"])"));
    row("interests of spaces dropped", R"({"interests":["  "," music ",""]})", "/interests", json::parse(R"(["music"])"));
    row("blank-url link dropped", R"({"identity":{"links":[{"label":"Site","url":"  "},{"label":" G ","url":" g.io ","x":1}]}})",
        "/identity/links", json::parse(R"([{"label":"G","url":"g.io"}])"));
    row("no identity: six texts and no links", "{}", "/identity",
        json::parse(R"({"full_name":"","headline":"","email":"","phone":"","city":"","country":"","links":[]})"));
    row("esco_uri kept", R"({"skills":[{"name":"C++","esco_uri":"http://e/1"}]})", "/skills/0/esco_uri", "http://e/1");
    row("esco_uri null dropped", R"({"skills":[{"name":"C++","esco_uri":null}]})", "/skills/0/esco_uri", "<absent>");
    row("unknown entry key dropped", R"({"projects":[{"name":"P","colour":"red"}]})", "/projects/0/colour", "<absent>");
    row("unknown top key dropped", R"({"photo":"x"})", "/photo", "<absent>");
    row("flag 1 is true", R"({"references_on_request":1})", "/references_on_request", true);
    row("flag \"true\" is false", R"({"references_on_request":"true"})", "/references_on_request", false);
    row("entry flag 1 stays true", R"({"education":[{"degree":"MSc","current":1}]})", "/education/0/current", true);
    row("summary trimmed", R"({"summary":"  Hello "})", "/summary", "Hello");
    row("goals missing", "{}", "/goals", "");
    row("empty section written", "{}", "/references", json::array{});
    row("level missing is empty", R"({"languages":[{"language":"German"}]})", "/languages/0/level", "");
}

} // namespace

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
        QCOMPARE(json::serialize(at(built, pointer.constData())), json::serialize(expected));
    }

    void writesTheKeysInOrder()
    {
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
        QTest::newRow("languages") << QByteArray("languages") << QByteArray(R"({"language":"","level":"B2"})");
        QTest::newRow("skills") << QByteArray("skills") << QByteArray(R"({"name":"","group":"technical","level":""})");
        QTest::newRow("experience") << QByteArray("experience")
                                    << QByteArray(R"({"title":"","organization":"","location":"","start":"","end":"","current":false,"bullets":[]})");
    }
    void makesNewEntries()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, expected);
        const cv::CvSectionSpec *spec = cv::cvSection(section.toStdString());
        QVERIFY(spec);
        QCOMPARE(QByteArray::fromStdString(json::serialize(cv::newCvEntry(*spec))), expected);
    }

    void namesTheTableInOrder()
    {
        QStringList keys;
        for (const auto &section : cv::cvSections())
            keys << QString::fromLatin1(section.key);
        QCOMPARE(keys, (QStringList{"experience", "internships", "education", "skills", "projects", "certifications",
                                    "languages", "volunteering", "publications", "references"}));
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
        QTest::newRow("empty") << "" << ".pdf";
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
        QVERIFY(!kit::recordOf(cv::readCvDocuments(parse(R"({"items":[{"id":"a"},{"id":7}]})")).at(1)));
    }
};

QTEST_GUILESS_MAIN(TestCvData)
#include "tst_cv_data.moc"
