// An in-memory stand-in for the engine: a small HTTP/1.1 server on the loopback
// address with routes by method and path, answers now or later, WebSocket
// upgrades on the same port, and a control path for tests.
//
// Route sets live in files of their own and register themselves:
//
//   static const tsy::enginedouble::RouteSet accounts{"accounts", [](EngineDouble &d) {
//       d.route("GET", "/api/v1/accounts/{id}", [](const Request &r) {
//           return Response::json({{"id", r.param("id").toStdString()}});
//       });
//   }};
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <boost/json.hpp>

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace tsy::enginedouble {

inline constexpr const char *kApiPrefix = "/api/v1";
inline constexpr const char *kControlPrefix = "/__control/";

struct Request {
    QByteArray method;                     // "GET", "POST", …
    QString path;                          // decoded, without the query
    QString rawPath;                       // as sent: routes match on it, so an encoded "/" stays inside its segment
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QHash<QString, QString> params;        // the {name} parts of the route's pattern

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QString param(const QString &name) const { return params.value(name); }
    // The body as JSON; null when it is empty or not JSON.
    boost::json::value json() const;
};

struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool chunked = false; // sent with Transfer-Encoding: chunked, in small chunks, without Content-Length

    static Response json(const boost::json::value &value, int status = 200);
    static Response noContent() { return Response{204, {}, {}, {}}; }
    // {"detail": "<detail>"}
    static Response error(int status, const QString &detail);
};

class Connection;

// A handle on one request's answer; copy it, keep it, send later. The first
// send() wins; a send after the client went away is dropped.
class Responder {
public:
    Responder() = default;
    explicit Responder(QPointer<Connection> connection, std::shared_ptr<bool> answered)
        : connection_(std::move(connection)), answered_(std::move(answered))
    {
    }
    void send(const Response &response) const;
    bool answered() const { return answered_ && *answered_; }
    // The same answer handle, whose answer goes through `rewrite` before it is sent.
    Responder rewritten(std::function<Response(Response)> rewrite) const;

private:
    QPointer<Connection> connection_;
    std::shared_ptr<bool> answered_;
    std::shared_ptr<std::function<Response(Response)>> rewrite_;
};

using Handler = std::function<Response(const Request &)>;
using LaterHandler = std::function<void(const Request &, Responder)>;
// The socket is owned by the double; the handler keeps the pointer as long as it wants.
using SocketHandler = std::function<void(QWebSocket *, const Request &)>;

// The error a route answers instead of its own answer, for its next `count` requests.
// The body is {"code": …, "detail": …} (each only when given) followed by the keys of
// `extra`, which is where the engine puts an error's further fields.
struct Fault {
    int status = 500;
    QString code;
    QString detail;
    boost::json::object extra;
    int count = 1;
};

// How a fault is played, when not as that error.
struct FaultPlay {
    std::optional<QByteArray> rawBody;  // sent as it is, as application/json, with the fault's status
    std::chrono::milliseconds after{0}; // the answer (the fault's or the route's) waits this long
    bool routeAnswers = false;          // the route answers (late, by `after`): no error of its own
    bool never = false;                 // no answer at all: the client waits until it gives up
    bool kill = false;                  // the process holding the double ends with SIGKILL
};

// A check run before the route it guards; an answer it gives replaces the route's.
using Guard = std::function<std::optional<Response>(const Request &)>;

// One item of a list in a route's answer made unreadable, for its next `count` answers:
// at `index` of the array at the JSON pointer `list` ("/items", "/columns/0/items"),
// `insert` is put before the element there (at the end when the list is shorter), or the
// element gets the keys of `set`, or it becomes `replace`, in that order of preference.
struct Spoil {
    std::string list = "/items";
    std::size_t index = 0;
    std::optional<boost::json::value> insert = {};
    boost::json::object set = {};
    boost::json::value replace = "not an item";
    int count = 1;
    // In-process: when set, gets the answer as the route gave it, before the spoiling.
    std::shared_ptr<boost::json::value> original = {};
};

class EngineDouble;

// A group of routes, installed into every EngineDouble created after its registration.
class RouteSet {
public:
    RouteSet(const char *name, std::function<void(EngineDouble &)> install);
};

class EngineDouble : public QObject {
    Q_OBJECT
public:
    // API requests and control requests must carry X-Engine-Token = token.
    explicit EngineDouble(QString token, QObject *parent = nullptr);
    ~EngineDouble() override;

    // Listens on 127.0.0.1 (port 0: any free port).
    bool listen(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const; // http://127.0.0.1:<port>/api/v1
    const QString &token() const { return token_; }

    // Routes. A pattern is a path whose segments may be {name} parameters.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    void routeLater(const QByteArray &method, const QString &pattern, LaterHandler handler);
    // Upgrades GET <pattern> with "Upgrade: websocket" to a WebSocket on the same port.
    void webSocket(const QString &pattern, SocketHandler handler);
    // POST /__control/<action> (token-checked, loopback only): test control of a running double.
    void control(const QString &action, Handler handler);
    // A second token /__control accepts (only there): a test outside the process that launched
    // the double, which does not know the launch token, drives it with this one.
    void setControlToken(QString token) { controlToken_ = std::move(token); }
    // Runs `check` before the route of METHOD path (a pattern, as in route), after any fault.
    void guard(const QByteArray &method, const QString &pattern, Guard check);

    // Answers to METHOD path (a pattern, as in route) wait this long; 0 removes the delay.
    void setDelay(const QByteArray &method, const QString &pattern, std::chrono::milliseconds delay);
    // The next fault.count requests of METHOD path (a pattern, as in route) answer the fault's error,
    // whether or not a route serves them, after the route's delay if it has one; count 0 removes it.
    // A later fault for the same method and pattern replaces the earlier one.
    void setFault(const QByteArray &method, const QString &pattern, Fault fault, FaultPlay play = {});
    // The next spoil.count answers of METHOD path (a pattern) have one list item spoilt; a later
    // spoil for the same method and pattern replaces the earlier one, count 0 removes it.
    void setSpoil(const QByteArray &method, const QString &pattern, Spoil spoil);
    // In-process: every answer a route gives to an API request passes through `rewrite`
    // (after any spoil) before it is sent; an empty one removes it. Faults are not rewritten.
    using AnswerRewrite = std::function<Response(const Request &, Response)>;
    void setAnswerRewrite(AnswerRewrite rewrite) { answerRewrite_ = std::move(rewrite); }
    // Every request (method, path, headers) as one JSON line in this file;
    // X-Engine-Token is written as "valid" or "invalid" and a sent Authorization as "present",
    // never their values; the line's own "authorization" says "present" or "absent".
    void setRequestLog(const QString &file);
    // Everything received so far (for tests that run the double in-process).
    const QList<Request> &requests() const { return received_; }
    // Forgets them: a long run in-process (a bench's loop of visits) would otherwise keep them all.
    void forgetRequests() { received_.clear(); }

    // State of the route sets: one object of each type per double.
    template <class T>
    T &data()
    {
        auto &slot = data_[std::type_index(typeid(T))];
        if (!slot.has_value())
            slot = std::make_shared<T>();
        return *std::any_cast<std::shared_ptr<T> &>(slot);
    }

    // Internal: called by a connection for each complete request.
    void dispatch(Request request, Responder responder);
    // Internal: a GET with "Upgrade: websocket" to a WebSocket route, with the token.
    bool canUpgrade(const Request &request) const;
    void upgrade(const Request &request, QTcpSocket *socket);

signals:
    void requestReceived();
    // An answer to a request of this method is about to be written (its handler has run).
    void answering(const QByteArray &method);
    // POST /api/v1/system/shutdown was answered (unless told to ignore it).
    void shutdownRequested();

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        LaterHandler handler;
    };
    struct SocketRoute {
        QStringList segments;
        SocketHandler handler;
    };
    struct Delay {
        QByteArray method;
        QStringList segments;
        std::chrono::milliseconds delay;
    };
    struct PendingFault {
        QByteArray method;
        QStringList segments;
        Fault fault;
        FaultPlay play;
    };
    struct RouteGuard {
        QByteArray method;
        QStringList segments;
        Guard check;
    };
    struct PendingSpoil {
        QByteArray method;
        QStringList segments;
        Spoil spoil;
    };
    std::chrono::milliseconds delayFor(const Request &request) const;
    // The pending fault of this request, counted down; nothing when none is pending.
    std::optional<PendingFault> takeFault(const Request &request);
    bool faultPending(const Request &request) const;
    // Plays a fault taken for this request; false when the route is still to answer.
    bool playFault(const PendingFault &fault, const Request &request, const Responder &responder);
    static Response faultAnswer(const PendingFault &fault);
    std::optional<Spoil> takeSpoil(const Request &request);
    // The {name} parts decoded; matched on the path as sent, so "a%2Fb" is one segment.
    static std::optional<QHash<QString, QString>> match(const QStringList &segments, const Request &request);
    void logRequest(const Request &request);
    void acceptWebSockets();
    bool tokenValid(const Request &request) const;
    bool controlTokenValid(const Request &request) const;

    QString token_;
    QString controlToken_;
    QTcpServer *server_ = nullptr;
    QWebSocketServer *sockets_ = nullptr;
    std::vector<Route> routes_;
    std::vector<SocketRoute> socketRoutes_;
    std::map<QString, Handler> controls_;
    std::vector<Delay> delays_;
    std::vector<PendingFault> faults_;
    std::vector<RouteGuard> guards_;
    std::vector<PendingSpoil> spoils_;
    AnswerRewrite answerRewrite_;
    QString requestLog_;
    QList<Request> received_;
    std::map<std::type_index, std::any> data_;
};

// How the core routes answer /health and /system/shutdown (EngineDouble::data<HealthBehaviour>()).
struct HealthBehaviour {
    QString nonce;                    // echoed as instance_id unless instanceId is set
    std::optional<QString> instanceId;
    QString version = QStringLiteral("2.1.0");
    QString status = QStringLiteral("ok");
    std::optional<QByteArray> rawBody; // answered as is, status 200
    bool neverAnswer = false;          // the request stays open, unanswered
    bool ignoreShutdown = false;       // answer the shutdown call, then go on running
    bool chunked = false;              // /health answered with Transfer-Encoding: chunked
};

} // namespace tsy::enginedouble
