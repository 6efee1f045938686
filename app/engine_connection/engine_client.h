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

// How long a request may go without a byte of its answer before it fails with
// "engine_unreachable". A read the engine does not answer gives way soon, so its screen
// offers Retry; exports, AI, backups, restores, updates, uploads and downloads may rightly
// take long, so every call but getJson has the longer limit.
struct EngineClientTimeouts {
    std::chrono::milliseconds read = std::chrono::seconds(20);    // getJson
    std::chrono::milliseconds lengthy = std::chrono::seconds(120); // every other verb, and getJson asked to wait
};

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

    // Which limit a request has (see EngineClientTimeouts).
    enum class Wait { read, lengthy };

    // The verbs. Paths begin with "/". The verbs that give an object fail with the
    // ApiException "malformed_response" when the answer is not a JSON object, except a
    // 204 (No Content), which gives an empty object.
    // A read has the read limit; a GET that does work (a check of the whole database) asks for lengthy.
    QCoro::Task<boost::json::object> getJson(QString path, Query query = {}, Wait wait = Wait::read);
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

    // Applies from the next request on.
    void setTimeouts(EngineClientTimeouts timeouts) { timeouts_ = timeouts; }
    const EngineClientTimeouts &timeouts() const { return timeouts_; }

    // Aborts every request in flight (they fail with "engine_unreachable"); later requests fail the same way.
    void close();
    bool closed() const { return closed_; }

private:
    EngineClient(int port, QString launchToken);

    struct Body;
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    // Sends one request and gives the 2xx answer, or throws ApiException.
    QCoro::Task<Answer> guardEngineCall(QByteArray verb, QString path, Query query, std::shared_ptr<Body> body,
                                        Wait wait = Wait::lengthy);
    // The answer's JSON object, or the "malformed_response" failure (logged with verb and path).
    static boost::json::object objectAnswer(const QByteArray &verb, const QString &path, const Answer &answer);
    QNetworkRequest buildRequest(const QString &path, const Query &query) const;
    void reportSessionLost(const ApiException &error, const std::optional<QString> &sentToken) const;

    int port_;
    QString launchToken_;
    QUrl baseUrl_;
    std::optional<QString> sessionToken_;
    EngineClientTimeouts timeouts_;
    SessionLostHook onSessionLost_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QSet<QNetworkReply *> inFlight_;
    bool closed_ = false;
};

// --- helpers shared with the tests and the rest of the connection code

// The decoded answer when it is a JSON object, else nothing.
std::optional<boost::json::object> jsonObjectOf(const QByteArray &bytes);
// The query text with every key and value percent-encoded ("+", "&", "=" included).
QByteArray encodeQuery(const Query &query);
// A value for a quoted Content-Disposition parameter: '%', '"', '\\', CR and LF are
// percent-encoded, so a name can neither close the quotes nor start a header or a part.
QByteArray encodeDispositionParameter(const QString &value);
// The exception for a non-2xx answer (status 0 when there was none).
ApiException apiExceptionFromAnswer(int status, const QByteArray &body);
// The exception for a request that got no answer.
ApiException apiExceptionFromTransportError(const QString &message);
// The exception for a 2xx answer that is not the JSON object the verb gives: code
// "malformed_response", the status, a detail naming the verb and path (never the body).
ApiException malformedAnswer(const QByteArray &verb, const QString &path, int status);
// 401 with "session_locked", "invalid_session" or "not_authenticated".
bool isSessionLost(const ApiException &error);

// --- cells

// The limits every new client gets (20 s for reads, 120 s for the rest); tests shorten them.
extern const cells::Provider<EngineClientTimeouts> engineClientTimeoutProvider;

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
