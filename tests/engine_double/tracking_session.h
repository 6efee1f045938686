// A route of the tracking family: only the open session may use it, and its handler gets the
// tracking store, seeded from the search catalogue on first use, with that catalogue.
#pragma once

#include "answer_json.h"
#include "auth_store.h"
#include "engine_double.h"
#include "search_store.h"
#include "tracking_store.h"

#include <functional>

namespace tsy::enginedouble {

using TrackingHandler = std::function<SearchAnswer(TrackingDouble &, SearchDouble &, const Request &)>;

inline auto trackingSessionOf(EngineDouble &d)
{
    return [&d](TrackingHandler handler) -> Handler {
        return [&d, handler = std::move(handler)](const Request &r) {
            if (auto refusal = d.data<AuthDouble>().sessionRefusal(r.header("authorization")))
                return Response::json(refusal->json, refusal->status);
            auto &search = d.data<SearchDouble>();
            auto &tracking = d.data<TrackingDouble>();
            tracking.seedFrom(search);
            return toResponse(handler(tracking, search, r));
        };
    };
}

} // namespace tsy::enginedouble
