#include "connection/connection_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"

namespace tsy::connection {

QCoro::Task<> cancelOperation(std::shared_ptr<engine::EngineClient> client, QString operationId)
{
    co_await client->deleteRequest(QStringLiteral("/operations/") + engine::encodePathSegment(operationId));
}

} // namespace tsy::connection
