// The tracking family over a TrackingDouble kept per double: saving an opportunity, the
// saved item and its changes, tags, the application and its status moves, checklist,
// documents, recruiter contact, events and notes. Everything needs the open session.
// Saving is shared with the search family: the saved opportunity comes from its catalogue
// and its results show it as saved. The first request seeds the three sample items.
#include "answer_json.h"
#include "auth_store.h"
#include "engine_double.h"
#include "search_store.h"
#include "tracking_session.h"
#include "tracking_store.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;


// Each handler below is passed through the wrapper from trackingSessionOf, so the session check
// and the seeding are done before the first line of its body runs. A route added here without that
// wrapper would skip both.
const RouteSet trackingRoutes{"tracking", [](EngineDouble &d) {
    const auto session = trackingSessionOf(d);
    const QString api = QString::fromLatin1(kApiPrefix);
    // The names must match the placeholders in the paths: {id} is the outer item and {sub} the
    // entry inside it. The handlers capture these two helpers by copy, because they are still
    // called after this lambda has returned.
    const auto id = [](const Request &r) { return r.param(QStringLiteral("id")); };
    const auto sub = [](const Request &r) { return r.param(QStringLiteral("sub")); };

    // The catalogue is needed here to look the opportunity up and mark it; handlers that leave the
    // second parameter unnamed work on the tracking store alone.
    d.route("POST", api + QStringLiteral("/saved"), session([](TrackingDouble &t, SearchDouble &s, const Request &r) {
        return t.save(s, bodyOf(r));
    }));
    d.route("GET", api + QStringLiteral("/saved/{id}"), session([id](TrackingDouble &t, SearchDouble &, const Request &r) {
        return t.savedItem(id(r));
    }));
    d.route("PATCH", api + QStringLiteral("/saved/{id}"), session([id](TrackingDouble &t, SearchDouble &, const Request &r) {
        return t.patchSaved(id(r), bodyOf(r));
    }));
    d.route("DELETE", api + QStringLiteral("/saved/{id}"), session([id](TrackingDouble &t, SearchDouble &s, const Request &r) {
        return t.deleteSaved(s, id(r));
    }));
    d.route("PUT", api + QStringLiteral("/saved/{id}/tags"), session([id](TrackingDouble &t, SearchDouble &, const Request &r) {
        return t.putTags(id(r), bodyOf(r));
    }));
    d.route("GET", api + QStringLiteral("/tags"), session([](TrackingDouble &t, SearchDouble &, const Request &) {
        return t.tags();
    }));
    d.route("POST", api + QStringLiteral("/saved/{id}/checklist"), session([id](TrackingDouble &t, SearchDouble &, const Request &r) {
        return t.addChecklistItem(id(r), bodyOf(r));
    }));
    // {sub} arrives as text and the store turns it into a whole number, so a path ending in
    // /checklist/abc is answered 404, not 422.
    d.route("PATCH", api + QStringLiteral("/saved/{id}/checklist/{sub}"),
            session([id, sub](TrackingDouble &t, SearchDouble &, const Request &r) {
                return t.patchChecklistItem(id(r), sub(r), bodyOf(r));
            }));
    d.route("DELETE", api + QStringLiteral("/saved/{id}/checklist/{sub}"),
            session([id, sub](TrackingDouble &t, SearchDouble &, const Request &r) {
                return t.deleteChecklistItem(id(r), sub(r));
            }));
    // The raw body goes in with its content type instead of through bodyOf, because the upload is
    // a multipart form and the boundary that splits it stands in that header.
    d.route("POST", api + QStringLiteral("/saved/{id}/documents"), session([id](TrackingDouble &t, SearchDouble &, const Request &r) {
        return t.attachDocument(id(r), r.header("content-type"), r.body);
    }));
    d.route("GET", api + QStringLiteral("/saved/{id}/documents/{sub}"),
            session([id, sub](TrackingDouble &t, SearchDouble &, const Request &r) { return t.documentBytes(id(r), sub(r)); }));
    d.route("DELETE", api + QStringLiteral("/saved/{id}/documents/{sub}"),
            session([id, sub](TrackingDouble &t, SearchDouble &, const Request &r) { return t.deleteDocument(id(r), sub(r)); }));
    // Notes hang on the saved item itself, so these three routes also work for an item that has no
    // application, where the checklist and document routes answer 404.
    d.route("GET", api + QStringLiteral("/saved/{id}/notes"), session([id](TrackingDouble &t, SearchDouble &, const Request &r) {
        return t.notes(id(r));
    }));
    d.route("POST", api + QStringLiteral("/saved/{id}/notes"), session([id](TrackingDouble &t, SearchDouble &, const Request &r) {
        return t.addNote(id(r), bodyOf(r));
    }));
    d.route("DELETE", api + QStringLiteral("/saved/{id}/notes/{sub}"),
            session([id, sub](TrackingDouble &t, SearchDouble &, const Request &r) { return t.deleteNote(id(r), sub(r)); }));
    // From here on {id} is the application's own id, such as app-1, and not the id of the saved
    // item, such as saved-1. A client reads it from the application part of the saved item.
    d.route("GET", api + QStringLiteral("/applications/{id}"), session([id](TrackingDouble &t, SearchDouble &, const Request &r) {
        return t.application(id(r));
    }));
    d.route("POST", api + QStringLiteral("/applications/{id}/status"),
            session([id](TrackingDouble &t, SearchDouble &, const Request &r) { return t.moveStatus(id(r), bodyOf(r)); }));
    d.route("PUT", api + QStringLiteral("/applications/{id}/contact"),
            session([id](TrackingDouble &t, SearchDouble &, const Request &r) { return t.putContact(id(r), bodyOf(r)); }));
    d.route("POST", api + QStringLiteral("/applications/{id}/events"),
            session([id](TrackingDouble &t, SearchDouble &, const Request &r) { return t.addEvent(id(r), bodyOf(r)); }));
    // Marking an event done or not done is the one change this route takes; the other fields stay
    // as they were when it was added.
    d.route("PATCH", api + QStringLiteral("/applications/{id}/events/{sub}"),
            session([id, sub](TrackingDouble &t, SearchDouble &, const Request &r) {
                return t.patchEvent(id(r), sub(r), bodyOf(r));
            }));
}};

} // namespace
} // namespace tsy::enginedouble
