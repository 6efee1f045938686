// What the double keeps for each profile, as the engine keeps one database per profile: the AI
// settings, the CVs, the profile's content, the automation rules and the workspaces of one
// profile are not another's; a CV "from my profile" is the open profile's; a CV file is read as
// its kind (the paragraphs of a DOCX, the text of a PDF) or refused, and an imported one proposes
// only what its text holds.
#include "automation_store.h"
#include "cv_import_store.h"
#include "cv_store.h"
#include "docx_document.h"
#include "pdf_document.h"
#include "signed_in_double.h"
#include "zip_archive.h"

#include <QtTest>

using namespace tsy::enginedouble;
namespace json = boost::json;

namespace {

QByteArray body(const json::object &o) { return QByteArray::fromStdString(json::serialize(o)); }

void signInAs(SignedInDouble &d, const char *email, const char *password)
{
    const Reply login = d.call("POST", QStringLiteral("/auth/login"), body({{"email", email}, {"password", password}}), false);
    QCOMPARE(login.status, 200);
    d.session = text(login.object()["session_token"]);
}

std::size_t itemsAt(SignedInDouble &d, const QString &path) { return d.call("GET", path).object()["items"].as_array().size(); }

} // namespace

class TestProfilesDouble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ada's AI settings, provider, CV, profile, rules and workspace stay hers: Bob, signing in on
    // the same double, starts from a fresh profile; Ada finds hers again, without CV of Bob.
    void eachProfileKeepsItsOwn()
    {
        SignedInDouble d;
        d.server.data<AuthDouble>().addProfile(QStringLiteral("bob@example.org"), QStringLiteral("Bob"), QStringLiteral("pw-bob-123"));
        QCOMPARE(d.call("PUT", QStringLiteral("/ai/settings"), R"({"enabled":true})").status, 200);
        QCOMPARE(d.call("POST", QStringLiteral("/ai/providers"), R"({"kind":"mistral","display_name":"Mine","model":"m"})").status, 201);
        QCOMPARE(d.call("POST", QStringLiteral("/cv/documents"), R"({"title":"CV of Ada","source":"blank"})").status, 201);
        QCOMPARE(d.call("PUT", QStringLiteral("/profile/general"), R"({"full_name":"Ada Lovelace"})").status, 200);
        QCOMPARE(d.call("PUT", QStringLiteral("/automation/rules"), R"({"daily_cap":2})").status, 200);
        QCOMPARE(d.call("POST", QStringLiteral("/workspaces"), R"({"name":"Of Ada"})").status, 201);
        const std::size_t workspaces = itemsAt(d, QStringLiteral("/workspaces"));

        signInAs(d, "bob@example.org", "pw-bob-123");
        QCOMPARE(d.call("GET", QStringLiteral("/ai/settings")).object()["enabled"], json::value(false));
        QCOMPARE(itemsAt(d, QStringLiteral("/ai/providers")), std::size_t(0));
        QCOMPARE(itemsAt(d, QStringLiteral("/cv/documents")), std::size_t(0));
        QVERIFY(d.call("GET", QStringLiteral("/profile")).object()["general"].as_object().empty());
        QVERIFY(d.call("GET", QStringLiteral("/automation/rules")).object()["daily_cap"] != json::value(2));
        QCOMPARE(itemsAt(d, QStringLiteral("/workspaces")), workspaces - 1);
        QCOMPARE(d.call("POST", QStringLiteral("/cv/documents"), R"({"title":"CV of Bob","source":"blank"})").status, 201);

        signInAs(d, "ada@example.org", "pw-123456");
        QCOMPARE(d.call("GET", QStringLiteral("/ai/settings")).object()["enabled"], json::value(true));
        QCOMPARE(text(d.call("GET", QStringLiteral("/ai/providers")).object()["items"].as_array().at(0).as_object()["display_name"]),
                 QStringLiteral("Mine"));
        const auto cvs = d.call("GET", QStringLiteral("/cv/documents")).object()["items"].as_array();
        QCOMPARE(cvs.size(), std::size_t(1));
        QCOMPARE(text(cvs.at(0).as_object().at("title")), QStringLiteral("CV of Ada"));
        QCOMPARE(text(d.call("GET", QStringLiteral("/profile")).object()["general"].as_object()["full_name"]), QStringLiteral("Ada Lovelace"));
        QCOMPARE(d.call("GET", QStringLiteral("/automation/rules")).object()["daily_cap"], json::value(2));
        QCOMPARE(itemsAt(d, QStringLiteral("/workspaces")), workspaces);
    }

    // "From my profile" copies the open profile: its name, occupation, city, the account's
    // e-mail, its experiences, education, skills and languages.
    void aCvFromTheProfileIsTheOpenProfiles()
    {
        SignedInDouble d;
        QCOMPARE(d.call("PUT", QStringLiteral("/profile/general"),
                        R"({"full_name":"Ada Lovelace","current_occupation":"Analyst","city":"London","summary_text":"Engines and numbers."})")
                     .status,
                 200);
        QCOMPARE(d.call("POST", QStringLiteral("/profile/experiences"),
                        R"({"job_title":"Translator","employer":"Babbage & Co","start_date":"1842-01","is_current":false,"description":"Notes\nTables"})")
                     .status,
                 201);
        QCOMPARE(d.call("PUT", QStringLiteral("/profile/skills"), R"([{"name":"Mathematics","level":5}])").status, 200);
        QCOMPARE(d.call("PUT", QStringLiteral("/profile/languages"), R"([{"language_code":"fr","cefr_level":"C1"}])").status, 200);
        const auto made = d.call("POST", QStringLiteral("/cv/documents"), R"({"title":"Mine","source":"profile"})");
        QCOMPARE(made.status, 201);
        auto data = made.object()["data"].as_object();
        const auto identity = data["identity"].as_object();
        QCOMPARE(text(identity.at("full_name")), QStringLiteral("Ada Lovelace"));
        QCOMPARE(text(identity.at("headline")), QStringLiteral("Analyst"));
        QCOMPARE(text(identity.at("city")), QStringLiteral("London"));
        QCOMPARE(text(identity.at("email")), QStringLiteral("ada@example.org"));
        QCOMPARE(text(data["summary"]), QStringLiteral("Engines and numbers."));
        const auto experience = data["experience"].as_array().at(0).as_object();
        QCOMPARE(text(experience.at("title")), QStringLiteral("Translator"));
        QCOMPARE(text(experience.at("organization")), QStringLiteral("Babbage & Co"));
        QCOMPARE(experience.at("bullets"), json::value(json::array{"Notes", "Tables"}));
        QCOMPARE(text(data["skills"].as_array().at(0).as_object().at("name")), QStringLiteral("Mathematics"));
        QCOMPARE(text(data["languages"].as_array().at(0).as_object().at("level")), QStringLiteral("C1"));
        QVERIFY(!made.body.contains("Camille"));
    }

    // A CV file becomes a proposal from its text: a DOCX's paragraphs, a PDF's text, a text
    // file's lines (the first the name). A file that is not what its name says, or empty, is
    // refused with the engine's code.
    void aCvFileIsReadAsItsKind_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("code"); // empty: read
        const QString content = QStringLiteral("Analyst of engines\nLondon");
        QTest::newRow("DOCX") << "cv.docx" << docxOf(QStringLiteral("Ada Lovelace"), content) << "";
        QTest::newRow("PDF") << "CV.PDF" << renderPdf(QStringLiteral("Ada Lovelace"), content.split(QLatin1Char('\n'))) << "";
        QTest::newRow("text") << "cv.txt" << QByteArray("Ada Lovelace\nAnalyst of engines\n\nLondon\n") << "";
        QTest::newRow("a ZIP without a document, named DOCX")
            << "cv.docx" << makeZip({{QStringLiteral("notes.txt"), QByteArray("Ada Lovelace")}}) << "file_type_mismatch";
        QTest::newRow("text named DOCX") << "cv.docx" << QByteArray("Ada Lovelace\nAnalyst") << "file_type_mismatch";
        QTest::newRow("text named PDF") << "cv.pdf" << QByteArray("Ada Lovelace\nAnalyst") << "file_type_mismatch";
        QTest::newRow("a broken PDF") << "cv.pdf" << QByteArray("%PDF-1.4\nnot a document") << "file_type_mismatch";
        QTest::newRow("binary named TXT") << "cv.txt" << QByteArray("Ada\0\x01\x02", 6) << "file_type_mismatch";
        QTest::newRow("an image") << "cv.png" << QByteArray("\x89PNG\r\n\x1a\n", 8) << "file_type_mismatch";
        QTest::newRow("empty") << "cv.docx" << QByteArray() << "file_empty";
    }
    void aCvFileIsReadAsItsKind()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, code);
        CvDouble cvs;
        auto answer = cvs.importFile({FormPart{QStringLiteral("file"), fileName, bytes}});
        if (!code.isEmpty()) {
            QCOMPARE(answer.status, 422);
            QCOMPARE(text(answer.json.as_object()["code"]), code);
            return;
        }
        QCOMPARE(answer.status, 200);
        auto proposal = answer.json.as_object()["proposal"].as_object();
        QCOMPARE(text(proposal["identity"].as_object()["full_name"]), QStringLiteral("Ada Lovelace"));
        QCOMPARE(text(proposal["summary"]), QStringLiteral("Analyst of engines London"));
        QVERIFY(!QByteArray::fromStdString(json::serialize(proposal)).contains("PK"));
    }

    // An imported CV file proposes the items its text holds, read as its kind: nothing is made
    // up for a PDF or DOCX, a document without such lines proposes none, and a file that cannot
    // be read is refused with the engine's code.
    void aCvImportProposesWhatTheFileHolds_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("code");       // empty: read
        QTest::addColumn<QStringList>("types");  // the proposed items' types, in order
        QTest::addColumn<QString>("firstValue"); // the first item's payload, as JSON
        const QString lines = QStringLiteral("Experience: Translator | Babbage & Co | 1842-01\nSkills: Mathematics, Engines");
        QTest::newRow("DOCX") << "cv.docx" << docxOf(QStringLiteral("Ada Lovelace"), lines) << "" << QStringList{"experience", "skill"}
                              << R"({"job_title":"Translator","employer":"Babbage & Co","start_date":"1842-01","end_date":null,"is_current":false})";
        QTest::newRow("PDF") << "CV.PDF" << renderPdf(QStringLiteral("Ada Lovelace"), {QStringLiteral("Skills: Mathematics, Engines")}) << ""
                             << QStringList{"skill"} << R"({"names":["Mathematics","Engines"]})";
        QTest::newRow("a PDF without such lines")
            << "cv.pdf" << renderPdf(QStringLiteral("Ada Lovelace"), {QStringLiteral("Engines and numbers")}) << "" << QStringList{} << "";
        QTest::newRow("a broken PDF") << "cv.pdf" << QByteArray("%PDF-1.4\nnot a document") << "file_type_mismatch" << QStringList{} << "";
        QTest::newRow("text named DOCX") << "cv.docx" << QByteArray("Skills: Go") << "file_type_mismatch" << QStringList{} << "";
        QTest::newRow("binary named TXT") << "cv.txt" << QByteArray("Skills: Go\0\x01", 12) << "file_type_mismatch" << QStringList{} << "";
        QTest::newRow("empty") << "cv.pdf" << QByteArray() << "file_empty" << QStringList{} << "";
    }
    void aCvImportProposesWhatTheFileHolds()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, code);
        QFETCH(QStringList, types);
        QFETCH(QString, firstValue);
        CvImportDouble imports;
        const auto answer = imports.upload({FormPart{QStringLiteral("file"), fileName, bytes}, FormPart{QStringLiteral("keep_file"), {}, "false"},
                                            FormPart{QStringLiteral("use_ai"), {}, "false"}},
                                           std::nullopt);
        if (!code.isEmpty()) {
            QCOMPARE(answer.status, 422);
            QCOMPARE(text(answer.json.as_object().at("code")), code);
            QVERIFY(imports.imports().empty());
            return;
        }
        QCOMPARE(answer.status, 200);
        const auto items = answer.json.as_object().at("items").as_array();
        QStringList found;
        for (const auto &item : items)
            found << text(item.as_object().at("item_type"));
        QCOMPARE(found, types);
        if (!items.empty())
            QCOMPARE(items.at(0).as_object().at("payload"), json::parse(firstValue.toStdString()));
    }
};

QTEST_MAIN(TestProfilesDouble)
#include "tst_profiles_double.moc"
