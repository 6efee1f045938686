// What the engine answers when work is put off until the connection is back
// (POST /operations); connectivity_required.h reads it and words it.
#pragma once

namespace tsy::engine {

struct QueuedOperation {
    // The engine merged it with the same work already waiting.
    bool deduplicated = false;
};

} // namespace tsy::engine
