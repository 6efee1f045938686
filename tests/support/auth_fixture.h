// What the sign-in tests share: the screen fixture with the engine not yet reported,
// so that each test says when the engine becomes ready (`publishReady`, `startSettled`).
#pragma once

#include "screen_fixture.h"

namespace tsy::testing {

struct AuthFixture : ScreenFixture {
    AuthFixture() : ScreenFixture(EngineAtStart::notStarted) {}
};

} // namespace tsy::testing
