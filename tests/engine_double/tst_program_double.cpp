// The engine double as the program the application starts: what it keeps in --data-dir survives a
// SIGKILL and a new start, a test outside the launching process drives it with --control-token,
// and a fault can end the process in the middle of a request.
#include "loopback_call.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <boost/json.hpp>

#include <optional>

using namespace tsy::enginedouble;
namespace json = boost::json;

namespace {

constexpr QByteArrayView kLaunchToken = "launch-token-of-the-app";

json::object objectOf(const LoopbackReply &reply)
{
    boost::system::error_code ec;
    auto v = json::parse(std::string_view(reply.body.constData(), std::size_t(reply.body.size())), ec);
    return !ec && v.is_object() ? v.as_object() : json::object{};
}

QString textOf(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_string() ? QString::fromUtf8(v->get_string().c_str()) : QString();
}

// One engine_double process, started as the application starts it: the token and the nonce on
// standard input, the port read from its PORT line.
class DoubleProgram {
public:
    explicit DoubleProgram(const QStringList &arguments)
    {
        process_.setProgram(qEnvironmentVariable("TSY_ENGINE_DOUBLE"));
        process_.setArguments(arguments);
        process_.start();
        if (!process_.waitForStarted(5000))
            return;
        process_.write(kLaunchToken.toByteArray() + "\nnonce-1\n");
        QByteArray out;
        for (int i = 0; i < 150 && port_ == 0 && process_.state() == QProcess::Running; ++i) {
            process_.waitForReadyRead(100);
            out += process_.readAllStandardOutput();
            for (const QByteArray &line : out.split('\n'))
                if (line.startsWith("PORT:"))
                    port_ = line.mid(5).trimmed().toInt();
        }
    }
    ~DoubleProgram()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    int port() const { return port_; }
    QProcess &process() { return process_; }
    // SIGKILL: no shutdown call, no clean-up.
    void kill()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    LoopbackReply call(const QByteArray &verb, const QString &path, const QByteArray &body = {}, const QString &session = {},
                       QByteArrayView token = kLaunchToken)
    {
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (!session.isEmpty())
            headers.append({"Authorization", "Bearer " + session.toUtf8()});
        return loopbackCall(manager_, verb, QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path), token.toByteArray(), body,
                            headers);
    }

private:
    QProcess process_;
    QNetworkAccessManager manager_;
    int port_ = 0;
};

const QByteArray kRegistration = R"({"display_name":"Grace Hopper","email":"grace@example.org","password":"a long enough password",)"
                                 R"("confirm_password":"a long enough password","accept_terms":true})";

} // namespace

class TestProgramDouble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A profile made and an item saved, the double killed and started again on the same folder:
    // the person signs in again and finds the item, its note, the account's settings and phrase.
    void dataDirSurvivesAKill()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("engine-double"));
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
            first.kill();
        }
        // What was typed is not in the files.
        QFile profiles(QDir(folder).filePath(QStringLiteral("auth.json")));
        QVERIFY(profiles.open(QIODevice::ReadOnly));
        const QByteArray stored = profiles.readAll();
        QVERIFY(stored.contains("grace@example.org"));
        QVERIFY(!stored.contains("a long enough password"));
        QVERIFY(!stored.contains(phrase.section(QLatin1Char(' '), 0, 3).toUtf8()));

        DoubleProgram again({QStringLiteral("--data-dir"), folder});
        QVERIFY(again.port() > 0);
        QCOMPARE(textOf(objectOf(again.call("GET", QStringLiteral("/api/v1/auth/status"))), "state"), QStringLiteral("signed_out"));
        const auto listed = objectOf(again.call("GET", QStringLiteral("/api/v1/auth/profiles")));
        QCOMPARE(listed.at("items").as_array().size(), std::size_t(1));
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
        QCOMPARE(objectOf(again.call("GET", QStringLiteral("/api/v1/settings/tracking"), {}, session)).at("auto_archive_days").as_int64(), 9);
        const auto draft = objectOf(again.call("GET", QStringLiteral("/api/v1/generated/") + draftId, {}, session));
        QCOMPARE(textOf(draft, "content"), QStringLiteral("My own words"));
        QCOMPARE(draft.at("versions").as_array().size(), std::size_t(2));
        // Saving the same opportunity again finds the kept item; a new one takes a new id.
        QCOMPARE(again.call("POST", QStringLiteral("/api/v1/saved"), R"({"opportunity_id":"opp-040"})", session).status, 200);
        const QString other = textOf(objectOf(again.call("POST", QStringLiteral("/api/v1/saved"), R"({"opportunity_id":"opp-041"})", session)), "id");
        QVERIFY(!other.isEmpty() && other != savedId);
        // The phrase told at registration still recovers the account.
        const std::string recover = json::serialize(json::object{{"email", "grace@example.org"},
                                                                 {"recovery_phrase", phrase.toStdString()},
                                                                 {"new_password", "another long password"},
                                                                 {"confirm_password", "another long password"}});
        QCOMPARE(again.call("POST", QStringLiteral("/api/v1/auth/recover"), QByteArray::fromStdString(recover)).status, 200);
    }

    // A file that is not JSON is set aside, and the double starts without it.
    void unreadableFileIsSetAside()
    {
        QTemporaryDir dir;
        QFile broken(dir.filePath(QStringLiteral("auth.json")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{\"profiles\": [");
        broken.close();
        DoubleProgram program({QStringLiteral("--data-dir"), dir.path()});
        QVERIFY(program.port() > 0);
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
        QCOMPARE(written.readAll().trimmed().toInt(), program.port());

        QCOMPARE(program.call("GET", QStringLiteral("/api/v1/version"), {}, {}, "road-token").status, 401);
        QCOMPARE(program.call("POST", QStringLiteral("/__control/fault"), R"({"method":"GET","path":"/api/v1/version","kill":true})", {},
                              "wrong-token").status,
                 401);
        QCOMPARE(program.call("POST", QStringLiteral("/__control/fault"), R"({"method":"GET","path":"/api/v1/version","kill":true})", {},
                              "road-token").status,
                 204);
        QCOMPARE(program.call("GET", QStringLiteral("/api/v1/version")).status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(program.process().state(), QProcess::NotRunning, 5000);
        QCOMPARE(program.process().exitStatus(), QProcess::CrashExit);
    }

    // --offline starts the double without the Internet: a search run is refused for it.
    void startsOffline()
    {
        DoubleProgram program({QStringLiteral("--offline")});
        QVERIFY(program.port() > 0);
        const QString session = textOf(objectOf(program.call("POST", QStringLiteral("/api/v1/auth/register"), kRegistration)), "session_token");
        const LoopbackReply run = program.call("POST", QStringLiteral("/api/v1/search/runs"), R"({"text":"tout","filters":{}})", session);
        QCOMPARE(run.status, 503);
        QCOMPARE(textOf(objectOf(run), "code"), QStringLiteral("connection_required"));
    }
};

QTEST_MAIN(TestProgramDouble)
#include "tst_program_double.moc"
