// The settings tests' set-up: the page fixture and the settings of the signed-in profile
// in the double.
#pragma once

#include "settings_store.h"

#include "page_fixture.h"

#include <vector>

namespace tsy::testing {

struct SettingsFixture : PageFixture {
    enginedouble::SettingsDouble &settingsData() { return server->data<enginedouble::SettingsDouble>(); }
    // The settings of the signed-in profile in the double.
    enginedouble::SettingsDouble::Profile &profileSettings() { return settingsData().profile(addProfile()); }
};

} // namespace tsy::testing
