// The dashboard tests' set-up: the screen fixture signed in (or with the profile only, to sign in on screen), this version's what's-new dialog
// counted as seen, the double's dashboard store, and the dashboard
// shown through the router, with the double's answer given whole when a test needs exact values.
#pragma once

#include "dashboard/dashboard_page.h"
#include "dashboard/dashboard_screen.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "shell/frame/app_frame.h"

#include "dashboard_store.h"
#include "screen_fixture.h"
#include "search_store.h"
#include "tracking_store.h"

#include <boost/json.hpp>

namespace tsy::testing {

struct DashboardFixture : ScreenFixture {
    enum class Start { signedIn, profileOnly };
    explicit DashboardFixture(Start start = Start::signedIn)
    {
        shell::AppFrame::setAnimationsEnabled(false);
        if (start == Start::signedIn)
            signIn();
        else
            addProfile();
    }

    enginedouble::DashboardDouble &dashboardDouble() { return server->data<enginedouble::DashboardDouble>(); }
    enginedouble::SearchDouble &search() { return server->data<enginedouble::SearchDouble>(); }


    // The dashboard's answer, as it is, from now on.
    void answer(const QByteArray &json) { dashboardDouble().setDashboardAnswer(boost::json::parse(json.toStdString())); }
    void marketAnswer(const QByteArray &json) { dashboardDouble().setMarketAnswer(boost::json::parse(json.toStdString())); }

    dashboard::DashboardScreen *screen() { return page<dashboard::DashboardScreen>(); }

    // Shows "/dashboard" and waits for the page with its data; null when it did not come.
    dashboard::DashboardPage *showDashboard(int width = 1280)
    {
        if (!show(kit::locations::dashboard(), width))
            return nullptr;
        if (!waitUntil([&] { return screen() && screen()->page(); }, 20000))
            return nullptr;
        return screen()->page();
    }
};

} // namespace tsy::testing
