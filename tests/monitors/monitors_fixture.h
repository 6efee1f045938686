// What the monitors tests share: the page fixture signed in, the monitors store of the
// double, the screen shown on a tab, and the snackbar's text.
#pragma once

#include "monitors/monitors_screen.h"

#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"

#include "monitors_store.h"
#include "page_fixture.h"
#include "search_store.h"

#include <QTabBar>

namespace tsy::testing {

struct MonitorsFixture : PageFixture {
    MonitorsFixture()
    {
        kit::Snackbar::setDuration(std::chrono::milliseconds(60000));
        signIn();
    }
    enginedouble::MonitorsDouble &store() { return server->data<enginedouble::MonitorsDouble>(); }
    enginedouble::SearchDouble &search() { return server->data<enginedouble::SearchDouble>(); }
    // The monitors screen on `tab` (0 the monitors, 1 the notifications), its list shown.
    monitors::MonitorsScreen *open(int tab = 0)
    {
        if (!show(kit::locations::monitors()))
            return nullptr;
        auto *screen = page<monitors::MonitorsScreen>();
        if (screen && tab != 0)
            screen->tabBar()->setCurrentIndex(tab);
        return screen;
    }
    QString snackbar()
    {
        auto *bar = kit::Snackbar::shownIn(window);
        return bar ? bar->text() : QString();
    }
};

} // namespace tsy::testing
