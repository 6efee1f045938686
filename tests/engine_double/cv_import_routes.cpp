// The CV imports (/cv-imports) over a CvImportDouble kept per double, for the open session.
// An upload with AI asks the AI store for the consent of the provider that serves AI now;
// "Add to profile" writes the kept items into the double's profile.
//
// Controls (POST /__control/<action>, JSON body):
//   cv-imports/fail-next   {"action": "upload"|"apply"|"discard", "status": 500, "code": "…"}
//   cv-imports/next-items  {"items": [...]}   the next upload answers these items
#include "ai_store.h"
#include "answer_json.h"
#include "cv_import_store.h"
#include "profile_store.h"
#include "session_route.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

// The stored list under `key` with `added` after it, as PUT /profile/<list> would send it.
json::array extended(const ProfileDouble &profile, const char *key, const json::array &added)
{
    // A key that is missing or holds no array starts from an empty list. Entries are appended
    // without comparing them, so a skill the profile already has stands twice in the result.
    json::array out;
    if (const auto *list = profile.stored().if_contains(key); list && list->is_array())
        out = list->get_array();
    for (const auto &v : added)
        out.push_back(v);
    return out;
}

// Adds each kept item where the profile keeps its type; the number added.
int addToProfile(ProfileDouble &profile, const std::vector<CvImportDouble::KeptItem> &kept)
{
    // Counts the items taken in, not the entries written: a skill item with the names "C++" and
    // "Qt" adds two skills but one to the count. An item of a type with no branch here, such as
    // one made from an unknown label, is neither written nor counted.
    int added = 0;
    json::array skills, languages, links;
    for (const auto &item : kept) {
        const json::object &p = item.payload;
        const QString type = item.type;
        if (type == QLatin1String("identity")) {
            // Null fields are left out, so an identity line without a phone sends no "phone" to
            // the profile at all.
            json::object general;
            for (const auto &field : p)
                if (!field.value().is_null())
                    general[field.key()] = field.value();
            added += profile.updateGeneral(general).status == 200;
        } else if (type == QLatin1String("education") || type == QLatin1String("experience")
                   || type == QLatin1String("certification")) {
            // The profile names its sections differently from the item types: "experience" goes to
            // "experiences" and "certification" to "certifications", while "education" keeps its
            // name.
            const QString section = type == QLatin1String("education")    ? QStringLiteral("education")
                                    : type == QLatin1String("experience") ? QStringLiteral("experiences")
                                                                          : QStringLiteral("certifications");
            added += profile.createItem(section, p).status < 300;
        } else if (type == QLatin1String("skill")) {
            // Accepts both shapes, an array under "names" (what a text line gives) and a single
            // "name" (which a control may supply). Entries of "names" that are not texts are
            // skipped below.
            json::array names;
            if (const auto *n = p.if_contains("names"); n && n->is_array())
                names = n->get_array();
            if (const auto *n = p.if_contains("name"); n && n->is_string())
                names.push_back(*n);
            for (const auto &name : names)
                if (name.is_string())
                    skills.push_back(json::object{{"name", name}, {"level", nullptr}, {"is_primary", false}});
            ++added;
        } else if (type == QLatin1String("language")) {
            languages.push_back(json::object{{"language_code", p.contains("language_code") ? p.at("language_code") : nullptr},
                                             {"cefr_level", p.contains("cefr_level") ? p.at("cefr_level") : nullptr}});
            ++added;
        } else if (type == QLatin1String("link")) {
            links.push_back(json::object{{"kind", p.contains("kind") ? p.at("kind") : json::value("website")},
                                         {"url", p.contains("url") ? p.at("url") : nullptr}});
            ++added;
        }
    }
    // The lists are written once, after the loop, because replaceList is handed the whole list:
    // what is stored plus what was gathered. A list with nothing gathered is not touched.
    if (!skills.empty())
        profile.replaceList("skills", extended(profile, "skills", skills));
    if (!languages.empty())
        profile.replaceList("languages", extended(profile, "languages", languages));
    if (!links.empty())
        profile.replaceList("links", extended(profile, "links", links));
    return added;
}

// Takes only a number parsed as a signed integer: 503 is used, but "503" or 503.0 gives the
// fallback.
int intAt(const json::object &o, std::string_view key, int fallback)
{
    const auto *v = o.if_contains(key);
    return v && v->is_int64() ? int(v->get_int64()) : fallback;
}

const RouteSet cvImportRoutes{"cv-imports", [](EngineDouble &d) {
    const QString api = QString::fromLatin1(kApiPrefix);
    // The handlers look up the AI store and the profile through this pointer when a request
    // arrives, while the import store is fetched once here and captured by reference, so it must
    // stay in place as long as the routes do.
    auto *double_ = &d;
    auto &s = d.data<CvImportDouble>();
    d.route("POST", api + QStringLiteral("/cv-imports"), sessionRoute(d, [double_, &s](const Request &r) {
                // The consent is looked up on every upload, but it only matters when the form says
                // use_ai is "true".
                return s.upload(parseMultipart(r.header("content-type"), r.body), double_->data<AiStore>().activeProviderConsent(QString::fromLatin1(CvImportDouble::kAiPurpose)));
            }));
    d.route("PUT", api + QStringLiteral("/cv-imports/{id}/items/{item}"), sessionRoute(d, [&s](const Request &r) {
                return s.decide(r.param(QStringLiteral("id")), r.param(QStringLiteral("item")), r.json());
            }));
    d.route("POST", api + QStringLiteral("/cv-imports/{id}/apply"), sessionRoute(d, [double_, &s](const Request &r) {
                auto &profile = double_->data<ProfileDouble>();
                // The store checks the import and picks the kept items before it calls back, so an
                // unknown import or a planned failure leaves the profile unchanged.
                return s.apply(r.param(QStringLiteral("id")),
                               [&profile](const std::vector<CvImportDouble::KeptItem> &kept) { return addToProfile(profile, kept); });
            }));
    d.route("DELETE", api + QStringLiteral("/cv-imports/{id}"),
            sessionRoute(d, [&s](const Request &r) { return s.discard(r.param(QStringLiteral("id"))); }));

    d.control(QStringLiteral("cv-imports/fail-next"), [&s](const Request &r) {
        const auto body = bodyOf(r);
        const QString action = textAt(body, "action");
        // A planned failure is found again by its exact action, so another word would wait in the
        // queue without ever being used. Deciding on an item does not consult that queue and has
        // no action here.
        if (action != QLatin1String("upload") && action != QLatin1String("apply") && action != QLatin1String("discard"))
            return engineRefusal(422, "invalid_request", "action must be upload, apply or discard");
        const QString code = textAt(body, "code");
        s.failNext(action, intAt(body, "status", 500), code.isEmpty() ? QStringLiteral("internal_error") : code);
        return Response::noContent();
    });
    d.control(QStringLiteral("cv-imports/next-items"), [&s](const Request &r) {
        const auto body = bodyOf(r);
        const auto *items = body.if_contains("items");
        // An empty array passes and makes the next upload find no items, whatever its file holds.
        if (!items || !items->is_array())
            return engineRefusal(422, "invalid_request", "items must be an array");
        s.setNextItems(items->get_array());
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
