/*
 * Registers one factory for each of the two workspace patterns: every call builds a new screen on
 * the container from the arguments, and the detail screen also gets the id the location carried.
 */
#include "workspaces/workspaces_routes.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/async_view.h"
#include "workspaces/workspace_detail_screen.h"
#include "workspaces/workspaces_screen.h"

#include <QPushButton>

namespace tsy::workspaces {

void registerWorkspacesRoutes()
{
    kit::registerScreen(kit::locations::patterns::workspaces, [](const kit::ScreenArgs &a) -> QWidget * {
        return new WorkspacesScreen(*a.container);
    });
    kit::registerScreen(kit::locations::patterns::workspace, [](const kit::ScreenArgs &a) -> QWidget * {
        return new WorkspaceDetailScreen(*a.container, a.id);
    });
}

} // namespace tsy::workspaces
