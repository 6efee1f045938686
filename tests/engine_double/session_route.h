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

// Every route of `method` and `pattern` answers the engine's 401 without the open session,
// whatever its handler does.
inline void requireSession(EngineDouble &d, const QByteArray &method, const QString &pattern)
{
    d.guard(method, pattern, [&d](const Request &r) -> std::optional<Response> {
        if (auto refusal = d.data<AuthDouble>().sessionRefusal(r.header("authorization")))
            return Response::json(refusal->json, refusal->status);
        return std::nullopt;
    });
}

// Wraps a handler of one store's routes: without the open session the engine's 401, with it
// the handler given the store `Store` of the double.
template <class Store>
auto sessionOf(EngineDouble &d)
{
    return [&d](std::function<Response(Store &, const Request &)> handler) -> Handler {
        return [&d, handler = std::move(handler)](const Request &r) {
            if (auto refusal = d.data<AuthDouble>().sessionRefusal(r.header("authorization")))
                return Response::json(refusal->json, refusal->status);
            return handler(d.data<Store>(), r);
        };
    };
}

} // namespace tsy::enginedouble
