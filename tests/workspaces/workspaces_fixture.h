// The workspaces tests' set-up: the organisations fixture, the double's workspaces, and
// the list and the detail shown by location.
#pragma once

#include "workspaces/workspace_detail_screen.h"
#include "workspaces/workspaces_screen.h"

#include "orgs_fixture.h"
#include "workspaces_store.h"

namespace tsy::testing {

struct WorkspacesFixture : OrgsFixture {
    enginedouble::WorkspacesDouble &spaces() { return server->data<enginedouble::WorkspacesDouble>(); }
    workspaces::WorkspacesScreen *list() { return page<workspaces::WorkspacesScreen>(); }
    workspaces::WorkspaceDetailScreen *detail() { return page<workspaces::WorkspaceDetailScreen>(); }
    // Signed in on the workspace `id`, its page shown.
    bool openWorkspace(const QString &id, bool paired = false)
    {
        if (paired)
            linkDevice(true, kEmail);
        signIn();
        return show(*kit::locations::workspace(id)) && waitUntil([&] { return detail() && detail()->page(); }, kPatience);
    }
};

} // namespace tsy::testing
