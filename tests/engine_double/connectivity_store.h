// The connectivity the double reports (GET /system/connectivity) and what follows from it: while
// it says "offline", every call that needs the network answers 503 "connection_required" with
// the feature refused, its local fallback and whether the work may be queued, as the engine does.
#pragma once

#include <boost/json.hpp>

#include <QString>

#include <optional>

namespace tsy::enginedouble {

struct ConnectivityDouble {
    boost::json::object answer{{"state", "online"},
                               {"internet", boost::json::object{{"up", true}, {"captive_portal", false}}},
                               {"services", boost::json::array{}}};
    std::optional<boost::json::object> recheck;
    QString refusalCode = QStringLiteral("connection_required");
    boost::json::object refusalExtra{{"feature", "opportunity_search_live"}, {"queueable", true}, {"retryable", true}};

    // The answer of a machine without the Internet (with "services", so the application takes
    // the event that carries it).
    static boost::json::object offlineAnswer()
    {
        return boost::json::object{{"state", "offline"},
                                   {"internet", boost::json::object{{"up", false}, {"captive_portal", false}}},
                                   {"services", boost::json::array{}}};
    }
    static boost::json::object onlineAnswer() { return ConnectivityDouble{}.answer; }

    // Whether the answer given now says "offline".
    bool offline() const
    {
        const auto *state = answer.if_contains("state");
        return state && state->is_string() && state->get_string() == "offline";
    }
};

// What a call refused for want of a connection carries besides its code.
struct NetworkFeature {
    const char *feature;
    const char *fallback; // nullptr: no local fallback
    bool queueable;
};

// The 503 "connection_required" of a refused call, in the engine's problem-details form.
inline boost::json::object connectionRequired(const NetworkFeature &f)
{
    boost::json::object body{{"code", "connection_required"},
                             {"status", 503},
                             {"detail", "this action needs an Internet connection"},
                             {"feature", f.feature},
                             {"queueable", f.queueable},
                             {"retryable", true}};
    if (f.fallback)
        body["fallback"] = f.fallback;
    return body;
}

} // namespace tsy::enginedouble
