// Waiting in a cell's build for what it watches to settle: the build waits for its own teardown
// (the watched cell settling builds this one again, or nobody wants it any more) and then ends
// with BuildSuperseded, since its result would be dropped anyway.
#pragma once

#include "platform/cells/cells.h"

#include <QTimer>

#include <coroutine>

namespace tsy::cells {

// Resumes the waiting build on the next turn once the build is torn down. Await it as a named
// object: GCC 12 destroys a temporary awaiter with a non-trivial member twice.
struct UntilTornDown {
    Ref ref;
    bool await_ready() const noexcept { return !ref.mounted(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        ref.onDispose([h] { QTimer::singleShot(0, [h] { h.resume(); }); });
    }
    void await_resume() const noexcept {}
};

struct BuildSuperseded {};

} // namespace tsy::cells
