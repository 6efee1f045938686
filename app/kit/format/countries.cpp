#include "kit/format/countries.h"

#include "platform/text/text.h"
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
    co_return answer.is_object() ? readItems(answer.get_object()) : MapList{};
}
} // namespace

const cells::FutureProvider<MapList> countriesProvider{"countries", fetchCountries};

QString countryName(const cells::AsyncValue<MapList> &countries, const text::AppLocalizations &l, const QString &code)
{
    if (!countries.hasData())
        return code;
    const QString wanted = code.toUpper();
    for (const auto &element : countries.value().array()) {
        if (!element.is_object())
            continue;
        const auto &item = element.get_object();
        const auto *c = item.if_contains("code");
        if (c && c->is_string() && text::fromUtf8Text(c->get_string()) == wanted)
        {
            // A name that is not a text is no reason to lose the page: show the code.
            try {
                return readStringOr(item, l.isEnglish() ? "name_en" : "name_fr");
            } catch (const JsonTypeError &) {
                return code;
            }
        }
    }
    return code;
}

QString countryName(cells::Ref ref, const text::AppLocalizations &l, const QString &code)
{
    return countryName(ref.watch(countriesProvider), l, code);
}

} // namespace tsy::kit
