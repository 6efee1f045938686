// The profile paths (/profile and its sections, /ref/skills, /ref/languages) over a
// ProfileDouble kept per double, for the open session.
//
// Controls (POST /__control/<action>, JSON body):
//   profile/replace       {"profile": {...}}            the whole profile, as it is
//   profile/fail-next     {"status": 500, "code": "…"}  the next change answers this error
//   profile/skills-delay  {"q": "ja", "ms": 300}        answers to GET /ref/skills?q=ja wait this long
//   profile/fail-next-completion {"status": 500, "code": "…"}  the next onboarding completion answers this error
#include "answer_json.h"
#include "profile_store.h"
#include "session_route.h"

#include <QTimer>

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

// Only a JSON integer counts: 404 is taken, while a missing key, a text such as "404" or a
// fractional number gives the fallback. The value is narrowed to int without a range check.
int intAt(const json::object &o, std::string_view key, int fallback)
{
    const auto *v = o.if_contains(key);
    if (v && v->is_int64())
        return int(v->get_int64());
    return fallback;
}

// The handlers keep a reference to the ProfileDouble held by this double, so routes and controls
// act on the same object: what a control sets is seen by the next request. Handlers that need
// other data of the double, or a timer owner, also hold a pointer to the double itself.
const RouteSet profileRoutes{"profile", [](EngineDouble &d) {
    const QString api = QString::fromLatin1(kApiPrefix);
    auto &s = d.data<ProfileDouble>();
    auto *double_ = &d;
    d.route("GET", api + QStringLiteral("/profile"), sessionRoute(d, [&s](const Request &) { return s.profile(); }));
    d.route("PUT", api + QStringLiteral("/profile/general"),
            sessionRoute(d, [&s](const Request &r) { return s.updateGeneral(r.json()); }));
    d.route("PUT", api + QStringLiteral("/profile/organization"),
            sessionRoute(d, [&s](const Request &r) { return s.updateOrganisation(r.json()); }));
    d.route("DELETE", api + QStringLiteral("/profile/organization"),
            sessionRoute(d, [&s](const Request &) { return s.deleteOrganisation(); }));
    const std::pair<const char *, const char *> lists[] = {
        {"skills", "skills"}, {"languages", "languages"}, {"links", "links"}, {"locations", "preferred_locations"}};
    // The path segment and the stored key differ for one list: PUT /profile/locations writes
    // preferred_locations. The key is copied to a plain pointer for the lambda to capture; it
    // points at a string literal, so it outlives the local table.
    for (const auto &[segment, key] : lists) {
        const char *profileKey = key;
        d.route("PUT", api + QStringLiteral("/profile/") + QLatin1String(segment),
                sessionRoute(d, [&s, profileKey](const Request &r) { return s.replaceList(profileKey, r.json()); }));
    }
    d.route("PUT", api + QStringLiteral("/profile/objectives"),
            sessionRoute(d, [&s](const Request &r) { return s.updateObjectives(r.json()); }));
    d.route("POST", api + QStringLiteral("/profile/summary/generate"),
            sessionRoute(d, [&s](const Request &r) { return s.composeSummary(r.json()); }));
    d.route("PUT", api + QStringLiteral("/profile/summary"),
            sessionRoute(d, [&s](const Request &r) { return s.updateSummary(r.json()); }));
    // Completion touches two stores. The account side is marked only when the profile side
    // succeeded with its 204; an error primed by profile/fail-next-completion, such as 500, leaves
    // both as they were.
    d.route("POST", api + QStringLiteral("/profile/onboarding/complete"), sessionRoute(d, [&s, double_](const Request &) {
                auto answer = s.completeOnboarding();
                if (answer.status < 300)
                    double_->data<AuthDouble>().markOpenOnboardingCompleted();
                return answer;
            }));
    d.route("GET", api + QStringLiteral("/ref/objectives"),
            sessionRoute(d, [](const Request &) { return ProfileDouble::objectives(); }));
    // The section is passed on unchecked, because createItem answers 404 for names that are not
    // item sections. This path has one segment after /profile, while the fixed POST paths above
    // have two.
    d.route("POST", api + QStringLiteral("/profile/{section}"), sessionRoute(d, [&s](const Request &r) {
                return s.createItem(r.param(QStringLiteral("section")), r.json());
            }));
    d.route("PUT", api + QStringLiteral("/profile/{section}/{id}"), sessionRoute(d, [&s](const Request &r) {
                return s.updateItem(r.param(QStringLiteral("section")), r.param(QStringLiteral("id")), r.json());
            }));
    d.route("DELETE", api + QStringLiteral("/profile/{section}/{id}"), sessionRoute(d, [&s](const Request &r) {
                return s.deleteItem(r.param(QStringLiteral("section")), r.param(QStringLiteral("id")));
            }));
    d.route("GET", api + QStringLiteral("/ref/languages"),
            sessionRoute(d, [](const Request &) { return ProfileDouble::languages(); }));
    // Registered with routeLater because the answer may have to wait. The session check that the
    // other routes get from sessionRoute is therefore made here by hand, before the query is read.
    d.routeLater("GET", api + QStringLiteral("/ref/skills"), [double_, &s](const Request &r, Responder responder) {
        if (auto refusal = double_->data<AuthDouble>().sessionRefusal(r.header("authorization"))) {
            responder.send(Response::json(refusal->json, refusal->status));
            return;
        }
        // Fully decoded, so that "project%20man" is searched as "project man" and the exact lookup
        // in skillsDelay sees the same text a test gave to the control.
        const QString q = r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        bool ok = false;
        int limit = r.query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        // A missing, unreadable, zero or negative limit becomes 12; "5" stays 5.
        if (!ok || limit <= 0)
            limit = 12;
        const Response answer = storeResponse(s.suggestSkills(q, limit), {});
        // A delay lets a test make answers arrive out of order: with 300 ms on "ja" and none on
        // "jav", the later request is answered first. The double is the timer's context object, so
        // a pending answer is dropped if the double is destroyed.
        if (const int ms = s.skillsDelay(q); ms > 0)
            QTimer::singleShot(ms, double_, [responder, answer] { responder.send(answer); });
        else
            responder.send(answer);
    });

    // Only the outer type is checked. The sections inside may be absent or of another type, which
    // is why the store tests types before it reads or changes them.
    d.control(QStringLiteral("profile/replace"), [&s](const Request &r) {
        const auto body = bodyOf(r);
        const auto *profile = body.if_contains("profile");
        if (!profile || !profile->is_object())
            return engineRefusal(422, "invalid_request", "profile must be an object");
        s.replace(profile->get_object());
        return Response::noContent();
    });
    // Both fields are optional: without them the next change answers 500 with internal_error.
    d.control(QStringLiteral("profile/fail-next"), [&s](const Request &r) {
        const auto body = bodyOf(r);
        const QString code = textAt(body, "code");
        s.failNextChange(intAt(body, "status", 500), code.isEmpty() ? QStringLiteral("internal_error") : code);
        return Response::noContent();
    });
    // Kept apart from profile/fail-next: completing the onboarding does not use up an error primed
    // for a change, and a change does not use up this one.
    d.control(QStringLiteral("profile/fail-next-completion"), [&s](const Request &r) {
        const auto body = bodyOf(r);
        const QString code = textAt(body, "code");
        s.failNextCompletion(intAt(body, "status", 500), code.isEmpty() ? QStringLiteral("internal_error") : code);
        return Response::noContent();
    });
    // Leaving out "ms" gives 0, which removes the delay for that text.
    d.control(QStringLiteral("profile/skills-delay"), [&s](const Request &r) {
        const auto body = bodyOf(r);
        s.delaySkills(textAt(body, "q"), intAt(body, "ms", 0));
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
