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
    for (const auto &entry : body)
        if (entry.key() != "kind")
            payload.emplace(entry.key(), entry.value());
    for (const auto &item : items_) {
        const auto &existing = item.as_object();
        if (existing.at("kind") == *kind && existing.at("payload") == payload
            && existing.at("state") == "pending") {
            return boost::json::object{{"id", existing.at("id")}, {"deduplicated", true}};
        }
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
        const auto *itemId = it->as_object().if_contains("id");
        if (itemId && itemId->is_string() && itemId->get_string() == wanted) {
            items_.erase(it);
            return true;
        }
    }
    return false;
}

void OperationsStore::seed(boost::json::object operation)
{
    if (!operation.contains("id"))
        operation["id"] = "op-" + std::to_string(nextId_++);
    items_.push_back(std::move(operation));
}

} // namespace tsy::enginedouble
