// The opportunity family over an OpportunityDouble kept per double, on top of the search
// store's catalogue: the full record, re-check, AI analysis and translation (asking the AI
// store for the consent), feedback, comparison, and the workspaces an opportunity is filed in.
// Everything needs the open session, as the engine does.
//
// Controls (POST /__control/<action>, JSON body):
//   opportunities/offline    {"offline": bool} re-checks refuse with "connection_required"
//   opportunities/ai-status  {"status": …} what analysis and translation answer ("" for the usual)
//   workspaces/set           {"items": [...]} the workspaces listed, as they are
#include "ai_store.h"
#include "answer_json.h"
#include "auth_store.h"
#include "engine_double.h"
#include "opportunity_store.h"
#include "search_store.h"
#include "tracking_store.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

const RouteSet opportunityRoutes{"opportunities", [](EngineDouble &d) {
    auto *double_ = &d;
    using Handler = std::function<Response(OpportunityDouble &, const SearchDouble &, const Request &)>;
    auto session = [double_](Handler handler) {
        return [double_, handler = std::move(handler)](const Request &r) {
            if (auto refusal = double_->data<AuthDouble>().sessionRefusal(r.header("authorization")))
                return Response::json(refusal->json, refusal->status);
            return handler(double_->data<OpportunityDouble>(), double_->data<SearchDouble>(), r);
        };
    };
    // Whether the provider that serves AI here may see the listing; it is added to the AI
    // store the first time, so that granting it works as for any other provider.
    auto consented = [double_] {
        auto &ai = double_->data<AiStore>();
        const QString provider = QString::fromLatin1(SearchDouble::kInterpretingProvider);
        if (!ai.contains(provider))
            ai.seedProvider(json::object{{"id", SearchDouble::kInterpretingProvider},
                                         {"name", SearchDouble::kInterpretingProviderName},
                                         {"kind", "remote"},
                                         {"enabled", true}});
        return ai.hasConsent(QString::fromLatin1(OpportunityDouble::kAiPurpose), provider);
    };
    const QString api = QString::fromLatin1(kApiPrefix);
    const QString id = QStringLiteral("id");

    d.route("POST", api + QStringLiteral("/opportunities/compare"),
            session([](OpportunityDouble &o, const SearchDouble &s, const Request &r) { return toResponse(o.compare(s, bodyOf(r))); }));
    d.route("GET", api + QStringLiteral("/opportunities/{id}"), session([id, double_](OpportunityDouble &o, const SearchDouble &s, const Request &r) {
        return toResponse(o.detail(s, r.param(id), double_->data<TrackingDouble>().savedIdOf(r.param(id))));
    }));
    d.route("POST", api + QStringLiteral("/opportunities/{id}/recheck"),
            session([id](OpportunityDouble &o, const SearchDouble &s, const Request &r) { return toResponse(o.recheck(s, r.param(id))); }));
    d.route("POST", api + QStringLiteral("/opportunities/{id}/analyze"),
            session([id, consented](OpportunityDouble &o, const SearchDouble &s, const Request &r) {
                return toResponse(o.analyze(s, r.param(id), bodyOf(r), consented()));
            }));
    d.route("POST", api + QStringLiteral("/opportunities/{id}/translate"),
            session([id, consented](OpportunityDouble &o, const SearchDouble &s, const Request &r) {
                return toResponse(o.translate(s, r.param(id), bodyOf(r), consented()));
            }));
    d.route("POST", api + QStringLiteral("/opportunities/{id}/feedback"),
            session([id](OpportunityDouble &o, const SearchDouble &s, const Request &r) {
                return toResponse(o.feedback(s, r.param(id), bodyOf(r)));
            }));
    // GET /workspaces and filing in one are the workspaces family's (workspaces_routes.cpp), which
    // answers the list set below as it is.

    d.control(QStringLiteral("opportunities/offline"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        const auto *v = body.if_contains("offline");
        double_->data<OpportunityDouble>().setOffline(v && v->is_bool() && v->get_bool());
        return Response::noContent();
    });
    d.control(QStringLiteral("opportunities/ai-status"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        const auto *v = body.if_contains("status");
        double_->data<OpportunityDouble>().setAiStatus(v && v->is_string() ? QString::fromUtf8(v->get_string().c_str()) : QString());
        return Response::noContent();
    });
    d.control(QStringLiteral("workspaces/set"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        const auto *v = body.if_contains("items");
        double_->data<OpportunityDouble>().setWorkspaces(v && v->is_array() ? v->get_array() : json::array{});
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
