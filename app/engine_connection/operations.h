// The background operations the engine keeps (work queued until the connection is back).
#pragma once

#include "platform/cells/cells.h"

#include <QString>

#include <boost/json.hpp>

#include <vector>

namespace tsy::engine {

struct BackgroundOperation {
    QString id;                     // "" when absent
    QString kind;                   // "" when absent
    QString state;                  // "pending" when absent
    boost::json::object payload;    // empty when absent
};

// One entry of GET /operations "items". A field of the wrong JSON type reads as absent.
BackgroundOperation readBackgroundOperation(const boost::json::object &entry);

// The engine's list, in its order. Fetched again on every "operations.changed" event
// and for every new engine client; dropped when nothing watches it.
extern const cells::FutureProvider<std::vector<BackgroundOperation>> operationsProvider;

} // namespace tsy::engine
