/*
 * Fetches the country list through a replaceable GET function: the cell watches that function,
 * awaits its JSON answer and keeps the items read from it.
 */
#include "kit/format/countries.h"

#include "engine_connection/engine_client.h"

namespace tsy::kit {

const cells::Provider<EngineGetJson> engineGetJsonProvider{"engineGetJson", [](cells::Ref) {
    return EngineGetJson([](cells::Ref ref, QString path) -> QCoro::Task<boost::json::value> {
        // Watching the client makes the calling cell fetch again from a new engine.
        auto client = engine::requireEngineClient(ref);
        boost::json::object answer = co_await client->getJson(std::move(path));
        co_return boost::json::value(std::move(answer));
    });
}};

namespace {
QCoro::Task<MapList> fetchCountries(cells::Ref ref)
{
    auto get = ref.watch(engineGetJsonProvider);
    const boost::json::value answer = co_await get(ref, QStringLiteral("/ref/countries"));
    // An answer that is not an object counts as an empty list, while an "items" value that is not
    // an array throws JsonTypeError out of the fetch.
    co_return answer.is_object() ? readItems(answer.get_object()) : MapList{};
}
} // namespace

const cells::FutureProvider<MapList> countriesProvider{"countries", fetchCountries};

} // namespace tsy::kit
