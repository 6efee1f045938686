// The organisations feature's routes.
#pragma once

namespace tsy::organisations {

// Gives "/orgs" and "/orgs/:id" their screens, and makes every sync action read the list
// of organisations again.
void registerOrganisationsRoutes();

} // namespace tsy::organisations
