// The help feature's route: "/help" shows HelpScreen.
#pragma once

namespace tsy::help {

void registerHelpRoutes();

} // namespace tsy::help
