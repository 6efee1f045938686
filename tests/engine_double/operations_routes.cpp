// GET, POST and DELETE /api/v1/operations over in-memory state.
#include "engine_double.h"
#include "operations_store.h"

namespace tsy::enginedouble {
namespace {

// The status goes into the body as well as the response, so the two agree.
Response problem(int status, const char *code, const QString &detail)
{
    return Response::json(boost::json::object{{"status", status}, {"code", code}, {"detail", detail.toStdString()}},
                          status);
}

const RouteSet operationRoutes{"operations", [](EngineDouble &d) {
    // The handlers hold a reference to this store, so it must stay where it is for as long as the
    // routes are in use.
    auto &store = d.data<OperationsStore>();

    d.route("GET", QStringLiteral("/api/v1/operations"), [&store](const Request &) {
        return Response::json(store.list());
    });
    d.route("POST", QStringLiteral("/api/v1/operations"), [&store](const Request &r) {
        const auto body = r.json();
        std::optional<boost::json::object> created;
        // A body that is not an object leaves "created" empty and so gets the same 422 as one
        // without a text "kind".
        if (body.is_object())
            created = store.create(body.as_object());
        if (!created)
            return problem(422, "validation_error", QStringLiteral("a text \"kind\" is required"));
        // 200 tells the client that an equal operation was already pending, 201 that a new one was
        // queued. create sets the flag in both of its answers.
        return Response::json(*created, (*created)["deduplicated"].as_bool() ? 200 : 201);
    });
    d.route("DELETE", QStringLiteral("/api/v1/operations/{id}"), [&store](const Request &r) {
        // A failure that was set wins over the lookup, so even an unknown id gets it instead of
        // 404. The UTF-8 bytes live until the end of the statement, long enough for problem to
        // copy them.
        if (const auto &failure = store.cancelFailure())
            return problem(failure->first, failure->second.toUtf8().constData(), QStringLiteral("cancel refused"));
        if (!store.cancel(r.param(QStringLiteral("id"))))
            return problem(404, "not_found", QStringLiteral("no such operation"));
        return Response::noContent();
    });

    // {"operation": …}: adds it as it is.
    d.control(QStringLiteral("operations/seed"), [&store](const Request &r) {
        const auto body = r.json();
        if (body.is_object())
            if (const auto *op = body.as_object().if_contains("operation"))
                store.seed(*op);
        return Response::noContent();
    });
    // {"status": 409, "code": "…"}: DELETE fails so from now on; {} cancels normally again.
    d.control(QStringLiteral("operations/fail_cancel"), [&store](const Request &r) {
        const auto body = r.json();
        const auto *status = body.is_object() ? body.as_object().if_contains("status") : nullptr;
        const auto *code = body.is_object() ? body.as_object().if_contains("code") : nullptr;
        // Both keys are needed with the right types. {"status": 409} alone goes to the other
        // branch and clears a failure set earlier.
        if (status && status->is_int64() && code && code->is_string())
            store.failCancelsWith(int(status->get_int64()), QString::fromStdString(std::string(code->get_string())));
        else
            store.acceptCancels();
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
