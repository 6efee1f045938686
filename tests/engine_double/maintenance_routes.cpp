// The backup and maintenance paths (/backups…, /maintenance/…), served from a
// MaintenanceDouble kept per double (EngineDouble::data<MaintenanceDouble>()) for the
// open session. Controls for a running double: maintenance-integrity {"problems": [...]}
// and maintenance-corrupt-backup {"id"}.
#include "maintenance_store.h"
#include "session_route.h"

namespace tsy::enginedouble {
namespace {

// The handlers and the controls share one store through `s`, so what a control sets shows in the
// next answer. They capture the store itself by reference, and it has to live as long as the
// routes do.
const RouteSet maintenanceRoutes{"maintenance", [](EngineDouble &d) {
    const QString api = QString::fromLatin1(kApiPrefix);
    auto &s = d.data<MaintenanceDouble>();
    // Captures nothing and is copied into each handler that uses it, because this local is gone
    // when the requests arrive.
    const auto id = [](const Request &r) { return r.param(QStringLiteral("id")); };
    d.route("GET", api + QStringLiteral("/backups"), sessionRoute(d, [&s](const Request &) { return s.listBackups(); }));
    d.route("POST", api + QStringLiteral("/backups"), sessionRoute(d, [&s](const Request &) { return s.createBackup(); }));
    d.route("PUT", api + QStringLiteral("/backups/settings"),
            sessionRoute(d, [&s](const Request &r) { return s.setAutoBackup(r.json()); }));
    d.route("DELETE", api + QStringLiteral("/backups/{id}"),
            sessionRoute(d, [&s, id](const Request &r) { return s.deleteBackup(id(r)); }));
    // The open profile is looked up on each request, not when the route is set up, since another
    // one may be open by then. The store gets only a function that checks a text, so it needs to
    // know nothing about profiles. Without an open profile the function says no, which gives 401
    // unless restorePassword is set.
    d.route("POST", api + QStringLiteral("/backups/{id}/restore"),
            sessionRoute(d, [&s, &d, id](const Request &r) {
                // The session route lets only the open profile through.
                const AuthDouble::Profile *profile = d.data<AuthDouble>().openProfile();
                return s.restoreBackup(id(r), r.json(), [profile](const QString &typed) { return profile && profile->passwordIs(typed); });
            }));
    d.route("POST", api + QStringLiteral("/backups/{id}/verify"),
            sessionRoute(d, [&s, id](const Request &r) { return s.verifyBackup(id(r)); }));
    d.route("GET", api + QStringLiteral("/maintenance/storage"),
            sessionRoute(d, [&s](const Request &) { return s.storageUsage(); }));
    d.route("GET", api + QStringLiteral("/maintenance/integrity"),
            sessionRoute(d, [&s](const Request &) { return s.integrity(); }));
    d.route("POST", api + QStringLiteral("/maintenance/optimize"),
            sessionRoute(d, [&s](const Request &) { return s.optimize(); }));
    d.route("GET", api + QStringLiteral("/maintenance/logs"), sessionRoute(d, [&s](const Request &) { return s.logs(); }));

    // Replaces the whole list. A body without a "problems" list empties it, so sending {} brings
    // the check back to "ok".
    d.control(QStringLiteral("maintenance-integrity"), [&s](const Request &r) {
        const auto body = r.json();
        const auto *problems = body.is_object() ? body.get_object().if_contains("problems") : nullptr;
        s.integrityProblems = problems && problems->is_array() ? problems->get_array() : boost::json::array{};
        return Response::noContent();
    });
    // Only adds to the set, and does not look whether the backup exists. The answer is the same
    // when the "id" is missing. The damage shows once that backup is verified.
    d.control(QStringLiteral("maintenance-corrupt-backup"), [&s](const Request &r) {
        const auto body = r.json();
        const auto *backup = body.is_object() ? body.get_object().if_contains("id") : nullptr;
        if (backup && backup->is_string())
            s.corruptedBackups.insert(QString::fromUtf8(backup->get_string().c_str()));
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
