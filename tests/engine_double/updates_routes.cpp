// The update paths and GET /version, served from an UpdatesDouble kept per double
// (EngineDouble::data<UpdatesDouble>()). Failures come from EngineDouble::setFault.
#include "engine_double.h"
#include "updates_store.h"

namespace tsy::enginedouble {
namespace {

const RouteSet updatesRoutes{"updates", [](EngineDouble &d) {
    const auto path = [](const char *p) { return QString::fromLatin1(kApiPrefix) + QLatin1String(p); };
    const auto ok = [] { return Response::json(boost::json::object{{"ok", true}}); };
    d.route("GET", path("/version"), [&d](const Request &) { return Response::json(d.data<UpdatesDouble>().version()); });
    d.route("GET", path("/updates/status"), [&d](const Request &) { return Response::json(d.data<UpdatesDouble>().status()); });
    d.routeLater("GET", path("/updates/progress"), [&d](const Request &, Responder responder) {
        auto &updates = d.data<UpdatesDouble>();
        if (updates.holdProgressAnswers) {
            // The answer is what the engine knew when it was asked, sent when the test lets it go.
            const Response answer = Response::json(updates.progress());
            updates.heldProgress.push_back([responder, answer] { responder.send(answer); });
            return;
        }
        responder.send(Response::json(updates.progress()));
    });
    d.route("POST", path("/updates/check"), [&d, ok](const Request &) {
        d.data<UpdatesDouble>().check();
        return ok();
    });
    d.route("POST", path("/updates/download"), [&d, ok](const Request &) {
        d.data<UpdatesDouble>().download();
        return ok();
    });
    d.route("POST", path("/updates/cancel"), [&d, ok](const Request &) {
        d.data<UpdatesDouble>().cancel();
        return ok();
    });
    d.route("POST", path("/updates/apply"), [&d, ok](const Request &) {
        d.data<UpdatesDouble>().apply();
        return ok();
    });
    d.route("GET", path("/updates/settings"), [&d](const Request &) { return Response::json(d.data<UpdatesDouble>().settings()); });
    d.route("PUT", path("/updates/settings"), [&d](const Request &r) {
        if (!d.data<UpdatesDouble>().setSettings(r.json()))
            return Response::json(boost::json::object{{"code", "validation_failed"}, {"status", 422},
                                                      {"detail", "\"auto_check\" must be true or false"}},
                                  422);
        return Response::json(d.data<UpdatesDouble>().settings());
    });
    d.route("GET", path("/updates/history"),
            [&d](const Request &) { return Response::json(d.data<UpdatesDouble>().historyAnswer()); });
}};

} // namespace
} // namespace tsy::enginedouble
