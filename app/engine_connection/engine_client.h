// The one way the interface calls the engine's HTTP API. One client per engine
// start: it carries the launch token on every request and, while the user is
// signed in, the session token. Every failure reaches the caller as ApiException.
#pragma once

#include "engine_connection/api_exception.h"
#include "platform/cells/cells.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QSet>
#include <QString>
#include <QUrl>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkReply;
class QNetworkRequest;

namespace tsy::engine {

// Query parameters in order. Entries that are null or the empty text are left out;
// texts are sent as they are, numbers and flags in their JSON form, and each element
// of a list as its own entry under the same key.
using Query = boost::json::object;
// Form fields of a multipart upload, in order.
using FormFields = std::vector<std::pair<QString, QString>>;

class EngineClient : public std::enable_shared_from_this<EngineClient> {
public:
    // Use create(): requests keep the client alive while they run.
    static std::shared_ptr<EngineClient> create(int port, QString launchToken);
    ~EngineClient();
    EngineClient(const EngineClient &) = delete;
    EngineClient &operator=(const EngineClient &) = delete;

    // "http://127.0.0.1:<port>/api/v1"
    const QUrl &baseUrl() const { return baseUrl_; }
    int port() const { return port_; }

    // Read when each request is built: a change applies from the next request on.
    const std::optional<QString> &sessionToken() const { return sessionToken_; }
    void setSessionToken(std::optional<QString> token) { sessionToken_ = std::move(token); }
    // Called (not awaited) before the ApiException of an answer that means the session is gone.
    // Called with the refusal and the session token the refused request carried (none
    // when it went without): a late answer to an older session must not end a newer one.
    using SessionLostHook = std::function<void(const ApiException &, const std::optional<QString> &sentToken)>;
    void setOnSessionLost(SessionLostHook hook) { onSessionLost_ = std::move(hook); }

    // The verbs. Paths begin with "/". A JSON answer that is not an object gives an empty object.
    QCoro::Task<boost::json::object> getJson(QString path, Query query = {});
    QCoro::Task<boost::json::object> postJson(QString path, std::optional<boost::json::value> body = {},
                                              Query query = {});
    QCoro::Task<boost::json::object> putJson(QString path, std::optional<boost::json::value> body = {});
    QCoro::Task<boost::json::object> patchJson(QString path, boost::json::object body);
    QCoro::Task<> deleteRequest(QString path);
    QCoro::Task<boost::json::object> deleteJson(QString path);
    QCoro::Task<QByteArray> postForBytes(QString path, std::optional<boost::json::object> body = {});
    QCoro::Task<QByteArray> getBytes(QString path, Query query = {});
    // Multipart form: each field in order (a field named "file" is dropped), then "file".
    QCoro::Task<boost::json::object> uploadFile(QString path, QByteArray fileBytes, QString fileName,
                                                FormFields fields = {});

    // How long a request may take once sent before it fails with "engine_unreachable"
    // (120 s unless a test shortens it); applies from the next request on.
    void setTransferTimeout(std::chrono::milliseconds timeout) { transferTimeout_ = timeout; }

    // Aborts every request in flight (they fail with "engine_unreachable"); later requests fail the same way.
    void close();
    bool closed() const { return closed_; }

private:
    EngineClient(int port, QString launchToken);

    struct Body;
    // Sends one request and gives the answer's bytes, or throws ApiException.
    QCoro::Task<QByteArray> guardEngineCall(QByteArray verb, QString path, Query query, std::shared_ptr<Body> body);
    QNetworkRequest buildRequest(const QString &path, const Query &query) const;
    void reportSessionLost(const ApiException &error, const std::optional<QString> &sentToken) const;

    int port_;
    QString launchToken_;
    QUrl baseUrl_;
    std::optional<QString> sessionToken_;
    std::chrono::milliseconds transferTimeout_;
    SessionLostHook onSessionLost_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QSet<QNetworkReply *> inFlight_;
    bool closed_ = false;
};

// --- helpers shared with the tests and the rest of the connection code

// The decoded answer when it is a JSON object, else an empty object.
boost::json::object jsonObjectOrEmpty(const QByteArray &bytes);
// The query text with every key and value percent-encoded ("+", "&", "=" included).
QByteArray encodeQuery(const Query &query);
// A value for a quoted Content-Disposition parameter: '%', '"', '\\', CR and LF are
// percent-encoded, so a name can neither close the quotes nor start a header or a part.
QByteArray encodeDispositionParameter(const QString &value);
// The exception for a non-2xx answer (status 0 when there was none).
ApiException apiExceptionFromAnswer(int status, const QByteArray &body);
// The exception for a request that got no answer.
ApiException apiExceptionFromTransportError(const QString &message);
// 401 with "session_locked", "invalid_session" or "not_authenticated".
bool isSessionLost(const ApiException &error);

// --- cells

// The transfer time-out every new client gets (120 s); tests of a frozen engine shorten it.
extern const cells::Provider<std::chrono::milliseconds> engineClientTimeoutProvider;

// The client of the engine that is usable now, or null. Rebuilt at every change of the
// published EngineState; the previous client is closed at that moment.
extern const cells::Provider<std::shared_ptr<EngineClient>> engineClientProvider;

// For cells: watches engineClientProvider and gives the client, or throws ApiException
// "engine_unreachable" / "engine not ready".
std::shared_ptr<EngineClient> requireEngineClient(cells::Ref &ref);
// For one-off screen actions: reads the client once, without watching; fails the same way.
std::shared_ptr<EngineClient> requireEngineClientForScreen(cells::Container &container);
// Closes the client's connections at once, cancelling its requests in flight.
void closeEngineClient(EngineClient &client);

} // namespace tsy::engine
