// The privacy paths (/privacy, /exports/personal-data, /imports/json), served from a
// PrivacyDouble kept per double (EngineDouble::data<PrivacyDouble>()) for the open session.
#include "privacy_store.h"
#include "session_route.h"

namespace tsy::enginedouble {
namespace {

const RouteSet privacyRoutes{"privacy", [](EngineDouble &d) {
    const QString api = QString::fromLatin1(kApiPrefix);
    // The handlers below hold on to this reference, so the store must stay in place for as long as
    // the routes can be called.
    auto &s = d.data<PrivacyDouble>();
    d.route("GET", api + QStringLiteral("/privacy"), sessionRoute(d, [&s](const Request &) { return s.privacyReport(); }));
    // The name in braces and the one given to param must match, or the consent id is not found.
    d.route("POST", api + QStringLiteral("/privacy/consents/{id}/revoke"),
            sessionRoute(d, [&s](const Request &r) { return s.revokeConsent(r.param(QStringLiteral("id"))); }));
    d.route("POST", api + QStringLiteral("/privacy/erase"), sessionRoute(d, [&s](const Request &r) { return s.erase(r.json()); }));
    d.route("POST", api + QStringLiteral("/exports/personal-data"),
            sessionRoute(d, [&s](const Request &) { return s.exportPersonalData(); }));
    // Takes the raw body and its content type, unlike erase with its parsed JSON, because the
    // multipart boundary is given in that header.
    d.route("POST", api + QStringLiteral("/imports/json"), sessionRoute(d, [&s](const Request &r) {
                return s.importJson(r.header("content-type"), r.body);
            }));
}};

} // namespace
} // namespace tsy::enginedouble
