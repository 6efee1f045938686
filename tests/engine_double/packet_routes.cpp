// The assisted application packet over a PacketDouble kept per double: POST
// /applications/packet (made afresh each time), the letter as PDF, and the submission made
// by hand (POST /tracking/applications/{id}/status). Everything needs the open session; the
// first request seeds the tracking store's sample items.
//
// Control (POST /__control/<action>, JSON body):
//   packet/keys  {"keys": {...}}  keys answered as they are in every packet (null leaves one out)
#include "answer_json.h"
#include "auth_store.h"
#include "drafts_store.h"
#include "engine_double.h"
#include "packet_store.h"
#include "search_store.h"
#include "tracking_store.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

const RouteSet packetRoutes{"packet", [](EngineDouble &d) {
    auto *double_ = &d;
    using Handler = std::function<SearchAnswer(const Request &)>;
    auto session = [double_](Handler handler) {
        return [double_, handler = std::move(handler)](const Request &r) {
            if (auto refusal = double_->data<AuthDouble>().sessionRefusal(r.header("authorization")))
                return Response::json(refusal->json, refusal->status);
            double_->data<TrackingDouble>().seedFrom(double_->data<SearchDouble>());
            return toResponse(handler(r));
        };
    };
    const QString api = QString::fromLatin1(kApiPrefix);

    d.route("POST", api + QStringLiteral("/applications/packet"), session([double_](const Request &r) {
        return double_->data<PacketDouble>().prepare(double_->data<SearchDouble>(), double_->data<TrackingDouble>(),
                                                     double_->data<DraftsDouble>(), bodyOf(r));
    }));
    d.route("GET", api + QStringLiteral("/applications/{id}/letter.pdf"), session([double_](const Request &r) {
        return double_->data<PacketDouble>().letterPdf(double_->data<SearchDouble>(), double_->data<TrackingDouble>(),
                                                       double_->data<DraftsDouble>(), r.param(QStringLiteral("id")));
    }));
    d.route("POST", api + QStringLiteral("/tracking/applications/{id}/status"), session([double_](const Request &r) {
        return double_->data<TrackingDouble>().recordSubmission(r.param(QStringLiteral("id")), bodyOf(r));
    }));

    d.control(QStringLiteral("packet/keys"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        if (const auto *keys = body.if_contains("keys"); keys && keys->is_object())
            double_->data<PacketDouble>().setKeys(keys->get_object());
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
