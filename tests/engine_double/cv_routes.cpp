// The CV paths, served for the open session from the CvDouble of the open profile
// (EngineDouble::data<CvDouble>(), profile_scopes.h); a CV is tailored to one of the tracking
// store's saved opportunities. Delays and failures come from the
// double's own delay and fault controls.
#include "auth_store.h"
#include "cv_store.h"
#include "engine_double.h"
#include "profile_store.h"
#include "saved_lists_double.h"

namespace tsy::enginedouble {
namespace {

// Bytes are tested first because exportAs fills only them and the content type, leaving the status
// at its default. A 204, which remove answers, goes out with no body. Anything else, errors
// included, is sent as JSON under its own status.
Response cvResponse(const CvAnswer &answer)
{
    if (answer.bytes)
        return Response{answer.status, *answer.bytes, answer.contentType, {}};
    if (answer.status == 204)
        return Response::noContent();
    return Response::json(answer.json, answer.status);
}

const RouteSet cvRoutes{"cv", [](EngineDouble &d) {
    using Handling = CvAnswer (*)(CvDouble &, const Request &);
    // The route's closure takes the handling by value, since it runs long after serve has
    // returned, and the double by reference, so the double must outlive its routes.
    const auto serve = [&d](const char *method, const char *path, Handling handling) {
        d.route(method, QString::fromLatin1(kApiPrefix) + QLatin1String(path), [&d, handling](const Request &r) {
            // The session is checked before the store is touched, so a refused request changes no
            // CV.
            if (auto refusal = d.data<AuthDouble>().sessionRefusal(r.header("authorization")))
                return Response::json(refusal->json, refusal->status);
            return cvResponse(handling(d.data<CvDouble>(), r));
        });
    };
    // Runs when create asks for it, so a new CV gets the profile as stored at that moment. The
    // email comes from the open account, and is empty when none is open.
    d.data<CvDouble>().profileData = [&d] {
        const AuthDouble::Profile *open = d.data<AuthDouble>().openProfile();
        return CvDouble::cvDataOf(d.data<ProfileDouble>().stored(), open ? open->email : QString());
    };
    // Used by tailor to look up its target. Seeding comes before the answer is built from the same
    // two stores. The array is returned by value, so it outlives the temporary answer it is taken
    // from.
    d.data<CvDouble>().savedItems = [&d] {
        auto &tracking = d.data<TrackingDouble>();
        auto &search = d.data<SearchDouble>();
        tracking.seedFrom(search);
        return trackedSavedAnswer(tracking, search).json.as_object().at("items").as_array();
    };
    serve("GET", "/cv/documents", [](CvDouble &s, const Request &) { return s.list(); });
    serve("POST", "/cv/documents", [](CvDouble &s, const Request &r) { return s.create(r.json()); });
    serve("GET", "/cv/documents/{id}", [](CvDouble &s, const Request &r) { return s.get(r.param(QStringLiteral("id"))); });
    serve("PUT", "/cv/documents/{id}",
          [](CvDouble &s, const Request &r) { return s.update(r.param(QStringLiteral("id")), r.json()); });
    serve("DELETE", "/cv/documents/{id}", [](CvDouble &s, const Request &r) { return s.remove(r.param(QStringLiteral("id"))); });
    serve("GET", "/cv/documents/{id}/export.pdf",
          [](CvDouble &s, const Request &r) { return s.exportAs(r.param(QStringLiteral("id")), QStringLiteral("pdf")); });
    serve("GET", "/cv/documents/{id}/export.docx",
          [](CvDouble &s, const Request &r) { return s.exportAs(r.param(QStringLiteral("id")), QStringLiteral("docx")); });
    serve("GET", "/cv/documents/{id}/preview", [](CvDouble &s, const Request &r) { return s.preview(r.param(QStringLiteral("id"))); });
    serve("GET", "/cv/documents/{id}/quality", [](CvDouble &s, const Request &r) { return s.quality(r.param(QStringLiteral("id"))); });
    serve("GET", "/cv/documents/{id}/versions", [](CvDouble &s, const Request &r) { return s.versions(r.param(QStringLiteral("id"))); });
    // A missing or non-numeric "a" or "b" becomes 0, a number the store never gives out itself
    // since it counts versions from 1.
    serve("GET", "/cv/documents/{id}/compare", [](CvDouble &s, const Request &r) {
        return s.compare(r.param(QStringLiteral("id")), r.query.queryItemValue(QStringLiteral("a")).toInt(),
                         r.query.queryItemValue(QStringLiteral("b")).toInt());
    });
    serve("POST", "/cv/documents/{id}/versions/{n}/restore", [](CvDouble &s, const Request &r) {
        return s.restore(r.param(QStringLiteral("id")), r.param(QStringLiteral("n")).toInt());
    });
    serve("POST", "/cv/documents/{id}/tailor", [](CvDouble &s, const Request &r) { return s.tailor(r.param(QStringLiteral("id")), r.json()); });
    // The content type header goes along because it carries the boundary that separates the parts.
    serve("POST", "/cv/import-file", [](CvDouble &s, const Request &r) {
        return s.importFile(parseMultipart(r.header("content-type"), r.body));
    });
}};

} // namespace
} // namespace tsy::enginedouble
