#include "engine_connection/engine_launch.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcorosignal.h>

#include <boost/json.hpp>

#include <array>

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

// One HTTP/1.1 exchange on a connection of its own, closed when it ends. The
// request carries X-Engine-Token and nothing else of ours (Host and
// Connection: close are the protocol's). Straight on a socket: it costs the
// start of the engine nothing noticeable, and no proxy ever sees the token.
QCoro::Task<std::optional<HttpAnswer>> exchange(QUrl url, QByteArray verb, QString token,
                                                std::chrono::milliseconds receiveTimeout)
{
    QTcpSocket socket;
    // An address literal is connected to directly, without a name lookup.
    const QHostAddress address(url.host());
    auto connecting = address.isNull()
                          ? qCoro(socket).connectToHost(url.host(), quint16(url.port(80)), QIODevice::ReadWrite,
                                                        QAbstractSocket::AnyIPProtocol, kConnectTimeout)
                          : qCoro(socket).connectToHost(address, quint16(url.port(80)), QIODevice::ReadWrite, kConnectTimeout);
    if (!co_await connecting)
        co_return std::nullopt;
    const QByteArray request = verb + ' ' + url.path(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\n"
                               + "Host: " + url.authority().toUtf8() + "\r\n"
                               + "X-Engine-Token: " + token.toUtf8() + "\r\n"
                               + "Connection: close\r\n"
                               + (verb == "GET" ? QByteArray() : QByteArray("Content-Length: 0\r\n")) + "\r\n";
    socket.write(request);

    const auto deadline = std::chrono::steady_clock::now() + receiveTimeout;
    QByteArray received;
    qsizetype headEnd = -1;
    qsizetype expected = -1; // the whole answer's size, once Content-Length is known
    for (;;) {
        received += socket.readAll();
        if (headEnd < 0 && (headEnd = received.indexOf("\r\n\r\n")) >= 0) {
            for (const QByteArray &line : received.left(headEnd).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                    expected = headEnd + 4 + line.mid(colon + 1).trimmed().toLongLong();
            }
        }
        if (headEnd >= 0 && expected >= 0 && received.size() >= expected)
            break;
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            co_return std::nullopt;
        auto waiting = qCoro(socket).waitForReadyRead(left);
        co_await waiting;
    }
    socket.abort();
    if (headEnd < 0)
        co_return std::nullopt;
    const QList<QByteArray> statusLine = received.left(received.indexOf("\r\n")).split(' ');
    if (statusLine.size() < 2 || !statusLine.at(0).startsWith("HTTP/1."))
        co_return std::nullopt;
    HttpAnswer answer;
    answer.status = statusLine.at(1).toInt();
    answer.body = received.mid(headEnd + 4, expected >= 0 ? expected - headEnd - 4 : -1);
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
        auto changed = qCoro(&relay, &StateRelay::changed, left);
        co_await changed;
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
