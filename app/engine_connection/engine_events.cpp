/*
 * Keeps a WebSocket to the engine's event endpoint and publishes its parsed messages, pings
 * excepted, as the state of a cell. The provider starts a detached coroutine that connects, reads
 * until the connection ends, pauses and connects again. Coroutine and cell share one Loop object:
 * once it is ended, by the provider's dispose hook or the notifier's destructor, nothing more is
 * delivered, the socket is aborted and the coroutine leaves at its next check. The listen
 * functions wrap their listener so that it is called with an actual event, not with the empty
 * state.
 */
#include "engine_connection/engine_events.h"

#include "platform/logging/logging.h"
#include "platform/text/text.h"
#include "engine_connection/engine_supervisor.h"
#include "platform/async/async.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebSocket>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <coroutine>

namespace tsy::engine {

using namespace std::chrono_literals;

namespace {
const log::Logger &eventsLogger()
{
    static const log::Logger instance(QStringLiteral("EngineEvents"));
    return instance;
}
} // namespace

std::optional<EngineEvent> readEngineEvent(const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    boost::system::error_code ec;
    // The overload with an error code reports bad JSON through ec instead of throwing into the
    // socket's signal handler.
    auto value = boost::json::parse(boost::json::string_view(utf8.constData(), std::size_t(utf8.size())), ec);
    if (ec || !value.is_object())
        return std::nullopt;
    auto &object = value.as_object();
    // A missing "type" is accepted: {"data":{}} gives "unknown" with empty data, while {"type":5}
    // is refused below.
    EngineEvent event{QStringLiteral("unknown"), {}};
    if (const auto *type = object.if_contains("type")) {
        if (!type->is_string())
            return std::nullopt;
        event.type = text::fromUtf8Text(type->get_string());
    }
    if (auto *data = object.if_contains("data")) {
        if (!data->is_object())
            return std::nullopt;
        event.data = std::move(data->as_object());
    }
    // "at" is only checked, not kept in the event.
    if (const auto *at = object.if_contains("at"); at && !at->is_string())
        return std::nullopt;
    return event;
}

const cells::Provider<EventSocketPause> eventSocketPauseProvider{
    "eventSocketPauseProvider", [](cells::Ref) -> EventSocketPause {
        return [](std::chrono::milliseconds pause) -> QCoro::Task<> { co_await QCoro::sleepFor(pause); };
    }};

// The state one socket loop shares with the cell that started it.
struct EngineEvents::Loop {
    bool running = false; // a loop was started for a usable engine
    bool ended = false;
    bool connected = false;
    // Becomes null when the socket is destroyed, so end() cannot reach a dangling pointer.
    QPointer<QWebSocket> socket;
    std::function<void(EngineEvent)> deliver;

    // May run twice, from the dispose hook and from the destructor. The flag is set before the
    // abort, so handlers that the abort triggers already see the loop as ended.
    void end()
    {
        ended = true;
        deliver = nullptr;
        if (socket)
            socket->abort();
    }
};

EngineEvents::EngineEvents() : cells::Notifier<std::optional<EngineEvent>>(std::nullopt), loop_(std::make_shared<Loop>())
{
    // Captures the bare this. That holds because the destructor calls end(), which clears this
    // callback while the notifier still exists.
    loop_->deliver = [this](EngineEvent event) { setState(std::move(event)); };
}

EngineEvents::~EngineEvents() { loop_->end(); }

bool EngineEvents::open() const { return loop_->running && !loop_->ended; }
bool EngineEvents::connected() const { return loop_->connected && !loop_->ended; }

namespace {

// Resumes once the socket is connected (true) or has failed or closed (false).
// The coroutine is resumed from the event loop, never from inside the socket's signal.
struct SocketSettles {
    QWebSocket *socket;
    bool untilClosed; // reading: resume only when the connection ends

    // Held by shared_ptr because the signal handlers and the awaiter both use it. The done flag
    // lets the first signal win: one failure can raise both error and disconnected, and resuming a
    // coroutine handle twice is undefined.
    struct Shared {
        bool done = false;
        bool connected = false;
        std::vector<QMetaObject::Connection> connections;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    // The connection may drop between the connected signal and the queued resume. Its disconnected
    // signal has then already passed, and waiting for another would never end.
    bool await_ready() const
    {
        return untilClosed && socket->state() == QAbstractSocket::UnconnectedState;
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto s = shared;
        auto finish = [s, handle](bool connected) {
            if (s->done)
                return;
            s->done = true;
            s->connected = connected;
            for (auto &c : s->connections)
                QObject::disconnect(c);
            // Queued because the resumed coroutine may abort and release the socket, which must
            // not happen while that socket is still emitting.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        if (!untilClosed)
            s->connections.push_back(QObject::connect(socket, &QWebSocket::connected, [finish] { finish(true); }));
        s->connections.push_back(QObject::connect(socket, &QWebSocket::disconnected, [finish] { finish(false); }));
        s->connections.push_back(
            QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), [finish](QAbstractSocket::SocketError) { finish(false); }));
    }
    bool await_resume() const { return shared->connected; }
};

// Arguments are taken by value, since the coroutine runs on after the lambda that spawned it has
// returned.
QCoro::Task<> runEventSocket(int port, QString token, std::shared_ptr<EngineEvents::Loop> loop, EventSocketPause pause)
{
    constexpr std::chrono::milliseconds kFirstPause = 1s;
    constexpr std::chrono::milliseconds kLongestPause = 8s;
    // Failed attempts are followed by pauses of 1, 2, 4, 8 and then 8 s again; a successful
    // connection puts the next pause back to 1 s.
    std::chrono::milliseconds backoff = kFirstPause;
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port));

    while (!loop->ended) {
        std::unique_ptr<QWebSocket, async::DeleteLater> socket(new QWebSocket());
        // Set before opening, so that end() can also abort an attempt that is still connecting.
        loop->socket = socket.get();
        QNetworkRequest request(url);
        request.setRawHeader("X-Engine-Token", token.toUtf8());
        socket->open(request);
        SocketSettles opening{socket.get(), false};
        const bool established = co_await opening;
        // end() may have run while this coroutine was suspended, so the flag is checked after the
        // wait.
        if (loop->ended)
            break;

        if (established) {
            backoff = kFirstPause;
            loop->connected = true;
            QWebSocket *live = socket.get();
            QObject::connect(live, &QWebSocket::textMessageReceived, live, [loop, live](const QString &message) {
                // The state check drops messages that still arrive after a malformed one has
                // aborted the connection.
                if (loop->ended || live->state() != QAbstractSocket::ConnectedState)
                    return;
                auto event = readEngineEvent(message);
                if (!event) {
                    // A malformed message ends this connection; the loop makes a new one.
                    eventsLogger().warning(QStringLiteral("malformed event message, reconnecting: ") + message.left(200));
                    live->abort();
                    return;
                }
                if (event->type == QLatin1String("unknown"))
                    eventsLogger().warning(QStringLiteral("event message without a type: ") + message.left(200));
                if (event->type == QLatin1String("ping") || !loop->deliver)
                    return;
                // Works on a copy: a listener may cause this cell to be disposed, and end() would
                // then destroy the stored function while it is running.
                auto deliver = loop->deliver;
                deliver(std::move(*event));
            });
            SocketSettles reading{live, true};
            co_await reading;
            loop->connected = false;
            socket->abort();
        }
        loop->socket = nullptr;
        socket.reset();
        if (loop->ended)
            break;

        // end() does not cut this wait short. The loop condition notices it afterwards, so the
        // coroutine can outlive its cell by one pause.
        co_await pause(backoff);
        backoff = std::min(backoff * 2, kLongestPause);
    }
}

} // namespace

// Friend of EngineEvents that hands its private loop to the provider, the place where the loop is
// started.
struct EngineEventsAccess {
    static std::shared_ptr<EngineEvents::Loop> loop(EngineEvents &events) { return events.loop_; }
};

// Each build gets a new notifier with its own Loop. For an engine that is not usable it returns
// before running is set, so open() stays false and no socket is made.
const cells::NotifierProvider<EngineEvents> engineEventsProvider{
    "engineEventsProvider", [](cells::Ref ref) {
        auto events = std::make_shared<EngineEvents>();
        const EngineState state = ref.watch(engineSupervisorProvider);
        if (!state.usable())
            return events;
        auto loop = EngineEventsAccess::loop(*events);
        loop->running = true;
        // The hook holds the loop, not the notifier, so it does not prolong the notifier's life.
        ref.onDispose([loop] { loop->end(); });
        EventSocketPause pause = ref.read(eventSocketPauseProvider);
        async::spawn(QStringLiteral("engine event socket"),
                     [port = *state.port, token = *state.token, loop, pause]() {
                         return runEventSocket(port, token, loop, pause);
                     });
        return events;
    }};

namespace {
// Skips the empty state that a rebuilt cell starts with, so listeners need no check of their own.
auto forwardEvents(EngineEventListener listener)
{
    return [listener = std::move(listener)](const std::optional<EngineEvent> &event) {
        if (event)
            listener(*event);
    };
}
} // namespace

void listenEngineEvents(cells::Ref &ref, EngineEventListener listener)
{
    ref.listen(engineEventsProvider, forwardEvents(std::move(listener)));
}

void listenEngineEvents(QObject *owner, cells::Container &container, EngineEventListener listener)
{
    cells::watch(owner, container, engineEventsProvider, forwardEvents(std::move(listener)), false);
}

cells::Subscription listenEngineEvents(cells::Container &container, EngineEventListener listener)
{
    return container.listen(engineEventsProvider, forwardEvents(std::move(listener)));
}

} // namespace tsy::engine
