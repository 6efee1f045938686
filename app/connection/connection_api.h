// The engine calls of the connection screens. The background operations themselves are
// read by the engine layer (engine_connection/operations.h), which also refreshes them.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tsy::engine {
class EngineClient;
}

namespace tsy::connection {

// DELETE /operations/<id>; throws what the engine answered (an empty id is thrown too). The
// operation tile runs it as a screen action: the list is fetched again on success, a failure
// is shown in the error snackbar.
QCoro::Task<> cancelOperation(std::shared_ptr<engine::EngineClient> client, QString operationId);

} // namespace tsy::connection
