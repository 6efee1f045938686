// Starting the engine process and the health handshake that proves the
// answering process is the one just started.
#pragma once

#include "engine_connection/engine_locator.h"

#include <QProcess>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tsy::engine {

// The version the engine must report on /health.
inline const QString kAppVersion = QStringLiteral(TSY_APP_VERSION);

// Raised by spawnEngine when the platform refuses to start the program.
class EngineSpawnError : public std::runtime_error {
public:
    explicit EngineSpawnError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Starts the engine directly (never through a shell) with piped standard input,
// output and error. The arguments get "--parent-pid <our pid>" appended; the
// environment is ours plus PYTHONUNBUFFERED=1 and PYTHONIOENCODING=utf-8.
// The returned process has started; throws EngineSpawnError otherwise. The start
// is awaited on the event loop, never blocking it.
QCoro::Task<std::unique_ptr<QProcess>> spawnEngine(EngineCommand command);

// 32 bytes from the system's secure random source, base64url without padding:
// 43 characters. Used for the launch token and the instance nonce.
QString randomLaunchToken();

// An accepted /health answer.
struct EngineHealth {
    QString engineVersion; // empty when the answer has none
    std::optional<QString> instanceId;
    bool operator==(const EngineHealth &) const = default;
};

// "http://127.0.0.1:<port>/api/v1"
QString engineBaseUrl(int port);

// GET <baseUrl>/health with only X-Engine-Token, on a connection of its own,
// connect time-out 1 s and receive time-out 2 s. Accepted: status 200, a JSON
// object whose "status" is "ok" and whose "engine_version" and "instance_id",
// when present, are texts. Anything else gives nothing; it never throws.
QCoro::Task<std::optional<EngineHealth>> probeEngineHealth(QString baseUrl, QString token);

// A probe's outcome with the reason a refused one was refused ("no answer", "status 503",
// "not a JSON object", …), so that a failed start can say why.
struct HealthProbe {
    std::optional<EngineHealth> health;
    QString refusal; // empty when accepted
};
QCoro::Task<HealthProbe> probeEngineHealthExplained(QString baseUrl, QString token);
// Judges one /health answer (status and body) as the probe does.
HealthProbe readHealthAnswer(int status, const QByteArray &body);

// POST <baseUrl>/system/shutdown, no body, only X-Engine-Token, on a connection
// of its own, within `timeout` at most. The answer and any error are ignored.
QCoro::Task<> sendEngineShutdown(QString baseUrl, QString token,
                                 std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

} // namespace tsy::engine
