// Monitors and notifications over a MonitorsDouble kept per double. A monitor's run now
// is a search run of the search store (stepped like any other); when it ends, the
// monitor's notification is added and "notification" is pushed with "native" true.
// Every path needs the open session, as the engine does.
#include "answer_json.h"
#include "engine_double.h"
#include "event_store.h"
#include "monitors_store.h"
#include "search_store.h"
#include "session_route.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

// Shared by the 404 answers and by patchedAnswer, so an unknown id reads the same whichever path
// was called.
constexpr std::string_view kNoSuchMonitor = "no such monitor";
Response notFound() { return engineRefusal(404, "not_found", kNoSuchMonitor); }

const RouteSet monitorsRoutes{"monitors", [](EngineDouble &d) {
    // Handlers keep this pointer to the double and look its stores up when they run, so the double
    // has to outlive its routes.
    auto *double_ = &d;
    // The end of a monitor's search run: its count of results is the new items.
    d.data<SearchDouble>().onRunEnded([double_](const SearchDouble::Run &run) -> std::vector<SearchEvent> {
        // This is called for search runs whoever started them. The store decides below whether the
        // run belongs to a monitor.
        auto &search = double_->data<SearchDouble>();
        const auto results = search.results(run.id, QUrlQuery());
        // Stays 0 when the results are not an object or carry no integer "total", so the run still
        // ends with a usable count.
        int found = 0;
        if (const auto *o = results.json.if_object())
            if (const auto *total = o->if_contains("total"); total && total->is_int64())
                found = int(total->get_int64());
        // runEnded matches the run id against the history. Without a match no event goes out,
        // which is how an ordinary search ends silently here.
        const auto data = double_->data<MonitorsDouble>().runEnded(run.id, run.status, found);
        if (!data)
            return {};
        return {{QStringLiteral("notification"), *data}};
    });
    auto session = sessionOf<MonitorsDouble>(d);
    const QString api = QString::fromLatin1(kApiPrefix);
    d.route("GET", api + QStringLiteral("/monitors"), session([](MonitorsDouble &m, const Request &) {
        return Response::json(m.monitors());
    }));
    d.route("GET", api + QStringLiteral("/monitors/history"), session([](MonitorsDouble &m, const Request &) {
        return Response::json(m.history());
    }));
    // The store validates before it changes anything, so a 422 leaves the list as it was.
    d.route("POST", api + QStringLiteral("/monitors"), session([](MonitorsDouble &m, const Request &r) {
        const auto created = m.create(bodyOf(r));
        if (!created)
            return engineRefusal(422, "validation_error", "not a valid monitor");
        return Response::json(*created, 201);
    }));
    d.route("PATCH", api + QStringLiteral("/monitors/{id}"), session([](MonitorsDouble &m, const Request &r) {
        return patchedAnswer(m.patch(r.param(QStringLiteral("id")), bodyOf(r)), kNoSuchMonitor);
    }));
    // A second DELETE of the same id gives 404, since remove reports whether something was erased.
    d.route("DELETE", api + QStringLiteral("/monitors/{id}"), session([](MonitorsDouble &m, const Request &r) {
        return m.remove(r.param(QStringLiteral("id"))) ? Response::noContent() : notFound();
    }));
    d.route("POST", api + QStringLiteral("/monitors/{id}/run"), session([double_](MonitorsDouble &m, const Request &r) {
        const QString id = r.param(QStringLiteral("id"));
        // This check has to come first: for an unknown id searchFor gives a fallback search
        // instead of failing, and a run would start for no monitor.
        if (!m.find(id))
            return notFound();
        auto &search = double_->data<SearchDouble>();
        const auto started = search.createRun(m.searchFor(id));
        const auto *o = started.json.if_object();
        const auto *runId = o ? o->if_contains("run_id") : nullptr;
        // A refusal by the search store is passed on with its own status and body, and no history
        // entry is made for it.
        if (started.status >= 300 || !runId || !runId->is_string())
            return Response::json(started.json, started.status);
        // The run is recorded before it is followed, because runEnded can only complete a history
        // entry that already exists.
        m.runStarted(id, QString::fromUtf8(runId->get_string().data(), qsizetype(runId->get_string().size())));
        followSearchRuns(*double_);
        return Response::json(json::object{{"run_id", *runId}}, 202);
    }));
    d.route("GET", api + QStringLiteral("/notifications"), session([](MonitorsDouble &m, const Request &) {
        return Response::json(m.notifications());
    }));
    d.route("POST", api + QStringLiteral("/notifications/read"), session([](MonitorsDouble &m, const Request &r) {
        // Ids that match no notification still give 204. The refusal is for the shape of the body.
        if (!m.markRead(bodyOf(r)))
            return engineRefusal(422, "validation_error", "{\"ids\": [...]} or {}");
        return Response::noContent();
    }));
}};

} // namespace
} // namespace tsy::enginedouble
