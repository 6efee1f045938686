// The workspaces feature's routes.
#pragma once

namespace tsy::workspaces {

// Gives "/workspaces" and "/workspaces/:id" their screens.
void registerWorkspacesRoutes();

} // namespace tsy::workspaces
