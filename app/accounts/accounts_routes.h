// The sign-in screens' routes.
#pragma once

namespace tsy::accounts {

// Gives "/welcome", "/login", "/register", "/recover" and "/import-profile" their screens.
void registerAccountsRoutes();

} // namespace tsy::accounts
