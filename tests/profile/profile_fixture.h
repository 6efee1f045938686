// "My profile" shown through the router against the double, signed in, with the profile the
// test stores first.
#pragma once

#include "profile/profile_screen.h"

#include "kit/navigation/locations.h"
#include "profile_store.h"
#include "screen_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

#include <boost/json.hpp>

namespace tsy::testing {

struct ProfileScreenFixture : ScreenFixture {
    ProfileScreenFixture() { signIn(); }
    enginedouble::ProfileDouble &store() { return server->data<enginedouble::ProfileDouble>(); }
    void replace(const char *profile) { store().replace(boost::json::parse(profile).as_object()); }
    profile::ProfilePage *open()
    {
        if (!show(kit::locations::profile()))
            return nullptr;
        auto *screen = page<profile::ProfileScreen>();
        if (!screen)
            return nullptr;
        QElapsedTimer waited;
        waited.start();
        while (!screen->page() && waited.elapsed() < 5000)
            QTest::qWait(10);
        return screen->page();
    }
    // The page shown now (a reload shows the new profile in the same page).
    profile::ProfilePage *shown() { return page<profile::ProfileScreen>()->page(); }
};

// The texts of the labels shown inside `w`.
inline QStringList labelsIn(QWidget *w)
{
    QStringList out;
    for (auto *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w) && !l->text().isEmpty())
            out << l->text();
    return out;
}

} // namespace tsy::testing
