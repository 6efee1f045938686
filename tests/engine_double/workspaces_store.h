// The workspaces of the double, the open profile's (profile_scopes.h): templates, and
// workspaces seeded with opportunities of the search catalogue, saved searches, notes and, on
// some, suggested search criteria; one of them archived. Ids of workspaces and notes come from
// counters that only grow, so a deleted one's id is never given again.
#pragma once

#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <optional>
#include <vector>

namespace tsy::enginedouble {

class SearchDouble;

class WorkspacesDouble {
public:
    struct Workspace {
        QString id = {};
        QString name = {};
        std::optional<QString> description = {};
        bool archived = false;
        std::optional<QString> organisationId = {};
        std::optional<boost::json::object> suggestedFilters = {};
        QStringList opportunityIds = {};
        boost::json::array queries = {};
        boost::json::array notes = {}; // the newest first
        std::int64_t saved = 0;
        QString updatedAt = {};
        std::optional<QString> templateCode = {};
    };

    WorkspacesDouble();

    std::vector<Workspace> workspaces;
    boost::json::array templates;

    Workspace *find(const QString &id);
    boost::json::object summary(const Workspace &w) const;
    boost::json::object detail(const Workspace &w, const SearchDouble &search) const;
    // POST /orgs/share of a workspace.
    void setOrganisation(const QString &id, const std::optional<QString> &organisationId);

    QString newNoteId() { return QStringLiteral("note-%1").arg(nextNote_++); }
    QString newWorkspaceId() { return QStringLiteral("ws-%1").arg(nextWorkspace_++); }

    // --- the open profile's workspaces (profile_scopes.h); an empty object gives the seeded ones
    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot);

private:
    int nextNote_ = 1;
    int nextWorkspace_ = 4; // after the seeded ones
};

} // namespace tsy::enginedouble
