#pragma once

namespace tsy::cv {

// Gives "/cv" its screen.
void registerCvRoutes();

} // namespace tsy::cv
