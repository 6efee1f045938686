// The generated drafts over a DraftsDouble kept per double: the drafts of a saved item and
// their creation (an AI draft asks the AI store for the consent of the provider that serves
// AI), a document, its new versions and its exports. Everything needs the open session; the
// first request seeds the tracking store's sample items.
#include "ai_store.h"
#include "answer_json.h"
#include "auth_store.h"
#include "drafts_store.h"
#include "engine_double.h"
#include "search_store.h"
#include "tracking_store.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

using DraftsHandler = std::function<SearchAnswer(DraftsDouble &, TrackingDouble &, const Request &)>;

const RouteSet draftsRoutes{"drafts", [](EngineDouble &d) {
    auto *double_ = &d;
    // Letters (drafts and the packet's) are signed with the name of the profile that asks.
    d.data<DraftsDouble>().setSigner([double_] {
        const AuthDouble::Profile *profile = double_->data<AuthDouble>().openProfile();
        return profile ? profile->displayName : QString();
    });
    auto session = [double_](DraftsHandler handler) {
        return [double_, handler = std::move(handler)](const Request &r) {
            if (auto refusal = double_->data<AuthDouble>().sessionRefusal(r.header("authorization")))
                return Response::json(refusal->json, refusal->status);
            auto &tracking = double_->data<TrackingDouble>();
            tracking.seedFrom(double_->data<SearchDouble>());
            return toResponse(handler(double_->data<DraftsDouble>(), tracking, r));
        };
    };
    const QString api = QString::fromLatin1(kApiPrefix);
    const auto id = [](const Request &r) { return r.param(QStringLiteral("id")); };

    d.route("GET", api + QStringLiteral("/saved/{id}/generated"), session([id](DraftsDouble &g, TrackingDouble &t, const Request &r) {
        return g.list(t, id(r));
    }));
    d.route("POST", api + QStringLiteral("/saved/{id}/generated"),
            session([id, double_](DraftsDouble &g, TrackingDouble &t, const Request &r) {
                return g.create(t, id(r), bodyOf(r), double_->data<AiStore>().activeProviderConsent(QString::fromLatin1(DraftsDouble::kAiPurpose)));
            }));
    d.route("GET", api + QStringLiteral("/generated/{id}"), session([id](DraftsDouble &g, TrackingDouble &, const Request &r) {
        return g.document(id(r));
    }));
    d.route("POST", api + QStringLiteral("/generated/{id}/versions"), session([id](DraftsDouble &g, TrackingDouble &, const Request &r) {
        return g.addVersion(id(r), bodyOf(r));
    }));
    d.route("GET", api + QStringLiteral("/generated/{id}/export"), session([id](DraftsDouble &g, TrackingDouble &, const Request &r) {
        return g.exportAs(id(r), r.query.queryItemValue(QStringLiteral("format")));
    }));
}};

} // namespace
} // namespace tsy::enginedouble
