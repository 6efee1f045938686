// The engine double as the program the application starts: what it keeps in --data-dir survives a
// SIGKILL and a new start, a test outside the launching process drives it with --control-token,
// and a fault can end the process in the middle of a request.
#include "loopback_call.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <boost/json.hpp>

#include <optional>

using namespace tsy::enginedouble;
namespace json = boost::json;

namespace {

// The constructor writes this as the first line of the child's standard input, and call() sends it
// unless told otherwise. Tests of the control token pass their own token in its place.
constexpr QByteArrayView kLaunchToken = "launch-token-of-the-app";

// Parses with an error code instead of an exception, so an empty body, text that is not JSON, or a
// JSON array all give an empty object. A later textOf() then yields an empty string, while at() on
// the missing key throws.
json::object objectOf(const LoopbackReply &reply)
{
    boost::system::error_code ec;
    auto v = json::parse(std::string_view(reply.body.constData(), std::size_t(reply.body.size())), ec);
    return !ec && v.is_object() ? v.as_object() : json::object{};
}

// An absent key, a null and a number all come back as an empty string, the same as a text that is
// really empty. Callers that need an id or a token therefore check isEmpty() or go on to use the
// value.
QString textOf(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_string() ? QString::fromUtf8(v->get_string().c_str()) : QString();
}

// One engine_double process, started as the application starts it: the token and the nonce on
// standard input, the port read from its PORT line.
class DoubleProgram {
public:
    // The constructor reports no failure itself. If the program cannot start, ends early or prints
    // no port in time, port_ stays 0, which is why tests check port() > 0 before the first call.
    explicit DoubleProgram(const QStringList &arguments)
    {
        // The path of the executable comes from the environment of the test run. Without that
        // variable the program name is empty, the start fails and port() stays 0.
        process_.setProgram(qEnvironmentVariable("TSY_ENGINE_DOUBLE"));
        // It ends with this test even when the test is ended before its clean-up runs.
        process_.setArguments(arguments + QStringList{QStringLiteral("--parent-pid"), QString::number(QCoreApplication::applicationPid())});
        // The child takes a copy of this process's environment at this moment. The language test
        // relies on that: it changes LANG before constructing the object and can put it back
        // straight afterwards.
        process_.start();
        if (!process_.waitForStarted(5000))
            return;
        // One value per line, the token first and the nonce second. The write is only queued here;
        // the waits in the loop below push it to the child, since no event loop is running yet.
        process_.write(kLaunchToken.toByteArray() + "\nnonce-1\n");
        QByteArray out;
        // Waits up to 150 rounds of 100 ms, about 15 seconds, and leaves sooner when the port is
        // known or the child has ended. A round returns early when output arrives, so the limit
        // can be shorter for a talkative child.
        for (int i = 0; i < 150 && port_ == 0 && process_.state() == QProcess::Running; ++i) {
            process_.waitForReadyRead(100);
            out += process_.readAllStandardOutput();
            // The whole output so far is split again on each round, so a prefix cut between two
            // reads, "PO" then "RT:", is still recognised. Other lines are ignored, and a value
            // that is not a number converts to 0, which keeps the loop waiting.
            for (const QByteArray &line : out.split('\n'))
                if (line.startsWith("PORT:"))
                    port_ = line.mid(5).trimmed().toInt();
        }
    }
    // Covers a test that returns early from a failed check. After kill() or a killing fault the
    // process is already gone and nothing is done. The tests declare their temporary folder before
    // this object, so the child has ended before the folder is removed.
    ~DoubleProgram()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    int port() const { return port_; }
    // Lets a test look at how the process ended, its state and exit status, which the HTTP replies
    // cannot tell.
    QProcess &process() { return process_; }
    // SIGKILL: no shutdown call, no clean-up.
    void kill()
    {
        // Waiting for the end matters as much as the signal: the tests read the data folder and
        // start a second process on it right after this returns.
        process_.kill();
        process_.waitForFinished(5000);
    }
    // The path is the full one, starting with a slash and including /api/v1 or /__control. An
    // empty session sends no Authorization header at all, as needed for registering, signing in
    // and the control calls.
    LoopbackReply call(const QByteArray &verb, const QString &path, const QByteArray &body = {}, const QString &session = {},
                       QByteArrayView token = kLaunchToken)
    {
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (!session.isEmpty())
            headers.append({"Authorization", "Bearer " + session.toUtf8()});
        // The path is filled in last, so a percent sequence inside it is not taken for a
        // placeholder.
        return loopbackCall(manager_, verb, QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path), token.toByteArray(), body,
                            headers);
    }

private:
    QProcess process_;
    QNetworkAccessManager manager_;
    // 0 stands for "not known yet": it keeps the constructor's loop going and tells the tests that
    // the start failed.
    int port_ = 0;
};

// Two adjacent literals joined into one JSON object. Three tests register with it, and the sign-in
// and recovery calls repeat the e-mail and the password as literals, so a change here has to be
// made there too.
const QByteArray kRegistration = R"({"display_name":"Grace Hopper","email":"grace@example.org","password":"a long enough password",)"
                                 R"("confirm_password":"a long enough password","accept_terms":true})";

} // namespace

// Each test starts its own process or processes, so no state passes from one test to the next
// except through a folder that a test hands to two starts.
class TestProgramDouble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A profile made and an item saved, the double killed and started again on the same folder:
    // the person signs in again and finds the item, its note, the account's settings and phrase.
    void dataDirSurvivesAKill()
    {
        QTemporaryDir dir;
        // A subfolder the test does not create. The program has to make it, since auth.json is
        // expected in it after the first run.
        const QString folder = dir.filePath(QStringLiteral("engine-double"));
        // Declared outside the block because they outlive the first process: the ids and the
        // phrase it handed out are what the second one is asked for.
        QString savedId;
        QString draftId;
        QString phrase;
        {
            DoubleProgram first({QStringLiteral("--data-dir"), folder});
            QVERIFY(first.port() > 0);
            const auto registered = objectOf(first.call("POST", QStringLiteral("/api/v1/auth/register"), kRegistration));
            const QString session = textOf(registered, "session_token");
            phrase = textOf(registered, "recovery_phrase");
            QVERIFY(!session.isEmpty());
            QCOMPARE(first.call("PATCH", QStringLiteral("/api/v1/auth/me"), R"({"theme":"dark"})", session).status, 200);
            const LoopbackReply saved = first.call("POST", QStringLiteral("/api/v1/saved"), R"({"opportunity_id":"opp-040"})", session);
            QCOMPARE(saved.status, 201);
            savedId = textOf(objectOf(saved), "id");
            QCOMPARE(first.call("POST", QStringLiteral("/api/v1/saved/") + savedId + QStringLiteral("/notes"),
                                R"({"body":"Call back on Monday"})", session).status,
                     201);
            QCOMPARE(first.call("PUT", QStringLiteral("/api/v1/settings/tracking"), R"({"auto_archive_days":9})", session).status, 200);
            const LoopbackReply draft = first.call("POST", QStringLiteral("/api/v1/saved/") + savedId + QStringLiteral("/generated"),
                                                   R"({"doc_type":"cover_letter","language":"en","use_ai":false})", session);
            QCOMPARE(draft.status, 201);
            draftId = textOf(objectOf(draft), "id");
            QCOMPARE(first.call("POST", QStringLiteral("/api/v1/generated/") + draftId + QStringLiteral("/versions"),
                                R"({"content":"My own words"})", session).status,
                     200);
            // Nothing waits between the last reply and the kill, so each change must reach the
            // disk without help from a shutdown. The destructor at the end of the block then finds
            // no running process.
            first.kill();
        }
        // What was typed is not in the files.
        QFile profiles(QDir(folder).filePath(QStringLiteral("auth.json")));
        QVERIFY(profiles.open(QIODevice::ReadOnly));
        const QByteArray stored = profiles.readAll();
        // Finding the e-mail first shows that the file holds this profile. Without it, the two
        // checks that follow would also pass on an empty file.
        QVERIFY(stored.contains("grace@example.org"));
        QVERIFY(!stored.contains("a long enough password"));
        // Looks for the first four words only, sections 0 to 3 inclusive, so storing just the
        // beginning of the phrase is caught too. An empty phrase would fail here, because every
        // byte array contains the empty one.
        QVERIFY(!stored.contains(phrase.section(QLatin1Char(' '), 0, 3).toUtf8()));

        DoubleProgram again({QStringLiteral("--data-dir"), folder});
        QVERIFY(again.port() > 0);
        // The profile outlives the kill but the open session does not: the new process starts with
        // nobody signed in.
        QCOMPARE(textOf(objectOf(again.call("GET", QStringLiteral("/api/v1/auth/status"))), "state"), QStringLiteral("signed_out"));
        const auto listed = objectOf(again.call("GET", QStringLiteral("/api/v1/auth/profiles")));
        QCOMPARE(listed.at("items").as_array().size(), std::size_t(1));
        // A wrong password is tried before the right one, to show that the restarted program still
        // compares passwords and does not merely accept a known e-mail.
        QCOMPARE(again.call("POST", QStringLiteral("/api/v1/auth/login"), R"({"email":"grace@example.org","password":"wrong one"})").status,
                 401);
        const auto login = objectOf(again.call("POST", QStringLiteral("/api/v1/auth/login"),
                                               R"({"email":"grace@example.org","password":"a long enough password"})"));
        const QString session = textOf(login, "session_token");
        QVERIFY(!session.isEmpty());
        QCOMPARE(textOf(login.at("user").as_object(), "theme"), QStringLiteral("dark"));
        QCOMPARE(textOf(login.at("user").as_object(), "display_name"), QStringLiteral("Grace Hopper"));

        const LoopbackReply item = again.call("GET", QStringLiteral("/api/v1/saved/") + savedId, {}, session);
        QCOMPARE(item.status, 200);
        QCOMPARE(textOf(objectOf(item).at("opportunity").as_object(), "id"), QStringLiteral("opp-040"));
        const auto notes = objectOf(again.call("GET", QStringLiteral("/api/v1/saved/") + savedId + QStringLiteral("/notes"), {}, session));
        QCOMPARE(textOf(notes.at("items").as_array().at(0).as_object(), "body"), QStringLiteral("Call back on Monday"));
        // The number has to come back as a JSON integer: as_int64() throws for a string or a
        // floating-point value.
        QCOMPARE(objectOf(again.call("GET", QStringLiteral("/api/v1/settings/tracking"), {}, session)).at("auto_archive_days").as_int64(), 9);
        const auto draft = objectOf(again.call("GET", QStringLiteral("/api/v1/generated/") + draftId, {}, session));
        QCOMPARE(textOf(draft, "content"), QStringLiteral("My own words"));
        // One version comes from generating the letter and one from posting "My own words", which
        // makes two. The content read above is that of the later one.
        QCOMPARE(draft.at("versions").as_array().size(), std::size_t(2));
        // Saving the same opportunity again finds the kept item; a new one takes a new id.
        QCOMPARE(again.call("POST", QStringLiteral("/api/v1/saved"), R"({"opportunity_id":"opp-040"})", session).status, 200);
        const QString other = textOf(objectOf(again.call("POST", QStringLiteral("/api/v1/saved"), R"({"opportunity_id":"opp-041"})", session)), "id");
        // The emptiness check is needed because a refused request would also give a string
        // different from savedId, and the comparison alone would pass.
        QVERIFY(!other.isEmpty() && other != savedId);
        // The phrase told at registration still recovers the account.
        const std::string recover = json::serialize(json::object{{"email", "grace@example.org"},
                                                                 {"recovery_phrase", phrase.toStdString()},
                                                                 {"new_password", "another long password"},
                                                                 {"confirm_password", "another long password"}});
        // No session is sent, as for someone who can no longer sign in. The request replaces the
        // password, so any sign-in added after it would need the new one.
        QCOMPARE(again.call("POST", QStringLiteral("/api/v1/auth/recover"), QByteArray::fromStdString(recover)).status, 200);
    }

    // Everything a profile holds comes back after a kill: its content, a CV with its versions, the
    // AI switch and a provider with its consent, a workspace, the automation rules, the sync link
    // and an organisation made through it; a downloaded model stays on the computer.
    void aProfilesWholeContentSurvivesAKill()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("engine-double"));
        // Both starts use the same list, so the second one differs from the first only in what it
        // finds in the folder.
        const QStringList arguments{QStringLiteral("--data-dir"), folder, QStringLiteral("--control-token"), QStringLiteral("ctl")};
        QString cvId;
        QString workspaceId;
        QString organisationId;
        {
            DoubleProgram first(arguments);
            QVERIFY(first.port() > 0);
            const QString session = textOf(objectOf(first.call("POST", QStringLiteral("/api/v1/auth/register"), kRegistration)), "session_token");
            QVERIFY(!session.isEmpty());
            // Shortens the calls whose path is a fixed literal. Paths that contain an id are built
            // as a QString and go through first.call() with the session passed by hand.
            const auto call = [&](const QByteArray &verb, const char *path, const QByteArray &body = {}) {
                return first.call(verb, QString::fromLatin1(path), body, session);
            };
            QCOMPARE(call("PUT", "/api/v1/profile/general", R"({"full_name":"Grace Hopper","city":"Arlington"})").status, 200);
            const LoopbackReply cv = call("POST", "/api/v1/cv/documents", R"({"title":"Navy CV","source":"profile"})");
            QCOMPARE(cv.status, 201);
            cvId = textOf(objectOf(cv), "id");
            // Creating the CV made its first version and this change makes the second, which is
            // why two are expected after the restart.
            QCOMPARE(first.call("PUT", QStringLiteral("/api/v1/cv/documents/") + cvId, R"({"title":"Navy CV","data":{"summary":"COBOL"}})", session)
                         .status,
                     200);
            QCOMPARE(call("PUT", "/api/v1/ai/settings", R"({"enabled":true})").status, 200);
            QCOMPARE(call("POST", "/api/v1/ai/providers", R"({"kind":"groq","display_name":"Fast","model":"llama","api_key":"tsy-ok-1"})").status,
                     201);
            // The id is written out here and again in the provider test after the restart, so the
            // provider added above must be the first one this profile gets.
            QCOMPARE(call("POST", "/api/v1/ai/providers/prov-1/consents", R"({"purposes":["profile_to_ai"]})").status, 204);
            // The 201 only says that the download was accepted. The model shows up under
            // "installed" later, hence the polling further down.
            QCOMPARE(call("POST", "/api/v1/ai/local/pull", R"({"model":"llama3.2:3b"})").status, 201);
            const LoopbackReply workspace = call("POST", "/api/v1/workspaces", R"({"name":"Compilers"})");
            QCOMPARE(workspace.status, 201);
            workspaceId = textOf(objectOf(workspace), "id");
            QCOMPARE(call("PUT", "/api/v1/automation/rules", R"({"daily_cap":3})").status, 200);
            // A control call: it carries the control token instead of the launch token, and no
            // session. The link has to exist before the organisation below is made through it.
            QCOMPARE(first.call("POST", QStringLiteral("/__control/sync/link"), R"({"email":"grace@example.org"})", {}, "ctl").status, 200);
            const LoopbackReply organisation = call("POST", "/api/v1/orgs", R"({"name":"Navy","org_type":"association"})");
            QCOMPARE(organisation.status, 201);
            organisationId = textOf(objectOf(organisation), "id");
            // The model's download ends, then the next change writes the files.
            QTRY_VERIFY_WITH_TIMEOUT(
                QByteArray::fromStdString(json::serialize(objectOf(call("GET", "/api/v1/ai/local/status")).at("installed"))).contains("llama3.2:3b"),
                10000);
            // This call must stay between the wait and the kill. Placed before the wait, it could
            // write the files while the download is still running, and the kill would then lose
            // the installed model.
            QCOMPARE(call("PUT", "/api/v1/ai/local/selected", R"({"model":"llama3.2:3b"})").status, 204);
            first.kill();
        }
        DoubleProgram again(arguments);
        QVERIFY(again.port() > 0);
        const QString session = textOf(objectOf(again.call("POST", QStringLiteral("/api/v1/auth/login"),
                                                           R"({"email":"grace@example.org","password":"a long enough password"})")),
                                       "session_token");
        QVERIFY(!session.isEmpty());
        // Adds the /api/v1 prefix and the new session. A refused request gives an object without
        // the expected key, so the at() that follows throws instead of comparing a default value.
        const auto get = [&](const QString &path) { return objectOf(again.call("GET", QStringLiteral("/api/v1") + path, {}, session)); };
        QCOMPARE(textOf(get(QStringLiteral("/profile")).at("general").as_object(), "full_name"), QStringLiteral("Grace Hopper"));
        const auto cv = get(QStringLiteral("/cv/documents/") + cvId);
        QCOMPARE(textOf(cv.at("data").as_object(), "summary"), QStringLiteral("COBOL"));
        QCOMPARE(get(QStringLiteral("/cv/documents/") + cvId + QStringLiteral("/versions")).at("items").as_array().size(), std::size_t(2));
        QCOMPARE(get(QStringLiteral("/ai/settings")).at("enabled"), json::value(true));
        // Copied into a local object because the reply it is taken from is a temporary that is
        // gone at the end of this statement.
        const auto provider = get(QStringLiteral("/ai/providers")).at("items").as_array().at(0).as_object();
        QCOMPARE(textOf(provider, "display_name"), QStringLiteral("Fast"));
        QCOMPARE(provider.at("consents"), json::value(json::array{"profile_to_ai"}));
        // Goes further than reading the provider back: the restarted program has to use the kept
        // entry, and answer "ok".
        QCOMPARE(objectOf(again.call("POST", QStringLiteral("/api/v1/ai/providers/prov-1/test"), {}, session)).at("ok"), json::value(true));
        QCOMPARE(textOf(get(QStringLiteral("/ai/local/status")), "selected_model"), QStringLiteral("llama3.2:3b"));
        QCOMPARE(textOf(get(QStringLiteral("/workspaces/") + workspaceId), "name"), QStringLiteral("Compilers"));
        QCOMPARE(get(QStringLiteral("/automation/rules")).at("daily_cap"), json::value(3));
        QCOMPARE(get(QStringLiteral("/sync/status")).at("paired"), json::value(true));
        bool found = false;
        // Held in a variable on purpose. Looping directly over get(...).at("items").as_array()
        // would leave a reference into a destroyed temporary. The search goes by id because the
        // list may hold other organisations in any order.
        const auto organisations = get(QStringLiteral("/orgs"));
        for (const auto &o : organisations.at("items").as_array())
            found = found || textOf(o.as_object(), "id") == organisationId;
        QVERIFY(found);
        // The ids given before are not given again.
        QVERIFY(textOf(objectOf(again.call("POST", QStringLiteral("/api/v1/workspaces"), R"({"name":"Next"})", session)), "id") != workspaceId);
        QVERIFY(textOf(objectOf(again.call("POST", QStringLiteral("/api/v1/cv/documents"), R"({"title":"Next","source":"blank"})", session)), "id")
                != cvId);
    }

    // A seeded profile carries the language a profile registered here would: --profile-locale's,
    // else the system's ("en" for English, French for any other), so signing in to it does not
    // change the interface's language.
    void seededProfilesTakeTheSystemsLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("option"); // --profile-locale; empty: none
        QTest::addColumn<QString>("locale");
        QTest::newRow("English system") << "en_US.UTF-8" << "" << "en";
        QTest::newRow("French system") << "fr_FR.UTF-8" << "" << "fr";
        // "C" names no language, so it falls under "any other" and gives French, not English.
        QTest::newRow("no language set") << "C" << "" << "fr";
        // System and option disagree here, so the row can pass only if the option wins.
        QTest::newRow("the option over the system") << "fr_FR.UTF-8" << "en" << "en";
    }
    void seededProfilesTakeTheSystemsLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, option);
        QFETCH(QString, locale);
        const QByteArray saved = qgetenv("LANG");
        const QByteArray all = qgetenv("LC_ALL");
        qputenv("LANG", lang.toUtf8());
        // LC_ALL takes precedence over LANG in the locale lookup. Left set by the machine running
        // the tests, it would override the language of each row.
        qunsetenv("LC_ALL");
        QStringList arguments{QStringLiteral("--profiles"), QStringLiteral("1")};
        if (!option.isEmpty())
            arguments << QStringLiteral("--profile-locale") << option;
        // The child is started in this constructor, with the changed environment. The variables
        // are put back before the first check, because a failing QVERIFY returns at once and would
        // leave them changed for the later tests.
        DoubleProgram program(arguments);
        qputenv("LANG", saved);
        if (!all.isEmpty())
            qputenv("LC_ALL", all);
        QVERIFY(program.port() > 0);
        // The --profiles option with 1 creates this account with these credentials, so no
        // registration is needed.
        const auto login = objectOf(program.call("POST", QStringLiteral("/api/v1/auth/login"),
                                                 R"({"email":"user1@example.org","password":"password-1"})"));
        QCOMPARE(textOf(login.at("user").as_object(), "preferred_locale"), locale);
    }

    // A file that is not JSON is set aside, and the double starts without it.
    void unreadableFileIsSetAside()
    {
        // Here the data folder is the temporary folder itself, because the broken file must be in
        // place before the program starts.
        QTemporaryDir dir;
        QFile broken(dir.filePath(QStringLiteral("auth.json")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Cut off inside the array, so the parse fails as a whole. Closing the file then flushes
        // it before the child can read it.
        broken.write("{\"profiles\": [");
        broken.close();
        DoubleProgram program({QStringLiteral("--data-dir"), dir.path()});
        QVERIFY(program.port() > 0);
        // An empty list shows that nothing was taken from the broken file, and the next check that
        // its content was kept under another name instead of being overwritten.
        QCOMPARE(objectOf(program.call("GET", QStringLiteral("/api/v1/auth/profiles"))).at("items").as_array().size(), std::size_t(0));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("auth.json.unreadable"))));
    }

    // The control token opens /__control only; with it a fault kills the double in the middle of a
    // request, as a crashed engine would.
    void controlTokenAndKillingFault()
    {
        QTemporaryDir dir;
        const QString portFile = dir.filePath(QStringLiteral("port"));
        DoubleProgram program({QStringLiteral("--control-token"), QStringLiteral("road-token"), QStringLiteral("--port-file"), portFile});
        QVERIFY(program.port() > 0);
        QFile written(portFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file is read as soon as the PORT line has arrived, so the program must have written
        // it by then.
        QCOMPARE(written.readAll().trimmed().toInt(), program.port());

        // The valid control token is refused on an ordinary route, and the next call shows an
        // invalid one refused on the control route.
        QCOMPARE(program.call("GET", QStringLiteral("/api/v1/version"), {}, {}, "road-token").status, 401);
        QCOMPARE(program.call("POST", QStringLiteral("/__control/fault"), R"({"method":"GET","path":"/api/v1/version","kill":true})", {},
                              "wrong-token").status,
                 401);
        QCOMPARE(program.call("POST", QStringLiteral("/__control/fault"), R"({"method":"GET","path":"/api/v1/version","kill":true})", {},
                              "road-token").status,
                 204);
        // Sent with the launch token, this request matches the fault just set. Status 0 means that
        // no HTTP reply came back, as opposed to an error status.
        QCOMPARE(program.call("GET", QStringLiteral("/api/v1/version")).status, 0);
        // The connection can break before the process is reported as ended, so the state is
        // polled. CrashExit then tells a kill from an ordinary exit, whatever its code.
        QTRY_COMPARE_WITH_TIMEOUT(program.process().state(), QProcess::NotRunning, 5000);
        QCOMPARE(program.process().exitStatus(), QProcess::CrashExit);
    }

    // --offline starts the double without the Internet: a search run is refused for it.
    void startsOffline()
    {
        DoubleProgram program({QStringLiteral("--offline")});
        QVERIFY(program.port() > 0);
        // Registering works without the Internet, so the 503 below concerns the search alone and
        // not a missing session.
        const QString session = textOf(objectOf(program.call("POST", QStringLiteral("/api/v1/auth/register"), kRegistration)), "session_token");
        const LoopbackReply run = program.call("POST", QStringLiteral("/api/v1/search/runs"), R"({"text":"tout","filters":{}})", session);
        QCOMPARE(run.status, 503);
        QCOMPARE(textOf(objectOf(run), "code"), QStringLiteral("connection_required"));
    }
};

// Provides main() and the application object that the network calls need. The include after it
// brings in the generated code for Q_OBJECT, which a class declared in a source file requires.
QTEST_MAIN(TestProgramDouble)
#include "tst_program_double.moc"
