// What the engine keeps apart for each profile. The engine has one database per profile; the
// double's stores hold one content each, the open profile's. When another profile opens, each
// scoped store's content is kept under the profile that leaves and the one that comes gets its
// own back, or a fresh content the first time it opens. The content a store holds while no
// profile is open (what an in-process test seeds before it signs in) goes to the first profile
// that opens and has none of its own. A deleted profile's contents are forgotten.
//
// A scoped store gives its content as a JSON object and takes one back; an empty object gives
// it its fresh content.
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tsy::enginedouble {

class EngineDouble;

class ProfileScopes {
public:
    struct Scoped {
        std::string name;
        std::function<boost::json::object()> take;
        std::function<void(const boost::json::object &)> give;
    };

    void add(Scoped scoped);
    // The open profile changed from `before` to `after`.
    void switchProfile(const std::optional<QString> &before, const std::optional<QString> &after, bool deleted);

    // Every profile's content of one store, by profile id, the open profile's as it is now
    // (kept across restarts by store_files.cpp).
    boost::json::object snapshot(const std::string &name) const;
    void restore(const std::string &name, const boost::json::object &snapshot);

private:
    const Scoped *find(const std::string &name) const;

    std::vector<Scoped> scoped_;
    std::map<std::string, std::map<QString, boost::json::object>> kept_; // store → profile → content
    std::optional<QString> open_;
};

// The double's scopes, with the profile, CV, AI, automation and workspace stores in them.
ProfileScopes &profileScopes(EngineDouble &d);

} // namespace tsy::enginedouble
