/*
 * Answers reads and changes of each profile's settings from memory. A setter checks the whole body
 * first and writes only once it has passed, so a 422 leaves the settings as they were. Both
 * readers and setters reach the data through profile(), which creates an unknown profile with its
 * defaults, so no call needs a setup step. Snapshot and restore turn all profiles into one JSON
 * object keyed by id and back.
 */
#include "settings_store.h"

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

// The status stands twice, as the answer's own and inside the body; the two must stay equal.
SettingsAnswer invalid(const char *detail)
{
    return {422, json::object{{"code", "validation_failed"}, {"status", 422}, {"detail", detail}}};
}

// The pointer looks into the caller's body and lives no longer than it. Null stands for every
// non-object, which lets setters treat a wrong body and a missing key alike.
const json::object *objectOf(const json::value &body) { return body.is_object() ? &body.get_object() : nullptr; }

// Goes by the stored JSON kind, not the value: 7 passes, while 7.0 is parsed as a double and is
// refused.
bool isWhole(const json::value &v) { return v.is_int64() || v.is_uint64(); }

} // namespace

json::array SettingsDouble::defaultNotificationItems()
{
    const json::array offsets{14, 7, 3, 1};
    json::array items;
    // The array keeps this order, and readers receive the items in it.
    for (const auto &[kind, enabled] : {std::pair{"new_opportunities", true}, std::pair{"opportunity_changed", true},
                                        std::pair{"deadline", true}, std::pair{"source_failure", false},
                                        std::pair{"monitor_failed", true}})
        items.push_back(json::object{{"kind", kind}, {"enabled", enabled}, {"reminder_offsets", offsets}});
    return items;
}

json::object SettingsDouble::defaultWeights()
{
    // The defaults add up to 1: 0.3 + 0.15 + 0.2 + 0.1 + 0.1 + 0.1 + 0.05. setWeights does not
    // require that of new weights.
    return {{"skills", 0.3},   {"education", 0.15}, {"experience", 0.2}, {"location", 0.1},
            {"language", 0.1}, {"objectives", 0.1}, {"deadline", 0.05}};
}

SettingsAnswer SettingsDouble::notificationPreferences(const QString &profileId)
{
    return {200, json::object{{"items", profile(profileId).notificationItems}}};
}

SettingsAnswer SettingsDouble::setNotificationEnabled(const QString &profileId, const QString &kind,
                                                      const json::value &body)
{
    const auto *o = objectOf(body);
    const auto *enabled = o ? o->if_contains("enabled") : nullptr;
    if (!enabled || !enabled->is_bool())
        return invalid("\"enabled\" must be true or false");
    // Items are taken by reference so that the change lands in the stored profile; the answer then
    // carries a copy of the changed item.
    for (auto &item : profile(profileId).notificationItems) {
        auto &object = item.as_object();
        if (const auto *k = object.if_contains("kind"); k && k->is_string() && k->get_string() == kind.toStdString()) {
            object["enabled"] = enabled->get_bool();
            return {200, object};
        }
    }
    return {404, json::object{{"code", "not_found"}, {"status", 404}, {"detail", "no such notification kind"}}};
}

SettingsAnswer SettingsDouble::setReminderOffsets(const QString &profileId, const json::value &body)
{
    const auto *o = objectOf(body);
    const auto *offsets = o ? o->if_contains("offsets") : nullptr;
    if (!offsets || !offsets->is_array())
        return invalid("\"offsets\" must be a list");
    // Every offset is checked before any is stored: [7, 0] is refused whole and 7 is not kept. An
    // empty list passes and leaves each kind without reminders.
    for (const auto &v : offsets->get_array())
        if (!isWhole(v) || v.to_number<std::int64_t>() < 1)
            return invalid("offsets are whole numbers of days from 1");
    // Each kind receives its own copy of the list, in the order given and with any duplicates.
    for (auto &item : profile(profileId).notificationItems)
        item.as_object()["reminder_offsets"] = offsets->get_array();
    return {200, json::object{{"offsets", offsets->get_array()}}};
}

SettingsAnswer SettingsDouble::tracking(const QString &profileId) { return {200, profile(profileId).tracking}; }

SettingsAnswer SettingsDouble::setTracking(const QString &profileId, const json::value &body)
{
    const auto *o = objectOf(body);
    const auto *days = o ? o->if_contains("auto_archive_days") : nullptr;
    // The kind is tested before the conversion, because to_number reports an error for a fraction
    // such as 1.5. Zero is accepted, -1 is not.
    if (!days || !isWhole(*days) || days->to_number<std::int64_t>() < 0)
        return invalid("\"auto_archive_days\" must be a whole number from 0");
    // Only this key is written; other keys of the body are ignored.
    profile(profileId).tracking["auto_archive_days"] = *days;
    return tracking(profileId);
}

SettingsAnswer SettingsDouble::weights(const QString &profileId) { return {200, profile(profileId).weights}; }

SettingsAnswer SettingsDouble::setWeights(const QString &profileId, const json::value &body)
{
    const auto *o = objectOf(body);
    if (!o)
        return invalid("the weights must be an object");
    for (const auto &kv : *o)
        if (!kv.value().is_number())
            return invalid("every weight is a number");
    // Replaces rather than merges: after {"skills": 1} that is the only weight left, and {} leaves
    // none.
    profile(profileId).weights = *o;
    return weights(profileId);
}

SettingsAnswer SettingsDouble::network(const QString &profileId) { return {200, profile(profileId).network}; }

SettingsAnswer SettingsDouble::setNetwork(const QString &profileId, const json::value &body)
{
    const auto *o = objectOf(body);
    if (!o)
        return invalid("the network settings must be an object");
    // All three keys must be present, even to change one, since the stored object is rebuilt from
    // them.
    const auto *proxy = o->if_contains("proxy_url");
    const auto *saver = o->if_contains("data_saver");
    const auto *limit = o->if_contains("max_mb_per_search");
    if (!proxy || !(proxy->is_null() || proxy->is_string()))
        return invalid("\"proxy_url\" is a text or null");
    if (!saver || !saver->is_bool())
        return invalid("\"data_saver\" is true or false");
    if (!limit || !isWhole(*limit))
        return invalid("\"max_mb_per_search\" is a whole number");
    // Built key by key, so unknown keys are dropped here, unlike in the weights.
    profile(profileId).network = {{"proxy_url", *proxy}, {"data_saver", *saver}, {"max_mb_per_search", *limit}};
    return network(profileId);
}

json::object SettingsDouble::snapshot() const
{
    json::object out;
    for (const auto &[id, p] : profiles_)
        out[id.toStdString()] = json::object{{"notification_items", p.notificationItems},
                                              {"tracking", p.tracking},
                                              {"weights", p.weights},
                                              {"network", p.network}};
    return out;
}

void SettingsDouble::restore(const json::object &snapshot)
{
    // Profiles absent from the snapshot stay as they are, and an entry that is not an object is
    // skipped before it could create a profile.
    for (const auto &kv : snapshot) {
        const auto *o = kv.value().if_object();
        if (!o)
            continue;
        // A new profile starts from the defaults, so a part that is missing or of the wrong type
        // keeps its present value.
        Profile &p = profiles_[QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size()))];
        if (const auto *v = o->if_contains("notification_items"); v && v->is_array())
            p.notificationItems = v->get_array();
        // Each pair points at a member of p, so the assignment below replaces that whole object in
        // the stored profile.
        for (auto [key, field] : {std::pair{"tracking", &p.tracking}, std::pair{"weights", &p.weights}, std::pair{"network", &p.network}})
            if (const auto *v = o->if_contains(key); v && v->is_object())
                *field = v->get_object();
    }
}

} // namespace tsy::enginedouble
