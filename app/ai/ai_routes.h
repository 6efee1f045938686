#pragma once

namespace tsy::ai {

// Gives "/ai" its screen.
void registerAiRoutes();

} // namespace tsy::ai
