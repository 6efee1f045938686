// The frame tests' set-up: the sign-in fixture with its profile made, the engine
// reported once the test signs in, and the signed-in frame in a window.
#pragma once

#include "auth_fixture.h"

#include "kit/navigation/locations.h"
#include "shell/frame/app_frame.h"

namespace tsy::testing {

struct FrameFixture : AuthFixture {
    FrameFixture()
    {
        shell::AppFrame::setAnimationsEnabled(false);
        addProfile();
    }

    // Signs in and shows `location` inside the frame, in a window `width` wide.
    void signInAndShow(const QString &location = kit::locations::dashboard(), int width = 1280)
    {
        signIn();
        openWindow(width);
        router()->go(location);
        QVERIFY(waitUntil([this] { return frame() != nullptr; }));
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    shell::AppFrame *frame() { return qobject_cast<shell::AppFrame *>(router()->shellFrame()); }
};

} // namespace tsy::testing
