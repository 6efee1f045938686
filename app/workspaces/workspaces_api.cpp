/*
 * Carries workspaces between the engine's JSON interface and the app's own types. A provider
 * obtains the engine client and starts a fetch coroutine, which requests a path, and the read
 * functions turn the answer into summaries, details or templates. The functions that create,
 * change or delete send their request and touch no provider, so refreshing what is on screen is a
 * separate step for the caller, with invalidateWorkspaceLists for the lists. A few helpers turn
 * the read values into display text and search filters.
 */
#include "workspaces/workspaces_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/json_readers.h"

#include <boost/json.hpp>

namespace tsy::workspaces {

namespace json = boost::json;

namespace {
// Encodes the id so that a character such as a slash inside it cannot split the path. The rest is
// appended as it is, so callers encode the ids they put there: id "a1" with rest "/notes" gives
// "/workspaces/a1/notes".
QString workspacePath(const QString &id, const QString &rest = {})
{
    return QStringLiteral("/workspaces/") + engine::encodePathSegment(id) + rest;
}

// Counts are read as doubles and rounded to the nearest integer, so 3 and 3.0 both give 3. Without
// a readable value the count is 0.
std::int64_t countOf(const json::object &counts, std::string_view key)
{
    const auto value = kit::readDouble(counts, key);
    return value ? std::int64_t(std::llround(*value)) : 0;
}
} // namespace

// The three numbers sit in a nested "counts" object, unlike the other fields, which are read from
// the top level.
WorkspaceSummary readWorkspaceSummary(const json::object &o)
{
    const json::object counts = kit::readMapOrEmpty(o, "counts");
    return {.id = kit::readStringOr(o, "id"),
            .name = kit::readStringOr(o, "name"),
            .archived = kit::readBool(o, "archived"),
            .queries = countOf(counts, "queries"),
            .saved = countOf(counts, "saved"),
            .opportunities = countOf(counts, "opportunities"),
            .updatedAt = kit::readString(o, "updated_at")};
}

// Optional fields keep "absent" apart from empty text; an organisationId without a value means a
// personal workspace. The JSON key is spelled "organization_id", unlike the field.
WorkspaceDetail readWorkspaceDetail(const json::object &o)
{
    WorkspaceDetail d{.id = kit::readStringOr(o, "id"),
                      .name = kit::readStringOr(o, "name"),
                      .description = kit::readString(o, "description"),
                      .archived = kit::readBool(o, "archived"),
                      .organisationId = kit::readString(o, "organization_id")};
    // get_object requires the value to be an object, so the kind is tested first. A missing, null
    // or differently typed entry leaves suggestedFilters unset, and workspaceSearchFilters then
    // starts from default filters.
    if (const auto *filters = o.if_contains("suggested_filters"); filters && filters->is_object())
        d.suggestedFilters = filters->get_object();
    d.opportunities = opportunities::readOpportunitySummaries(kit::readMapList(o, "opportunities"));
    d.queries = kit::readEachIn<WorkspaceQuery>(o, "queries", [](const json::object &q) {
        return WorkspaceQuery{.id = kit::readStringOr(q, "id"),
                              .savedName = kit::readString(q, "saved_name"),
                              .rawText = kit::readString(q, "raw_text"),
                              .createdAt = kit::readString(q, "created_at")};
    });
    d.notes = kit::readEachIn<WorkspaceNote>(o, "notes", [](const json::object &n) {
        return WorkspaceNote{.id = kit::readStringOr(n, "id"), .body = kit::readStringOr(n, "body"),
                             .createdAt = kit::readString(n, "created_at")};
    });
    return d;
}

WorkspaceTemplate readWorkspaceTemplate(const json::object &o)
{
    return {.code = kit::readStringOr(o, "code"), .nameEn = kit::readStringOr(o, "name_en"), .nameFr = kit::readStringOr(o, "name_fr")};
}

// With 2 queries, 1 saved and 5 opportunities, the English text is "2 searches · 1 tracked · 5
// opportunities".
QString workspaceCountsText(const text::AppLocalizations &l, const WorkspaceSummary &w)
{
    return QString::number(w.queries) + l.pick(" recherches · ", " searches · ") + QString::number(w.saved)
           + l.pick(" suivies · ", " tracked · ") + QString::number(w.opportunities) + l.pick(" opportunités", " opportunities");
}

// The saved name wins, then the raw text, then empty text. The fallback depends on a value being
// absent, so a saved name that is present but empty is still used.
QString workspaceQueryTitle(const WorkspaceQuery &query) { return query.savedName.value_or(query.rawText.value_or(QString())); }

// French serves for any language that is not English.
QString templateName(const text::AppLocalizations &l, const WorkspaceTemplate &t) { return l.isEnglish() ? t.nameEn : t.nameFr; }

// Starts from a copy of the suggested filters, so the workspace itself is unchanged, and sets the
// workspace's name as the "raw" text on top of them.
search::SearchFilters workspaceSearchFilters(const WorkspaceDetail &workspace)
{
    return workspace.suggestedFilters.value_or(search::SearchFilters{}).withText("raw", workspace.name);
}

// As in the other coroutines here, the parameters are taken by value: they live in the coroutine's
// frame and remain valid after co_await suspends, when a caller's temporaries may be gone.
QCoro::Task<kit::ItemReads<WorkspaceSummary>> fetchWorkspaces(Client client, bool archived)
{
    json::object query;
    query["archived"] = archived;
    const QString path = QStringLiteral("/workspaces");
    const json::object answer = co_await client->getJson(path, std::move(query));
    co_return kit::readEach<WorkspaceSummary>(kit::readItems(answer), readWorkspaceSummary);
}

QCoro::Task<kit::ItemReads<WorkspaceTemplate>> fetchWorkspaceTemplates(Client client)
{
    const QString path = QStringLiteral("/workspaces/templates");
    const json::object answer = co_await client->getJson(path);
    co_return kit::readEach<WorkspaceTemplate>(kit::readItems(answer), readWorkspaceTemplate);
}

QCoro::Task<QString> createWorkspace(Client client, QString name, std::optional<QString> templateCode)
{
    // A blank workspace sends "template_code" as an explicit null instead of leaving the key out.
    // Both branches are wrapped in json::value because the conditional operator needs a common
    // type.
    json::value body(json::object{{"name", kit::jsonString(name)},
                                  {"template_code", templateCode ? json::value(kit::jsonString(*templateCode)) : json::value(nullptr)}});
    const QString path = QStringLiteral("/workspaces");
    const json::object answer = co_await client->postJson(path, std::move(body));
    co_return kit::readStringOr(answer, "id");
}

QCoro::Task<WorkspaceDetail> fetchWorkspaceDetail(Client client, QString id)
{
    const QString path = workspacePath(id);
    const json::object answer = co_await client->getJson(path);
    co_return readWorkspaceDetail(answer);
}

// Each id is encoded on its own, so the slashes between the path's parts stay separators.
QCoro::Task<> deleteWorkspaceOpportunity(Client client, QString id, QString opportunityId)
{
    const QString path = workspacePath(id, QStringLiteral("/opportunities/") + engine::encodePathSegment(opportunityId));
    co_await client->deleteRequest(path);
}

QCoro::Task<> createWorkspaceNote(Client client, QString id, QString body)
{
    json::object note;
    note["body"] = kit::jsonString(body);
    const QString path = workspacePath(id, QStringLiteral("/notes"));
    json::value sent(std::move(note));
    co_await client->postJson(path, std::move(sent));
}

QCoro::Task<> deleteWorkspaceNote(Client client, QString id, QString noteId)
{
    const QString path = workspacePath(id, QStringLiteral("/notes/") + engine::encodePathSegment(noteId));
    co_await client->deleteRequest(path);
}

// Serves both directions, true to archive and false to unarchive. The patch holds this one key and
// sends no other field of the workspace.
QCoro::Task<> updateWorkspaceArchived(Client client, QString id, bool archived)
{
    json::object change;
    change["archived"] = archived;
    const QString path = workspacePath(id);
    co_await client->patchJson(path, std::move(change));
}

QCoro::Task<> deleteWorkspace(Client client, QString id)
{
    const QString path = workspacePath(id);
    co_await client->deleteRequest(path);
}

// Keyed by the archived flag: false and true are two separate lists, each with its own request.
const cells::FutureFamily<bool, kit::ItemReads<WorkspaceSummary>> workspacesProvider{
    "workspaces", [](cells::Ref ref, bool archived) { return fetchWorkspaces(engine::requireEngineClient(ref), archived); },
    cells::AutoDispose};

// Archiving moves a workspace from one list to the other, so both are invalidated; refreshing one
// alone could show the workspace twice or not at all. Details held by workspaceDetailProvider are
// not covered.
void invalidateWorkspaceLists(cells::Container &container)
{
    container.invalidate(workspacesProvider(false));
    container.invalidate(workspacesProvider(true));
}

const cells::FutureProvider<kit::ItemReads<WorkspaceTemplate>> workspaceTemplatesProvider{
    "workspaceTemplates", [](cells::Ref ref) { return fetchWorkspaceTemplates(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

// Keyed by workspace id, so one workspace can be invalidated and read again without touching the
// others.
const cells::FutureFamily<QString, WorkspaceDetail> workspaceDetailProvider{
    "workspaceDetail", [](cells::Ref ref, QString id) { return fetchWorkspaceDetail(engine::requireEngineClient(ref), id); },
    cells::AutoDispose};

} // namespace tsy::workspaces
