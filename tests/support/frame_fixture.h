// The frame tests' set-up: the sign-in fixture (engine double in-process, preferences
// in a temporary folder), a signed-in user, and the router's view in a window.
#pragma once

#include "auth_fixture.h"

#include "shell/frame/app_frame.h"
#include "shell/router/routes.h"
#include "kit/settings/preferences.h"
#include "kit/settings/settings.h"

#include <QVBoxLayout>
#include <QWidget>

namespace tsy::testing {

struct FrameFixture : AuthFixture {
    FrameFixture()
    {
        shell::installRoutes();
        shell::AppFrame::setAnimationsEnabled(false);
        // This version's what's-new dialog counts as seen: the tests see the frame alone.
        // A test of the dialog changes the value before it signs in.
        kit::PreferencesStore(dir.filePath(QStringLiteral("preferences.json")))
            .setString(kit::prefkeys::whatsNewSeenVersion, QStringLiteral(TSY_APP_VERSION));
        engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada Lovelace"),
                            QStringLiteral("correct-password"));
    }
    ~FrameFixture() { delete window; }

    // Signs in and shows `location` inside the frame, in a window `width` wide.
    void signInAndShow(const QString &location = QStringLiteral("/dashboard"), int width = 1280)
    {
        auto c = startSettled();
        run(c->logIn(QStringLiteral("ada@example.org"), QStringLiteral("correct-password")));
        window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router()->view());
        window->resize(width, 800);
        window->show();
        router()->go(location);
        QVERIFY(waitUntil([this] { return frame() != nullptr; }));
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    std::shared_ptr<kit::AppRouter> routerHandle() { return container->read(kit::routerProvider); }
    router::Router *router() { return routerHandle()->router.get(); }
    shell::AppFrame *frame() { return qobject_cast<shell::AppFrame *>(router()->shellFrame()); }
    QString location() { return router()->location(); }

    QWidget *window = nullptr;
};

} // namespace tsy::testing
