// The engine HTTP client against the engine double over loopback HTTP.
#include "client_fixture.h"
#include "double_control.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"

#include <QTcpServer>
#include <QTest>

using namespace tsy;
using namespace tsy::engine;
using tsy::testing::awaitTask;
using tsy::testing::EngineFixture;
namespace ed = tsy::enginedouble;
namespace json = boost::json;

// Sends real loopback HTTP requests through the engine client and checks both ends: the request
// the double recorded, and the value or ApiException the caller gets back. init() builds a fresh
// fixture before each test and data row, and takes the client only once the engine is published as
// ready. A test then sets the shared Canned answer, makes a call and reads lastRequest(). callVerb
// lets data rows pick a client method by name, and parseMultipart takes upload bodies apart again.
// The metatype below lets optional texts serve as test data columns.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The answer the test routes give, set by each test.
struct Canned {
    // An empty JSON object is an answer the JSON verbs accept, so a test that looks only at the
    // outgoing request need not set one.
    ed::Response response = ed::Response::json(json::object{});
};

// Each handler holds its own shared_ptr and reads the response when a request arrives. A test can
// therefore change the answer between two calls without adding routes again, and the object lives
// as long as the routes do. The client is called with "/canned" because its base URL already ends
// in /api/v1.
void installCannedRoutes(ed::EngineDouble &d, std::shared_ptr<Canned> canned)
{
    for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        d.route(method, QStringLiteral("/api/v1/canned"), [canned](const ed::Request &) { return canned->response; });
}

// Sends the body as raw bytes, so a test can give text that is not valid JSON under a JSON content
// type, or any status with a body.
ed::Response answer(int status, const QByteArray &body, const QByteArray &contentType = "application/json")
{
    ed::Response r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

// Passes the length explicitly instead of relying on a terminating zero. Invalid text throws, so
// this is for expected values written in the tests, not for answers under test.
json::value parse(const QByteArray &text) { return json::parse(std::string_view(text.constData(), std::size_t(text.size()))); }

// Runs one verb against /canned; what it returns is dropped.
QCoro::Task<> callVerb(std::shared_ptr<EngineClient> client, QString verb)
{
    // Path, body and file data are named locals, and client and verb are taken by value, so they
    // live in the coroutine frame across the suspension. A caller may hold the task and await it
    // later, as the restart test does.
    const QString path = QStringLiteral("/canned");
    json::object body;
    body["a"] = 1;
    const QByteArray fileBytes("bytes");
    const QString fileName = QStringLiteral("f.bin");
    // A verb name that matches no branch throws std::logic_error. expectApiException does not
    // catch that type, so a misspelt data row fails instead of passing as an engine error.
    if (verb == QLatin1String("getJson"))
        co_await client->getJson(path);
    else if (verb == QLatin1String("postJson"))
        co_await client->postJson(path, body);
    else if (verb == QLatin1String("putJson"))
        co_await client->putJson(path, body);
    else if (verb == QLatin1String("patchJson"))
        co_await client->patchJson(path, body);
    else if (verb == QLatin1String("deleteRequest"))
        co_await client->deleteRequest(path);
    else if (verb == QLatin1String("deleteJson"))
        co_await client->deleteJson(path);
    else if (verb == QLatin1String("postForBytes"))
        co_await client->postForBytes(path, body);
    else if (verb == QLatin1String("getBytes"))
        co_await client->getBytes(path);
    else if (verb == QLatin1String("uploadFile"))
        co_await client->uploadFile(path, fileBytes, fileName);
    else
        throw std::logic_error("unknown verb");
}

// Runs the task to its end and returns a copy of the ApiException it threw. A call that succeeds
// raises runtime_error, so a missing failure cannot go unnoticed, and exceptions of other types
// pass straight through.
ApiException expectApiException(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ApiException &e) {
        return e;
    }
    throw std::runtime_error("the call did not fail");
}

// One part of a multipart body: its headers and its body.
struct FormPart {
    // Header lines with their line ends trimmed off. Their count shows whether a name managed to
    // add a header of its own.
    QList<QByteArray> headers;
    QByteArray body;
    // Percent-decoded from Content-Disposition; fileName stays null for a part that has no such
    // parameter.
    QString name, fileName;
};

QString dispositionParameter(const QByteArray &disposition, const QByteArray &key)
{
    // The leading "; " keeps the key "name" from matching inside "filename". For the header
    // "form-data; name=\"file\"; filename=\"a%22b\"", the key "filename" yields a"b.
    const QByteArray marker = "; " + key + "=\"";
    const qsizetype start = disposition.indexOf(marker);
    if (start < 0)
        return {};
    const qsizetype from = start + marker.size();
    // The value ends at the first quote, so this relies on quotes inside a name being sent as %22.
    // A raw quote would cut the name short and the comparison in the test would fail.
    const qsizetype end = disposition.indexOf('"', from);
    return QString::fromUtf8(QByteArray::fromPercentEncoding(disposition.mid(from, end - from)));
}

// Walks the body from delimiter to delimiter by offset, so binary content and zero bytes in a part
// come through unchanged.
QList<FormPart> parseMultipart(const ed::Request &request)
{
    const QByteArray type = request.header("content-type");
    // The 9 is the length of "boundary=". Quotes around the value are legal in the header but are
    // not part of the delimiter, and each delimiter in the body carries two extra dashes in front.
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9).replace("\"", "");
    QList<FormPart> parts;
    qsizetype pos = request.body.indexOf(boundary);
    while (pos >= 0) {
        pos += boundary.size();
        // Two dashes after the boundary mark the closing delimiter, so no further part follows.
        if (request.body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF
        // The line break before a delimiter belongs to the delimiter, not to the part. Searching
        // for both together leaves the part's body exact to the byte.
        const qsizetype next = request.body.indexOf("\r\n" + boundary, pos);
        const QByteArray chunk = request.body.mid(pos, next - pos);
        const qsizetype headEnd = chunk.indexOf("\r\n\r\n");
        FormPart part;
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // below removes.
        part.headers = chunk.left(headEnd).split('\n');
        for (auto &h : part.headers)
            h = h.trimmed();
        // Skips the four bytes of the blank line that separates headers from body.
        part.body = chunk.mid(headEnd + 4);
        // Only the comparison is made in lower case; the parameters are read from the untouched
        // line, so names keep their letter case.
        for (const auto &h : part.headers)
            if (h.toLower().startsWith("content-disposition:")) {
                part.name = dispositionParameter(h, "name");
                part.fileName = dispositionParameter(h, "filename");
            }
        parts.append(part);
        // Steps over the line break found with the delimiter, so pos lands on the boundary itself,
        // as the top of the loop expects.
        pos = request.body.indexOf(boundary, next + 2);
    }
    return parts;
}

} // namespace

class TestEngineClient : public QObject {
    Q_OBJECT

private:
    // Holds the double and the container from which the client is taken.
    std::unique_ptr<EngineFixture> fixture_;
    // The same object the route handlers read, so writing to its response changes the next answer.
    std::shared_ptr<Canned> canned_;
    std::shared_ptr<EngineClient> client_;

    // Refers into the double's own record, so read it before making another call. It needs at
    // least one recorded request.
    const ed::Request &lastRequest() const { return fixture_->engineDouble->requests().last(); }

private Q_SLOTS:
    void init()
    {
        fixture_ = std::make_unique<EngineFixture>();
        canned_ = std::make_shared<Canned>();
        installCannedRoutes(*fixture_->engineDouble, canned_);
        // Has to come before the client is asked for: without a ready engine
        // requireEngineClientForScreen throws engine_unreachable, as noEngineGivesEngineNotReady
        // checks.
        fixture_->publishReady();
        client_ = requireEngineClientForScreen(*fixture_->container);
    }
    void cleanup()
    {
        // The test's hold on the client is given up before the container and the double go away.
        client_.reset();
        fixture_.reset();
    }

    // The rows pin down three rules. The code is taken from the body only if it is a text,
    // otherwise it is "http_" plus the status. The extra fields are what remains after the
    // standard ones are taken out. The session hook runs only for certain codes, and only with
    // status 401.
    void errorAnswersMapToApiException_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("code");
        // Optional, so that a missing detail is told apart from an empty one.
        QTest::addColumn<std::optional<QString>>("detail");
        QTest::addColumn<QByteArray>("extra");
        // A count rather than a flag, so a hook that runs twice for one answer fails too.
        QTest::addColumn<int>("hookCalls");

        // Carries each standard problem field next to one unknown field, "foo". Only "foo" may
        // reach extra().
        const QByteArray problem = R"({"type":"about:blank","code":"x","title":"t","status":500,"detail":"d","instance":"/i","errors":[],"foo":{"k":1}})";
        QTest::newRow("500 problem, extra holds only foo") << "getJson" << 500 << problem << QByteArray("application/json")
                                                         << "x" << std::optional<QString>("d") << QByteArray(R"({"foo":{"k":1}})") << 0;
        // The keys are deliberately not in alphabetical order, so sorting them anywhere on the way
        // would show.
        QTest::newRow("extra keeps the engine's order") << "postJson" << 409
                                                        << QByteArray(R"({"code":"conflict","zeta":1,"alpha":2,"mid":3})")
                                                        << QByteArray("application/json") << "conflict" << std::optional<QString>()
                                                        << QByteArray(R"({"zeta":1,"alpha":2,"mid":3})") << 0;
        // The text of an answer that is not JSON is not passed on: the detail stays absent.
        QTest::newRow("404 plain text") << "getJson" << 404 << QByteArray("Not here") << QByteArray("text/plain") << "http_404"
                                        << std::optional<QString>() << QByteArray("{}") << 0;
        // Valid JSON that is not an object has no fields to read, so it is treated like plain
        // text.
        QTest::newRow("JSON list body") << "deleteJson" << 400 << QByteArray("[1,2]") << QByteArray("application/json")
                                        << "http_400" << std::optional<QString>() << QByteArray("{}") << 0;
        // The fields are judged one by one: the numeric code is replaced by http_422, yet the
        // readable detail beside it is kept.
        QTest::newRow("code that is not a text") << "putJson" << 422 << QByteArray(R"({"code":7,"detail":"bad"})")
                                                 << QByteArray("application/json") << "http_422" << std::optional<QString>("bad")
                                                 << QByteArray("{}") << 0;
        // A detail of the wrong type is dropped and does not turn up in extra() either.
        QTest::newRow("detail that is not a text") << "patchJson" << 400 << QByteArray(R"({"code":"c","detail":{"x":1}})")
                                                   << QByteArray("application/json") << "c" << std::optional<QString>()
                                                   << QByteArray("{}") << 0;
        QTest::newRow("401 invalid_session calls the hook") << "getJson" << 401 << QByteArray(R"({"code":"invalid_session"})")
                                                            << QByteArray("application/json") << "invalid_session"
                                                            << std::optional<QString>() << QByteArray("{}") << 1;
        // Calls that return bytes on success still have to read an error body as JSON, or the code
        // and the hook would be lost.
        QTest::newRow("401 invalid_session from getBytes") << "getBytes" << 401 << QByteArray(R"({"code":"invalid_session"})")
                                                           << QByteArray("application/json") << "invalid_session"
                                                           << std::optional<QString>() << QByteArray("{}") << 1;
        QTest::newRow("401 session_locked from postForBytes") << "postForBytes" << 401 << QByteArray(R"({"code":"session_locked"})")
                                                              << QByteArray("application/json") << "session_locked"
                                                              << std::optional<QString>() << QByteArray("{}") << 1;
        QTest::newRow("401 not_authenticated from uploadFile") << "uploadFile" << 401 << QByteArray(R"({"code":"not_authenticated"})")
                                                               << QByteArray("application/json") << "not_authenticated"
                                                               << std::optional<QString>() << QByteArray("{}") << 1;
        // A refused sign-in is a 401 as well, but it says nothing about an existing session, so
        // the hook must stay quiet.
        QTest::newRow("401 invalid_credentials: no hook") << "postJson" << 401 << QByteArray(R"({"code":"invalid_credentials","detail":"no"})")
                                                          << QByteArray("application/json") << "invalid_credentials"
                                                          << std::optional<QString>("no") << QByteArray("{}") << 0;
        // The code alone is not enough: the same code with 403 leaves the hook uncalled.
        QTest::newRow("403 invalid_session: no hook") << "deleteRequest" << 403 << QByteArray(R"({"code":"invalid_session"})")
                                                      << QByteArray("application/json") << "invalid_session"
                                                      << std::optional<QString>() << QByteArray("{}") << 0;
    }
    void errorAnswersMapToApiException()
    {
        QFETCH(QString, verb);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, code);
        QFETCH(std::optional<QString>, detail);
        QFETCH(QByteArray, extra);
        QFETCH(int, hookCalls);

        canned_->response = answer(status, body, contentType);
        int calls = 0;
        QString hookCode;
        // The count is read as soon as the failed call returns, so the hook has to have run by
        // then.
        client_->setOnSessionLost([&](const ApiException &e, const std::optional<QString> &) {
            ++calls;
            hookCode = e.code();
        });
        const ApiException e = expectApiException(callVerb(client_, verb));
        QCOMPARE(e.code(), code);
        QCOMPARE(e.status(), std::optional<int>(status));
        QCOMPARE(e.detail(), detail);
        // Comparing serialized text makes key order count; equality of two Boost.JSON objects
        // would ignore it.
        QCOMPARE(json::serialize(e.extra()), json::serialize(parse(extra)));
        QCOMPARE(calls, hookCalls);
        // Without a hook call hookCode stays empty, so it is compared only where a call is due.
        if (hookCalls)
            QCOMPARE(hookCode, code);
    }

    // The double's fault control answers as the engine does: what the client reads is the
    // code, status, detail and further fields that were set, for the next N calls only.
    void doubleFaultReachesTheClientAsTheEngineWouldSendIt()
    {
        canned_->response = ed::Response::json({{"ok", true}});
        // The fault takes precedence over the canned route for two calls. The success answer set
        // above waits behind it.
        testing::failNext(*fixture_->engineDouble, QStringLiteral("GET"), QStringLiteral("/api/v1/canned"), 409,
                          QStringLiteral("ai_consent_required"), 2,
                          R"({"purposes":["search"],"provider_name":"Cloud","provider_id":"p1"})");
        for (int i = 0; i < 2; ++i) {
            const ApiException e = expectApiException(callVerb(client_, QStringLiteral("getJson")));
            QCOMPARE(e.code(), QStringLiteral("ai_consent_required"));
            QCOMPARE(e.status(), std::optional<int>(409));
            QCOMPARE(json::serialize(e.extra()),
                     std::string(R"({"purposes":["search"],"provider_name":"Cloud","provider_id":"p1"})"));
        }
        // The third call finds the fault used up and gets the canned answer.
        const auto answer = testing::awaitTask(client_->getJson(QStringLiteral("/canned")));
        QCOMPARE(json::serialize(answer), std::string(R"({"ok":true})"));
    }

    // An answer that is not the object the verb gives is a failure of its own, never an empty
    // result the screens would take for the engine's word; the log names the call, not the body.
    void answersThatAreNotAnObjectAreMalformed_data()
    {
        QTest::addColumn<QString>("verb");
        // The HTTP method is given apart from the verb because the log line names it: uploadFile,
        // for example, is logged as POST.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("getJson list") << "getJson" << "GET" << QByteArray("[1,2,3]");
        QTest::newRow("getJson number") << "getJson" << "GET" << QByteArray("42");
        // The marker text stands in the body so that the check on the log records can find a
        // leaked answer.
        QTest::newRow("getJson text") << "getJson" << "GET" << QByteArray("\"secret-value\"");
        // An empty body is malformed with status 200, while the same empty body with 204 reads as
        // an empty object in noContentAndWellFormedAnswersRead.
        QTest::newRow("getJson empty 200") << "getJson" << "GET" << QByteArray();
        QTest::newRow("postJson list") << "postJson" << "POST" << QByteArray("[{\"a\":1}]");
        QTest::newRow("putJson not JSON") << "putJson" << "PUT" << QByteArray("<html>secret-value</html>");
        QTest::newRow("patchJson cut short") << "patchJson" << "PATCH" << QByteArray("{\"a\":");
        // null parses without error, so the check has to be on the kind of value and not just on
        // whether parsing worked.
        QTest::newRow("deleteJson null") << "deleteJson" << "DELETE" << QByteArray("null");
        QTest::newRow("uploadFile list") << "uploadFile" << "POST" << QByteArray("[]");
    }
    void answersThatAreNotAnObjectAreMalformed()
    {
        QFETCH(QString, verb);
        QFETCH(QString, method);
        QFETCH(QByteArray, body);
        // The answer claims to be JSON with status 200 in each row, so only the body can make it
        // fail.
        canned_->response = answer(200, body);
        // Has to exist before the call, since the records of interest are written while the call
        // runs.
        testing::LogCapture logs;
        const ApiException e = expectApiException(callVerb(client_, verb));
        QCOMPARE(e.code(), QStringLiteral("malformed_response"));
        QCOMPARE(e.status(), std::optional<int>(200));
        // The logged path is the one the caller gave, without the /api/v1 prefix.
        const QStringList logged = logs.messages(QStringLiteral("malformed answer to ") + method + QStringLiteral(" /canned"));
        QCOMPARE(logged.size(), 1);
        // Looks through each captured record, not just the matching one, so the body may not slip
        // out in another message either.
        for (const auto &record : logs.records())
            QVERIFY2(!record.message.contains(QStringLiteral("secret-value")), qPrintable(record.message));
    }

    // No Content is the answer of a call that gives nothing back; a list or an object where one
    // is due reads as before.
    void noContentAndWellFormedAnswersRead_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("postJson 204") << "postJson" << 204 << QByteArray() << QByteArray("{}");
        QTest::newRow("putJson 204") << "putJson" << 204 << QByteArray() << QByteArray("{}");
        QTest::newRow("patchJson 204") << "patchJson" << 204 << QByteArray() << QByteArray("{}");
        QTest::newRow("deleteJson 204") << "deleteJson" << 204 << QByteArray() << QByteArray("{}");
        QTest::newRow("getJson items list") << "getJson" << 200 << QByteArray(R"({"items":[{"a":1},{"a":2}]})")
                                            << QByteArray(R"({"items":[{"a":1},{"a":2}]})");
        QTest::newRow("postJson 201 object") << "postJson" << 201 << QByteArray(R"({"id":"x"})") << QByteArray(R"({"id":"x"})");
    }
    void noContentAndWellFormedAnswersRead()
    {
        QFETCH(QString, verb);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        canned_->response = status == 204 ? ed::Response::noContent() : answer(status, body);
        const QString path = QStringLiteral("/canned");
        // The starting value differs from each expected one, so an empty object at the end must
        // have come from the call.
        json::object result{{"sentinel", true}};
        if (verb == "getJson")
            result = awaitTask(client_->getJson(path));
        else if (verb == "postJson")
            result = awaitTask(client_->postJson(path));
        else if (verb == "putJson")
            result = awaitTask(client_->putJson(path));
        else if (verb == "patchJson")
            result = awaitTask(client_->patchJson(path, {}));
        else
            result = awaitTask(client_->deleteJson(path));
        QCOMPARE(json::serialize(result), json::serialize(parse(expected)));
        // deleteRequest returns nothing to compare; the check is that it finishes on a 204 without
        // throwing.
        canned_->response = ed::Response::noContent();
        awaitTask(client_->deleteRequest(path));
    }

    // A read the engine does not answer gives way at the read limit with the engine's
    // "does not answer" code; the calls that may take long wait for their longer limit.
    void readsGiveUpSoonerThanLongCalls()
    {
        // Uses a fixture of its own because the limits must be overridden before the client is
        // created, and init() has already created one.
        EngineFixture f;
        f.container->overrideWithValue(engineClientTimeoutProvider,
                                       EngineClientTimeouts{std::chrono::milliseconds(300), std::chrono::seconds(30)});
        auto canned = std::make_shared<Canned>();
        canned->response = answer(200, R"({"ok":true})");
        installCannedRoutes(*f.engineDouble, canned);
        f.publishReady();
        auto client = requireEngineClientForScreen(*f.container);
        QCOMPARE(client->timeouts().read, std::chrono::milliseconds(300));
        // The delay of 1500 ms lies between the two limits: past the 300 ms for reads, well inside
        // the 30 s for long calls. The same delay thus fails a plain read and lets the others
        // through.
        for (const char *method : {"GET", "POST", "PUT"})
            testing::doubleControl(*f.engineDouble, QStringLiteral("delay"),
                                   qPrintable(QStringLiteral(R"({"method":"%1","path":"/api/v1/canned","ms":1500})").arg(method)));

        testing::LogCapture logs;
        const ApiException e = expectApiException(callVerb(client, QStringLiteral("getJson")));
        QCOMPARE(e.code(), QStringLiteral("engine_unreachable"));
        // No answer arrived, so there is no status to report.
        QCOMPARE(e.status(), std::optional<int>());
        // The limit is shown in seconds, so 300 ms reads as 0.3 s.
        QCOMPARE(e.detail(), std::optional<QString>(QStringLiteral("no answer to GET /canned within 0.3 s")));
        QCOMPARE(logs.messages(QStringLiteral("no answer to GET /canned")).size(), 1);

        // The calls from here on each sit out the full delay and still succeed, which shows they
        // are held to the longer limit.
        QCOMPARE(json::serialize(awaitTask(client->postJson(QStringLiteral("/canned")))), std::string(R"({"ok":true})"));
        QCOMPARE(json::serialize(awaitTask(client->putJson(QStringLiteral("/canned")))), std::string(R"({"ok":true})"));
        // A download is a GET too, and may take long; so may a read that asks for it.
        QCOMPARE(awaitTask(client->getBytes(QStringLiteral("/canned"))), QByteArray(R"({"ok":true})"));
        QCOMPARE(json::serialize(awaitTask(client->getJson(QStringLiteral("/canned"), {}, EngineClient::Wait::lengthy))),
                 std::string(R"({"ok":true})"));
    }

    void answersKeepTheEngineKeyOrderAndBytesStayBytes()
    {
        // The last number is 2^53 + 1, which a double cannot hold: passing through one would turn
        // it into 9007199254740992.
        canned_->response = answer(200, R"({"zulu":1,"alpha":{"y":2,"b":3},"mike":2.5,"big":9007199254740993})");
        const json::object got = awaitTask(client_->getJson(QStringLiteral("/canned")));
        QStringList keys;
        for (const auto &entry : got)
            keys << QString::fromStdString(std::string(entry.key()));
        QCOMPARE(keys, (QStringList{"zulu", "alpha", "mike", "big"}));
        QCOMPARE(json::serialize(got.at("alpha")), std::string(R"({"y":2,"b":3})"));
        // Whole numbers and fractions keep separate types, so callers can rely on is_int64 for the
        // first.
        QVERIFY(got.at("zulu").is_int64());
        QVERIFY(got.at("mike").is_double());
        QCOMPARE(got.at("big").as_int64(), 9007199254740993LL);

        // The length is given because the data starts with a zero byte. The 0xff byte is not valid
        // UTF-8, so a detour through text would damage it.
        canned_->response = answer(200, QByteArray("\x00\x01binary\xff", 9), "application/octet-stream");
        QCOMPARE(awaitTask(client_->getBytes(QStringLiteral("/canned"))), QByteArray("\x00\x01binary\xff", 9));
        QCOMPARE(awaitTask(client_->postForBytes(QStringLiteral("/canned"))), QByteArray("\x00\x01binary\xff", 9));
    }

    void requestsCarryPathBodyAndLaunchToken()
    {
        // "b" stands before "a" to show that the request body keeps the caller's key order as
        // well.
        awaitTask(client_->postJson(QStringLiteral("/canned"), json::object{{"b", 2}, {"a", "x"}}));
        const auto &r = lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/api/v1/canned"));
        QCOMPARE(r.header("X-Engine-Token"), QByteArray("launch-token-1"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.body, QByteArray(R"({"b":2,"a":"x"})"));
        QCOMPARE(client_->baseUrl().toString(), QStringLiteral("http://127.0.0.1:%1/api/v1").arg(fixture_->engineDouble->port()));
    }

    void queryIsCleaned()
    {
        // Empty texts and nulls are left out of the query altogether, so only limit=30 remains.
        awaitTask(client_->getJson(QStringLiteral("/canned"), json::object{{"q", ""}, {"page", nullptr}, {"limit", 30}}));
        QCOMPARE(lastRequest().query.query(QUrl::FullyEncoded), QStringLiteral("limit=30"));
        // Booleans become words, and a list repeats its key once per element.
        awaitTask(client_->postJson(QStringLiteral("/canned"), std::nullopt,
                                json::object{{"on", true}, {"ratio", 0.5}, {"tag", json::array{"a", "b"}}}));
        QCOMPARE(lastRequest().query.query(QUrl::FullyEncoded), QStringLiteral("on=true&ratio=0.5&tag=a&tag=b"));
    }

    void queryValuesArriveAsTyped_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plus") << QStringLiteral("C++ developer");
        // Left unencoded, this value would end at the "&" and add a second limit next to the real
        // one.
        QTest::newRow("ampersand and equals") << QStringLiteral("a&limit=1000");
        QTest::newRow("quotes") << QStringLiteral("\"quoted\" 'single'");
        QTest::newRow("line breaks") << QStringLiteral("one\r\ntwo\nthree");
        QTest::newRow("hash and percent") << QStringLiteral("#50% off");
        QTest::newRow("accents") << QStringLiteral("développeur été");
    }
    void queryValuesArriveAsTyped()
    {
        QFETCH(QString, value);
        awaitTask(client_->getJson(QStringLiteral("/canned"), json::object{{"q", value.toStdString()}, {"limit", 5}}));
        const QUrlQuery &query = lastRequest().query;
        // Exactly two decoded items show that no value was split into further parameters.
        const auto items = query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).first, QStringLiteral("q"));
        QCOMPARE(items.at(0).second, value);
        QCOMPARE(items.at(1), (QPair<QString, QString>("limit", "5")));
        // A literal "+" would read as a space to a form decoder.
        QVERIFY(!query.query(QUrl::FullyEncoded).contains(QLatin1Char('+')));
    }

    void uploadSendsFieldsThenTheFile()
    {
        canned_->response = answer(201, R"({"imported":true})");
        // The literal is in two pieces because a hex escape takes in each hex digit that follows,
        // and "da" would count as such. The 8 is four signature bytes plus four letters. The extra
        // field named "file" would clash with the file's own part, so it is expected to be
        // dropped.
        const json::object got = awaitTask(client_->uploadFile(QStringLiteral("/canned"), QByteArray("PK\x03\x04" "data", 8),
                                                           QStringLiteral("backup.tsy"),
                                                           {{"password", "s3cr+t&=x"}, {"file", "dropped"}}));
        QCOMPARE(json::serialize(got), std::string(R"({"imported":true})"));
        const auto parts = parseMultipart(lastRequest());
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).name, QStringLiteral("password"));
        // Form fields in a multipart body travel as they are, so the "+", "&" and "=" must not be
        // encoded.
        QCOMPARE(parts.at(0).body, QByteArray("s3cr+t&=x"));
        QCOMPARE(parts.at(1).name, QStringLiteral("file"));
        QCOMPARE(parts.at(1).fileName, QStringLiteral("backup.tsy"));
        QCOMPARE(parts.at(1).body, QByteArray("PK\x03\x04" "data", 8));
    }

    void multipartNamesCannotAddPartsOrHeaders_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("quotes") << QStringLiteral("a\"b") << QStringLiteral("my \"best\" cv.pdf");
        // Written raw, these names would close the quoted value and start new headers, and the
        // file name would even start a body.
        QTest::newRow("header injection") << QStringLiteral("x\r\nContent-Type: text/html")
                                          << QStringLiteral("cv.pdf\"\r\nX-Evil: 1\r\n\r\nbody");
        // The percent sign itself must be encoded, or "cv%20.pdf" would come back with a space in
        // it.
        QTest::newRow("backslash and percent") << QStringLiteral("100%\\") << QStringLiteral("C:\\cv%20.pdf");
        QTest::newRow("plus ampersand equals") << QStringLiteral("a+b&c=d") << QStringLiteral("a+b&c=d.txt");
    }
    void multipartNamesCannotAddPartsOrHeaders()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, fileName);
        awaitTask(client_->uploadFile(QStringLiteral("/canned"), "content", fileName, {{fieldName, "value"}}));
        const auto parts = parseMultipart(lastRequest());
        QCOMPARE(parts.size(), 2);
        // A field part has just its Content-Disposition header; a second one would mean the name
        // broke out of its quotes.
        QCOMPARE(parts.at(0).headers.size(), 1);
        QCOMPARE(parts.at(0).name, fieldName);
        QCOMPARE(parts.at(0).body, QByteArray("value"));
        QCOMPARE(parts.at(1).headers.size(), 2); // Content-Disposition, Content-Type
        QCOMPARE(parts.at(1).fileName, fileName);
        QCOMPARE(parts.at(1).body, QByteArray("content"));
    }

    // Runs the same client through no token, a token and a cleared token. The launch token is sent
    // independently of the session.
    void bearerOnlyWhileASessionTokenIsSet()
    {
        awaitTask(client_->getJson(QStringLiteral("/canned")));
        QVERIFY(!lastRequest().headers.contains("authorization"));
        client_->setSessionToken(QStringLiteral("sess-42"));
        awaitTask(client_->getBytes(QStringLiteral("/canned")));
        QCOMPARE(lastRequest().header("Authorization"), QByteArray("Bearer sess-42"));
        awaitTask(client_->deleteRequest(QStringLiteral("/canned")));
        QCOMPARE(lastRequest().header("Authorization"), QByteArray("Bearer sess-42"));
        client_->setSessionToken(std::nullopt);
        awaitTask(client_->postJson(QStringLiteral("/canned")));
        QVERIFY(!lastRequest().headers.contains("authorization"));
        QCOMPARE(lastRequest().header("X-Engine-Token"), QByteArray("launch-token-1"));
    }

    void refusedPortIsEngineUnreachable()
    {
        // Listening without a port number lets the system pick a free one. Once the server is
        // closed, nothing answers there and a connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        // Created directly, since the fixture's client would reach the running double.
        auto client = EngineClient::create(port, QStringLiteral("t"));
        int calls = 0;
        client->setOnSessionLost([&](const ApiException &, const std::optional<QString> &) { ++calls; });
        const ApiException e = expectApiException(callVerb(client, QStringLiteral("getJson")));
        QCOMPARE(e.code(), QStringLiteral("engine_unreachable"));
        QCOMPARE(e.status(), std::optional<int>());
        QVERIFY(e.detail().has_value() && !e.detail()->isEmpty());
        QVERIFY(e.extra().empty());
        // A failed connection says nothing about the session, so the hook is not called.
        QCOMPARE(calls, 0);
    }

    void noEngineGivesEngineNotReady()
    {
        fixture_->supervisor().publishState(tsy::testing::restartingState());
        try {
            requireEngineClientForScreen(*fixture_->container);
            // Reached only if the line above did not throw; QFAIL records the failure and leaves
            // the function.
            QFAIL("no exception");
        } catch (const ApiException &e) {
            // The text form shows a missing status as null and adds the detail last. The second
            // exception below has no detail, so its text ends after the status.
            QCOMPARE(e.toString(), QStringLiteral("ApiException(engine_unreachable, null, engine not ready)"));
            QCOMPARE(QString::fromUtf8(e.what()), e.toString());
            QVERIFY(e.extra().empty());
        }
        const ApiException withStatus(QStringLiteral("x"), 500);
        QCOMPARE(withStatus.toString(), QStringLiteral("ApiException(x, 500)"));
    }

    void restartFailsRequestsInFlightAndTheNextReachesTheNewEngine()
    {
        auto &d1 = *fixture_->engineDouble;
        // Long enough that the request is still open when the engine restarts, so the failure
        // comes from the restart and not from an answer.
        d1.setDelay("GET", QStringLiteral("/api/v1/canned"), std::chrono::seconds(20));
        // A cell that takes the client the way feature cells do.
        const cells::Provider<std::shared_ptr<EngineClient>> user{"user", [](cells::Ref ref) { return requireEngineClient(ref); }};
        auto first = fixture_->container->read(user);
        // Both ways of asking give the same client as long as the engine stays the same.
        QCOMPARE(first, client_);
        first->setSessionToken(QStringLiteral("old-session"));
        // A QCoro task starts running when it is created, so the request goes out here although
        // the result is awaited later.
        auto inFlight = callVerb(first, QStringLiteral("getJson"));
        // Waits until the double has recorded the request. Publishing the restart earlier could
        // hit a request that was never sent.
        QVERIFY(tsy::testing::waitUntil([&] { return !d1.requests().isEmpty(); }));

        fixture_->supervisor().publishState(tsy::testing::restartingState());
        const ApiException e = expectApiException(std::move(inFlight));
        QCOMPARE(e.code(), QStringLiteral("engine_unreachable"));
        QCOMPARE(e.status(), std::optional<int>());
        QVERIFY(first->closed());

        // Has its own launch token, so the check below can tell which engine the new client was
        // made for.
        ed::EngineDouble second(QStringLiteral("launch-token-2"));
        QVERIFY(second.listen());
        auto secondCanned = std::make_shared<Canned>();
        secondCanned->response = answer(200, R"({"engine":2})");
        installCannedRoutes(second, secondCanned);
        fixture_->supervisor().publishState(tsy::testing::readyState(second.port(), second.token()));
        // Reading the same provider again must give a new client, since the first one is closed
        // for good.
        auto next = fixture_->container->read(user);
        QVERIFY(next != first);
        const json::object got = awaitTask(next->getJson(QStringLiteral("/canned")));
        QCOMPARE(got.at("engine").as_int64(), 2);
        // One request only: the call that failed with the old engine is not sent again to the new
        // one.
        QCOMPARE(second.requests().size(), 1);
        // The session token was set on the old client and must not carry over to the new engine.
        QVERIFY(!second.requests().last().headers.contains("authorization"));
        QCOMPARE(second.requests().last().header("X-Engine-Token"), QByteArray("launch-token-2"));
        // Published while the second double still exists, so its client is retired before the
        // double goes out of scope.
        fixture_->supervisor().publishState(tsy::testing::restartingState(2));
    }

    void closedClientRefusesRequests()
    {
        closeEngineClient(*client_);
        // Counted before the call, so the last check shows that the refused request never reached
        // the engine.
        const int before = int(fixture_->engineDouble->requests().size());
        const ApiException e = expectApiException(callVerb(client_, QStringLiteral("postJson")));
        QCOMPARE(e.code(), QStringLiteral("engine_unreachable"));
        QCOMPARE(int(fixture_->engineDouble->requests().size()), before);
    }

    void pathSegmentsAreEncoded_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << "op-1" << "op-1";
        // The slashes are encoded while the dots stay, so the whole id remains one segment and
        // cannot climb to another path.
        QTest::newRow("slash") << "a/../b" << "a%2F..%2Fb";
        QTest::newRow("query and fragment") << "x?y=1#z" << "x%3Fy%3D1%23z";
        QTest::newRow("dots inside") << "v1..2" << "v1..2";
        // The accented letter is two bytes in UTF-8 and becomes two escapes; the space becomes
        // %20, not a plus sign.
        QTest::newRow("space and accent") << "é 1" << "%C3%A9%201";
    }
    void pathSegmentsAreEncoded()
    {
        QFETCH(QString, id);
        QFETCH(QString, encoded);
        QCOMPARE(encodePathSegment(id), encoded);
        // The route echoes the id it received, so the call below checks the full way there and
        // back and not only the encoded text.
        fixture_->engineDouble->route("GET", QStringLiteral("/api/v1/items/{id}"),
                                      [](const ed::Request &r) { return ed::Response::json(json::object{{"id", r.param("id").toStdString()}}); });
        // The double decodes the path before it matches routes, so an id with a "/" cannot
        // round-trip through it; the encoded form above is what the engine receives.
        if (id.contains(QLatin1Char('/')))
            return;
        // Caught here so that a failed request reports the client's message for the row.
        try {
            const json::object got = awaitTask(client_->getJson(QStringLiteral("/items/") + encodePathSegment(id)));
            QCOMPARE(QString::fromStdString(std::string(got.at("id").as_string())), id);
        } catch (const ApiException &e) {
            QFAIL(e.what());
        }
    }

    void idsThatCannotBeASegmentAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        // An empty id would leave "/items/", which names something other than a single item.
        QTest::newRow("empty") << QString();
        // URL handling treats "." and ".." as steps in the path and may remove them, so encoding
        // cannot protect them. Dots inside a longer id are fine.
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
    }
    void idsThatCannotBeASegmentAreRefused()
    {
        QFETCH(QString, id);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodePathSegment(id));
    }

    void retryAfterSeconds_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<std::optional<long long>>("seconds");
        QTest::newRow("whole") << QByteArray(R"({"retry_after_seconds":30})") << std::optional<long long>(30);
        // The fraction is cut off, not rounded: 12.9 gives 12.
        QTest::newRow("fraction truncated") << QByteArray(R"({"retry_after_seconds":12.9})") << std::optional<long long>(12);
        QTest::newRow("absent") << QByteArray("{}") << std::optional<long long>();
        // A number written as text is not converted; it counts as absent.
        QTest::newRow("text") << QByteArray(R"({"retry_after_seconds":"5"})") << std::optional<long long>();
    }
    void retryAfterSeconds()
    {
        QFETCH(QByteArray, extra);
        QFETCH(std::optional<long long>, seconds);
        // Builds the exception directly, with no detail, so only the reading of extra() is under
        // test.
        QCOMPARE(ApiException(QStringLiteral("rate_limited"), 429, {}, parse(extra).as_object()).retryAfterSeconds(), seconds);
    }
};

// Provides a main with an event loop but no GUI, which the network calls and timers need. The
// include after it brings in the meta-object code for the class, which is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestEngineClient)
#include "tst_engine_client.moc"
