// What the double refuses as the engine does: a backup restored with a password that is not the
// profile's, a source added from an address that is not a web address, the AI and CV paths
// without the open session, a provider whose key the double does not accept, a model download
// while the local runtime is stopped, the calls that need the Internet while offline, an update
// action its state does not allow, the update paths without the open session, the AI actions
// while AI is switched off; and the ids it never gives twice.
#include "ai_store.h"
#include "automation_store.h"
#include "connectivity_store.h"
#include "cv_store.h"
#include "maintenance_store.h"
#include "orgs_store.h"
#include "signed_in_double.h"
#include "sources_store.h"
#include "sync_store.h"
#include "updates_store.h"
#include "workspaces_store.h"

#include <QtTest>

using namespace tsy::enginedouble;

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// its namesake, which then runs once per row. The tests build their own SignedInDouble, so nothing
// one row changes reaches the next. Requests go through d.call, while d.server.data<T>() gives
// direct access to the state behind the paths, to prepare it before a call and to check it after.
// A failed QCOMPARE or QVERIFY returns from the slot, so later lines can rely on earlier checks.
class TestRefusalsDouble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A restore takes the open profile's password, unless a test set another one.
    void restoreChecksTheProfilePassword_data()
    {
        // Column names and types must match the QFETCH lines of the test. Qt Test stores a bare
        // string literal as a QString, so literals can be streamed straight into these columns.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("setByTest"); // "-": none
        QTest::addColumn<int>("status");
        QTest::newRow("the profile's") << "pw-123456" << "-" << 200;
        QTest::newRow("another") << "anything" << "-" << 401;
        // An empty password is sent as an empty string and has to be refused like any wrong one,
        // not taken as "no password needed".
        QTest::newRow("empty") << "" << "-" << 401;
        QTest::newRow("the test's") << "right" << "right" << 200;
        // A password set by the test replaces the profile's and is not added to it: "pw-123456"
        // passes in the first row but gives 401 here, where only "right" counts.
        QTest::newRow("the profile's, when the test set another") << "pw-123456" << "right" << 401;
    }
    void restoreChecksTheProfilePassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, setByTest);
        QFETCH(int, status);
        SignedInDouble d;
        // Held by reference, so that the password set below reaches the server and the restores
        // count read at the end includes the call.
        auto &maintenance = d.server.data<MaintenanceDouble>();
        if (setByTest != QLatin1String("-"))
            maintenance.restorePassword = setByTest;
        // The confirmation is the same in all rows, which leaves the password as the only thing
        // that can change the outcome.
        const std::string body = boost::json::serialize(boost::json::object{{"password", password.toStdString()}, {"confirmation", "RESTORE"}});
        const auto reply = d.call("POST", QStringLiteral("/backups/bk-3/restore"), QByteArray::fromStdString(body));
        QCOMPARE(reply.status, status);
        // The status alone is not enough: a refused call must not have restored either. "anything"
        // has to give 401 with the count still at 0, "pw-123456" 200 with a count of 1.
        QCOMPARE(maintenance.restores, status == 200 ? 1 : 0);
        if (status == 401)
            QCOMPARE(text(reply.object()["code"]), QStringLiteral("invalid_password"));
    }

    // A source is added from an http or https address only; anything else is the engine's
    // validation refusal, naming the field.
    void sourceAddressMustBeWeb_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::newRow("https") << "https://feeds.example/jobs" << 201;
        QTest::newRow("http, upper case") << "HTTP://feeds.example" << 201;
        QTest::newRow("ftp") << "ftp://feeds.example/jobs" << 422;
        QTest::newRow("file") << "file:///etc/passwd" << 422;
        QTest::newRow("script") << "javascript:alert(1)" << 422;
        QTest::newRow("no scheme") << "feeds.example/jobs" << 422;
        // The scheme is right but nothing follows it, so a check of the prefix alone would wrongly
        // let this row through.
        QTest::newRow("no host") << "https://" << 422;
        QTest::newRow("words") << "my favourite site" << 422;
        QTest::newRow("blank") << "" << 422;
    }
    void sourceAddressMustBeWeb()
    {
        QFETCH(QString, url);
        QFETCH(int, status);
        SignedInDouble d;
        // Only the growth is checked, since the double may start with sources of its own: 201 must
        // add exactly one item, 422 none.
        const auto before = d.server.data<SourcesDouble>().items().size();
        const std::string body = boost::json::serialize(boost::json::object{{"url", url.toStdString()}});
        auto reply = d.call("POST", QStringLiteral("/sources"), QByteArray::fromStdString(body));
        QCOMPARE(reply.status, status);
        QCOMPARE(d.server.data<SourcesDouble>().items().size(), before + (status == 201 ? 1 : 0));
        if (status == 422) {
            auto refusal = reply.object();
            QCOMPARE(text(refusal["code"]), QStringLiteral("validation_failed"));
            // The wording of the detail is left free; it only has to be there.
            QVERIFY(!text(refusal["detail"]).isEmpty());
            // The location is compared as a whole array, so both parts and their order count:
            // "body" first, then the field "url".
            QCOMPARE(refusal["errors"].as_array().at(0).as_object().at("loc"), boost::json::value(boost::json::array{"body", "url"}));
        }
    }

    // Every AI and CV path is the open profile's: without the session it answers the engine's 401.
    void aiAndCvPathsNeedTheSession_data()
    {
        // The method column is a QByteArray, so the rows wrap their literals in QByteArray(...); a
        // bare literal would be stored as a QString and not match the column's type.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("AI settings") << QByteArray("GET") << "/ai/settings";
        QTest::newRow("AI switch") << QByteArray("PUT") << "/ai/settings";
        QTest::newRow("providers") << QByteArray("GET") << "/ai/providers";
        QTest::newRow("a new provider") << QByteArray("POST") << "/ai/providers";
        QTest::newRow("provider test") << QByteArray("POST") << "/ai/providers/prov-1/test";
        QTest::newRow("usage") << QByteArray("GET") << "/ai/usage";
        QTest::newRow("built-in AI") << QByteArray("PUT") << "/ai/builtin";
        QTest::newRow("local status") << QByteArray("GET") << "/ai/local/status";
        QTest::newRow("model download") << QByteArray("POST") << "/ai/local/pull";
        QTest::newRow("CV list") << QByteArray("GET") << "/cv/documents";
        QTest::newRow("CV creation") << QByteArray("POST") << "/cv/documents";
        // No document cv-1 is created by this test, and the last check wants the list empty. The
        // answer must still be 401, so the session is judged before the document is looked up.
        QTest::newRow("CV export") << QByteArray("GET") << "/cv/documents/cv-1/export.pdf";
        QTest::newRow("CV from a file") << QByteArray("POST") << "/cv/import-file";
        QTest::newRow("CV targets") << QByteArray("GET") << "/tracking/saved";
    }
    void aiAndCvPathsNeedTheSession()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        SignedInDouble d;
        // The provider test row names prov-1 in its path. Seeding it means that a missing provider
        // cannot be the cause of the refusal.
        d.server.data<AiStore>().seedProvider(boost::json::object{{"id", "prov-1"}, {"kind", "mistral"}});
        const auto before = d.server.data<AiStore>().providers();
        // One body serves all the rows: it holds the fields for the AI switch, a new provider and
        // a new CV together. The final false sends the call without the session.
        const auto reply = d.call(method, path, R"({"enabled":true,"kind":"mistral","title":"CV","source":"blank"})", false);
        QCOMPARE(reply.status, 401);
        QVERIFY(!text(reply.object()["code"]).isEmpty());
        // Compares the whole provider list and not just its size, so a provider changed in place
        // by a refused call would show up too.
        QCOMPARE(d.server.data<AiStore>().providers(), before);
        QVERIFY(d.server.data<CvDouble>().documents().empty());
    }

    // A provider's test reaches it as configured: a key the double does not accept fails with
    // "auth" (a missing one too), an accepted key passes and lists the model; a provider on this
    // computer passes while the local runtime runs and fails with "network" otherwise.
    void providerTestJudgesTheKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");        // "-": none sent
        QTest::addColumn<QString>("acceptedKey"); // told through the control; "-": none
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        // Adding a provider does not judge its key: the test below expects 201 for this row as
        // well, and the "auth" failure comes only when the provider is tested.
        QTest::newRow("a made-up key") << "mistral" << "sk-made-up-123" << "-" << "running" << false << "auth";
        QTest::newRow("no key") << "groq" << "-" << "-" << "running" << false << "auth";
        // This key passes with nothing told through the control, unlike "AIza-real" in the next
        // row, which is accepted only after the control call.
        QTest::newRow("a key of the accepted shape") << "mistral" << "tsy-ok-mistral" << "-" << "running" << true << "";
        QTest::newRow("a key the double was told to accept") << "gemini" << "AIza-real" << "AIza-real" << "running" << true << "";
        // Telling the double to accept one key does not open it to others: with "AIza-real"
        // accepted, "AIza-other" still fails.
        QTest::newRow("another key than the accepted one") << "gemini" << "AIza-other" << "AIza-real" << "running" << false << "auth";
        // No key is sent here and the test passes, whereas "groq" without a key fails with "auth".
        // For a provider on this computer the runtime's state decides, not the key.
        QTest::newRow("local, runtime running") << "ollama" << "-" << "-" << "running" << true << "";
        QTest::newRow("local, runtime stopped") << "ollama" << "-" << "-" << "stopped" << false << "network";
    }
    void providerTestJudgesTheKey()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, acceptedKey);
        QFETCH(QString, runtime);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        SignedInDouble d;
        // The key is told over HTTP on the control path and not set in the store, so these rows
        // exercise that path too. It has to come before the provider's test, which is what judges
        // the key, and 204 confirms that it was taken.
        if (acceptedKey != QLatin1String("-"))
            QCOMPARE(loopbackCall(d.manager, "POST", QStringLiteral("http://127.0.0.1:%1/__control/ai/accept-key").arg(d.server.port()), "tok",
                                  QByteArray::fromStdString(boost::json::serialize(boost::json::object{{"key", acceptedKey.toStdString()}})))
                         .status,
                     204);
        d.server.data<AiStore>().patchLocal(boost::json::object{{"runtime", runtime.toStdString()}});
        boost::json::object fields{{"kind", kind.toStdString()}, {"display_name", "P"}, {"model", "m-1"}};
        // For "-" the api_key field is left out altogether, which is not the same as sending an
        // empty key.
        if (key != QLatin1String("-"))
            fields["api_key"] = key.toStdString();
        const auto added = d.call("POST", QStringLiteral("/ai/providers"), QByteArray::fromStdString(boost::json::serialize(fields)));
        QCOMPARE(added.status, 201);
        // The double chooses the id, so it is read from the reply and then put into the test path.
        const QString id = text(added.object()["id"]);
        auto answer = d.call("POST", QStringLiteral("/ai/providers/%1/test").arg(id)).object();
        QCOMPARE(answer["ok"], boost::json::value(ok));
        QCOMPARE(text(answer["error"]), error);
        // Both sides are std::size_t because QCOMPARE wants the same type on each side.
        QCOMPARE(answer["models"].as_array().size(), std::size_t(ok ? 1 : 0));
        // The object must be copied out, as it belongs to a temporary reply that is gone after
        // this line; a reference would dangle. Taking item 0 relies on the provider just added
        // being first in the list.
        const auto listed = d.call("GET", QStringLiteral("/ai/providers")).object()["items"].as_array().at(0).as_object();
        // The outcome must also be remembered: a later listing shows the same result as the test's
        // own answer.
        QCOMPARE(listed.at("last_test_ok"), boost::json::value(ok));
        // A key that was sent must not come back in the listing. The "-" rows are exempt because
        // no key was sent, and a plain "-" can well occur in an id or in the model name "m-1".
        QVERIFY(!QByteArray::fromStdString(boost::json::serialize(listed)).contains(key.toUtf8()) || key == QLatin1String("-"));
    }

    // AI starts switched off, as the settings tab says; a model is downloaded only while the
    // runtime runs.
    void aiStartsOffAndDownloadsNeedTheRuntime()
    {
        SignedInDouble d;
        // Two paths report the same switch under different names, enabled and ai_enabled, and have
        // to agree from the start.
        QCOMPARE(d.call("GET", QStringLiteral("/ai/settings")).object()["enabled"], boost::json::value(false));
        QCOMPARE(d.call("GET", QStringLiteral("/ai/builtin")).object()["ai_enabled"], boost::json::value(false));
        d.server.data<AiStore>().patchLocal(boost::json::object{{"runtime", "stopped"}});
        auto refused = d.call("POST", QStringLiteral("/ai/local/pull"), R"({"model":"llama3.2:3b"})");
        QCOMPARE(refused.status, 409);
        QCOMPARE(text(refused.object()["code"]), QStringLiteral("local_runtime_not_running"));
        // A refused download must leave no job behind, so the list is read before the runtime is
        // started again.
        QCOMPARE(d.call("GET", QStringLiteral("/ai/local/status")).object()["jobs"].as_array().size(), std::size_t(0));
        d.server.data<AiStore>().patchLocal(boost::json::object{{"runtime", "running"}});
        // The same request now passes with only the runtime changed. The AI switch was not touched
        // in this test, so a download depends on the runtime and not on the switch.
        QCOMPARE(d.call("POST", QStringLiteral("/ai/local/pull"), R"({"model":"llama3.2:3b"})").status, 201);
    }

    // While offline, the calls that reach a service are refused with the feature they need;
    // those that stay on this computer answer as usual.
    void offlineRefusesWhatNeedsTheInternet_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("feature"); // empty: not refused
        QTest::addColumn<QString>("fallback");
        // This row and the next use the same action on two seeded providers; only the online one
        // is refused, and the local one is also what the refusal offers as fallback.
        QTest::newRow("online provider test") << QByteArray("POST") << "/ai/providers/prov-online/test" << QByteArray() << "ai_inference_cloud" << "local_ollama";
        QTest::newRow("local provider test") << QByteArray("POST") << "/ai/providers/prov-local/test" << QByteArray() << "" << "";
        QTest::newRow("built-in AI on") << QByteArray("PUT") << "/ai/builtin" << QByteArray(R"({"enabled":true})") << "ai_inference_cloud" << "local_ollama";
        // Same path as the row above, but the body decides: switching on needs the Internet,
        // switching off does not and must stay possible offline.
        QTest::newRow("built-in AI off") << QByteArray("PUT") << "/ai/builtin" << QByteArray(R"({"enabled":false})") << "" << "";
        QTest::newRow("model download") << QByteArray("POST") << "/ai/local/pull" << QByteArray(R"({"model":"llama3.2:3b"})") << "local_model_download" << "";
        QTest::newRow("SMTP test") << QByteArray("POST") << "/smtp/test" << QByteArray() << "smtp_send" << "";
        QTest::newRow("automation run now") << QByteArray("POST") << "/automation/run-now" << QByteArray() << "autonomous_submission" << "assisted_mode";
        QTest::newRow("sync now") << QByteArray("POST") << "/sync/run" << QByteArray() << "sync" << "";
        QTest::newRow("sync link") << QByteArray("POST") << "/sync/account/link" << QByteArray("{\"server_url\":\"https://s.example\"}") << "sync" << "";
        QTest::newRow("sync register") << QByteArray("POST") << "/sync/account/register" << QByteArray("{\"server_url\":\"https://s.example\"}") << "sync" << "";
        // The %20 is an encoded space, so the device id in the path reads "device 1" once decoded.
        QTest::newRow("device approval") << QByteArray("POST") << "/sync/devices/device%201/approve" << QByteArray(R"({"code":"1"})") << "sync" << "";
        QTest::newRow("organisation made") << QByteArray("POST") << "/orgs" << QByteArray(R"({"name":"N"})") << "sync" << "";
        QTest::newRow("organisation joined") << QByteArray("POST") << "/orgs/join" << QByteArray(R"({"token":"x"})") << "sync" << "";
        QTest::newRow("invitation") << QByteArray("POST") << "/orgs/org-1/invites" << QByteArray(R"({"role":"viewer"})") << "sync" << "";
        QTest::newRow("sync state read") << QByteArray("GET") << "/sync/status" << QByteArray() << "" << "";
        QTest::newRow("AI settings changed") << QByteArray("PUT") << "/ai/settings" << QByteArray(R"({"enabled":true})") << "" << "";
    }
    void offlineRefusesWhatNeedsTheInternet()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, feature);
        QFETCH(QString, fallback);
        SignedInDouble d;
        auto &ai = d.server.data<AiStore>();
        ai.seedProvider(boost::json::object{{"id", "prov-online"}, {"kind", "mistral"}, {"is_local", false}});
        ai.seedProvider(boost::json::object{{"id", "prov-local"}, {"kind", "ollama"}, {"is_local", true}});
        // With the account linked and the device paired, a refusal of the sync rows cannot be put
        // down to a missing link.
        d.server.data<SyncDouble>().linked = d.server.data<SyncDouble>().paired = true;
        // Set last among the stores that matter for the refusal, directly before the call, so the
        // preparation above does not depend on being online.
        d.server.data<ConnectivityDouble>().answer = ConnectivityDouble::offlineAnswer();
        d.server.data<AutomationDouble>().runDurationMs = 0;
        const auto reply = d.call(method, path, body);
        if (feature.isEmpty()) {
            // A row that is not refused needs only a status below 500, since the offline refusal
            // is a 503. The reply's body is printed if the check fails.
            QVERIFY2(reply.status < 500, reply.body.constData());
            return;
        }
        QCOMPARE(reply.status, 503);
        auto refusal = reply.object();
        QCOMPARE(text(refusal["code"]), QStringLiteral("connection_required"));
        QCOMPARE(text(refusal["feature"]), feature);
        // Compared even where the row expects none, so a refusal that suddenly offers a fallback
        // fails the test as well.
        QCOMPARE(text(refusal["fallback"]), fallback);
        // Without the session, the session's refusal comes first.
        QCOMPARE(d.call(method, path, body, false).status, 401);
    }

    // An update action the download state does not allow is refused with its code; the state
    // stays as it was.
    void updateActionsFollowTheState_data()
    {
        QTest::addColumn<QString>("state");      // download_state before
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("code");       // empty: accepted
        QTest::newRow("download, nothing available") << "idle" << false << "download" << "update_not_available";
        QTest::newRow("download, available") << "idle" << true << "download" << "";
        // A failed download does not block a new one: "failed" is treated like "idle" as long as
        // an update is available.
        QTest::newRow("download again after a failure") << "failed" << true << "download" << "";
        QTest::newRow("download while one runs") << "downloading" << true << "download" << "update_download_in_progress";
        QTest::newRow("download once downloaded") << "downloaded" << true << "download" << "update_already_downloaded";
        QTest::newRow("cancel with nothing running") << "idle" << true << "cancel" << "update_not_downloading";
        QTest::newRow("cancel while downloading") << "downloading" << true << "cancel" << "";
        QTest::newRow("install with nothing downloaded") << "idle" << true << "apply" << "update_not_downloaded";
        // A download still running counts as not downloaded, so installing gets the same code here
        // as when nothing was started.
        QTest::newRow("install while downloading") << "downloading" << true << "apply" << "update_not_downloaded";
        QTest::newRow("install once downloaded") << "downloaded" << true << "apply" << "";
        QTest::newRow("check while downloading") << "downloading" << true << "check" << "update_download_in_progress";
        QTest::newRow("check when idle") << "idle" << false << "check" << "";
    }
    void updateActionsFollowTheState()
    {
        QFETCH(QString, state);
        QFETCH(bool, available);
        QFETCH(QString, action);
        QFETCH(QString, code);
        SignedInDouble d;
        auto &updates = d.server.data<UpdatesDouble>();
        updates.downloadDuration = std::chrono::milliseconds(0); // a download stays where it is
        // The state is written straight into the double and not reached through calls, so the
        // counters are still at 0 when the action is sent; the last check needs that.
        updates.downloadState = state;
        if (available) {
            updates.updateAvailable = true;
            updates.latestVersion = QStringLiteral("2.2.0");
            updates.assetName = QStringLiteral("tessaryn-2.2.0.tar.gz");
        }
        const auto reply = d.call("POST", QStringLiteral("/updates/") + action);
        if (code.isEmpty()) {
            // Accepted rows end here, because an accepted action may move the state and does raise
            // a counter, which the checks below rule out.
            QCOMPARE(reply.status, 200);
            return;
        }
        QCOMPARE(reply.status, 409);
        QCOMPARE(text(reply.object()["code"]), code);
        QCOMPARE(updates.downloadState, state);
        // One sum covers the four counters, so a refused download that was counted as a check
        // would also be noticed.
        QCOMPARE(updates.applies + updates.downloads + updates.cancels + updates.checks, 0);
    }

    // The update paths are the open session's like every other data path: without it each
    // answers the engine's 401 and changes nothing; the engine's version stays open to all.
    void updatePathsNeedTheSession_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("status") << QByteArray("GET") << "/updates/status";
        QTest::newRow("progress") << QByteArray("GET") << "/updates/progress";
        QTest::newRow("check") << QByteArray("POST") << "/updates/check";
        QTest::newRow("download") << QByteArray("POST") << "/updates/download";
        QTest::newRow("cancel") << QByteArray("POST") << "/updates/cancel";
        QTest::newRow("apply") << QByteArray("POST") << "/updates/apply";
        QTest::newRow("settings") << QByteArray("GET") << "/updates/settings";
        QTest::newRow("settings changed") << QByteArray("PUT") << "/updates/settings";
        QTest::newRow("history") << QByteArray("GET") << "/updates/history";
    }
    void updatePathsNeedTheSession()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        SignedInDouble d;
        auto &updates = d.server.data<UpdatesDouble>();
        updates.downloadDuration = std::chrono::milliseconds(0);
        updates.updateAvailable = true;
        updates.latestVersion = QStringLiteral("2.2.0");
        updates.assetName = QStringLiteral("tessaryn-2.2.0.tar.gz");
        // The state is chosen so that the action would be allowed with a session: "/updates/apply"
        // needs "downloaded", "/updates/cancel" needs "downloading", and the rest work from
        // "idle". The missing session is then the only reason left for a refusal.
        updates.downloadState = path.endsWith(QLatin1String("/apply")) ? QStringLiteral("downloaded")
                                : path.endsWith(QLatin1String("/cancel")) ? QStringLiteral("downloading")
                                                                          : QStringLiteral("idle");
        const QString state = updates.downloadState;
        const auto settings = updates.settings();
        const auto reply = d.call(method, path, R"({"auto_check":false})", false);
        QCOMPARE(reply.status, 401);
        QVERIFY(!text(reply.object()["code"]).isEmpty());
        // These checks have to come before the signed-in call below, which is meant to succeed and
        // may change the counters, the state and the settings.
        QCOMPARE(updates.applies + updates.downloads + updates.cancels + updates.checks, 0);
        QCOMPARE(updates.downloadState, state);
        QCOMPARE(updates.settings(), settings);
        // The same request with the session must go through, which proves that the 401 above came
        // from the session and not from the path, the body or the state.
        QVERIFY(d.call(method, path, R"({"auto_check":false})").status < 300);
        QCOMPARE(d.call("GET", QStringLiteral("/version"), {}, false).status, 200);
    }

    // While the AI switch is off, every action that would use AI is refused with ai_disabled and
    // does nothing (the same action without AI goes through); once it is on, the action goes on
    // to the provider's consent. A search interpretation asking for AI is made by the rules.
    void aiActionsNeedTheSwitchOn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body"); // "use_ai=…" and a TXT file for an upload
        QTest::addColumn<bool>("refused");
        // In the rows that are not refused this is also the status expected while AI is off, since
        // the switch makes no difference to them.
        QTest::addColumn<int>("statusWhenOn");
        QTest::newRow("analysis") << "/opportunities/opp-005/analyze" << QByteArray("{}") << true << 403;
        QTest::newRow("translation") << "/opportunities/opp-005/translate" << QByteArray(R"({"language":"en"})") << true << 403;
        QTest::newRow("a draft with AI") << "/saved/saved-1/generated" << QByteArray(R"({"doc_type":"cover_letter","language":"en","use_ai":true})")
                                         << true << 403;
        QTest::newRow("a draft without") << "/saved/saved-1/generated" << QByteArray(R"({"doc_type":"cover_letter","language":"en","use_ai":false})")
                                         << false << 201;
        QTest::newRow("a CV import with AI") << "/cv-imports" << QByteArray("use_ai=true") << true << 403;
        QTest::newRow("a CV import without") << "/cv-imports" << QByteArray("use_ai=false") << false << 200;
    }
    void aiActionsNeedTheSwitchOn()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);
        QFETCH(int, statusWhenOn);
        SignedInDouble d;
        auto &ai = d.server.data<AiStore>();
        // An enabled provider is in place, so that once AI is on the refused actions can get as
        // far as the question of consent.
        ai.seedProvider(boost::json::object{{"id", "cloud"}, {"kind", "mistral"}, {"display_name", "Nuage"}, {"enabled", true}});
        QList<std::pair<QByteArray, QByteArray>> headers;
        // The import rows hold only a short form, which is turned here into a real multipart body;
        // QFETCH made a local copy, so it can be overwritten. The JSON rows go out as they are,
        // without extra headers.
        if (body.startsWith("use_ai=")) {
            const QByteArray b = "tsy-part";
            headers.append({"Content-Type", "multipart/form-data; boundary=" + b});
            // The boundary must match the header, with "--" before it at each part and another
            // "--" after the last one, and an empty line has to part the headers from the content.
            // body.mid(7) drops the seven characters of "use_ai=", so "use_ai=true" becomes a
            // field with the value "true".
            body = "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"cv.txt\"\r\n\r\nSkills: Go\r\n--" + b
                   + "\r\nContent-Disposition: form-data; name=\"keep_file\"\r\n\r\nfalse\r\n--" + b
                   + "\r\nContent-Disposition: form-data; name=\"use_ai\"\r\n\r\n" + body.mid(7) + "\r\n--" + b + "--\r\n";
        }
        // The list of drafts is kept as raw bytes; after a refusal it must come back identical, so
        // a draft stored in spite of the 409 would be found.
        const auto drafts = d.call("GET", QStringLiteral("/saved/saved-1/generated")).body;
        const Reply off = d.call("POST", path, body, true, headers);
        if (refused) {
            QCOMPARE(off.status, 409);
            QCOMPARE(text(off.object()["code"]), QStringLiteral("ai_disabled"));
            QVERIFY(!text(off.object()["detail"]).isEmpty());
            QCOMPARE(d.call("GET", QStringLiteral("/saved/saved-1/generated")).body, drafts);
            // AI is still off here, yet the answer is 401 and not 409: the session is judged
            // before the switch.
            QCOMPARE(d.call("POST", path, body, false, headers).status, 401);
        } else {
            QCOMPARE(off.status, statusWhenOn);
        }
        ai.setEnabled(true);
        // The request is identical to the first one, so only the switch differs. An analysis goes
        // from 409 ai_disabled to 403 ai_consent_required, while a draft without AI gives 201 both
        // times.
        const Reply on = d.call("POST", path, body, true, headers);
        QCOMPARE(on.status, statusWhenOn);
        if (statusWhenOn == 403)
            QCOMPARE(text(on.object()["code"]), QStringLiteral("ai_consent_required"));
    }
    // Unlike the actions above, a search that asks for AI is not refused while the switch is off:
    // it answers 200 and names "rules" as its interpreter. The same request names "ai" once the
    // switch is on.
    void aSearchInterpretationIsTheRulesWhileAiIsOff()
    {
        SignedInDouble d;
        // The text holds an accented letter, so this source has to stay in UTF-8 for the body to
        // be valid JSON.
        const QByteArray ask = R"({"text":"stage en informatique à Douala","use_ai":true})";
        const Reply off = d.call("POST", QStringLiteral("/search/interpret"), ask);
        QCOMPARE(off.status, 200);
        QCOMPARE(text(off.object()["interpreter"]), QStringLiteral("rules"));
        d.server.data<AiStore>().setEnabled(true);
        QCOMPARE(text(d.call("POST", QStringLiteral("/search/interpret"), ask).object()["interpreter"]), QStringLiteral("ai"));
    }

    // An id once given is never given again, even after the item holding it went.
    void idsAreNeverGivenTwice()
    {
        SignedInDouble d;
        // Removing an id from the middle catches two simple ways of numbering: filling the gap
        // would give ws-2 again, and counting the two left plus one would give ws-3, which is
        // still in use.
        QCOMPARE(d.call("DELETE", QStringLiteral("/workspaces/ws-2")).status, 204);
        const QString workspace = text(d.call("POST", QStringLiteral("/workspaces"), R"({"name":"New"})").object()["id"]);
        QVERIFY(workspace != QLatin1String("ws-1") && workspace != QLatin1String("ws-3") && workspace != QLatin1String("ws-2"));
        QCOMPARE(d.call("DELETE", QStringLiteral("/workspaces/") + workspace).status, 204);
        // Here the newest workspace has gone, so taking the highest id in use plus one would hand
        // out the same id again. The check for an empty id below matters because an empty string
        // would also differ from the old one.
        const QString next = text(d.call("POST", QStringLiteral("/workspaces"), R"({"name":"Next"})").object()["id"]);
        QVERIFY(!next.isEmpty() && next != workspace);

        auto &orgs = d.server.data<OrgsDouble>();
        // The same rule for invitations, tried on the store directly. It relies on org-1 being
        // there from the start, since the pointer from find is used at once to empty the list.
        const QString first = orgs.invite(QStringLiteral("org-1"), QStringLiteral("viewer"));
        orgs.find(QStringLiteral("org-1"))->invites.clear(); // the invitation used
        QVERIFY(orgs.invite(QStringLiteral("org-1"), QStringLiteral("viewer")) != first);
        const QString organisation = orgs.newOrganisationId();
        // A fresh organisation id must not belong to an organisation that already exists, so
        // looking it up has to find nothing.
        QVERIFY(!orgs.find(organisation));

        auto &sync = d.server.data<SyncDouble>();
        const QString device = sync.addPendingDevice(QStringLiteral("A"), QStringLiteral("linux"), QStringLiteral("1"));
        // With the list emptied, an id made from the number of devices would start over and repeat
        // the first one.
        sync.devices.clear();
        QVERIFY(sync.addPendingDevice(QStringLiteral("B"), QStringLiteral("linux"), QStringLiteral("2")) != device);

        auto &ai = d.server.data<AiStore>();
        ai.seedProvider(boost::json::object{{"id", "prov-1"}, {"kind", "mistral"}});
        // prov-1 was seeded with a ready-made id and not given out by addProvider, yet the
        // numbering has to take it into account and go on with prov-2.
        QCOMPARE(*ai.addProvider(boost::json::object{{"kind", "groq"}}), QStringLiteral("prov-2"));
    }
};

// Generates main, with an application object, and runs the slots above. The moc file included
// after it is needed because a Q_OBJECT class is defined in a .cpp file, and it must stay below
// the class, whose full definition it uses.
QTEST_MAIN(TestRefusalsDouble)
#include "tst_refusals_double.moc"
