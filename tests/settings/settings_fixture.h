// The settings tests' set-up: the screen fixture, with this version's what's-new dialog
// counted as seen (the tests answer only their own dialogs), and the requests the
// double received, by method and path.
#pragma once

#include "kit/settings/preferences.h"
#include "kit/settings/settings.h"
#include "settings_store.h"
#include "shell/frame/app_frame.h"

#include "screen_fixture.h"

#include <vector>

namespace tsy::testing {

struct SettingsFixture : ScreenFixture {
    SettingsFixture()
    {
        shell::AppFrame::setAnimationsEnabled(false);
        kit::PreferencesStore(dir.filePath(QStringLiteral("preferences.json")))
            .setString(kit::prefkeys::whatsNewSeenVersion, QStringLiteral(TSY_APP_VERSION));
    }

    enginedouble::SettingsDouble &settingsData() { return server->data<enginedouble::SettingsDouble>(); }
    // The settings of the signed-in profile in the double.
    enginedouble::SettingsDouble::Profile &profileSettings() { return settingsData().profile(addProfile()); }

    // The bodies of the requests `method` `path` (below /api/v1) received so far.
    std::vector<boost::json::value> bodies(const QByteArray &method, const QString &path)
    {
        std::vector<boost::json::value> found;
        for (const auto &r : server->requests())
            if (r.method == method && r.path == QLatin1String(enginedouble::kApiPrefix) + path)
                found.push_back(r.json());
        return found;
    }
    int count(const QByteArray &method, const QString &path) { return int(bodies(method, path).size()); }
};

} // namespace tsy::testing
