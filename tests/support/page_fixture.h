// The screen fixture for the pages of the signed-in frame: this version's what's-new
// dialog counted as seen (tests answer only their own dialogs), no frame animations, and
// the requests the double received, by method and path.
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
