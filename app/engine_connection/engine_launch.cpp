#include "engine_connection/engine_launch.h"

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

constexpr std::chrono::milliseconds kConnectTimeout{1000};
constexpr std::chrono::milliseconds kReceiveTimeout{2000};
constexpr std::chrono::milliseconds kStartTimeout{5000};

// QProcess's state signal is private (it carries a QPrivateSignal), which
// QCoro's signal awaiter cannot bind: relay it through a plain signal.
class StateRelay : public QObject {
    Q_OBJECT
public:
    explicit StateRelay(QProcess *process)
    {
        connect(process, &QProcess::stateChanged, this, [this](QProcess::ProcessState) { emit changed(); });
    }
signals:
    void changed();
};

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
    explicit ReplyRelay(QNetworkReply *reply)
    {
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            sent = true;
            emit stepped();
        });
        connect(reply, &QNetworkReply::finished, this, [this] {
            sent = true;
            finished = true;
            emit stepped();
        });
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
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            co_return false;
        co_await async::signalOrTimeout(relay, &ReplyRelay::stepped, left);
    }
    co_return true;
}

// One HTTP exchange on a connection of its own (its own access manager, gone when the
// exchange ends), to a loopback address only and never through a proxy: the request
// carries the launch token. Connecting (up to the request written) gets kConnectTimeout,
// the answer `receiveTimeout`.
QCoro::Task<std::optional<HttpAnswer>> exchange(QUrl url, QByteArray verb, QString token,
                                                std::chrono::milliseconds receiveTimeout)
{
    const QHostAddress address(url.host());
    if (url.scheme() != QLatin1String("http") || (!address.isLoopback() && url.host() != QLatin1String("localhost")))
        co_return std::nullopt;
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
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
        auto answered = waitFor(&relay, [&relay] { return relay.finished; }, receiveTimeout);
        ok = co_await answered;
    }
    if (!ok) {
        reply->abort();
        co_return std::nullopt;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError)
        co_return std::nullopt;
    HttpAnswer answer;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

} // namespace

QCoro::Task<std::unique_ptr<QProcess>> spawnEngine(EngineCommand command)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(command.executable);
    QStringList arguments = command.arguments;
    arguments << QStringLiteral("--parent-pid") << QString::number(QCoreApplication::applicationPid());
    process->setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    process->setProcessEnvironment(environment);
    if (command.workingDirectory)
        process->setWorkingDirectory(*command.workingDirectory);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(QIODevice::ReadWrite);
    // The outcome of the exec arrives as a state change: Running, or NotRunning
    // with the platform's error.
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    StateRelay relay(process.get());
    while (process->state() == QProcess::Starting) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        co_await async::signalOrTimeout(&relay, &StateRelay::changed, left);
    }
    if (process->state() != QProcess::Running) {
        const QString message = process->state() == QProcess::Starting ? QStringLiteral("the engine did not start within 5s")
                                                                        : process->errorString();
        process->kill();
        throw EngineSpawnError(message);
    }
    co_return process;
}

QString randomLaunchToken()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString engineBaseUrl(int port) { return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port); }

QCoro::Task<std::optional<EngineHealth>> probeEngineHealth(QString baseUrl, QString token)
{
    auto sent = exchange(QUrl(baseUrl + QStringLiteral("/health")), "GET", token, kReceiveTimeout);
    const std::optional<HttpAnswer> answer = co_await sent;
    if (!answer || answer->status != 200)
        co_return std::nullopt;
    const QByteArray &body = answer->body;
    boost::system::error_code error;
    const boost::json::value parsed = boost::json::parse(std::string_view(body.constData(), std::size_t(body.size())), error);
    const auto *object = error ? nullptr : parsed.if_object();
    if (!object)
        co_return std::nullopt;
    const auto *status = object->if_contains("status");
    if (!status || !status->is_string() || status->get_string() != "ok")
        co_return std::nullopt;
    EngineHealth health;
    if (const auto *version = object->if_contains("engine_version")) {
        if (!version->is_string())
            co_return std::nullopt;
        health.engineVersion = QString::fromUtf8(version->get_string().data(), qsizetype(version->get_string().size()));
    }
    if (const auto *instance = object->if_contains("instance_id")) {
        if (!instance->is_string())
            co_return std::nullopt;
        health.instanceId = QString::fromUtf8(instance->get_string().data(), qsizetype(instance->get_string().size()));
    }
    co_return health;
}

QCoro::Task<> sendEngineShutdown(QString baseUrl, QString token, std::chrono::milliseconds timeout)
{
    auto sent = exchange(QUrl(baseUrl + QStringLiteral("/system/shutdown")), "POST", token,
                         std::min(timeout, kReceiveTimeout));
    const std::optional<HttpAnswer> answer = co_await sent;
    Q_UNUSED(answer);
}

} // namespace tsy::engine

#include "engine_launch.moc"
