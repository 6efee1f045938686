// The screen fixture for the pages of the signed-in frame: no frame animations.
#pragma once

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
    }
};

} // namespace tsy::testing
