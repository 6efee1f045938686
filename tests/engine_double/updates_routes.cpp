// The update paths and GET /version, served from an UpdatesDouble kept per double
// (EngineDouble::data<UpdatesDouble>()). Every update path is the open session's, as the
// engine's other data paths are; /version, like /health, answers anyone who has the launch token.
// An action the download state does not allow answers 409 with its code
// (UpdatesDouble::refusalOf…); other failures come from EngineDouble::setFault.
#include "engine_double.h"
#include "session_route.h"
#include "updates_store.h"

namespace tsy::enginedouble {
namespace {

const RouteSet updatesRoutes{"updates", [](EngineDouble &d) {
    const auto path = [](const char *p) { return QString::fromLatin1(kApiPrefix) + QLatin1String(p); };
    const auto ok = [] { return Response::json(boost::json::object{{"ok", true}}); };
    using Refusal = std::optional<UpdatesDouble::Refusal> (UpdatesDouble::*)();
    using Action = void (UpdatesDouble::*)();
    const auto act = [&d, ok](Refusal refusalOf, Action action) {
        return [&d, ok, refusalOf, action](const Request &) {
            auto &updates = d.data<UpdatesDouble>();
            if (const auto refusal = (updates.*refusalOf)())
                return Response::json(boost::json::object{{"code", refusal->code}, {"status", 409}, {"detail", refusal->detail}}, 409);
            (updates.*action)();
            return ok();
        };
    };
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
    d.route("POST", path("/updates/check"), act(&UpdatesDouble::refusalOfCheck, &UpdatesDouble::check));
    d.route("POST", path("/updates/download"), act(&UpdatesDouble::refusalOfDownload, &UpdatesDouble::download));
    d.route("POST", path("/updates/cancel"), act(&UpdatesDouble::refusalOfCancel, &UpdatesDouble::cancel));
    d.route("POST", path("/updates/apply"), act(&UpdatesDouble::refusalOfApply, &UpdatesDouble::apply));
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
    for (const auto &[method, p] : {std::pair{"GET", "/updates/status"}, {"GET", "/updates/progress"}, {"POST", "/updates/check"},
                                    {"POST", "/updates/download"}, {"POST", "/updates/cancel"}, {"POST", "/updates/apply"},
                                    {"GET", "/updates/settings"}, {"PUT", "/updates/settings"}, {"GET", "/updates/history"}})
        requireSession(d, method, path(p));
}};

} // namespace
} // namespace tsy::enginedouble
