// The sources catalogue over a SourcesDouble kept per double. Every path needs the open
// session, as the engine does.
//
// Controls (POST /__control/<action>, JSON body):
//   sources/preview      {"count": n} how many "preview" items an added source answers
#include "answer_json.h"
#include "engine_double.h"
#include "session_route.h"
#include "sources_store.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

constexpr std::string_view kNoSuchSource = "no such source";

const RouteSet sourcesRoutes{"sources", [](EngineDouble &d) {
    auto *double_ = &d;
    auto session = sessionOf<SourcesDouble>(d);
    const QString api = QString::fromLatin1(kApiPrefix);
    d.route("GET", api + QStringLiteral("/sources"), session([](SourcesDouble &s, const Request &) {
        return Response::json(s.list());
    }));
    d.route("POST", api + QStringLiteral("/sources"), session([](SourcesDouble &s, const Request &r) {
        const auto answer = s.add(bodyOf(r));
        if (!answer) {
            // The engine's validation refusal: its code, a text, and which field is wrong.
            constexpr const char *why = "\"url\" must be an http:// or https:// address";
            return Response::json(
                json::object{{"code", "validation_failed"},
                             {"status", 422},
                             {"detail", why},
                             {"errors", json::array{json::object{{"loc", json::array{"body", "url"}}, {"type", "value_error.url"}, {"msg", why}}}}},
                422);
        }
        return Response::json(*answer, 201);
    }));
    d.route("PATCH", api + QStringLiteral("/sources/{id}"), session([](SourcesDouble &s, const Request &r) {
        return patchedAnswer(s.patch(r.param(QStringLiteral("id")), bodyOf(r)), kNoSuchSource);
    }));
    d.route("DELETE", api + QStringLiteral("/sources/{id}"), session([](SourcesDouble &s, const Request &r) {
        const int status = s.remove(r.param(QStringLiteral("id")));
        if (status == 404)
            return engineRefusal(404, "not_found", kNoSuchSource);
        if (status == 409)
            return engineRefusal(409, "conflict", "a built-in source cannot be deleted");
        return Response::noContent();
    }));
    d.control(QStringLiteral("sources/preview"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        const auto *count = body.if_contains("count");
        double_->data<SourcesDouble>().setPreviewCount(count && count->is_int64() ? int(count->get_int64()) : 0);
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
