// The screen fixture for the pages of the signed-in frame: this version's what's-new
// dialog counted as seen (tests answer only their own dialogs) and no frame animations.
#pragma once

#include "kit/settings/preferences.h"
#include "kit/settings/settings.h"
#include "shell/frame/app_frame.h"

#include "screen_fixture.h"

#include <vector>

namespace tsy::testing {

// The error a refused request answers: 500 "internal_error", once.
inline enginedouble::Fault serverError()
{
    enginedouble::Fault fault;
    fault.code = QStringLiteral("internal_error");
    return fault;
}

struct PageFixture : ScreenFixture {
    PageFixture()
    {
        shell::AppFrame::setAnimationsEnabled(false);
        kit::PreferencesStore(dir.filePath(QStringLiteral("preferences.json")))
            .setString(kit::prefkeys::whatsNewSeenVersion, QStringLiteral(TSY_APP_VERSION));
    }
};

} // namespace tsy::testing
