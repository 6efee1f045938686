// The /workspaces paths of the double over a WorkspacesDouble, for the open session: the
// list by its archived flag, templates, creation, the detail with the catalogue's
// opportunities, notes, archiving, deletion, and filing an opportunity from its detail.
// A list set through the opportunity double's "workspaces/set" control answers the
// detail's "Add to a workspace" as it is.
//
// Controls (POST /__control/<action>, JSON body):
//   workspaces/add  {"name"}: a workspace of the open profile, as POST /workspaces makes it; {"id"}
#include "answer_json.h"
#include "opportunity_store.h"
#include "search_store.h"
#include "session_route.h"
#include "workspaces_store.h"

#include <QDateTime>

#include <algorithm>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {
// A null name or text leaves its key out, while created_at is written even when it is an empty
// string.
json::object query(const char *id, const char *name, const char *raw, const char *at)
{
    json::object q{{"id", id}, {"created_at", at}};
    if (name)
        q["saved_name"] = name;
    if (raw)
        q["raw_text"] = raw;
    return q;
}
} // namespace

// Seeds the ids ws-1 to ws-3, which is why nextWorkspace_ starts at 4: a seed added here needs
// that start raised too. restore() also builds one of these to get its defaults, so a change to
// the seeds changes what an empty snapshot gives.
WorkspacesDouble::WorkspacesDouble()
{
    templates = json::array{
        json::object{{"code", "job_search"}, {"name_en", "Job search"}, {"name_fr", "Recherche d'emploi"}},
        json::object{{"code", "grant_application"}, {"name_en", "Grant application"}, {"name_fr", "Demande de subvention"}},
        json::object{{"code", "tender_watch"}, {"name_en", "Tender watch"}, {"name_fr", "Veille appels d'offres"}},
    };
    // `saved` is a plain stored number, not derived from any list here; the queries and
    // opportunities are counted from their lists.
    Workspace jobs{.id = QStringLiteral("ws-1"), .name = QStringLiteral("Candidatures 2027"),
                   .description = QStringLiteral("Stages et premiers emplois à Douala et Yaoundé"),
                   .opportunityIds = {QStringLiteral("opp-001"), QStringLiteral("opp-002"), QStringLiteral("opp-003"),
                                      QStringLiteral("opp-004"), QStringLiteral("opp-005")},
                   .saved = 2, .updatedAt = QStringLiteral("2026-11-28T10:15:00Z")};
    // The second query has neither a name nor a date, so readers of the detail meet both the full
    // and the sparse form.
    jobs.queries = json::array{query("wq-1", "Stages Douala", "stage en informatique à Douala", "2026-11-20T08:30:00Z"),
                               query("wq-2", nullptr, "développeur junior Yaoundé", "")};
    // The id lies outside the numbers newNoteId() gives, so the first new note, note-1, cannot
    // clash with it. The markup in the body is kept as plain text and returned unchanged.
    jobs.notes = json::array{json::object{{"id", "note-a"}, {"body", "Relancer <b>Orange</b> lundi"}, {"created_at", "2026-11-27T16:00:00Z"}}};
    Workspace grants{.id = QStringLiteral("ws-2"), .name = QStringLiteral("Grants 2026"),
                     .description = QStringLiteral("Funding for the association's projects"),
                     .suggestedFilters = json::object{{"categories", json::array{"funding"}}, {"countries", json::array{"CM"}}},
                     .opportunityIds = {QStringLiteral("opp-010"), QStringLiteral("opp-011")},
                     .updatedAt = QStringLiteral("2026-10-02T09:00:00Z")};
    grants.queries = json::array{query("wq-3", "Subventions", "subventions pour associations", "2026-09-30T12:00:00Z")};
    Workspace archived{.id = QStringLiteral("ws-3"), .name = QStringLiteral("Stages 2025"), .archived = true,
                       .opportunityIds = {QStringLiteral("opp-020")}, .updatedAt = QStringLiteral("2025-08-14T07:45:00Z")};
    workspaces = {std::move(jobs), std::move(grants), std::move(archived)};
}

// The pointer leads into the `workspaces` vector: adding or erasing a workspace, or restore(), can
// leave it dangling, so use it at once and do not store it. Null when no workspace has the id.
WorkspacesDouble::Workspace *WorkspacesDouble::find(const QString &id)
{
    const auto it = std::find_if(workspaces.begin(), workspaces.end(), [&](const auto &w) { return w.id == id; });
    return it == workspaces.end() ? nullptr : &*it;
}

// The short form for the list and for the answer to PATCH. For the seeded ws-1 the counts are 2
// queries, 2 saved and 5 opportunities.
json::object WorkspacesDouble::summary(const Workspace &w) const
{
    return json::object{{"id", jsonText(w.id)},
                        {"name", jsonText(w.name)},
                        {"archived", w.archived},
                        {"counts", json::object{{"queries", std::int64_t(w.queries.size())}, {"saved", w.saved},
                                                {"opportunities", std::int64_t(w.opportunityIds.size())}}},
                        {"updated_at", jsonText(w.updatedAt)}};
}

// Opportunities come in the order they were filed, looked up in the catalogue by id. An id the
// catalogue does not hold is skipped here but still counted by summary(), so the two can differ.
json::object WorkspacesDouble::detail(const Workspace &w, const SearchDouble &search) const
{
    json::array opportunities;
    for (const QString &id : w.opportunityIds)
        for (const auto &item : search.opportunities())
            if (textAt(item, "id") == id)
                opportunities.push_back(search.summaryOf(item));
    // organization_id is present even without an organisation, as null, whereas description and
    // suggested_filters are left out when unset.
    json::object o{{"id", jsonText(w.id)}, {"name", jsonText(w.name)}, {"archived", w.archived},
                   {"organization_id", w.organisationId ? json::value(jsonText(*w.organisationId)) : json::value(nullptr)},
                   {"opportunities", std::move(opportunities)}, {"queries", w.queries}, {"notes", w.notes}};
    if (w.description)
        o["description"] = jsonText(*w.description);
    if (w.suggestedFilters)
        o["suggested_filters"] = *w.suggestedFilters;
    return o;
}

// Writes what restore() reads back, so a field added to Workspace must be added in both or it is
// lost on the way. The opportunities are bare ids here, not the catalogue summaries of detail().
// The templates are not included, as the constructor gives them.
json::object WorkspacesDouble::snapshot() const
{
    const auto optionalText = [](const std::optional<QString> &t) { return t ? json::value(jsonText(*t)) : json::value(nullptr); };
    json::array items;
    for (const auto &w : workspaces) {
        json::array opportunities;
        for (const QString &id : w.opportunityIds)
            opportunities.push_back(jsonText(id));
        items.push_back(json::object{{"id", jsonText(w.id)},
                                     {"name", jsonText(w.name)},
                                     {"description", optionalText(w.description)},
                                     {"archived", w.archived},
                                     {"organization_id", optionalText(w.organisationId)},
                                     {"suggested_filters", w.suggestedFilters ? json::value(*w.suggestedFilters) : json::value(nullptr)},
                                     {"opportunities", std::move(opportunities)},
                                     {"queries", w.queries},
                                     {"notes", w.notes},
                                     {"saved", w.saved},
                                     {"updated_at", jsonText(w.updatedAt)},
                                     {"template_code", optionalText(w.templateCode)}});
    }
    // The counters travel with the list; without them a restored profile could give a deleted
    // workspace's id to a new one.
    return json::object{{"workspaces", std::move(items)}, {"next_workspace", nextWorkspace_}, {"next_note", nextNote_}};
}

// Replaces the list and both counters, reading leniently: a value that is missing or of the wrong
// type falls back to a default instead of throwing. An empty object gives the three seeded
// workspaces, with the counters back at 4 and 1.
void WorkspacesDouble::restore(const json::object &snapshot)
{
    const WorkspacesDouble fresh;
    // Only a signed integer is taken, the kind snapshot() writes from its int counters.
    const auto number = [&](std::string_view key, int fallback) {
        const auto *v = snapshot.if_contains(key);
        return v && v->is_int64() ? int(v->get_int64()) : fallback;
    };
    nextWorkspace_ = number("next_workspace", fresh.nextWorkspace_);
    nextNote_ = number("next_note", fresh.nextNote_);
    const auto *items = snapshot.if_contains("workspaces");
    // A missing list and an empty one differ: without the key the seeds return, while an empty
    // array means a profile with no workspaces and leaves none.
    if (!items || !items->is_array()) {
        workspaces = fresh.workspaces;
        return;
    }
    // The null that snapshot() writes for an unset text becomes an empty optional again, not an
    // empty string.
    const auto optionalText = [](const json::object &o, std::string_view key) {
        const auto *v = o.if_contains(key);
        return v && v->is_string() ? std::optional(textAt(o, key)) : std::nullopt;
    };
    const auto arrayAt = [](const json::object &o, std::string_view key) {
        const auto *v = o.if_contains(key);
        return v && v->is_array() ? v->get_array() : json::array{};
    };
    // Cleared only once the snapshot is known to hold a list. Pointers from find() end here.
    workspaces.clear();
    for (const auto &v : items->get_array()) {
        const auto *o = v.if_object();
        // An entry without an id could not be reached by any path, so it is dropped and the rest
        // are still read.
        if (!o || textAt(*o, "id").isEmpty())
            continue;
        Workspace w{.id = textAt(*o, "id"), .name = textAt(*o, "name"), .description = optionalText(*o, "description")};
        // contains() must come first, because at() throws on a missing key. Anything but a true
        // boolean means not archived.
        w.archived = o->contains("archived") && o->at("archived").is_bool() && o->at("archived").get_bool();
        w.organisationId = optionalText(*o, "organization_id");
        if (const auto *f = o->if_contains("suggested_filters"); f && f->is_object())
            w.suggestedFilters = f->get_object();
        // Ids that are not strings are passed over; the others keep their order, which detail()
        // follows.
        for (const auto &id : arrayAt(*o, "opportunities"))
            if (id.is_string())
                w.opportunityIds << QString::fromUtf8(id.get_string().data(), qsizetype(id.get_string().size()));
        w.queries = arrayAt(*o, "queries");
        w.notes = arrayAt(*o, "notes");
        if (const auto *saved = o->if_contains("saved"); saved && saved->is_int64())
            w.saved = saved->get_int64();
        w.updatedAt = textAt(*o, "updated_at");
        w.templateCode = optionalText(*o, "template_code");
        workspaces.push_back(std::move(w));
    }
}

// An empty optional takes the workspace out of its organisation. An unknown id is ignored without
// a sign to the caller, and updatedAt does not move.
void WorkspacesDouble::setOrganisation(const QString &id, const std::optional<QString> &organisationId)
{
    if (Workspace *w = find(id))
        w->organisationId = organisationId;
}

namespace {

// The handlers run long after this function has returned, so they capture copies of the helper
// lambdas and a pointer to the double, never references to locals.
const RouteSet workspacesRoutes{"workspaces", [](EngineDouble &d) {
    const QString api = QString::fromLatin1(kApiPrefix) + QStringLiteral("/workspaces");
    const auto session = sessionOf<WorkspacesDouble>(d);
    auto *double_ = &d;
    // Runs `f` on the workspace named by the path's {id}, or answers 404 without calling it. The
    // reference is good only while `f` does not add or remove workspaces.
    const auto withWorkspace = [](WorkspacesDouble &s, const Request &r, const std::function<Response(WorkspacesDouble::Workspace &)> &f) {
        auto *w = s.find(r.param(QStringLiteral("id")));
        return w ? f(*w) : engineRefusal(404, "not_found", "no such workspace");
    };

    d.route("GET", api, session([double_](WorkspacesDouble &s, const Request &r) {
                const auto &opportunities = double_->data<OpportunityDouble>();
                // A list set by a test wins over the store and is sent whole: the archived filter
                // below does not apply to it.
                if (opportunities.workspacesSet())
                    return toResponse(opportunities.workspaces());
                // Without the parameter all workspaces are listed; "true" keeps the archived ones
                // and any other text the rest. On the seeds, archived=true gives ws-3 and
                // archived=false gives ws-1 and ws-2.
                const QString archived = r.query.queryItemValue(QStringLiteral("archived"));
                json::array items;
                for (const auto &w : s.workspaces)
                    if (archived.isEmpty() || w.archived == (archived == QLatin1String("true")))
                        items.push_back(s.summary(w));
                return Response::json(json::object{{"items", std::move(items)}});
            }));
    d.route("GET", api + "/templates",
            session([](WorkspacesDouble &s, const Request &) { return Response::json(json::object{{"items", s.templates}}); }));
    // Shared by POST /workspaces and the workspaces/add control, so both draw ids from the same
    // counter and answer alike. A missing name is not refused, and the template code is stored
    // without being looked up in the templates.
    const auto create = [](WorkspacesDouble &s, const Request &r) {
        const json::object body = bodyOf(r);
        WorkspacesDouble::Workspace w{.id = s.newWorkspaceId(), .name = textAt(body, "name"), .updatedAt = nowText()};
        if (const auto *t = body.if_contains("template_code"); t && t->is_string())
            w.templateCode = textAt(body, "template_code");
        // Copied before the move below, which may leave w.id empty.
        const QString id = w.id;
        s.workspaces.push_back(std::move(w));
        return Response::json(json::object{{"id", jsonText(id)}}, 201);
    };
    d.route("POST", api, session(create));
    // Fetches the store from the double itself instead of going through session(), so a test can
    // add a workspace with no session open.
    d.control(QStringLiteral("workspaces/add"), [double_, create](const Request &r) { return create(double_->data<WorkspacesDouble>(), r); });
    d.route("GET", api + "/{id}", session([withWorkspace, double_](WorkspacesDouble &s, const Request &r) {
                return withWorkspace(s, r, [&](WorkspacesDouble::Workspace &w) {
                    return Response::json(s.detail(w, double_->data<SearchDouble>()));
                });
            }));
    // Only a boolean "archived" is applied; other keys are ignored. The update time moves even
    // when nothing else changed.
    d.route("PATCH", api + "/{id}", session([withWorkspace](WorkspacesDouble &s, const Request &r) {
                return withWorkspace(s, r, [&](WorkspacesDouble::Workspace &w) {
                    const json::object body = bodyOf(r);
                    if (const auto *a = body.if_contains("archived"); a && a->is_bool())
                        w.archived = a->get_bool();
                    w.updatedAt = nowText();
                    return Response::json(s.summary(w));
                });
            }));
    // Does not use withWorkspace, since erasing would invalidate the reference it hands out. A
    // second DELETE of the same id answers 404.
    d.route("DELETE", api + "/{id}", session([](WorkspacesDouble &s, const Request &r) {
                const QString id = r.param(QStringLiteral("id"));
                if (!s.find(id))
                    return engineRefusal(404, "not_found", "no such workspace");
                std::erase_if(s.workspaces, [&](const auto &w) { return w.id == id; });
                return Response::noContent();
            }));
    // Taking out an opportunity that was not filed also answers 204; only an unknown workspace
    // gives 404.
    d.route("DELETE", api + "/{id}/opportunities/{oid}", session([withWorkspace](WorkspacesDouble &s, const Request &r) {
                return withWorkspace(s, r, [&](WorkspacesDouble::Workspace &w) {
                    w.opportunityIds.removeAll(r.param(QStringLiteral("oid")));
                    return Response::noContent();
                });
            }));
    d.route("PUT", api + "/{id}/opportunities/{oid}", session([withWorkspace, double_](WorkspacesDouble &s, const Request &r) {
                auto &opportunities = double_->data<OpportunityDouble>();
                const QString oid = r.param(QStringLiteral("oid"));
                // With a list set by a test, the opportunity double answers before any lookup
                // here, so {id} need not be a workspace of this store.
                if (opportunities.workspacesSet())
                    return toResponse(opportunities.addToWorkspace(double_->data<SearchDouble>(), r.param(QStringLiteral("id")), oid));
                return withWorkspace(s, r, [&](WorkspacesDouble::Workspace &w) {
                    // Filing the same opportunity twice answers ok both times but keeps one id; a
                    // duplicate would show twice in the detail and raise the count.
                    if (!w.opportunityIds.contains(oid))
                        w.opportunityIds << oid;
                    return Response::json(json::object{{"ok", true}});
                });
            }));
    d.route("POST", api + "/{id}/notes", session([withWorkspace](WorkspacesDouble &s, const Request &r) {
                return withWorkspace(s, r, [&](WorkspacesDouble::Workspace &w) {
                    // The id is drawn only after the workspace was found, so a 404 uses up no
                    // number. A missing body text gives an empty note.
                    json::object note{{"id", jsonText(s.newNoteId())}, {"body", jsonText(textAt(bodyOf(r), "body"))},
                                      {"created_at", jsonText(nowText())}};
                    // Goes in front to keep the newest first. The insert copies the note, which is
                    // still needed whole for the answer.
                    w.notes.insert(w.notes.begin(), note);
                    return Response::json(note, 201);
                });
            }));
    d.route("DELETE", api + "/{id}/notes/{nid}", session([withWorkspace](WorkspacesDouble &s, const Request &r) {
                return withWorkspace(s, r, [&](WorkspacesDouble::Workspace &w) {
                    const QString nid = r.param(QStringLiteral("nid"));
                    json::array kept;
                    // Keeps everything but the note asked for, in order. The is_object() test
                    // guards as_object(), which throws on other kinds; such entries can arrive
                    // through restore() and are kept. An unknown note id still answers 204.
                    for (const auto &n : w.notes)
                        if (!n.is_object() || textAt(n.as_object(), "id") != nid)
                            kept.push_back(n);
                    w.notes = std::move(kept);
                    return Response::noContent();
                });
            }));
}};

} // namespace
} // namespace tsy::enginedouble
