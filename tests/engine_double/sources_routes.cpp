// The sources catalogue over a SourcesDouble kept per double. Every path needs the open
// session, as the engine does.
//
// Controls (POST /__control/<action>, JSON body):
//   sources/preview      {"count": n} how many "preview" items an added source answers
#include "auth_store.h"
#include "engine_double.h"
#include "session_route.h"
#include "sources_store.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

json::object bodyOf(const Request &r)
{
    const auto v = r.json();
    return v.is_object() ? v.as_object() : json::object{};
}

const RouteSet sourcesRoutes{"sources", [](EngineDouble &d) {
    auto *double_ = &d;
    auto session = sessionOf<SourcesDouble>(d);
    const QString api = QString::fromLatin1(kApiPrefix);
    d.route("GET", api + QStringLiteral("/sources"), session([](SourcesDouble &s, const Request &) {
        return Response::json(s.list());
    }));
    d.route("POST", api + QStringLiteral("/sources"), session([](SourcesDouble &s, const Request &r) {
        const auto answer = s.add(bodyOf(r));
        if (!answer)
            return Response::json(json::object{{"code", "validation_error"}, {"detail", "a non-empty \"url\" is required"}}, 422);
        return Response::json(*answer, 201);
    }));
    d.route("PATCH", api + QStringLiteral("/sources/{id}"), session([](SourcesDouble &s, const Request &r) {
        if (!s.patch(r.param(QStringLiteral("id")), bodyOf(r)))
            return Response::json(json::object{{"code", "not_found"}, {"detail", "no such source"}}, 404);
        return Response::json(*s.find(r.param(QStringLiteral("id"))));
    }));
    d.route("DELETE", api + QStringLiteral("/sources/{id}"), session([](SourcesDouble &s, const Request &r) {
        const int status = s.remove(r.param(QStringLiteral("id")));
        if (status == 404)
            return Response::json(json::object{{"code", "not_found"}, {"detail", "no such source"}}, 404);
        if (status == 409)
            return Response::json(json::object{{"code", "conflict"}, {"detail", "a built-in source cannot be deleted"}}, 409);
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
