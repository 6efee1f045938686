// The double's drafts and packet over real loopback HTTP: versions newest first, the export
// formats (a real PDF, a DOCX package, Markdown, 400 for another), the AI consent of a draft,
// a packet made afresh from the saved item, the submission made by hand, and unknown ids.
#include "ai_store.h"
#include "signed_in_double.h"
#include "tracking_store.h"
#include "zip_archive.h"

#include <QtTest>

using namespace tsy::enginedouble;
namespace json = boost::json;

// Follows drafts, packets and the submission through the HTTP routes, using the items the double
// starts with, such as saved-1, saved-3 and app-1. Ids of new drafts are taken from the creating
// answer and used in the next call, so the order within a test matters. Where a rule depends on
// state, the tests change the AiStore inside the server and repeat the same call to see the answer
// move on. Each test has a double of its own, so drafts and names start afresh.
class TestDraftsDouble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionsAndExports()
    {
        SignedInDouble d;
        // With use_ai false no provider or consent is asked for, so the draft is made at once as
        // version 1.
        const Reply made = d.call("POST", QStringLiteral("/saved/saved-1/generated"),
                                  R"({"doc_type":"cover_letter","language":"en","use_ai":false})");
        QCOMPARE(made.status, 201);
        const QString id = text(made.object()["id"]);
        // The exact count holds only while saved-1 starts without any draft.
        QCOMPARE(d.call("GET", QStringLiteral("/saved/saved-1/generated")).object()["items"].as_array().size(), std::size_t(1));
        // The spaces around the text are deliberate: the content must be stored as sent, without
        // trimming.
        const Reply saved = d.call("POST", QStringLiteral("/generated/") + id + QStringLiteral("/versions"), R"({"content":"  v2 text "})");
        QCOMPARE(saved.status, 200);
        auto doc = saved.object();
        // Creating the draft made version 1, so the first save gives 2.
        QCOMPARE(doc["current_version"].as_int64(), 2);
        QCOMPARE(text(doc["content"]), QStringLiteral("  v2 text "));
        // Newest first.
        QCOMPARE(doc["versions"].as_array()[0].as_object()["version"].as_int64(), 2);
        // The earlier version is kept beside the new one, not overwritten.
        QCOMPARE(doc["versions"].as_array()[1].as_object()["version"].as_int64(), 1);

        const QString exportPath = QStringLiteral("/generated/") + id + QStringLiteral("/export?format=");
        QVERIFY(d.call("GET", exportPath + QStringLiteral("pdf")).body.startsWith("%PDF"));
        const auto entries = readZip(d.call("GET", exportPath + QStringLiteral("docx")).body);
        // Stops the test before entries is dereferenced when the body could not be read as a ZIP.
        QVERIFY(entries);
        // The number and order of entries matter here: the text is looked for in the third one.
        QCOMPARE(entries->size(), std::size_t(3));
        QVERIFY(entries->at(2).second.contains("v2 text"));
        // The expected file is the title line, a blank line, then the content and a newline. The
        // content "  v2 text " keeps both leading spaces and its trailing one, which gives "  v2
        // text " before the line end.
        QCOMPARE(d.call("GET", exportPath + QStringLiteral("md")).body, QByteArray("# ") + text(doc["title"]).toUtf8() + "\n\n  v2 text \n");
        // The draft exists, so an unknown format is a 400; the two unknown ids that follow are
        // 404.
        QCOMPARE(d.call("GET", exportPath + QStringLiteral("odt")).status, 400);
        QCOMPARE(d.call("GET", QStringLiteral("/generated/nope")).status, 404);
        QCOMPARE(d.call("GET", QStringLiteral("/saved/nope/generated")).status, 404);
    }

    void aiDraftNeedsConsent()
    {
        SignedInDouble d;
        const QByteArray body = R"({"doc_type":"cover_letter","language":"fr","use_ai":true})";
        // AI is on but no provider is set up yet, which gives 409 before consent is even
        // considered.
        d.server.data<AiStore>().setEnabled(true);
        const Reply unavailable = d.call("POST", QStringLiteral("/saved/saved-1/generated"), body);
        QCOMPARE(unavailable.status, 409);
        QCOMPARE(text(unavailable.object()["code"]), QStringLiteral("ai_unavailable"));
        // With an enabled provider the same body gets one step further, to the missing consent.
        // The 403 names the provider, so the caller knows which one the consent is for.
        d.server.data<AiStore>().seedProvider(json::object{{"id", "cloud"}, {"kind", "mistral"}, {"display_name", "Nuage IA"}, {"enabled", true}});
        const Reply refused = d.call("POST", QStringLiteral("/saved/saved-1/generated"), body);
        QCOMPARE(refused.status, 403);
        QCOMPARE(text(refused.object()["code"]), QStringLiteral("ai_consent_required"));
        QCOMPARE(text(refused.object()["provider_id"]), QStringLiteral("cloud"));
        // Consent is given to one provider for named purposes; this pair is enough for the third
        // attempt to succeed.
        d.server.data<AiStore>().grantConsent(QStringLiteral("cloud"), {QStringLiteral("profile_to_ai")});
        const Reply made = d.call("POST", QStringLiteral("/saved/saved-1/generated"), body);
        QCOMPARE(made.status, 201);
        auto doc = d.call("GET", QStringLiteral("/generated/") + text(made.object()["id"])).object();
        // The flags belong to a version, not to the draft as a whole, and are read back from the
        // stored document.
        QCOMPARE(doc["versions"].as_array()[0].as_object()["integrity_flags"].as_array().size(), std::size_t(2));
    }

    // Letters are signed with the display name of the profile that asks, as it is now: the
    // template draft, the packet's letter and e-mail, and the name its answers give.
    void lettersAreSignedWithTheProfileName()
    {
        SignedInDouble d;
        // Makes a template draft and reads it back by its id, so the check is on the stored text
        // and not on the creating answer. Each call adds another draft to saved-1.
        const auto draftOf = [&d](const char *language) {
            const std::string body = json::serialize(json::object{{"doc_type", "cover_letter"}, {"language", language}, {"use_ai", false}});
            const QString id = text(d.call("POST", QStringLiteral("/saved/saved-1/generated"), QByteArray::fromStdString(body)).object()["id"]);
            return text(d.call("GET", QStringLiteral("/generated/") + id).object()["content"]);
        };
        QVERIFY(draftOf("en").endsWith(QStringLiteral("Yours sincerely,\nAda")));
        // Changed between the two drafts: the first is signed with the old name, the second with
        // the new one.
        QCOMPARE(d.call("PATCH", QStringLiteral("/auth/me"), R"({"display_name":"Grace Hopper"})").status, 200);
        QVERIFY(draftOf("fr").endsWith(QStringLiteral("distinguées,\nGrace Hopper")));
        // saved-3 has no draft: its packet's letter is the template.
        auto packet = d.call("POST", QStringLiteral("/applications/packet"), R"({"saved_id":"saved-3"})").object();
        QVERIFY(text(packet["letter"].as_object()["content"]).endsWith(QStringLiteral("\nGrace Hopper")));
        // The e-mail sets the name off with a blank line, the letter with a single line break.
        QVERIFY(text(packet["email"].as_object()["body"]).endsWith(QStringLiteral("\n\nGrace Hopper")));
        QCOMPARE(text(packet["answers"].as_object()["full_name"]), QStringLiteral("Grace Hopper"));
        // The endings checked above would not notice an earlier name further up in the letter.
        QVERIFY(!text(packet["letter"].as_object()["content"]).contains(QStringLiteral("Lovelace")));
    }

    void packetAndSubmission()
    {
        SignedInDouble d;
        auto packet = d.call("POST", QStringLiteral("/applications/packet"), R"({"saved_id":"saved-1"})").object();
        // saved-1 already has an application, so its packet names it. saved-3 has none, and there
        // the member is left out altogether.
        QCOMPARE(text(packet["application_id"]), QStringLiteral("app-1"));
        QCOMPARE(packet["answers"].as_object()["experience_years"].as_int64(), 4);
        QVERIFY(packet["answers"].as_object()["languages"].is_array());
        QVERIFY(!d.call("POST", QStringLiteral("/applications/packet"), R"({"saved_id":"saved-3"})").object().contains("application_id"));
        QCOMPARE(d.call("POST", QStringLiteral("/applications/packet"), R"({"saved_id":"nope"})").status, 404);
        // This route takes the id of the saved item, while the plain /applications/ route further
        // down takes the id of the application.
        QVERIFY(d.call("GET", QStringLiteral("/applications/saved-1/letter.pdf")).body.startsWith("%PDF"));
        QCOMPARE(d.call("GET", QStringLiteral("/applications/nope/letter.pdf")).status, 404);

        // Tried before the submission: a known application with a refused status is 422, an
        // unknown application 404.
        QCOMPARE(d.call("POST", QStringLiteral("/tracking/applications/app-1/status"), R"({"status":"accepted"})").status, 422);
        QCOMPARE(d.call("POST", QStringLiteral("/tracking/applications/nope/status"), R"({"status":"submitted"})").status, 404);
        QCOMPARE(d.call("POST", QStringLiteral("/tracking/applications/app-1/status"), R"({"status":"submitted","submission_ref":"ABC-1"})").status, 200);
        // Written through the tracking route and read back through the applications route, so both
        // must see the same record.
        auto app = d.call("GET", QStringLiteral("/applications/app-1")).object();
        QCOMPARE(text(app["status"]), QStringLiteral("submitted"));
        QCOMPARE(text(app["submission_ref"]), QStringLiteral("ABC-1"));
        // A new packet each time, from the item as it is now.
        const Reply again = d.call("POST", QStringLiteral("/applications/packet"), R"({"saved_id":"saved-1"})");
        // The item's application is already submitted by now, and a packet can still be made.
        QCOMPARE(again.status, 200);
    }
};

QTEST_MAIN(TestDraftsDouble)
#include "tst_drafts_double.moc"
