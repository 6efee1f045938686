/*
 * Holds the operations as JSON values in one array, in the order they were added. create compares
 * a request with the pending entries before it appends, and cancel erases an entry instead of
 * marking it. Seeded entries may have any shape, so the loops test types before they read.
 */
#include "operations_store.h"

#include <QDateTime>

namespace tsy::enginedouble {

boost::json::object OperationsStore::list() const
{
    boost::json::object answer;
    answer["items"] = items_;
    return answer;
}

std::optional<boost::json::object> OperationsStore::create(const boost::json::object &body)
{
    const auto *kind = body.if_contains("kind");
    if (!kind || !kind->is_string())
        return std::nullopt;
    boost::json::object payload;
    // The payload is the body without "kind", built first so that it can be compared with stored
    // ones.
    for (const auto &entry : body)
        if (entry.key() != "kind")
            payload.emplace(entry.key(), entry.value());
    for (const auto &item : items_) {
        const auto *existing = item.if_object();
        if (!existing)
            continue;
        const auto *k = existing->if_contains("kind");
        const auto *p = existing->if_contains("payload");
        const auto *st = existing->if_contains("state");
        // Object equality ignores the order of keys. Reading "id" can't fail here, since both
        // create and seed leave every object with one.
        if (k && *k == *kind && p && *p == payload && st && *st == "pending")
            return boost::json::object{{"id", existing->at("id")}, {"deduplicated", true}};
    }
    const std::string id = "op-" + std::to_string(nextId_++);
    items_.push_back(boost::json::object{
        {"id", id},
        {"kind", *kind},
        {"state", "pending"},
        {"payload", payload},
        {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()}});
    return boost::json::object{{"id", id}, {"deduplicated", false}};
}

bool OperationsStore::cancel(const QString &id)
{
    const std::string wanted = id.toStdString();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        const auto *object = it->if_object();
        const auto *itemId = object ? object->if_contains("id") : nullptr;
        // Only text ids can match, so an entry seeded with a numeric id stays.
        if (itemId && itemId->is_string() && itemId->get_string() == wanted) {
            items_.erase(it);
            return true;
        }
    }
    return false;
}

void OperationsStore::seed(boost::json::value entry)
{
    // Uses the same counter as create, so generated ids don't repeat.
    if (auto *object = entry.if_object(); object && !object->contains("id"))
        (*object)["id"] = "op-" + std::to_string(nextId_++);
    items_.push_back(std::move(entry));
}

} // namespace tsy::enginedouble
