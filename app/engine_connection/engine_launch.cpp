/*
 * Starts the engine as a child process, makes launch tokens, and asks a running engine for its
 * health or to shut down. Both requests go through one exchange helper, which gives nothing when
 * the URL is refused, time runs out or no HTTP status arrives, and otherwise hands over whatever
 * status came. Judging a health answer is kept apart from the network, so that every refusal
 * carries a reason in words. A failed start throws, whereas a failed probe is an ordinary result
 * without health.
 */
#include "engine_connection/engine_launch.h"
#include "platform/text/text.h"

#include "platform/process/process.h"
#include "platform/async/async.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrl>


#include <boost/json.hpp>

#include <array>
#include <functional>

namespace tsy::engine {

namespace {

// Connecting and receiving are timed one after the other, so a health probe waits at most about 1
// s + 2 s = 3 s.
constexpr std::chrono::milliseconds kConnectTimeout{1000};
constexpr std::chrono::milliseconds kReceiveTimeout{2000};
constexpr std::chrono::milliseconds kStartTimeout{5000};

struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// A /health or shutdown answer is a few hundred bytes; anything far larger is not the engine.
constexpr qint64 kMaxAnswerBytes = 1 << 20;

// What an exchange waits for next: the request written (so connected), or the end.
class ReplyRelay : public QObject {
    Q_OBJECT
public:
    // Tracks a reply through two flags and emits stepped after each change, which makes a waiter
    // test its condition again.
    explicit ReplyRelay(QNetworkReply *reply)
    {
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            sent = true;
            emit stepped();
        });
        // Sets sent as well: a request that fails before it was written, such as a refused
        // connection, then ends the connect wait at once instead of using up its timeout.
        connect(reply, &QNetworkReply::finished, this, [this] {
            sent = true;
            finished = true;
            emit stepped();
        });
        // The total is -1 while the length is unknown, so the bytes received are checked too. The
        // abort finishes the reply as cancelled, which exchange turns into no answer.
        connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
            if (received > kMaxAnswerBytes || total > kMaxAnswerBytes)
                reply->abort();
        });
    }
    bool sent = false;
    bool finished = false;
signals:
    void stepped();
};

// Waits until `done()` holds or `timeout` passes, on the event loop.
QCoro::Task<bool> waitFor(ReplyRelay *relay, std::function<bool()> done, std::chrono::milliseconds timeout)
{
    // The deadline is on the steady clock, so a change of the system time neither shortens nor
    // extends the wait.
    co_return co_await async::waitUntil(relay, &ReplyRelay::stepped, std::move(done), std::chrono::steady_clock::now() + timeout);
}

// One HTTP exchange on a connection of its own (its own access manager, gone when the
// exchange ends), to a loopback address only and never through a proxy: the request
// carries the launch token. Connecting (up to the request written) gets kConnectTimeout,
// the answer `receiveTimeout`.
QCoro::Task<std::optional<HttpAnswer>> exchange(QUrl url, QByteArray verb, QString token,
                                                std::chrono::milliseconds receiveTimeout)
{
    // The name "localhost" does not parse as an address and is therefore compared separately. The
    // check comes first, so the token is not put on a request to another host.
    const QHostAddress address(url.host());
    if (url.scheme() != QLatin1String("http") || (!address.isLoopback() && url.host() != QLatin1String("localhost")))
        co_return std::nullopt;
    // Declaration order matters here: the relay is destroyed first, then the reply, then the
    // manager that created it.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    // A redirect comes back as a plain 3xx answer, so the token does not follow it elsewhere.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    request.setRawHeader("X-Engine-Token", token.toUtf8());
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (verb != "GET")
        request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, verb));
    ReplyRelay relay(reply.get());
    auto connected = waitFor(&relay, [&relay] { return relay.sent; }, kConnectTimeout);
    bool ok = co_await connected;
    if (ok) {
        // The receive time starts only now. If the reply finished during the first wait, the
        // condition already holds.
        auto answered = waitFor(&relay, [&relay] { return relay.finished; }, receiveTimeout);
        ok = co_await answered;
    }
    if (!ok) {
        reply->abort();
        co_return std::nullopt;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only cancellation is singled out, because Qt also reports an error for answers such as 404
    // or 500, and those must reach the caller with their status. A cancelled reply may have a
    // status but only part of its body.
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError)
        co_return std::nullopt;
    HttpAnswer answer;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

} // namespace

// Gives the caller ownership of a process that has started. On failure the process is killed and
// EngineSpawnError is thrown.
QCoro::Task<std::unique_ptr<QProcess>> spawnEngine(EngineCommand command)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(command.executable);
    QStringList arguments = command.arguments;
    arguments << QStringLiteral("--parent-pid") << QString::number(QCoreApplication::applicationPid());
    process->setArguments(arguments);
    // Extends the inherited environment rather than replacing it. The two Python settings make
    // output arrive as it is written and in UTF-8 whatever the system locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    process->setProcessEnvironment(environment);
    if (command.workingDirectory)
        process->setWorkingDirectory(*command.workingDirectory);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(QIODevice::ReadWrite);
    const bool started = co_await tsy::process::awaitStarted(process.get(), kStartTimeout);
    if (!started) {
        // Read before kill(), which can change the state. Still starting means the time ran out;
        // any other state means the start itself failed. The "5s" in the text repeats
        // kStartTimeout and has to change with it.
        const QString message = process->state() == QProcess::Starting ? QStringLiteral("the engine did not start within 5s")
                                                                        : process->errorString();
        process->kill();
        throw EngineSpawnError(message);
    }
    co_return process;
}

QString randomLaunchToken()
{
    // 8 words of 32 bits from the system's generator are 32 bytes, or 256 bits. Base64 makes 44
    // characters of them, 43 without the trailing "=", all of them usable in a header.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Has no trailing slash, because the callers append paths that begin with one.
QString engineBaseUrl(int port) { return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port); }

// The checks run in order and the first that fails gives the reason, so a result has either health
// or a reason. {"status":"ok"} alone is enough; version and instance may be missing, but
// {"status":"ok","engine_version":3} is refused.
HealthProbe readHealthAnswer(int status, const QByteArray &body)
{
    const auto refused = [](QString why) { return HealthProbe{std::nullopt, std::move(why)}; };
    if (status != 200)
        return refused(QStringLiteral("status %1").arg(status));
    boost::system::error_code error;
    const boost::json::value parsed = boost::json::parse(std::string_view(body.constData(), std::size_t(body.size())), error);
    if (error) {
        // The start of what came, as a PORT line that does not parse is logged: what answered.
        const QByteArray start = body.left(160);
        return refused(QStringLiteral("not JSON (") + QString::fromStdString(error.message()) + QStringLiteral("): \"")
                       + text::oneLine(text::fromUtf8Text(std::string_view(start.constData(), std::size_t(start.size()))), 80)
                       + QLatin1Char('"'));
    }
    const auto *object = parsed.if_object();
    if (!object)
        return refused(QStringLiteral("not a JSON object"));
    const auto *state = object->if_contains("status");
    if (!state || !state->is_string())
        return refused(QStringLiteral("no \"status\" text"));
    // The foreign text is cut to 80 characters to keep the reason short.
    if (state->get_string() != "ok")
        return refused(QStringLiteral("status \"") + text::fromUtf8Text(state->get_string()).left(80) + QLatin1Char('"'));
    EngineHealth health;
    if (const auto *version = object->if_contains("engine_version")) {
        if (!version->is_string())
            return refused(QStringLiteral("\"engine_version\" is not a text"));
        health.engineVersion = text::fromUtf8Text(version->get_string());
    }
    if (const auto *instance = object->if_contains("instance_id")) {
        if (!instance->is_string())
            return refused(QStringLiteral("\"instance_id\" is not a text"));
        health.instanceId = text::fromUtf8Text(instance->get_string());
    }
    return HealthProbe{std::move(health), {}};
}

// "no answer" covers a refused URL, either timeout, a failed connection and an oversized body
// alike.
QCoro::Task<HealthProbe> probeEngineHealthExplained(QString baseUrl, QString token)
{
    auto sent = exchange(QUrl(baseUrl + QStringLiteral("/health")), "GET", token, kReceiveTimeout);
    const std::optional<HttpAnswer> answer = co_await sent;
    if (!answer)
        co_return HealthProbe{std::nullopt, QStringLiteral("no answer")};
    co_return readHealthAnswer(answer->status, answer->body);
}

QCoro::Task<std::optional<EngineHealth>> probeEngineHealth(QString baseUrl, QString token)
{
    auto probe = probeEngineHealthExplained(std::move(baseUrl), std::move(token));
    HealthProbe result = co_await probe;
    co_return std::move(result.health);
}

// The timeout limits only the wait for the answer and is capped at 2 s: 500 ms stays 500 ms, 10 s
// becomes 2 s. Connecting may add up to 1 s before it.
QCoro::Task<> sendEngineShutdown(QString baseUrl, QString token, std::chrono::milliseconds timeout)
{
    auto sent = exchange(QUrl(baseUrl + QStringLiteral("/system/shutdown")), "POST", token,
                         std::min(timeout, kReceiveTimeout));
    const std::optional<HttpAnswer> answer = co_await sent;
    // The outcome is dropped, so the caller cannot tell from this call whether the engine
    // accepted.
    Q_UNUSED(answer);
}

} // namespace tsy::engine

#include "engine_launch.moc"
