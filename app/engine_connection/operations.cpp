/*
 * Turns the engine's answer to GET /operations into BackgroundOperation values and keeps that list
 * current in a cell. The cell's body subscribes to engine events, awaits the list, then passes
 * each object in "items" to the reader. An "operations.changed" event invalidates the cell, so the
 * same body runs again.
 */
#include "engine_connection/operations.h"

#include "platform/text/text.h"
#include "engine_connection/engine_client.h"
#include "engine_connection/engine_events.h"

namespace tsy::engine {

namespace {
QString textOr(const boost::json::object &object, boost::json::string_view key, const QString &fallback)
{
    const auto *value = object.if_contains(key);
    // An absent key and a value of another type, such as "state": 3, both give the fallback, so
    // one odd field does not cost the entry.
    if (!value || !value->is_string())
        return fallback;
    const auto &s = value->get_string();
    return text::fromUtf8Text(s);
}
} // namespace

BackgroundOperation readBackgroundOperation(const boost::json::object &entry)
{
    BackgroundOperation operation;
    operation.id = textOr(entry, "id", QString());
    operation.kind = textOr(entry, "kind", QString());
    operation.state = textOr(entry, "state", QStringLiteral("pending"));
    if (const auto *payload = entry.if_contains("payload"); payload && payload->is_object())
        operation.payload = payload->get_object();
    return operation;
}

const cells::FutureProvider<std::vector<BackgroundOperation>> operationsProvider{
    "operationsProvider",
    [](cells::Ref ref) -> QCoro::Task<std::vector<BackgroundOperation>> {
        // Subscribed before the co_await below, so a change announced while the request is under
        // way still invalidates the cell.
        listenEngineEvents(ref, [ref](const EngineEvent &event) mutable {
            if (event.type == QLatin1String("operations.changed"))
                ref.invalidateSelf();
        });
        auto client = requireEngineClient(ref);
        const boost::json::object answer = co_await client->getJson(QStringLiteral("/operations"));
        std::vector<BackgroundOperation> operations;
        // A missing "items" gives an empty list, not an error.
        if (const auto *items = answer.if_contains("items"); items && items->is_array()) {
            for (const auto &item : items->get_array())
                if (item.is_object())
                    operations.push_back(readBackgroundOperation(item.get_object()));
        }
        co_return operations;
    },
    cells::AutoDispose};

} // namespace tsy::engine
