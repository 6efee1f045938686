// The plug-ins as a cell, set once by the application entry (tests override it).
#pragma once

#include "platform/cells/cells.h"
#include "platform/plugins/plugins.h"

namespace tsy::plugins {

// Empty (every plug-in null) unless the entry or a test overrides it.
inline const cells::Provider<Plugins> pluginsProvider{"plugins", [](cells::Ref) { return Plugins{}; }};

} // namespace tsy::plugins
