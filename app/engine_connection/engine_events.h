// The engine's event stream: one WebSocket while the engine is usable, each
// message turned into an EngineEvent and offered to the parts that listen.
//
// A part registers once and keeps receiving across engine restarts:
//
//   // in a cell's build (lives as long as that build):
//   engine::listenEngineEvents(ref, [ref](const engine::EngineEvent &e) mutable {
//       if (e.type == QLatin1String("notification")) ref.invalidate(notificationsProvider);
//   });
//   // in a widget (lives as long as the widget):
//   engine::listenEngineEvents(this, container, [this](const engine::EngineEvent &e) { … });
#pragma once

#include "platform/cells/cells.h"

#include <QPointer>
#include <QString>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace tsy::engine {

struct EngineEvent {
    QString type; // "unknown" when the message had none
    boost::json::object data;
};

// One text message of the socket. Nothing when it is not a JSON object, or when its
// "type" is not a text, its "data" not an object or its "at" not a text.
std::optional<EngineEvent> readEngineEvent(const QString &message);

// What the socket loop waits between attempts. Tests replace it to run the
// back-off quickly; the durations it is asked for stay the real ones.
using EventSocketPause = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
extern const cells::Provider<EventSocketPause> eventSocketPauseProvider;

// The events of the current engine. Its state is the latest event (nothing right after
// a (re)build); every event is published once, so listeners see each event once.
class EngineEvents : public cells::Notifier<std::optional<EngineEvent>> {
public:
    EngineEvents();
    ~EngineEvents() override;

    // False when the engine is not usable (the stream is closed from the start) or after the
    // cell was rebuilt or disposed.
    bool open() const;
    // True while a socket is connected.
    bool connected() const;

    struct Loop;

private:
    friend struct EngineEventsAccess;
    std::shared_ptr<Loop> loop_;
};

// Watches engineSupervisorProvider: rebuilt, with a new socket loop, at every change of
// the published EngineState. Listen to it (never watch it) through listenEngineEvents.
extern const cells::NotifierProvider<EngineEvents> engineEventsProvider;

using EngineEventListener = std::function<void(const EngineEvent &)>;
// For as long as the calling cell's current build lives.
void listenEngineEvents(cells::Ref &ref, EngineEventListener listener);
// For as long as `owner` lives.
void listenEngineEvents(QObject *owner, cells::Container &container, EngineEventListener listener);
// For as long as the returned subscription lives.
[[nodiscard]] cells::Subscription listenEngineEvents(cells::Container &container, EngineEventListener listener);

} // namespace tsy::engine
