#include "ai_store.h"
#include "answer_json.h"

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {
bool trueOf(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && ((v->is_bool() && v->get_bool()) || (v->is_int64() && v->get_int64() == 1));
}
} // namespace

json::object AiStore::settings() const
{
    return {{"enabled", enabledValue_ ? *enabledValue_ : json::value(enabled_)}, {"routing", routing_}};
}

void AiStore::setRouting(const QString &task, std::optional<QString> providerId)
{
    routing_[task.toStdString()] = providerId ? json::value(providerId->toStdString()) : json::value(nullptr);
}

json::object *AiStore::find(const QString &id)
{
    for (auto &p : providers_)
        if (p.is_object() && textAt(p.get_object(), "id") == id)
            return &p.get_object();
    return nullptr;
}

const json::object *AiStore::find(const QString &id) const { return const_cast<AiStore *>(this)->find(id); }

QString AiStore::seedProvider(json::object provider)
{
    if (!provider.contains("id"))
        provider["id"] = "prov-" + std::to_string(nextId_++);
    if (!provider.contains("consents"))
        provider["consents"] = json::array{};
    const QString id = textAt(provider, "id");
    providers_.push_back(std::move(provider));
    return id;
}

std::optional<QString> AiStore::addProvider(const json::object &fields)
{
    if (textAt(fields, "kind").isEmpty())
        return std::nullopt;
    json::object provider = fields;
    provider.erase("id");
    provider.erase("api_key");
    provider["has_key"] = fields.contains("api_key");
    if (!provider.contains("enabled"))
        provider["enabled"] = true;
    return seedProvider(std::move(provider));
}

bool AiStore::updateProvider(const QString &id, const json::object &fields)
{
    auto *p = find(id);
    if (!p)
        return false;
    for (const auto &[key, value] : fields)
        if (key != "id" && key != "consents")
            (*p)[key] = value;
    return true;
}

bool AiStore::deleteProvider(const QString &id)
{
    for (auto it = providers_.begin(); it != providers_.end(); ++it)
        if (it->is_object() && textAt(it->get_object(), "id") == id) {
            providers_.erase(it);
            return true;
        }
    return false;
}

bool AiStore::reorder(const QStringList &ids)
{
    json::array ordered;
    for (const auto &id : ids) {
        const auto *p = find(id);
        if (!p)
            return false;
        ordered.push_back(*p);
    }
    for (const auto &p : providers_)
        if (p.is_object() && !ids.contains(textAt(p.get_object(), "id")))
            ordered.push_back(p);
    providers_ = std::move(ordered);
    return true;
}

bool AiStore::grantConsent(const QString &id, const QStringList &purposes)
{
    auto *p = find(id);
    if (!p)
        return false;
    auto &consents = (*p)["consents"];
    if (!consents.is_array())
        consents = json::array{};
    for (const auto &purpose : purposes) {
        const json::value code(purpose.toStdString());
        auto &list = consents.get_array();
        if (std::find(list.begin(), list.end(), code) == list.end())
            list.push_back(code);
    }
    return true;
}

const json::object *AiStore::activeProvider() const
{
    for (const auto &p : providers_)
        if (p.is_object() && trueOf(p.get_object(), "enabled"))
            return &p.get_object();
    return nullptr;
}

bool AiStore::hasConsent(const QString &purpose, std::optional<QString> providerId) const
{
    const json::object *p = providerId ? find(*providerId) : activeProvider();
    if (!p)
        return false;
    if (trueOf(*p, "is_local"))
        return true;
    const auto *consents = p->if_contains("consents");
    if (!consents || !consents->is_array())
        return false;
    const json::value code(purpose.toStdString());
    const auto &list = consents->get_array();
    return std::find(list.begin(), list.end(), code) != list.end();
}

} // namespace tsy::enginedouble
