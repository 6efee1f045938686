#include "engine_connection/engine_launch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <boost/json.hpp>

#include <array>

namespace tsy::engine {

namespace {

constexpr std::chrono::milliseconds kConnectTimeout{1000};
constexpr std::chrono::milliseconds kReceiveTimeout{2000};

// One request on a manager of its own, so its connection is made for it and
// closed with it. The loopback engine is never reached through a proxy: the
// token must not leave the machine.
QCoro::Task<std::unique_ptr<QNetworkReply>> sendOnce(QNetworkAccessManager &manager, QNetworkRequest request,
                                                     QByteArray verb, std::chrono::milliseconds timeout)
{
    manager.setProxy(QNetworkProxy::NoProxy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(int(kReceiveTimeout.count()));
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, verb));
    // The transfer time-out covers silence; this bounds the whole exchange.
    QTimer guard;
    guard.setSingleShot(true);
    QNetworkReply *raw = reply.get();
    QObject::connect(&guard, &QTimer::timeout, raw, &QNetworkReply::abort);
    guard.start(timeout);
    if (!reply->isFinished()) {
        auto finished = qCoro(raw).waitForFinished();
        co_await finished;
    }
    co_return reply;
}

} // namespace

std::unique_ptr<QProcess> spawnEngine(const EngineCommand &command)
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
    // The child is forked and exec'd inside start(); this only collects the
    // result of the exec, it does not run an event loop.
    if (!process->waitForStarted(5000)) {
        const QString message = process->errorString();
        throw EngineSpawnError(message);
    }
    return process;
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
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(baseUrl + QStringLiteral("/health"))};
    request.setRawHeader("X-Engine-Token", token.toUtf8());
    auto sent = sendOnce(manager, request, "GET", kConnectTimeout + kReceiveTimeout);
    std::unique_ptr<QNetworkReply> reply = co_await sent;
    if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    const QByteArray body = reply->readAll();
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
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(baseUrl + QStringLiteral("/system/shutdown"))};
    request.setRawHeader("X-Engine-Token", token.toUtf8());
    auto sent = sendOnce(manager, request, "POST", std::min(timeout, kConnectTimeout + kReceiveTimeout));
    std::unique_ptr<QNetworkReply> reply = co_await sent;
    Q_UNUSED(reply);
}

} // namespace tsy::engine
