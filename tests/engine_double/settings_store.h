// The settings paths of the double: notification preferences and reminder offsets,
// tracking, relevance weights and network limits, kept in memory for each profile.
// Independent of HTTP: a method per path takes the decoded body and gives the answer.
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <map>

namespace tsy::enginedouble {

struct SettingsAnswer {
    int status = 200;
    boost::json::value json = boost::json::object{};
};

class SettingsDouble {
public:
    // What one profile holds; a profile seen for the first time starts from these values.
    struct Profile {
        // {"kind", "enabled", "reminder_offsets"} in the engine's order.
        boost::json::array notificationItems = defaultNotificationItems();
        boost::json::object tracking = {{"auto_archive_days", 60}};
        boost::json::object weights = defaultWeights();
        boost::json::object network = {{"proxy_url", nullptr}, {"data_saver", false}, {"max_mb_per_search", 50}};
    };
    static boost::json::array defaultNotificationItems();
    static boost::json::object defaultWeights();

    // The profile's settings, made on first use; tests change them in place.
    Profile &profile(const QString &profileId) { return profiles_[profileId]; }

    // GET /notifications/preferences → {"items": [...]}.
    SettingsAnswer notificationPreferences(const QString &profileId);
    // PUT /notifications/preferences/<kind> {"enabled": bool} → the item; 404 for a kind it does not hold.
    SettingsAnswer setNotificationEnabled(const QString &profileId, const QString &kind, const boost::json::value &body);
    // PUT /notifications/reminder-offsets {"offsets": [whole numbers ≥ 1]}: every kind gets them.
    SettingsAnswer setReminderOffsets(const QString &profileId, const boost::json::value &body);
    // GET and PUT /settings/tracking {"auto_archive_days": whole number ≥ 0}.
    SettingsAnswer tracking(const QString &profileId);
    SettingsAnswer setTracking(const QString &profileId, const boost::json::value &body);
    // GET and PUT /matching/weights: an object of numbers, stored whole (unknown keys too).
    SettingsAnswer weights(const QString &profileId);
    SettingsAnswer setWeights(const QString &profileId, const boost::json::value &body);
    // GET and PUT /settings/network {"proxy_url": text or null, "data_saver": bool,
    // "max_mb_per_search": whole number}.
    SettingsAnswer network(const QString &profileId);
    SettingsAnswer setNetwork(const QString &profileId, const boost::json::value &body);

    // --- kept across restarts (store_files.cpp): each profile's settings under its id
    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot);

private:
    std::map<QString, Profile> profiles_;
};

} // namespace tsy::enginedouble
