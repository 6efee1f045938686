// The settings feature's records, the readers that build them from engine answers,
// the engine calls of the Preferences tab and the cells that hold what it shows.
// Boost.JSON stays inside settings_api.cpp.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace boost::json {
class object;
}

namespace tsy::engine {
class EngineClient;
}

namespace tsy::settings {

// One kind of notification the user can switch on or off.
struct NotificationPreference {
    QString kind;
    bool enabled = false;
    bool operator==(const NotificationPreference &) const = default;
};

// GET /notifications/preferences: the items in the engine's order, and the reminder
// offsets (days before a deadline) of the first item, as the engine wrote them. An item that
// cannot be read is one of `unreadable`, shown as such after the others.
struct NotificationPreferences {
    std::vector<NotificationPreference> items;
    QStringList reminderOffsets;
    std::vector<kit::ItemReadFailure> unreadable;
    bool operator==(const NotificationPreferences &) const = default;
};

// GET /settings/tracking: days without activity before a closed application is
// archived (0: never); none when the engine does not say.
struct TrackingSettings {
    std::optional<std::int64_t> autoArchiveDays;
    bool operator==(const TrackingSettings &) const = default;
};

// GET /matching/weights: criterion → weight, every key the engine sent (known or not)
// in its order, so that saving sends them all back.
struct ScoreWeights {
    std::vector<std::pair<QString, double>> values;
    std::optional<double> value(const QString &criterion) const;
    void set(const QString &criterion, double weight);
    bool operator==(const ScoreWeights &) const = default;
};

// GET /settings/network.
struct NetworkSettings {
    std::optional<QString> proxyUrl;       // none: no proxy
    bool dataSaver = false;
    std::optional<double> maxMbPerSearch;  // megabytes; sent rounded to a whole number
    bool operator==(const NetworkSettings &) const = default;
};

// Readers: lenient as the kit's readers are; a value of the wrong type throws
// kit::JsonTypeError.
NotificationPreferences readNotificationPreferences(const boost::json::object &json);
TrackingSettings readTrackingSettings(const boost::json::object &json);
// A value that is not a number counts as 0, as a slider would show it.
ScoreWeights readScoreWeights(const boost::json::object &json);
NetworkSettings readNetworkSettings(const boost::json::object &json);

// The reminder offsets of a typed text: pieces split at every run of commas and white
// space, each read as a whole number (an optional sign, then decimal digits, a leading
// 0 still decimal, or "0x" and hexadecimal digits). A number below 1, which no reminder
// can mean, is dropped; the order is kept. Nothing when a piece is not a number ("5;6"):
// saving what is left would quietly lose the days the user meant.
std::optional<std::vector<std::int64_t>> parseReminderOffsets(const QString &text);

namespace api {
using Client = std::shared_ptr<engine::EngineClient>;

QCoro::Task<NotificationPreferences> fetchNotificationPreferences(Client client);
// PUT /notifications/preferences/<kind>, the kind percent-encoded as one path segment.
QCoro::Task<> updateNotificationKindEnabled(Client client, QString kind, bool enabled);
QCoro::Task<> updateReminderOffsets(Client client, std::vector<std::int64_t> offsets);
QCoro::Task<TrackingSettings> fetchTrackingSettings(Client client);
QCoro::Task<> updateAutoArchiveDays(Client client, std::int64_t days);
QCoro::Task<ScoreWeights> fetchScoreWeights(Client client);
QCoro::Task<> updateScoreWeights(Client client, ScoreWeights weights);
QCoro::Task<NetworkSettings> fetchNetworkSettings(Client client);
// The limit is sent as a whole number, the proxy as null when it is none.
QCoro::Task<> updateNetworkSettings(Client client, NetworkSettings settings);
} // namespace api

// The Preferences tab's cells: dropped when the tab goes, so each showing reads again.
extern const cells::FutureProvider<NotificationPreferences> notificationPreferencesProvider;
extern const cells::FutureProvider<TrackingSettings> trackingSettingsProvider;
extern const cells::FutureProvider<ScoreWeights> matchingWeightsProvider;
extern const cells::FutureProvider<NetworkSettings> networkSettingsProvider;
// Whether the desktop starts the program at sign-in, asked of a new StartupEntry.
extern const cells::FutureProvider<bool> startupEntryProvider;

} // namespace tsy::settings
