// The support paths, served from a SupportDouble kept per double
// (EngineDouble::data<SupportDouble>()). Failures come from EngineDouble::setFault.
#include "engine_double.h"
#include "support_store.h"

namespace tsy::enginedouble {
namespace {

// Handlers here are plain function pointers, so the lambdas passed to serve cannot capture
// anything: the store and the request reach them as arguments.
const RouteSet supportRoutes{"support", [](EngineDouble &d) {
    using Handling = SupportAnswer (*)(SupportDouble &, const Request &);
    // Puts the API prefix before the path and turns the store's status and body into a response,
    // in this one place for all the routes below. The store is fetched at each request.
    const auto serve = [&d](const char *method, const char *path, Handling handling) {
        d.route(method, QString::fromLatin1(kApiPrefix) + QLatin1String(path), [&d, handling](const Request &r) {
            const SupportAnswer answer = handling(d.data<SupportDouble>(), r);
            return Response::json(answer.json, answer.status);
        });
    };
    // Read from the store at each request, so a change a test makes to the catalogue shows in the
    // next answer.
    serve("GET", "/support/catalogue", [](SupportDouble &s, const Request &) { return SupportAnswer{200, s.catalogue}; });
    serve("GET", "/support/requests", [](SupportDouble &s, const Request &) { return s.list(); });
    serve("POST", "/support/requests", [](SupportDouble &s, const Request &r) { return s.create(r.json()); });
    serve("PUT", "/support/requests/{id}",
          [](SupportDouble &s, const Request &r) { return s.update(r.param(QStringLiteral("id")), r.json()); });
    serve("DELETE", "/support/requests/{id}",
          [](SupportDouble &s, const Request &r) { return s.remove(r.param(QStringLiteral("id"))); });
    serve("POST", "/support/requests/{id}/send",
          [](SupportDouble &s, const Request &r) { return s.send(r.param(QStringLiteral("id"))); });
    serve("GET", "/support/requests/{id}/mailto",
          [](SupportDouble &s, const Request &r) { return s.mailto(r.param(QStringLiteral("id"))); });
    serve("POST", "/support/requests/{id}/handoff",
          [](SupportDouble &s, const Request &r) { return s.handOff(r.param(QStringLiteral("id"))); });
    // The content type goes along with the body because it names the boundary that separates the
    // parts.
    serve("POST", "/support/requests/{id}/attachments", [](SupportDouble &s, const Request &r) {
        return s.addAttachment(r.param(QStringLiteral("id")), parseMultipart(r.header("content-type"), r.body));
    });
    serve("DELETE", "/support/requests/{id}/attachments/{index}", [](SupportDouble &s, const Request &r) {
        // An index that is no number, such as "abc", gets the same 404 code as one out of range.
        // "-1" does parse and is refused by removeAttachment.
        bool ok = false;
        const int index = r.param(QStringLiteral("index")).toInt(&ok);
        return ok ? s.removeAttachment(r.param(QStringLiteral("id")), index)
                  : SupportAnswer{404, boost::json::object{{"code", "not_found"}, {"status", 404}}};
    });
}};

} // namespace
} // namespace tsy::enginedouble
