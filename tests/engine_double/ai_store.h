// The user's AI configuration in the double: the master switch and routing, the providers
// in fallback order with their consents, and the usage rows, kept in memory.
#pragma once

#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <optional>

namespace tsy::enginedouble {

class AiStore {
public:
    // {"enabled": …, "routing": {…}}.
    boost::json::object settings() const;
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setEnabledValue(boost::json::value enabled) { enabledValue_ = std::move(enabled); }
    // A provider id or nothing (automatic) for the task.
    void setRouting(const QString &task, std::optional<QString> providerId);

    // {"items": [...]} in fallback order.
    boost::json::object providers() const { return {{"items", providers_}}; }
    // Adds the provider as it is (an "id" and an empty "consents" are added when missing); its id.
    QString seedProvider(boost::json::object provider);
    // The editor's object; the new provider's id, or nothing without a text "kind".
    std::optional<QString> addProvider(const boost::json::object &fields);
    // Copies the fields over the provider; false when there is none with that id.
    bool updateProvider(const QString &id, const boost::json::object &fields);
    bool deleteProvider(const QString &id);
    bool contains(const QString &id) const { return find(id) != nullptr; }
    // Puts the listed providers first in that order; false when an id is unknown.
    bool reorder(const QStringList &ids);
    // Adds the purposes to the provider's "consents" (each once); false when the id is unknown.
    bool grantConsent(const QString &id, const QStringList &purposes);

    // Whether consent for `purpose` was given: to the provider `providerId`, or, without one,
    // to the provider that would serve AI now (the first enabled one). A provider that runs on
    // this computer needs none.
    bool hasConsent(const QString &purpose, std::optional<QString> providerId = {}) const;
    // The first enabled provider, or null when there is none.
    const boost::json::object *activeProvider() const;

    boost::json::object usage() const { return {{"items", usage_}}; }
    void seedUsage(boost::json::value row) { usage_.push_back(std::move(row)); }

private:
    boost::json::object *find(const QString &id);
    const boost::json::object *find(const QString &id) const;

    bool enabled_ = true;
    std::optional<boost::json::value> enabledValue_; // sent as it is when set (e.g. the number 1)
    boost::json::object routing_;
    boost::json::array providers_;
    boost::json::array usage_;
    int nextId_ = 1;
};

} // namespace tsy::enginedouble
