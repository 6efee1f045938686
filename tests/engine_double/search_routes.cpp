// The search family over a SearchDouble kept per double: interpretation, runs and their
// results, the stored-results search, result exports, and the reference
// lists of categories and countries. Interpreting with AI may ask for the consent kept by the
// AI store (ai_routes.cpp). Saved opportunities are the tracking store's.
// The history lists every query with its last two runs; saving names a query, clearing
// drops the unsaved ones; two runs compare by what each found.
// Everything but the reference lists needs the open session, as the engine does.
//
// Runs move by steps: the control search/step, or every `autoStepMs` once set (the program
// sets 700 ms). Each step pushes "job.progress" and, at the end, "search.completed".
//
// Controls (POST /__control/<action>, JSON body):
//   search/step          {"run_id": …} one run, {} every active run
//   search/set-run       {"run_id": …, "status": …} sets the status as it is, no event
//   search/forget-run    {"run_id": …} every path of the run answers 404 from now on
//   search/new-runs      {"status": …} the status new runs start with ("queued": stepped)
//   search/auto-step     {"ms": n} automatic steps (0: off)
//   search/ai-consent    {"required": bool} whether interpreting with AI asks for consent
#include "ai_store.h"
#include "answer_json.h"
#include "auth_store.h"
#include "engine_double.h"
#include "session_route.h"
#include "event_store.h"
#include "search_store.h"

#include <QTimer>

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

const RouteSet searchRoutes{"search", [](EngineDouble &d) {
    auto *double_ = &d;
    auto *stepper = new QTimer(&d);
    stepper->setObjectName(QStringLiteral("searchStepper"));
    auto push = [double_](const std::vector<SearchEvent> &events) {
        for (const auto &e : events)
            eventHub(*double_).push(e.type, e.data);
    };
    QObject::connect(stepper, &QTimer::timeout, &d, [double_, stepper, push] {
        auto &store = double_->data<SearchDouble>();
        push(store.stepAll());
        if (!store.anyActive())
            stepper->stop();
    });
    auto followRuns = [double_, stepper] {
        const int ms = double_->data<SearchDouble>().autoStepMs();
        if (ms > 0 && !stepper->isActive())
            stepper->start(ms);
    };

    // A route of the session: answered by `handler` only while the request carries the open session.
    auto session = sessionOf<SearchDouble>(d);
    const QString api = QString::fromLatin1(kApiPrefix);

    // Consent to the interpreting provider is the AI store's: the provider it names is added
    // there the first time an interpretation asks for it, so granting it works as for any other.
    // With the AI switch off the sentence is interpreted by the rules, whatever the request asks.
    d.route("POST", api + QStringLiteral("/search/interpret"), session([double_](SearchDouble &s, const Request &r) {
        auto &ai = double_->data<AiStore>();
        json::object body = bodyOf(r);
        if (!ai.switchedOn())
            body["use_ai"] = false;
        const QString provider = QString::fromLatin1(SearchDouble::kInterpretingProvider);
        if (ai.switchedOn() && s.aiConsentRequired() && !ai.contains(provider))
            ai.seedProvider(json::object{{"id", SearchDouble::kInterpretingProvider},
                                         {"name", SearchDouble::kInterpretingProviderName},
                                         {"kind", "remote"},
                                         {"enabled", true}});
        return toResponse(s.interpret(body, ai.hasConsent(QStringLiteral("query_interpretation"), provider)));
    }));
    d.route("POST", api + QStringLiteral("/search/runs"), session([followRuns](SearchDouble &s, const Request &r) {
        const auto answer = s.createRun(bodyOf(r));
        followRuns();
        return toResponse(answer);
    }));
    // Before "/search/runs/{id}", which would take "compare" for a run id.
    d.route("GET", api + QStringLiteral("/search/runs/compare"), session([](SearchDouble &s, const Request &r) {
        return toResponse(s.compareRuns(r.query));
    }));
    d.route("GET", api + QStringLiteral("/search/runs/{id}"), session([](SearchDouble &s, const Request &r) {
        return toResponse(s.run(r.param(QStringLiteral("id"))));
    }));
    d.route("GET", api + QStringLiteral("/search/runs/{id}/results"), session([](SearchDouble &s, const Request &r) {
        return toResponse(s.results(r.param(QStringLiteral("id")), r.query));
    }));
    d.route("POST", api + QStringLiteral("/search/runs/{id}/cancel"), session([push](SearchDouble &s, const Request &r) {
        const QString id = r.param(QStringLiteral("id"));
        const auto answer = s.cancel(id);
        if (answer.status == 200)
            push({{QStringLiteral("job.progress"), json::object{{"run_id", id.toStdString()}, {"status", "cancelled"}}}});
        return toResponse(answer);
    }));
    d.route("POST", api + QStringLiteral("/search/runs/{id}/resume"), session([followRuns](SearchDouble &s, const Request &r) {
        const auto answer = s.resume(r.param(QStringLiteral("id")));
        followRuns();
        return toResponse(answer);
    }));
    d.route("POST", api + QStringLiteral("/search/queries/{id}/rerun"), session([followRuns](SearchDouble &s, const Request &r) {
        const auto answer = s.rerun(r.param(QStringLiteral("id")));
        followRuns();
        return toResponse(answer);
    }));
    d.route("GET", api + QStringLiteral("/search/history"), session([](SearchDouble &s, const Request &r) {
        return toResponse(s.history(r.query));
    }));
    d.route("DELETE", api + QStringLiteral("/search/history"), session([](SearchDouble &s, const Request &) {
        return toResponse(s.clearHistory());
    }));
    d.route("PUT", api + QStringLiteral("/search/queries/{id}/save"), session([](SearchDouble &s, const Request &r) {
        return toResponse(s.saveQuery(r.param(QStringLiteral("id")), bodyOf(r)));
    }));
    d.route("GET", api + QStringLiteral("/search/suggestions"), session([](SearchDouble &s, const Request &) {
        return toResponse(s.suggestions());
    }));
    d.route("GET", api + QStringLiteral("/search/local"), session([](SearchDouble &s, const Request &r) {
        return toResponse(s.localResults(r.query));
    }));
    d.route("POST", api + QStringLiteral("/exports"), session([](SearchDouble &s, const Request &r) {
        return toResponse(s.exportResults(bodyOf(r)));
    }));
    d.route("GET", api + QStringLiteral("/ref/categories"), [](const Request &) { return toResponse(SearchDouble::categories()); });
    d.route("GET", api + QStringLiteral("/ref/countries"), [](const Request &) { return toResponse(SearchDouble::countries()); });

    d.control(QStringLiteral("search/step"), [double_](const Request &r) {
        stepSearchRuns(*double_, textAt(bodyOf(r), "run_id"));
        return Response::noContent();
    });
    d.control(QStringLiteral("search/set-run"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        double_->data<SearchDouble>().setRunStatus(textAt(body, "run_id"), textAt(body, "status"));
        return Response::noContent();
    });
    d.control(QStringLiteral("search/forget-run"), [double_](const Request &r) {
        double_->data<SearchDouble>().forgetRun(textAt(bodyOf(r), "run_id"));
        return Response::noContent();
    });
    d.control(QStringLiteral("search/new-runs"), [double_](const Request &r) {
        double_->data<SearchDouble>().setNewRunStatus(textAt(bodyOf(r), "status"));
        return Response::noContent();
    });
    d.control(QStringLiteral("search/auto-step"), [double_, stepper](const Request &r) {
        const auto body = bodyOf(r);
        const auto *ms = body.if_contains("ms");
        double_->data<SearchDouble>().setAutoStepMs(ms && ms->is_int64() ? int(ms->get_int64()) : 0);
        if (!ms || !ms->is_int64() || ms->get_int64() <= 0)
            stepper->stop();
        return Response::noContent();
    });
    d.control(QStringLiteral("search/ai-consent"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        const auto *required = body.if_contains("required");
        double_->data<SearchDouble>().setAiConsentRequired(required && required->is_bool() && required->get_bool());
        return Response::noContent();
    });
}};

} // namespace

void followSearchRuns(EngineDouble &d)
{
    const int ms = d.data<SearchDouble>().autoStepMs();
    auto *stepper = d.findChild<QTimer *>(QStringLiteral("searchStepper"));
    if (ms > 0 && stepper && !stepper->isActive())
        stepper->start(ms);
}

void stepSearchRuns(EngineDouble &d, const QString &runId)
{
    auto &store = d.data<SearchDouble>();
    for (const auto &e : runId.isEmpty() ? store.stepAll() : store.step(runId))
        eventHub(d).push(e.type, e.data);
}

} // namespace tsy::enginedouble
