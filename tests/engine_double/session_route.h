// A route only the open session may use, as the engine's data paths are: without it the
// answer is the engine's 401; with it, the store's answer as JSON, its bytes, or no content.
#pragma once

#include "auth_store.h"
#include "engine_double.h"

#include <functional>

namespace tsy::enginedouble {

inline Response storeResponse(const AuthAnswer &answer, const QByteArray &bytesType)
{
    if (answer.status == 204)
        return Response::noContent();
    if (answer.bytes)
        return Response{answer.status, *answer.bytes, bytesType, {}};
    return Response::json(answer.json, answer.status);
}

inline Handler sessionRoute(EngineDouble &d, std::function<AuthAnswer(const Request &)> handle,
                            QByteArray bytesType = "application/zip")
{
    return [&d, handle = std::move(handle), bytesType](const Request &r) {
        if (auto refusal = d.data<AuthDouble>().sessionRefusal(r.header("authorization")))
            return Response::json(refusal->json, refusal->status);
        return storeResponse(handle(r), bytesType);
    };
}

} // namespace tsy::enginedouble
