/*
 * Runs a local HTTP/1.1 and WebSocket server that answers from registered handlers. A Connection
 * cuts one request at a time out of its socket and passes it with a Responder to dispatch(), which
 * logs it, checks the token, plays a pending fault or picks a route, and runs the guards ahead of
 * the handler. The answer returns through the Responder, at once or after a timer, and
 * Connection::send() then looks for the next request. A WebSocket handshake leaves this path while
 * its bytes are still unread. RouteSet objects fill a shared registry, and the constructor
 * installs what it holds at that moment.
 */
#include "engine_double.h"

#include <algorithm>
#include <csignal>

#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

namespace tsy::enginedouble {

namespace {

// Limits a head whose closing blank line has not arrived yet: beyond 65536 bytes process() drops
// the connection instead of buffering on.
constexpr qsizetype kMaxHead = 64 * 1024;

// The list is a static inside a function so that it exists as soon as the first RouteSet
// registers, whichever source file's static objects are built first.
std::vector<std::pair<const char *, std::function<void(EngineDouble &)>>> &registry()
{
    static std::vector<std::pair<const char *, std::function<void(EngineDouble &)>>> sets;
    return sets;
}

// Empty parts are dropped, so "/saved/{id}" and "saved/{id}/" give the same two segments.
QStringList segmentsOf(const QString &path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

// A status without a case still gives a well-formed line, such as "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// ---------------------------------------------------------------------------
// One client connection: parses requests one after the other (keep-alive),
// answers each in order, and hands a WebSocket upgrade over to the double.
class Connection : public QObject {
    Q_OBJECT
public:
    // The double is the parent, so connections still open are destroyed with it. When the client
    // leaves first, socket and connection delete themselves later, from the event loop, because
    // the signal may arrive while their own code is running.
    Connection(QTcpSocket *socket, EngineDouble *owner) : QObject(owner), socket_(socket), owner_(owner)
    {
        connect(socket_, &QTcpSocket::readyRead, this, &Connection::process);
        connect(socket_, &QTcpSocket::disconnected, this, [this] {
            socket_->deleteLater();
            deleteLater();
        });
    }

    void send(const Response &response)
    {
        emit owner_->answering(method_);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        if (!response.contentType.isEmpty() && response.status != 204)
            out += "Content-Type: " + response.contentType + "\r\n";
        for (const auto &[name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        // A kept-alive client needs one of these two headers to know where the body ends and the
        // next answer starts.
        if (!response.chunked)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        else
            out += "Transfer-Encoding: chunked\r\n";
        if (closeAfter_)
            out += "Connection: close\r\n";
        out += "\r\n";
        if (!response.chunked) {
            out += response.body;
        } else {
            constexpr qsizetype kChunk = 7; // several chunks even for a short body
            // A body of 16 bytes goes out as chunks of 7, 7 and 2. Chunk sizes are written in
            // hexadecimal, as HTTP requires.
            for (qsizetype at = 0; at < response.body.size(); at += kChunk) {
                const QByteArray chunk = response.body.mid(at, kChunk);
                out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            }
            // The zero-length chunk ends the body; an empty body consists of this chunk alone.
            out += "0\r\n\r\n";
        }
        socket_->write(out);
        busy_ = false;
        // disconnectFromHost() lets the bytes just written go out before it closes, which abort()
        // would not do.
        if (closeAfter_) {
            socket_->disconnectFromHost();
            return;
        }
        // Bytes that have already arrived may raise no further readyRead, so process() has to be
        // called. Going through the event loop keeps a row of pipelined requests from nesting
        // send() inside process() again and again.
        QTimer::singleShot(0, this, &Connection::process); // a pipelined request may be waiting
    }

private:
    // Peeks at what has arrived and returns until a whole request is there. Nothing is consumed
    // before that, so no half-parsed state is kept and each new readyRead starts again from the
    // first byte.
    void process()
    {
        // While an answer is due, later requests wait in the socket, which keeps the answers in
        // the order of the requests.
        if (busy_ || handedOver_)
            return;
        const QByteArray available = socket_->peek(socket_->bytesAvailable());
        const qsizetype headEnd = available.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (available.size() > kMaxHead)
                socket_->abort();
            return;
        }
        // Splitting at the line feed leaves a carriage return on each line; the trimming below
        // removes it.
        const QList<QByteArray> lines = available.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // A request line needs a method, a target and a version. Anything shorter cannot be
        // answered sensibly, so the connection is dropped.
        if (requestLine.size() < 3) {
            socket_->abort();
            return;
        }
        Request request;
        request.method = requestLine.at(0);
        const QUrl url = QUrl::fromEncoded(requestLine.at(1));
        request.path = url.path(QUrl::FullyDecoded);
        // The encoded path is kept next to the decoded one so that match() can tell a "%2F" inside
        // a parameter from a real separator.
        request.rawPath = url.path(QUrl::FullyEncoded);
        request.query = QUrlQuery(url);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Without a content-length the body counts as empty. With the head ending at 100 and a
        // length of 20, processing waits for 124 bytes, the 4 being the blank line's separator.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (available.size() < headEnd + 4 + length)
            return; // the body is still coming

        if (request.header("upgrade").toLower() == "websocket" && owner_->canUpgrade(request)) {
            // The bytes stay unread: the WebSocket server reads the handshake itself.
            handedOver_ = true;
            // From here the socket belongs to the WebSocket side. Without this, its later data
            // would still reach process() and its end would run this object's clean-up.
            disconnect(socket_, nullptr, this, nullptr);
            owner_->upgrade(request, socket_);
            deleteLater();
            return;
        }
        // Takes exactly one head and one body; the bytes of a pipelined request stay in the socket
        // for the next round.
        socket_->read(headEnd + 4);
        request.body = socket_->read(length);
        closeAfter_ = request.header("connection").toLower() == "close";
        method_ = request.method;
        // Must be set before dispatch(): a handler may answer before it returns, and send() clears
        // the flag. Set afterwards, it would block this connection for good.
        busy_ = true;
        // The QPointer turns null if the client leaves before the answer, and the shared flag lets
        // all copies of the responder answer once between them.
        owner_->dispatch(std::move(request), Responder(QPointer<Connection>(this), std::make_shared<bool>(false)));
    }

    QTcpSocket *socket_;
    EngineDouble *owner_;
    // Method of the request being answered, kept for the answering signal because the response
    // does not carry it.
    QByteArray method_;
    // True from handing a request to dispatch() until its answer is written. A request that is
    // left unanswered keeps it true, so nothing more is read from that connection.
    bool busy_ = false;
    bool closeAfter_ = false;
    bool handedOver_ = false;
};

void Responder::send(const Response &response) const
{
    // A second send, from this copy or another, does nothing, and neither does a responder without
    // a flag. The flag is set even if the client has gone, in which case the answer is dropped.
    if (!answered_ || *answered_)
        return;
    *answered_ = true;
    if (connection_)
        connection_->send(rewrite_ ? (*rewrite_)(response) : response);
}

Responder Responder::rewritten(std::function<Response(Response)> rewrite) const
{
    Responder out = *this;
    // An earlier rewrite runs first and the new one gets its result. The copy still shares the
    // answered flag with the original, so wrapping does not allow a second answer.
    if (rewrite_)
        rewrite = [first = rewrite_, then = std::move(rewrite)](Response r) { return then((*first)(std::move(r))); };
    out.rewrite_ = std::make_shared<std::function<Response(Response)>>(std::move(rewrite));
    return out;
}

// ---------------------------------------------------------------------------
boost::json::value Request::json() const
{
    // The error code keeps a bad body from throwing. It comes back as a JSON null, which callers
    // cannot tell from a body that really is "null".
    boost::system::error_code error;
    auto value = boost::json::parse(std::string_view(body.constData(), std::size_t(body.size())), error);
    return error ? boost::json::value() : value;
}

Response Response::json(const boost::json::value &value, int status)
{
    const std::string text = boost::json::serialize(value);
    return Response{status, QByteArray(text.data(), qsizetype(text.size())), "application/json", {}};
}

Response Response::error(int status, const QString &detail)
{
    return json(boost::json::object{{"detail", detail.toStdString()}}, status);
}

RouteSet::RouteSet(const char *name, std::function<void(EngineDouble &)> install)
{
    // Just records the set; install runs later, once for each EngineDouble constructed. The name
    // is kept as a pointer, so it must outlive the registry, as a string literal does.
    registry().emplace_back(name, std::move(install));
}

// ---------------------------------------------------------------------------
EngineDouble::EngineDouble(QString token, QObject *parent)
    : QObject(parent), token_(std::move(token)), server_(new QTcpServer(this)),
      sockets_(new QWebSocketServer(QStringLiteral("engine-double"), QWebSocketServer::NonSecureMode, this))
{
    connect(server_, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting clients, so the queue is emptied each time.
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            // Only the local machine may talk to the engine.
            if (!socket->peerAddress().isLoopback()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            new Connection(socket, this);
        }
    });
    connect(sockets_, &QWebSocketServer::newConnection, this, &EngineDouble::acceptWebSockets);
    // Sets are installed in the order they registered, which C++ leaves open between source files.
    // Sets that define the same route would therefore replace each other in an order nobody should
    // rely on.
    for (const auto &[name, install] : registry()) {
        Q_UNUSED(name);
        install(*this);
    }
}

EngineDouble::~EngineDouble() = default;

// Port 0 lets the system choose a free port; port() and baseUrl() give the real one after this has
// succeeded.
bool EngineDouble::listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

quint16 EngineDouble::port() const { return server_->serverPort(); }

QString EngineDouble::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(QLatin1String(kApiPrefix)); }

void EngineDouble::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    // Turns a handler that returns its answer into one that sends it, so dispatch() deals with a
    // single kind.
    routeLater(method, pattern, [handler = std::move(handler)](const Request &request, Responder responder) {
        responder.send(handler(request));
    });
}

void EngineDouble::routeLater(const QByteArray &method, const QString &pattern, LaterHandler handler)
{
    // A later registration of the same route replaces the earlier one.
    const QStringList segments = segmentsOf(pattern);
    // Segments are compared as written: "/a/{id}" and "/a/{key}" are two routes, although they
    // match the same paths.
    for (auto &r : routes_)
        if (r.method == method && r.segments == segments) {
            r.handler = std::move(handler);
            return;
        }
    routes_.push_back(Route{method, segments, std::move(handler)});
}

void EngineDouble::webSocket(const QString &pattern, SocketHandler handler)
{
    // As for routes: a later registration of the same pattern replaces the earlier one.
    const QStringList segments = segmentsOf(pattern);
    for (auto &r : socketRoutes_)
        if (r.segments == segments) {
            r.handler = std::move(handler);
            return;
        }
    socketRoutes_.push_back(SocketRoute{segments, std::move(handler)});
}

// The action is what follows kControlPrefix in the path; dispatch() looks it up by exact text.
void EngineDouble::control(const QString &action, Handler handler) { controls_[action] = std::move(handler); }

void EngineDouble::setDelay(const QByteArray &method, const QString &pattern, std::chrono::milliseconds delay)
{
    const QStringList segments = segmentsOf(pattern);
    // The old entry goes first, so a delay of zero or less simply removes it.
    std::erase_if(delays_, [&](const Delay &d) { return d.method == method && d.segments == segments; });
    if (delay.count() > 0)
        delays_.push_back(Delay{method, segments, delay});
}

void EngineDouble::setFault(const QByteArray &method, const QString &pattern, Fault fault, FaultPlay play)
{
    const QStringList segments = segmentsOf(pattern);
    // One fault is pending per method and pattern: a new one replaces the old with whatever count
    // it had left, and a count of zero cancels it.
    std::erase_if(faults_, [&](const PendingFault &f) { return f.method == method && f.segments == segments; });
    if (fault.count > 0)
        faults_.push_back(PendingFault{method, segments, std::move(fault), std::move(play)});
}

void EngineDouble::setSpoil(const QByteArray &method, const QString &pattern, Spoil spoil)
{
    const QStringList segments = segmentsOf(pattern);
    std::erase_if(spoils_, [&](const PendingSpoil &p) { return p.method == method && p.segments == segments; });
    if (spoil.count > 0)
        spoils_.push_back(PendingSpoil{method, segments, std::move(spoil)});
}

std::optional<Spoil> EngineDouble::takeSpoil(const Request &request)
{
    const auto it = std::find_if(spoils_.begin(), spoils_.end(), [&](const PendingSpoil &p) {
        return p.method == request.method && match(p.segments, request);
    });
    if (it == spoils_.end())
        return std::nullopt;
    // Copied before the entry may be erased. With a count of 2, two matching requests get a spoil
    // and the second removes the entry.
    Spoil spoil = it->spoil;
    if (--it->spoil.count <= 0)
        spoils_.erase(it);
    return spoil;
}

namespace {
Response spoilt(Response answer, const Spoil &spoil)
{
    boost::system::error_code error;
    auto body = boost::json::parse(std::string_view(answer.body.constData(), std::size_t(answer.body.size())), error);
    if (error)
        return answer;
    // Stored before the list is looked up, so the caller gets the untouched body even when nothing
    // can be spoilt.
    if (spoil.original)
        *spoil.original = body;
    // spoil.list is a JSON pointer, for example "/items". If it leads to no array, the answer goes
    // out unchanged.
    auto *list = body.find_pointer(spoil.list, error);
    if (!list || !list->is_array())
        return answer;
    auto &array = list->get_array();
    if (spoil.insert) {
        // The index is capped at the array size: index 9 in a list of 3 adds the element at the
        // end, while a change to an existing item below needs an index in range.
        array.insert(array.begin() + std::ptrdiff_t(std::min(spoil.index, array.size())), *spoil.insert);
        answer.body = QByteArray::fromStdString(boost::json::serialize(body));
        return answer;
    }
    if (spoil.index >= array.size())
        return answer;
    auto &item = array[spoil.index];
    // With keys to set, an object item keeps its other keys. Without any, or when the item is not
    // an object, the whole item is replaced.
    if (!spoil.set.empty() && item.is_object()) {
        for (const auto &entry : spoil.set)
            item.get_object()[entry.key()] = entry.value();
    } else {
        item = spoil.replace;
    }
    answer.body = QByteArray::fromStdString(boost::json::serialize(body));
    return answer;
}
} // namespace

std::chrono::milliseconds EngineDouble::delayFor(const Request &request) const
{
    std::chrono::milliseconds delay{0};
    // There is no early exit, so when several patterns match, the delay set last applies; they do
    // not add up.
    for (const Delay &d : delays_)
        if (d.method == request.method && match(d.segments, request))
            delay = d.delay;
    return delay;
}

void EngineDouble::guard(const QByteArray &method, const QString &pattern, Guard check)
{
    // Guards are added to the list, unlike routes, which replace each other: two for the same
    // pattern both run.
    guards_.push_back(RouteGuard{method, segmentsOf(pattern), std::move(check)});
}

// Looks without using the fault up. canUpgrade() relies on this, so that dispatch() can still take
// the fault for the same request.
bool EngineDouble::faultPending(const Request &request) const
{
    return std::any_of(faults_.begin(), faults_.end(), [&](const PendingFault &f) {
        return f.method == request.method && match(f.segments, request);
    });
}

std::optional<EngineDouble::PendingFault> EngineDouble::takeFault(const Request &request)
{
    const auto it = std::find_if(faults_.begin(), faults_.end(), [&](const PendingFault &f) {
        return f.method == request.method && match(f.segments, request);
    });
    if (it == faults_.end())
        return std::nullopt;
    // The copy outlives the entry, which is erased once its count reaches zero.
    PendingFault taken = *it;
    if (--it->fault.count <= 0)
        faults_.erase(it);
    return taken;
}

Response EngineDouble::faultAnswer(const PendingFault &pending)
{
    const Fault &fault = pending.fault;
    // A raw body is sent as it is, even if it is not valid JSON, and the code, detail and extra
    // keys are ignored.
    if (pending.play.rawBody)
        return Response{fault.status, *pending.play.rawBody, "application/json", {}};
    boost::json::object body;
    if (!fault.code.isEmpty())
        body["code"] = fault.code.toStdString();
    if (!fault.detail.isEmpty())
        body["detail"] = fault.detail.toStdString();
    // emplace() leaves existing keys alone, so an extra "code" does not replace the fault's own.
    for (const auto &entry : fault.extra)
        body.emplace(entry.key(), entry.value());
    return Response::json(body, fault.status);
}

// Returns true when the request is finished with, answered or not, and false when dispatch()
// should go on to the routes.
bool EngineDouble::playFault(const PendingFault &fault, const Request &request, const Responder &responder)
{
    const FaultPlay &play = fault.play;
    if (play.kill) {
        // An engine that dies in the middle of a request: no answer, no clean-up, no flush.
        ::kill(::getpid(), SIGKILL);
        return true;
    }
    if (play.never)
        return true; // the responder is dropped: the connection stays open, unanswered
    // The route gives the answer itself; dispatch() then adds this fault's wait to the delay of
    // the route.
    if (play.routeAnswers)
        return false;
    // Both waits add up: a route delay of 200 ms and a fault set to answer after 300 ms make 500
    // ms.
    const auto delay = delayFor(request) + play.after;
    if (delay.count() > 0)
        QTimer::singleShot(delay, this, [answer = faultAnswer(fault), responder] { responder.send(answer); });
    else
        responder.send(faultAnswer(fault));
    return true;
}

void EngineDouble::setRequestLog(const QString &file) { requestLog_ = file; }

// Returns the parameters by name; an empty hash is a match without parameters, nullopt no match.
// The encoded path is split before it is decoded, so "a%2Fb" stays one segment with the value
// "a/b". A request without an encoded path, as acceptWebSockets() builds, uses the decoded one.
std::optional<QHash<QString, QString>> EngineDouble::match(const QStringList &segments, const Request &request)
{
    const bool raw = !request.rawPath.isEmpty();
    QStringList parts = segmentsOf(raw ? request.rawPath : request.path);
    if (raw)
        for (auto &part : parts)
            part = QUrl::fromPercentEncoding(part.toUtf8());
    if (parts.size() != segments.size())
        return std::nullopt;
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &s = segments.at(i);
        if (s.startsWith(QLatin1Char('{')) && s.endsWith(QLatin1Char('}')))
            params.insert(s.mid(1, s.size() - 2), parts.at(i));
        else if (s != parts.at(i))
            return std::nullopt;
    }
    return params;
}

bool EngineDouble::tokenValid(const Request &request) const
{
    // With no token configured the check fails, so a request with an empty header is not let in.
    return !token_.isEmpty() && request.header("x-engine-token") == token_.toUtf8();
}

bool EngineDouble::controlTokenValid(const Request &request) const
{
    // The engine token opens the control paths as well; the control token does not open the API.
    return tokenValid(request) || (!controlToken_.isEmpty() && request.header("x-engine-token") == controlToken_.toUtf8());
}

void EngineDouble::logRequest(const Request &request)
{
    // The list in memory and the signal come first, so they work without a log file.
    received_.append(request);
    emit requestReceived();
    if (requestLog_.isEmpty())
        return;
    boost::json::object headers;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        const std::string name = it.key().toStdString();
        // The log gets a verdict instead of the token, using the same check that dispatch()
        // applies to this kind of path.
        if (it.key() == "x-engine-token")
            headers[name] = (request.path.startsWith(QLatin1String(kControlPrefix)) ? controlTokenValid(request) : tokenValid(request))
                                ? "valid"
                                : "invalid";
        else if (it.key() == "authorization")
            headers[name] = "present"; // a session token is a secret: never written as sent
        else
            headers[name] = it.value().toStdString();
    }
    boost::json::object line{{"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
                             {"method", request.method.toStdString()},
                             {"path", request.path.toStdString()},
                             {"query", request.query.toString(QUrl::FullyDecoded).toStdString()},
                             {"headers", std::move(headers)},
                             // Outside "headers", which lists only what was sent.
                             {"authorization", request.headers.contains("authorization") ? "present" : "absent"},
                             {"bodySize", request.body.size()}};
    // The profile's changes and the decisions on a CV import's items are kept whole, so a road
    // can check what a screen sent; other bodies (passwords, tokens) are only counted.
    const bool kept = request.path.startsWith(QLatin1String(kApiPrefix) + QLatin1String("/profile"))
                      || (request.path.startsWith(QLatin1String(kApiPrefix) + QLatin1String("/cv-imports/")) && request.method == "PUT");
    if (kept && !request.body.isEmpty())
        line["body"] = request.json();
    // Opened anew for each request and appended to, one JSON object per line; if it cannot be
    // opened, the request goes on without a log line.
    QFile file(requestLog_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QByteArray::fromStdString(boost::json::serialize(line)) + '\n');
}

void EngineDouble::dispatch(Request request, Responder responder)
{
    // Logging comes before the token check, so refused requests appear too. The check comes before
    // the faults, so a 401 does not use one up.
    logRequest(request);
    // The prefix must be the whole path or be followed by a slash; otherwise "/api/v10" would
    // count as being below "/api/v1".
    const bool isApi = request.path == QLatin1String(kApiPrefix) || request.path.startsWith(QLatin1String(kApiPrefix) + QLatin1Char('/'));
    const bool isControl = request.path.startsWith(QLatin1String(kControlPrefix));
    if ((isApi && !tokenValid(request)) || (isControl && !controlTokenValid(request))) {
        responder.send(Response::error(401, QStringLiteral("invalid engine token")));
        return;
    }
    if (isControl) {
        // Control requests end in this block, so faults, delays, guards and rewrites do not touch
        // them.
        const auto it = controls_.find(request.path.mid(qsizetype(qstrlen(kControlPrefix))));
        if (request.method != "POST" || it == controls_.end()) {
            responder.send(Response::error(404, QStringLiteral("Not Found")));
            return;
        }
        responder.send(it->second(request));
        return;
    }
    std::chrono::milliseconds faultDelay{0};
    if (isApi) {
        if (const auto fault = takeFault(request)) {
            if (playFault(*fault, request, responder))
                return;
            // Reached when the fault leaves the answer to the route and adds nothing but its wait.
            faultDelay = fault->play.after;
        }
    }
    // A route whose segment is written out wins over one that takes it as a parameter
    // ("/applications/board" over "/applications/{id}"), whichever was installed first.
    bool pathKnown = false;
    const Route *best = nullptr;
    std::optional<QHash<QString, QString>> bestParams;
    for (const Route &route : routes_) {
        auto params = match(route.segments, request);
        if (!params)
            continue;
        // Noted before the method is compared: a known path with the wrong method ends as 405, an
        // unknown path as 404.
        pathKnown = true;
        if (route.method != request.method)
            continue;
        // Fewer parameters win: "/applications/board" with none beats "/applications/{id}" with
        // one. On a tie the route installed first stays.
        if (!best || params->size() < bestParams->size()) {
            best = &route;
            bestParams = std::move(params);
        }
    }
    if (best) {
        // Taken after a route was found, so an unknown path does not use a spoil up. The general
        // rewrite is added second and therefore sees the spoilt answer; its copy of the request
        // has no params yet.
        if (auto spoil = takeSpoil(request))
            responder = responder.rewritten([spoil = std::move(*spoil)](Response r) { return spoilt(std::move(r), spoil); });
        if (answerRewrite_ && isApi)
            responder = responder.rewritten([rewrite = answerRewrite_, request](Response r) { return rewrite(request, std::move(r)); });
        const Route &route = *best;
        request.params = std::move(*bestParams);
        // A copy, so that a delayed run does not depend on routes_, which may change before the
        // timer fires.
        LaterHandler handler = route.handler;
        // The first guard added checks first: each one wraps those added after it.
        for (auto g = guards_.rbegin(); g != guards_.rend(); ++g)
            if (g->method == request.method && match(g->segments, request))
                handler = [check = g->check, next = std::move(handler)](const Request &r, Responder later) {
                    // A refusal ends the chain: neither the guards added later nor the route
                    // handler run.
                    if (auto refusal = check(r))
                        later.send(*refusal);
                    else
                        next(r, later);
                };
        // The wait holds back the guards and the handler, not just the answer, so what they change
        // also happens after it.
        const auto delay = delayFor(request) + faultDelay;
        if (delay.count() > 0) {
            QTimer::singleShot(delay, this, [handler, request, responder] { handler(request, responder); });
        } else {
            handler(request, responder);
        }
        return;
    }
    const Response unknown = pathKnown ? Response::error(405, QStringLiteral("Method Not Allowed"))
                                       : Response::error(404, QStringLiteral("Not Found"));
    // A wait taken from a fault applies here too, although no route was there to answer.
    if (faultDelay.count() > 0)
        QTimer::singleShot(faultDelay, this, [unknown, responder] { responder.send(unknown); });
    else
        responder.send(unknown);
}

bool EngineDouble::canUpgrade(const Request &request) const
{
    if (request.method != "GET" || !tokenValid(request) || faultPending(request))
        return false; // dispatch answers it (401, 404, 405 or the fault)
    for (const SocketRoute &route : socketRoutes_)
        if (match(route.segments, request))
            return true;
    return false;
}

void EngineDouble::upgrade(const Request &request, QTcpSocket *socket)
{
    // An upgrade does not pass through dispatch(), so it is logged here.
    logRequest(request);
    // The WebSocket server reads the handshake from the socket and reports the result through
    // newConnection, which leads to acceptWebSockets().
    sockets_->handleConnection(socket);
}

void EngineDouble::acceptWebSockets()
{
    while (QWebSocket *ws = sockets_->nextPendingConnection()) {
        ws->setParent(this);
        // The request parsed earlier does not come along with the WebSocket, so a new one is built
        // from the handshake for the handler.
        Request request;
        request.method = "GET";
        request.path = ws->requestUrl().path(QUrl::FullyDecoded);
        request.query = QUrlQuery(ws->requestUrl());
        const QNetworkRequest handshake = ws->request();
        for (const QByteArray &name : handshake.rawHeaderList())
            request.headers.insert(name.toLower(), handshake.rawHeader(name));
        bool taken = false;
        // The first matching pattern in order of installation takes the socket; literal segments
        // get no preference here, unlike in dispatch().
        for (const SocketRoute &route : socketRoutes_) {
            if (auto params = match(route.segments, request)) {
                request.params = std::move(*params);
                route.handler(ws, request);
                taken = true;
                break;
            }
        }
        // A socket that no pattern takes is closed at once instead of staying open without a
        // handler.
        if (!taken)
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated);
    }
}

} // namespace tsy::enginedouble

#include "engine_double.moc"
