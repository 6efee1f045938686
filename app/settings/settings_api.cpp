/*
 * Moves settings between the engine's JSON interface and plain structs. A fetch gets an object and
 * passes it to one of the read functions; an update builds its body with a helper and puts it to
 * the engine. The providers at the end wrap the fetches for the screens, and one of them asks the
 * desktop about the startup entry instead of the engine. Reading is tolerant of odd values, while
 * the offsets typed by the user are parsed strictly and refused as a whole when one piece is not a
 * number.
 */
#include "settings/settings_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/json_readers.h"
#include "platform/desktop/startup_entry.h"
#include "platform/text/text.h"

#include <QRegularExpression>

#include <cmath>

#include <boost/json.hpp>

namespace tsy::settings {

namespace json = boost::json;

namespace {

// Bodies are made outside the coroutines: g++ 12 mishandles initializer lists inside one.
json::value enabledBody(bool enabled) { return json::object{{"enabled", enabled}}; }

// An empty list is still sent, as an empty array under the key.
json::value offsetsBody(const std::vector<std::int64_t> &offsets)
{
    json::array list;
    for (const auto offset : offsets)
        list.push_back(offset);
    return json::object{{"offsets", std::move(list)}};
}

json::value autoArchiveBody(std::int64_t days) { return json::object{{"auto_archive_days", days}}; }

json::value weightsBody(const ScoreWeights &weights)
{
    json::object body;
    // The temporary string lives until the end of the statement and the object copies the key, so
    // the view does not dangle.
    for (const auto &[criterion, weight] : weights.values)
        body[std::string_view(criterion.toStdString())] = weight;
    return body;
}

json::value networkBody(const NetworkSettings &settings)
{
    json::object body;
    // The key is sent even without a proxy, with null as its value; an empty string would go out
    // as an empty string, not as null.
    body["proxy_url"] = settings.proxyUrl ? json::value(kit::jsonString(*settings.proxyUrl)) : json::value(nullptr);
    body["data_saver"] = settings.dataSaver;
    // Sent as a whole number, with halves rounded away from zero: 12.5 goes out as 13. An unset
    // limit goes out as 50.
    body["max_mb_per_search"] = std::int64_t(std::llround(settings.maxMbPerSearch.value_or(50)));
    return body;
}

// A piece of the lenient integer syntax; none when it is not one or does not fit.
std::optional<std::int64_t> wholeNumber(const QString &piece)
{
    // Takes an optional sign, then either hexadecimal digits after 0x (group 2) or decimal digits
    // (group 3). The anchors refuse anything left over, such as "7d".
    static const QRegularExpression syntax(QStringLiteral("^([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))$"));
    const auto match = syntax.match(piece);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const bool hex = match.capturedLength(2) > 0;
    // Parsed without its sign, so the value is never negative and negating it below cannot
    // overflow. The base is explicit: "010" is ten, not octal eight, and "-0x10" ends as -16.
    const qlonglong magnitude = (hex ? match.captured(2) : match.captured(3)).toLongLong(&ok, hex ? 16 : 10);
    if (!ok)
        return std::nullopt;
    return match.captured(1) == QLatin1String("-") ? -magnitude : magnitude;
}

} // namespace

std::optional<double> ScoreWeights::value(const QString &criterion) const
{
    for (const auto &[key, weight] : values)
        if (key == criterion)
            return weight;
    return std::nullopt;
}

// Replaces a known weight where it stands, so the order of the list is kept; a new criterion goes
// to the end.
void ScoreWeights::set(const QString &criterion, double weight)
{
    for (auto &[key, value] : values)
        if (key == criterion) {
            value = weight;
            return;
        }
    values.emplace_back(criterion, weight);
}

// Each item is read on its own: one that fails is put among the unreadable ones and the rest are
// still used.
NotificationPreferences readNotificationPreferences(const json::object &object)
{
    NotificationPreferences preferences;
    const kit::MapList items = kit::readItems(object);
    const auto read = kit::readEach<NotificationPreference>(items, [](const json::object &item) {
        return NotificationPreference{kit::readStringOr(item, "kind"), kit::readBool(item, "enabled")};
    });
    for (const auto &entry : read) {
        if (const auto *item = kit::recordOf(entry))
            preferences.items.push_back(*item);
        else
            preferences.unreadable.push_back(std::get<kit::ItemReadFailure>(entry));
    }
    // The offsets of the first item that is one.
    for (const json::value &item : items.array())
        if (item.is_object()) {
            // Taken from the first item that is an object, even if that item failed to read as a
            // preference above. Later items are not consulted, and without any object the offsets
            // keep their default.
            preferences.reminderOffsets = kit::readStringList(item.get_object(), "reminder_offsets");
            break;
        }
    return preferences;
}

TrackingSettings readTrackingSettings(const json::object &object)
{
    return {kit::readInt(object, "auto_archive_days")};
}

ScoreWeights readScoreWeights(const json::object &object)
{
    ScoreWeights weights;
    for (const auto &kv : object) {
        const json::value &v = kv.value();
        // Integers are accepted too and become doubles. A value that is not a number reads as 0,
        // and its criterion stays in the list.
        const double weight = v.is_number() ? v.to_number<double>() : 0.0;
        weights.values.emplace_back(text::fromUtf8Text(kv.key()), weight);
    }
    return weights;
}

NetworkSettings readNetworkSettings(const json::object &object)
{
    NetworkSettings settings;
    settings.proxyUrl = kit::readString(object, "proxy_url");
    settings.dataSaver = kit::readBool(object, "data_saver");
    settings.maxMbPerSearch = kit::readDouble(object, "max_mb_per_search");
    return settings;
}

// An empty result and none mean different things: blank text gives an empty list, while one bad
// piece gives none. So "7, 0x10 -2" gives 7 and 16, and "7, x" gives none.
std::optional<std::vector<std::int64_t>> parseReminderOffsets(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    std::vector<std::int64_t> offsets;
    // Skipping empty parts lets the text begin or end with a comma or a space.
    for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
        const auto number = wholeNumber(piece);
        if (!number)
            return std::nullopt;
        // Zero and negative numbers are valid syntax, so they are dropped quietly and do not make
        // the whole text fail.
        if (*number >= 1)
            offsets.push_back(*number);
    }
    return offsets;
}

namespace api {

QCoro::Task<NotificationPreferences> fetchNotificationPreferences(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/notifications/preferences"));
    co_return readNotificationPreferences(answer);
}

// The arguments are taken by value, here and in the other calls, so that the coroutine owns them
// while it is suspended.
QCoro::Task<> updateNotificationKindEnabled(Client client, QString kind, bool enabled)
{
    // Encoded because the kind becomes one segment of the path; a raw slash in it would split the
    // path.
    const QString path = QStringLiteral("/notifications/preferences/") + engine::encodePathSegment(kind);
    co_await client->putJson(path, enabledBody(enabled));
}

QCoro::Task<> updateReminderOffsets(Client client, std::vector<std::int64_t> offsets)
{
    co_await client->putJson(QStringLiteral("/notifications/reminder-offsets"), offsetsBody(offsets));
}

QCoro::Task<TrackingSettings> fetchTrackingSettings(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/settings/tracking"));
    co_return readTrackingSettings(answer);
}

QCoro::Task<> updateAutoArchiveDays(Client client, std::int64_t days)
{
    co_await client->putJson(QStringLiteral("/settings/tracking"), autoArchiveBody(days));
}

QCoro::Task<ScoreWeights> fetchScoreWeights(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/matching/weights"));
    co_return readScoreWeights(answer);
}

QCoro::Task<> updateScoreWeights(Client client, ScoreWeights weights)
{
    co_await client->putJson(QStringLiteral("/matching/weights"), weightsBody(weights));
}

QCoro::Task<NetworkSettings> fetchNetworkSettings(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/settings/network"));
    co_return readNetworkSettings(answer);
}

// The body carries all three settings each time, so the caller must also fill in the ones it does
// not mean to change.
QCoro::Task<> updateNetworkSettings(Client client, NetworkSettings settings)
{
    co_await client->putJson(QStringLiteral("/settings/network"), networkBody(settings));
}

} // namespace api

// The client is requested each time the function runs, so this constant holds no client itself.
const cells::FutureProvider<NotificationPreferences> notificationPreferencesProvider{
    "notificationPreferences",
    [](cells::Ref ref) { return api::fetchNotificationPreferences(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

const cells::FutureProvider<TrackingSettings> trackingSettingsProvider{
    "trackingSettings", [](cells::Ref ref) { return api::fetchTrackingSettings(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

const cells::FutureProvider<ScoreWeights> matchingWeightsProvider{
    "matchingWeights", [](cells::Ref ref) { return api::fetchScoreWeights(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

const cells::FutureProvider<NetworkSettings> networkSettingsProvider{
    "networkSettings", [](cells::Ref ref) { return api::fetchNetworkSettings(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

const cells::FutureProvider<bool> startupEntryProvider{
    "startupEntry",
    [](cells::Ref ref) -> QCoro::Task<bool> {
        // The shared pointer stays in the coroutine's frame, which keeps the entry alive across
        // the wait. The lambda captures nothing, as captures would live in the lambda object and
        // not in that frame.
        const std::shared_ptr<desktop::StartupEntry> entry = ref.read(desktop::startupEntryFactoryProvider)();
        const bool present = co_await entry->isStartupEntryPresent();
        co_return present;
    },
    cells::AutoDispose};

} // namespace tsy::settings
