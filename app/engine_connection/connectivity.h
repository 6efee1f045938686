// The connectivity state of the current engine, as a cell: loaded once per engine
// client, then replaced by every "connectivity.changed" event and every recheck.
#pragma once

#include "engine_connection/connectivity_status.h"
#include "platform/cells/cells.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <memory>

namespace tsy::engine {

class EngineClient;

class ConnectivityMonitor : public cells::Notifier<ConnectivityStatus>,
                            public std::enable_shared_from_this<ConnectivityMonitor> {
public:
    explicit ConnectivityMonitor(cells::Container &container) : Notifier(ConnectivityStatus{}), container_(&container) {}

    // GET /system/connectivity. An ApiException leaves the state as it is. An answer that
    // arrives after an event or a recheck already replaced the state is dropped: it is older.
    QCoro::Task<> loadConnectivity(std::shared_ptr<EngineClient> client);
    // POST /system/connectivity/recheck when there is a client; the answer becomes the state.
    // Gives the state after it. An ApiException reaches the caller.
    QCoro::Task<ConnectivityStatus> recheckConnectivity();
    // A newer state from the engine (an event, a recheck).
    void replace(ConnectivityStatus status);

private:
    cells::Container *container_;
    std::uint64_t revision_ = 0;
};

extern const cells::NotifierProvider<ConnectivityMonitor> connectivityProvider;

// The monitor's recheck, for callers that hold only the container.
QCoro::Task<ConnectivityStatus> recheckConnectivity(cells::Container &container);

// "connection_required" or "service_unavailable" from the engine.
bool isConnectivityError(std::exception_ptr error);

} // namespace tsy::engine
