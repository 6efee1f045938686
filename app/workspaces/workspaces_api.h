// The workspaces' records, their readers, the engine calls and the cells. A workspace
// groups opportunities, saved searches and notes around one project; sharing it goes
// through the sync service.
#pragma once

#include "opportunities/opportunities_api.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"
#include "search/search_api.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tsy::engine {
class EngineClient;
}

namespace tsy::workspaces {

using Client = std::shared_ptr<engine::EngineClient>;

// One element of GET /workspaces; "Add to a workspace" reads the same list.
struct WorkspaceSummary {
    QString id = {};
    QString name = {};
    bool archived = false;
    std::int64_t queries = 0;
    std::int64_t saved = 0;
    std::int64_t opportunities = 0;
    std::optional<QString> updatedAt = {};
};

struct WorkspaceQuery {
    QString id = {};
    std::optional<QString> savedName = {};
    std::optional<QString> rawText = {};
    std::optional<QString> createdAt = {};
};

struct WorkspaceNote {
    QString id = {};
    QString body = {};
    std::optional<QString> createdAt = {};
};

struct WorkspaceTemplate {
    QString code = {};
    QString nameEn = {};
    QString nameFr = {};
};

struct WorkspaceDetail {
    QString id = {};
    QString name = {};
    std::optional<QString> description = {};
    std::optional<search::SearchFilters> suggestedFilters = {};
    bool archived = false;
    std::optional<QString> organisationId = {};
    // Each list read item by item: an item that cannot be read is a failure in its place.
    kit::ItemReads<opportunities::OpportunitySummary> opportunities = {};
    kit::ItemReads<WorkspaceQuery> queries = {};
    kit::ItemReads<WorkspaceNote> notes = {};
};

// A value of the wrong type throws kit::JsonTypeError.
WorkspaceSummary readWorkspaceSummary(const boost::json::object &json);
WorkspaceDetail readWorkspaceDetail(const boost::json::object &json);
WorkspaceTemplate readWorkspaceTemplate(const boost::json::object &json);

// "2 searches · 1 tracked · 5 opportunities".
QString workspaceCountsText(const text::AppLocalizations &l, const WorkspaceSummary &workspace);
// A saved search's title: its saved name, else its text, else nothing.
QString workspaceQueryTitle(const WorkspaceQuery &query);
// The template's name in the language.
QString templateName(const text::AppLocalizations &l, const WorkspaceTemplate &t);
// The suggested filters with the workspace's name as their raw text.
search::SearchFilters workspaceSearchFilters(const WorkspaceDetail &workspace);

QCoro::Task<kit::ItemReads<WorkspaceSummary>> fetchWorkspaces(Client client, bool archived);
QCoro::Task<kit::ItemReads<WorkspaceTemplate>> fetchWorkspaceTemplates(Client client);
// The new workspace's id; no template: `template_code` null.
QCoro::Task<QString> createWorkspace(Client client, QString name, std::optional<QString> templateCode);
QCoro::Task<WorkspaceDetail> fetchWorkspaceDetail(Client client, QString id);
QCoro::Task<> deleteWorkspaceOpportunity(Client client, QString id, QString opportunityId);
QCoro::Task<> createWorkspaceNote(Client client, QString id, QString body);
QCoro::Task<> deleteWorkspaceNote(Client client, QString id, QString noteId);
QCoro::Task<> updateWorkspaceArchived(Client client, QString id, bool archived);
QCoro::Task<> deleteWorkspace(Client client, QString id);

// Keyed by the archived flag; invalidateWorkspaceLists reaches both.
extern const cells::FutureFamily<bool, kit::ItemReads<WorkspaceSummary>> workspacesProvider;
void invalidateWorkspaceLists(cells::Container &container);
extern const cells::FutureProvider<kit::ItemReads<WorkspaceTemplate>> workspaceTemplatesProvider;
extern const cells::FutureFamily<QString, WorkspaceDetail> workspaceDetailProvider;

} // namespace tsy::workspaces
