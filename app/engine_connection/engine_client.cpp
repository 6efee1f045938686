/*
 * Talks HTTP to the engine on the local machine and turns each outcome into an answer or an
 * ApiException. The verb methods only prepare a Body and go through guardEngineCall, which adds
 * the tokens, runs the two timers and sorts engine errors from transport failures; objectAnswer
 * then insists on a JSON object where one is expected. Running replies are kept in inFlight_ so
 * that close() can abort them. The provider at the end creates a client when the supervisor's
 * state is usable and closes it on disposal.
 */
#include "engine_connection/engine_client.h"

#include <QTimer>

#include "engine_connection/engine_supervisor.h"
#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "platform/text/text.h"

#include <QHttpMultiPart>
#include <QHttpPart>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <array>
#include <variant>

namespace tsy::engine {

namespace {

constexpr int kConnectTimeoutMs = 3 * 1000;

const log::Logger &clientLog()
{
    static const log::Logger logger(QStringLiteral("EngineClient"));
    return logger;
}

// "20 s", "1.5 s": how long a limit is, for the detail of its failure.
QString secondsText(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0, 'g', 6) + QStringLiteral(" s");
}

// Members of an error answer that do not go into ApiException's extra. Of these, only "code",
// "detail" and "errors" are read; the others are dropped.
const std::array<boost::json::string_view, 7> kStandardErrorKeys = {
    "type", "title", "status", "code", "detail", "instance", "errors"};

QByteArray serializeJson(const boost::json::value &value)
{
    const std::string text = boost::json::serialize(value);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString jsonString(const boost::json::string &s) { return text::fromUtf8Text(s); }

// The text form of one query value; nothing for a value that is left out.
std::optional<QByteArray> queryValueText(const boost::json::value &value)
{
    // Null and the empty string both mean "leave the parameter out", so a caller can pass optional
    // filters without testing them first.
    if (value.is_null())
        return std::nullopt;
    if (value.is_string()) {
        const auto &s = value.get_string();
        if (s.empty())
            return std::nullopt;
        return QByteArray(s.data(), qsizetype(s.size()));
    }
    // The shortest text that reads back as the same number, 0.5 as "0.5"; the JSON serializer
    // would write it in exponent form.
    if (value.is_double())
        return QByteArray::number(value.get_double(), 'g', QLocale::FloatingPointShortest);
    // Integers and booleans look the same in JSON and in a query; an object would be sent as its
    // JSON text.
    return serializeJson(value);
}

} // namespace

// What a verb sends: nothing, JSON bytes, or a multipart form.
struct EngineClient::Body {
    // A form is owned here until guardEngineCall hands it to the reply.
    std::variant<std::monostate, QByteArray, std::unique_ptr<QHttpMultiPart>> content;
};

// ---------------------------------------------------------------------------

std::optional<boost::json::object> jsonObjectOf(const QByteArray &bytes)
{
    // With an error code the parser reports bad input instead of throwing, so empty bytes or text
    // after the object simply give none.
    boost::system::error_code ec;
    auto value = boost::json::parse(boost::json::string_view(bytes.constData(), std::size_t(bytes.size())), ec);
    if (ec || !value.is_object())
        return std::nullopt;
    return std::move(value.as_object());
}

QByteArray encodeQuery(const Query &query)
{
    QByteArray out;
    auto append = [&out](const boost::json::string_view key, const QByteArray &value) {
        if (!out.isEmpty())
            out += '&';
        // Key and value are encoded separately, before the separators are added, so an "&" or "="
        // inside a value cannot split it.
        out += QByteArray(key.data(), qsizetype(key.size())).toPercentEncoding();
        out += '=';
        out += value.toPercentEncoding();
    };
    for (const auto &entry : query) {
        if (entry.value().is_array()) {
            // An array repeats its key, one pair for each element that has a text: {"tag": ["a b",
            // null, "c"]} becomes tag=a%20b&tag=c, and an empty array adds nothing.
            for (const auto &element : entry.value().get_array())
                if (auto text = queryValueText(element))
                    append(entry.key(), *text);
        } else if (auto text = queryValueText(entry.value())) {
            append(entry.key(), *text);
        }
    }
    return out;
}

QByteArray encodeDispositionParameter(const QString &value)
{
    QByteArray out;
    const QByteArray utf8 = value.toUtf8();
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        // A quote or line break would end the parameter or the header early. The percent sign is
        // escaped as well, so a name that really contains %22 stays distinct from one with a
        // quote. Other bytes remain UTF-8: a"b becomes "a%22b", with the outer quotes added here.
        switch (c) {
        case '%': out += "%25"; break;
        case '"': out += "%22"; break;
        case '\\': out += "%5C"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    out += '"';
    return out;
}

ApiException apiExceptionFromAnswer(int status, const QByteArray &body)
{
    const QString fallbackCode = QStringLiteral("http_") + QString::number(status);
    boost::system::error_code ec;
    auto value = boost::json::parse(boost::json::string_view(body.constData(), std::size_t(body.size())), ec);
    // A body that is not a JSON object, such as an HTML error page, still gives a usable error:
    // status 502 becomes the code "http_502" without a detail.
    if (ec || !value.is_object())
        return ApiException(fallbackCode, status);
    auto &object = value.as_object();
    QString code = fallbackCode;
    if (const auto *c = object.if_contains("code"); c && c->is_string())
        code = jsonString(c->get_string());
    std::optional<QString> detail;
    if (const auto *d = object.if_contains("detail"); d && d->is_string())
        detail = jsonString(d->get_string());
    // Copied rather than erased: object::erase moves the last key into the hole.
    boost::json::object extra;
    for (const auto &entry : object)
        if (std::find(kStandardErrorKeys.begin(), kStandardErrorKeys.end(), entry.key()) == kStandardErrorKeys.end())
            extra.emplace(entry.key(), entry.value());
    ApiException error(code, status, detail, std::move(extra));
    // Passed on separately because the copy above leaves "errors" out of the extra.
    if (const auto *errors = object.if_contains("errors"); errors && errors->is_array())
        error.setErrors(errors->get_array());
    return error;
}

ApiException apiExceptionFromTransportError(const QString &message)
{
    // There is no status to give, and without one isSessionLost is false: losing the engine does
    // not count as losing the session.
    return ApiException(QStringLiteral("engine_unreachable"), std::nullopt,
                        message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

ApiException malformedAnswer(const QByteArray &verb, const QString &path, int status)
{
    return ApiException(QStringLiteral("malformed_response"), status,
                        QStringLiteral("the answer to %1 %2 is not a JSON object").arg(QString::fromLatin1(verb), path));
}

bool isSessionLost(const ApiException &error)
{
    if (error.status() != 401)
        return false;
    // A 401 alone is not enough. One with another code, or with the fallback "http_401", stays an
    // ordinary error of the call.
    const QString &code = error.code();
    return code == QLatin1String("session_locked") || code == QLatin1String("invalid_session")
        || code == QLatin1String("not_authenticated");
}

// ---------------------------------------------------------------------------

std::shared_ptr<EngineClient> EngineClient::create(int port, QString launchToken)
{
    // guardEngineCall uses shared_from_this, which needs the client to be owned by a shared_ptr
    // from the start.
    return std::shared_ptr<EngineClient>(new EngineClient(port, std::move(launchToken)));
}

EngineClient::EngineClient(int port, QString launchToken)
    : port_(port), launchToken_(std::move(launchToken)),
      baseUrl_(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port)),
      manager_(std::make_unique<QNetworkAccessManager>())
{
    // A redirect is not followed, so the token headers go nowhere else; a 302 comes back as a
    // non-2xx answer and is thrown as an error.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

EngineClient::~EngineClient() { close(); }

void EngineClient::close()
{
    // Set before the aborts: they resume waiting callers, and a new call made by one of them must
    // fail instead of being sent.
    closed_ = true;
    // abort() finishes a reply at once and resumes its request, which removes it from the set.
    const auto replies = inFlight_;
    // The loop runs over a copy because the set shrinks while replies are aborted. The test skips
    // a reply that ended as a result of an earlier abort in this loop and may be on its way to
    // deletion.
    for (auto *reply : replies)
        if (inFlight_.contains(reply))
            reply->abort();
}

void closeEngineClient(EngineClient &client) { client.close(); }

QNetworkRequest EngineClient::buildRequest(const QString &path, const Query &query) const
{
    QUrl url = baseUrl_;
    // The path is already encoded (ids go through encodePathSegment): keep its escapes.
    url.setPath(baseUrl_.path() + path, QUrl::TolerantMode);
    const QByteArray encodedQuery = encodeQuery(query);
    // encodeQuery returns plain ASCII that is already escaped, so the Latin-1 conversion loses
    // nothing and the URL class has nothing to repair.
    if (!encodedQuery.isEmpty())
        url.setQuery(QString::fromLatin1(encodedQuery), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("X-Engine-Token", launchToken_.toUtf8());
    if (sessionToken_)
        request.setRawHeader("Authorization", "Bearer " + sessionToken_->toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// The hook is given the token the failed request carried, not the current one. The session may
// have changed while the request was under way, and only the sent token shows which session was
// refused.
void EngineClient::reportSessionLost(const ApiException &error, const std::optional<QString> &sentToken) const
{
    if (!onSessionLost_ || !isSessionLost(error))
        return;
    auto hook = onSessionLost_; // the hook may replace itself
    hook(error, sentToken);
}

// The one path for sending a request. It returns 2xx answers and throws ApiException for
// everything else it gets back. Arguments are taken by value because the coroutine goes on after
// the caller's own variables may be gone.
QCoro::Task<EngineClient::Answer> EngineClient::guardEngineCall(QByteArray verb, QString path, Query query,
                                                               std::shared_ptr<Body> body, Wait wait)
{
    // Keeps the client alive across the suspension, even if its last other owner lets go
    // meanwhile; members are used again after the wait.
    auto self = shared_from_this();
    if (closed_)
        throw apiExceptionFromTransportError(QStringLiteral("engine client closed"));

    QNetworkRequest request = buildRequest(path, query);
    const std::optional<QString> sentToken = sessionToken_; // the one buildRequest put in the header
    QNetworkReply *raw = nullptr;
    if (auto *form = std::get_if<std::unique_ptr<QHttpMultiPart>>(&body->content)) {
        raw = manager_->sendCustomRequest(request, verb, form->get());
        (*form)->setParent(raw);
        // Qt reads the form while sending, so it must live as long as the reply. The reply becomes
        // its parent before the unique_ptr lets go, which leaves no moment without an owner and no
        // double deletion.
        form->release();
    } else if (auto *json = std::get_if<QByteArray>(&body->content)) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        raw = manager_->sendCustomRequest(request, verb, *json);
    } else if (verb == "GET") {
        raw = manager_->get(request);
    } else {
        raw = manager_->sendCustomRequest(request, verb);
    }
    // The form and both timers are children of the reply, so letting go of it cleans them up on
    // each way out, exceptions included.
    std::unique_ptr<QNetworkReply, async::DeleteLater> reply(raw);
    // Qt has no connect time-out of its own: give up when a new connection is not made in 3 s.
    auto *connectTimer = new QTimer(raw);
    connectTimer->setSingleShot(true);
    connectTimer->setInterval(kConnectTimeoutMs);
    // Started by the socket, not by the call: a request that reuses an open connection does not
    // start this timer. Whichever of the three signals below comes first stops it.
    QObject::connect(raw, &QNetworkReply::socketStartedConnecting, connectTimer, qOverload<>(&QTimer::start));
    QObject::connect(raw, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    QObject::connect(raw, &QNetworkReply::finished, connectTimer, &QTimer::stop);
    // The call's limit runs from the moment it is sent and starts again with every byte that
    // moves, so a long upload or download that makes progress is never cut.
    const std::chrono::milliseconds patience = wait == Wait::read ? timeouts_.read : timeouts_.lengthy;
    auto *limitTimer = new QTimer(raw);
    limitTimer->setSingleShot(true);
    limitTimer->setInterval(patience);
    // Starting a running timer begins its interval anew: with a limit of 20 s and the last byte
    // after 15 s, the call is given up at 35 s.
    const auto restartLimit = [limitTimer] { limitTimer->start(); };
    QObject::connect(raw, &QNetworkReply::uploadProgress, limitTimer, restartLimit);
    QObject::connect(raw, &QNetworkReply::downloadProgress, limitTimer, restartLimit);
    QObject::connect(raw, &QNetworkReply::finished, limitTimer, &QTimer::stop);
    enum class GaveUp { no, connecting, waiting };
    // An aborted reply looks the same whether a timer or close() aborted it. This records which
    // timer did, so the message can say so, and it is shared because the lambdas and the coroutine
    // both use it.
    auto gaveUp = std::make_shared<GaveUp>(GaveUp::no);
    QObject::connect(connectTimer, &QTimer::timeout, raw, [raw, gaveUp] {
        *gaveUp = GaveUp::connecting;
        // The reason has to be stored before this call: abort() finishes the reply at once and can
        // resume the coroutine, which reads it.
        raw->abort();
    });
    QObject::connect(limitTimer, &QTimer::timeout, raw, [raw, gaveUp] {
        *gaveUp = GaveUp::waiting;
        raw->abort();
    });
    // Started by hand as well, since an engine that stays silent may cause no progress signal at
    // all.
    limitTimer->start();
    // Entered before the wait and removed right after it, so close() finds exactly the replies
    // that are still being waited for.
    inFlight_.insert(raw);
    co_await reply.get();
    inFlight_.remove(raw);

    // The attribute is missing when no HTTP answer arrived; status 0 then stands for "none" and
    // fails both tests below.
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const bool answered = statusAttribute.isValid() && status > 0;
    const bool success = status >= 200 && status <= 299;
    if (answered && success && reply->error() == QNetworkReply::NoError)
        co_return Answer{status, reply->readAll()};

    // A non-2xx answer is the engine's; a 2xx answer cut short, or none at all, is the transport's.
    if (answered && !success) {
        const ApiException error = apiExceptionFromAnswer(status, reply->readAll());
        // The hook runs before the throw, so the loss of the session has been reported by the time
        // the caller handles the error.
        reportSessionLost(error, sentToken);
        throw error;
    }
    // Qt's own text is kept unless a timer ended the call, because after an abort it would only
    // say that the operation was cancelled.
    QString why = reply->errorString();
    if (*gaveUp == GaveUp::connecting) {
        why = QStringLiteral("connection to the engine timed out");
    } else if (*gaveUp == GaveUp::waiting) {
        // All three texts go in with a single arg call, so an escape such as %20 in the path is
        // not taken for a place marker.
        why = QStringLiteral("no answer to %1 %2 within %3").arg(QString::fromLatin1(verb), path, secondsText(patience));
        clientLog().warning(why);
    }
    throw apiExceptionFromTransportError(why);
}

boost::json::object EngineClient::objectAnswer(const QByteArray &verb, const QString &path, const Answer &answer)
{
    // 204 means success without a body and gives an empty object. An empty body with any other 2xx
    // status is malformed and throws below.
    if (answer.status == 204)
        return {};
    if (auto object = jsonObjectOf(answer.body))
        return std::move(*object);
    // What kind of answer it was, never its content: an answer may hold personal data.
    clientLog().warning(QStringLiteral("malformed answer to %1 %2: status %3, %4 bytes, not a JSON object")
                            .arg(QString::fromLatin1(verb), path)
                            .arg(answer.status)
                            .arg(answer.body.size()));
    throw malformedAnswer(verb, path, answer.status);
}

// ---------------------------------------------------------------------------

QCoro::Task<boost::json::object> EngineClient::getJson(QString path, Query query, Wait wait)
{
    // The path is copied, not moved, because objectAnswer needs it afterwards to name the request
    // in its error.
    const Answer answer = co_await guardEngineCall("GET", path, std::move(query), std::make_shared<Body>(), wait);
    co_return objectAnswer("GET", path, answer);
}

QCoro::Task<boost::json::object> EngineClient::postJson(QString path, std::optional<boost::json::value> body,
                                                        Query query)
{
    auto payload = std::make_shared<Body>();
    // No body and a JSON null differ: without a value neither bytes nor a content type are sent,
    // while a null value is sent as the text "null".
    if (body)
        payload->content = serializeJson(*body);
    const Answer answer = co_await guardEngineCall("POST", path, std::move(query), payload);
    co_return objectAnswer("POST", path, answer);
}

QCoro::Task<boost::json::object> EngineClient::putJson(QString path, std::optional<boost::json::value> body)
{
    auto payload = std::make_shared<Body>();
    if (body)
        payload->content = serializeJson(*body);
    const Answer answer = co_await guardEngineCall("PUT", path, {}, payload);
    co_return objectAnswer("PUT", path, answer);
}

QCoro::Task<boost::json::object> EngineClient::patchJson(QString path, boost::json::object body)
{
    auto payload = std::make_shared<Body>();
    payload->content = serializeJson(body);
    const Answer answer = co_await guardEngineCall("PATCH", path, {}, payload);
    co_return objectAnswer("PATCH", path, answer);
}

QCoro::Task<> EngineClient::deleteRequest(QString path)
{
    // The body is not looked at, so any 2xx answer is a success, JSON or not; failures still throw
    // from the call.
    const Answer ignored = co_await guardEngineCall("DELETE", std::move(path), {}, std::make_shared<Body>());
    Q_UNUSED(ignored);
}

QCoro::Task<boost::json::object> EngineClient::deleteJson(QString path)
{
    const Answer answer = co_await guardEngineCall("DELETE", path, {}, std::make_shared<Body>());
    co_return objectAnswer("DELETE", path, answer);
}

QCoro::Task<QByteArray> EngineClient::postForBytes(QString path, std::optional<boost::json::object> body)
{
    auto payload = std::make_shared<Body>();
    if (body)
        payload->content = serializeJson(*body);
    const Answer answer = co_await guardEngineCall("POST", std::move(path), {}, payload);
    // The bytes are returned as they came, without the JSON object check. A refusal is still read
    // as JSON, since guardEngineCall handles it before this point.
    co_return answer.body;
}

QCoro::Task<QByteArray> EngineClient::getBytes(QString path, Query query)
{
    // A download: the longer limit.
    const Answer answer = co_await guardEngineCall("GET", std::move(path), std::move(query), std::make_shared<Body>());
    co_return answer.body;
}

QCoro::Task<boost::json::object> EngineClient::uploadFile(QString path, QByteArray fileBytes, QString fileName,
                                                          FormFields fields)
{
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        // That name belongs to the file part added below; a second part with the same name would
        // leave it open which one is the upload.
        if (name == QLatin1String("file"))
            continue;
        QHttpPart part;
        // No quotes are written around the name here because encodeDispositionParameter adds them
        // itself.
        part.setRawHeader("Content-Disposition", "form-data; name=" + encodeDispositionParameter(name));
        part.setBody(value.toUtf8());
        form->append(part);
    }
    QHttpPart filePart;
    filePart.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=" + encodeDispositionParameter(fileName));
    filePart.setRawHeader("Content-Type", "application/octet-stream");
    filePart.setBody(fileBytes);
    form->append(filePart);

    auto payload = std::make_shared<Body>();
    // The form moves into the payload, and guardEngineCall takes it on from there.
    payload->content = std::move(form);
    const Answer answer = co_await guardEngineCall("POST", path, {}, payload);
    co_return objectAnswer("POST", path, answer);
}

// ---------------------------------------------------------------------------

const cells::Provider<EngineClientTimeouts> engineClientTimeoutProvider{
    "engineClientTimeout", [](cells::Ref) { return EngineClientTimeouts{}; }};

const cells::Provider<std::shared_ptr<EngineClient>> engineClientProvider{
    "engineClientProvider", [](cells::Ref ref) -> std::shared_ptr<EngineClient> {
        const EngineState state = ref.watch(engineSupervisorProvider);
        // Must come before the port and token are dereferenced below. A null client is the normal
        // value while the engine is not usable, and the require functions turn it into an error.
        if (!state.usable())
            return nullptr;
        auto client = EngineClient::create(*state.port, *state.token);
        client->setTimeouts(ref.read(engineClientTimeoutProvider));
        // The disposal hook holds the client weakly, so it does not keep it alive. Screens may
        // still own it at that moment; closing it aborts their running calls and makes later ones
        // fail with "engine client closed".
        std::weak_ptr<EngineClient> weak = client;
        ref.onDispose([weak] {
            if (auto c = weak.lock())
                closeEngineClient(*c);
        });
        return client;
    }};

namespace {
ApiException engineNotReady()
{
    // Uses the same code as a transport failure, so callers can treat "not started yet" and "not
    // reachable" alike; only the detail differs.
    return ApiException(QStringLiteral("engine_unreachable"), std::nullopt, QStringLiteral("engine not ready"));
}
} // namespace

// For use inside a cell: it watches the provider, where the variant for screens below reads it
// once. The returned client is never null.
std::shared_ptr<EngineClient> requireEngineClient(cells::Ref &ref)
{
    auto client = ref.watch(engineClientProvider);
    if (!client)
        throw engineNotReady();
    return client;
}

// Reads the current client at the moment of the call. After a restart of the engine a kept pointer
// may be a closed client, so ask again for each action.
std::shared_ptr<EngineClient> requireEngineClientForScreen(cells::Container &container)
{
    auto client = container.read(engineClientProvider);
    if (!client)
        throw engineNotReady();
    return client;
}

} // namespace tsy::engine
