// The settings paths, served from a SettingsDouble kept per double
// (EngineDouble::data<SettingsDouble>()) for the profile whose session the request carries.
#include "auth_store.h"
#include "engine_double.h"
#include "settings_store.h"

#include <optional>

namespace tsy::enginedouble {
namespace {

// The open profile, when the request carries its session.
std::optional<QString> sessionProfile(AuthDouble &auth, const Request &request)
{
    // Looked up afresh on each request, so closing, locking or switching the profile takes effect
    // on the next call.
    const auto profile = auth.openProfileId();
    // The empty token has to be refused here: the comparison below would otherwise accept a header
    // holding just "Bearer " with nothing after it.
    if (!profile || auth.isLocked() || auth.sessionToken().isEmpty())
        return std::nullopt;
    // The header must match in full, including the case of "Bearer" and its single space.
    if (request.header("authorization") != "Bearer " + auth.sessionToken().toUtf8())
        return std::nullopt;
    return profile;
}

const RouteSet settingsRoutes{"settings", [](EngineDouble &d) {
    using Handling = SettingsAnswer (*)(SettingsDouble &, const QString &, const Request &);
    // Handling is a plain function pointer, so the lambdas passed to serve cannot capture; what
    // they need comes in as store, profile id and request. The route copies the pointer but keeps
    // d by reference, so the double must outlive its routes.
    const auto serve = [&d](const char *method, const char *path, Handling handling) {
        d.route(method, QString::fromLatin1(kApiPrefix) + QLatin1String(path), [&d, handling](const Request &r) {
            // The session check comes before the handler runs, so a refused request neither reads
            // the settings nor creates a profile's entry.
            const auto profile = sessionProfile(d.data<AuthDouble>(), r);
            if (!profile)
                return Response::json(
                    boost::json::object{{"code", "not_authenticated"}, {"status", 401}, {"detail", "no open session"}}, 401);
            const SettingsAnswer answer = handling(d.data<SettingsDouble>(), *profile, r);
            return Response::json(answer.json, answer.status);
        });
    };
    serve("GET", "/notifications/preferences",
          [](SettingsDouble &s, const QString &p, const Request &) { return s.notificationPreferences(p); });
    // The kind comes from the path and the new state from the body; a kind the profile does not
    // hold comes back as the store's 404.
    serve("PUT", "/notifications/preferences/{kind}", [](SettingsDouble &s, const QString &p, const Request &r) {
        return s.setNotificationEnabled(p, r.param(QStringLiteral("kind")), r.json());
    });
    serve("PUT", "/notifications/reminder-offsets",
          [](SettingsDouble &s, const QString &p, const Request &r) { return s.setReminderOffsets(p, r.json()); });
    serve("GET", "/settings/tracking", [](SettingsDouble &s, const QString &p, const Request &) { return s.tracking(p); });
    serve("PUT", "/settings/tracking",
          [](SettingsDouble &s, const QString &p, const Request &r) { return s.setTracking(p, r.json()); });
    serve("GET", "/matching/weights", [](SettingsDouble &s, const QString &p, const Request &) { return s.weights(p); });
    serve("PUT", "/matching/weights",
          [](SettingsDouble &s, const QString &p, const Request &r) { return s.setWeights(p, r.json()); });
    serve("GET", "/settings/network", [](SettingsDouble &s, const QString &p, const Request &) { return s.network(p); });
    serve("PUT", "/settings/network",
          [](SettingsDouble &s, const QString &p, const Request &r) { return s.setNetwork(p, r.json()); });
}};

} // namespace
} // namespace tsy::enginedouble
