/*
 * Keeps the connectivity state up to date from three inputs: an initial request, engine events and
 * rechecks. Events and rechecks go through replace(), which raises revision_, and the initial load
 * compares that number to learn whether its answer has been overtaken. The provider at the end
 * creates the monitor, subscribes it to events and then starts the load.
 */
#include "engine_connection/connectivity.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/engine_events.h"
#include "platform/async/async.h"

namespace tsy::engine {

void ConnectivityMonitor::replace(ConnectivityStatus status)
{
    ++revision_;
    setState(std::move(status));
}

QCoro::Task<> ConnectivityMonitor::loadConnectivity(std::shared_ptr<EngineClient> client)
{
    std::weak_ptr<ConnectivityMonitor> weak = weak_from_this();
    // The revision is noted before the wait. If it was 3 here and an event made it 4 meanwhile,
    // the answer is dropped below.
    const auto revision = revision_;
    boost::json::object answer;
    try {
        answer = co_await client->getJson(QStringLiteral("/system/connectivity"));
    } catch (const ApiException &) {
        co_return;
    }
    auto self = weak.lock();
    if (!self || self->revision_ != revision)
        co_return;
    // Uses setState rather than replace(), so an initial load does not count as a newer state.
    self->setState(readConnectivityStatus(answer));
}

QCoro::Task<ConnectivityStatus> ConnectivityMonitor::recheckConnectivity()
{
    auto self = shared_from_this(); // kept alive across the request
    // Without a client no request is made and the current state is returned unchanged.
    if (auto client = container_->read(engineClientProvider)) {
        auto answer = co_await client->postJson(QStringLiteral("/system/connectivity/recheck"),
                                                boost::json::value(boost::json::object{}));
        replace(readConnectivityStatus(answer));
    }
    co_return state();
}

const cells::NotifierProvider<ConnectivityMonitor> connectivityProvider{
    "connectivityProvider", [](cells::Ref ref) {
        // The monitor must be owned by a shared_ptr, since its methods call weak_from_this and
        // shared_from_this.
        auto monitor = std::make_shared<ConnectivityMonitor>(ref.container());
        std::weak_ptr<ConnectivityMonitor> weak = monitor;
        // Subscribing comes before the load, so a change announced during the request is not
        // missed. The weak pointer keeps the listener from extending the monitor's life.
        listenEngineEvents(ref, [weak](const EngineEvent &event) {
            // An event without "services" is ignored, leaving the last known state in place.
            if (event.type != QLatin1String("connectivity.changed") || !event.data.contains("services"))
                return;
            if (auto m = weak.lock())
                m->replace(readConnectivityStatus(event.data));
        });
        if (auto client = ref.watch(engineClientProvider)) {
            async::spawn(QStringLiteral("loadConnectivity"),
                         [monitor = weak, client]() -> QCoro::Task<> {
                             if (auto m = monitor.lock())
                                 co_await m->loadConnectivity(client);
                         });
        }
        return monitor;
    }};

QCoro::Task<ConnectivityStatus> recheckConnectivity(cells::Container &container)
{
    auto monitor = container.notifier(connectivityProvider);
    auto status = co_await monitor->recheckConnectivity();
    co_return status;
}

bool isConnectivityError(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so null is answered first.
    // Rethrowing is how the stored exception's type and code are reached.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.code() == QLatin1String("connection_required") || e.code() == QLatin1String("service_unavailable");
    } catch (...) {
        return false;
    }
}

} // namespace tsy::engine
