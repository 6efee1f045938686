// /api/v1/ai: settings, providers in fallback order, routing, consents and usage, the built-in
// cloud AI and the local runtime, over the open profile's AiStore (EngineDouble::data<AiStore>(),
// profile_scopes.h). Every path needs the open session. While the master switch is off, the
// actions that use AI (kAiActions) answer 409 "ai_disabled" to the open session; a search
// interpretation is then made by the rules (search_routes.cpp).
//
// Controls (POST /__control/<action>, JSON body):
//   ai/accept-key   {"key"}: a key given to a provider from now on passes its test
//   ai/test-answer  {"id", "answer"}: what that provider's next tests answer, as it is
//   ai/builtin      keys copied over the built-in state
//   ai/local        keys copied over the local status; "job_mode", "job_ms" for the next downloads
//   ai/seed         {"provider"} added as it is; {"enabled"} the switch as the engine sends it
#include "ai_store.h"
#include "answer_json.h"
#include "engine_double.h"
#include "multipart.h"
#include "session_route.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

// The status goes out twice, as the HTTP status and inside the body, so the two cannot differ:
// problem(404, "not_found", …) sends 404 with {"status": 404, "code": "not_found", …}.
Response problem(int status, const char *code, const QString &detail)
{
    return Response::json(json::object{{"status", status}, {"code", code}, {"detail", detail.toStdString()}}, status);
}

// For providers only; models and jobs call problem() with a detail of their own.
Response notFound() { return problem(404, "not_found", QStringLiteral("no such AI provider")); }

// The actions that use AI, and how a request says it wants it (none: every request does).
struct AiAction {
    const char *method;
    // Relative to kApiPrefix, which is put in front when the guard is registered.
    const char *path;
    // Entries of kAiActions that leave this out get a null pointer, so it has to be tested before
    // it is called.
    bool (*wantsAi)(const Request &) = nullptr;
};
// Only the JSON boolean true counts: a missing key, the text "true" or the number 1 all mean no
// AI.
bool jsonAsksForAi(const Request &r)
{
    const auto body = bodyOf(r);
    const auto *useAi = body.if_contains("use_ai");
    return useAi && useAi->is_bool() && useAi->get_bool();
}
// The form counterpart of jsonAsksForAi(). The first part named "use_ai" decides, even if another
// follows, and its bytes have to be exactly "true": "True" or "1" means no.
bool formAsksForAi(const Request &r)
{
    for (const FormPart &part : parseMultipart(r.header("content-type"), r.body))
        if (part.name == QLatin1String("use_ai"))
            return part.data == "true";
    return false;
}
constexpr AiAction kAiActions[] = {
    {"POST", "/opportunities/{id}/analyze"},
    {"POST", "/opportunities/{id}/translate"},
    {"POST", "/saved/{id}/generated", jsonAsksForAi},
    {"POST", "/cv-imports", formAsksForAi},
};

// A body that is an array, a text or a number becomes an empty object, so the handlers see missing
// keys and need no separate check of the body's type.
json::object bodyObject(const Request &r)
{
    const auto body = r.json();
    return body.is_object() ? body.as_object() : json::object{};
}

// Entries that are not texts are dropped and the order is kept: {"ids": ["a", 3, "b"]} gives "a",
// "b". A missing key and a key that is not a list both give an empty list, so a caller cannot tell
// these from a list sent empty.
QStringList texts(const json::object &o, const char *key)
{
    QStringList list;
    if (const auto *a = o.if_contains(key); a && a->is_array())
        for (const auto &v : a->get_array())
            if (v.is_string())
                list << QString::fromStdString(std::string(v.get_string()));
    return list;
}

// Registers the routes, then the session requirement, the guards for the AI actions and the test
// controls. The handlers share one AiStore, captured by reference, so what a control changes is
// what the next request reads; the store has to live as long as the routes. The session
// requirement comes from a separate list of method and path pairs further down: a route added here
// needs its own entry there, or it is not covered by it.
const RouteSet aiRoutes{"ai", [](EngineDouble &d) {
    auto &store = d.data<AiStore>();
    const QString base = QStringLiteral("/api/v1/ai");

    d.route("GET", base + "/settings", [&store](const Request &) { return Response::json(store.settings()); });
    // A value that is not a boolean is refused before the store is touched, so a 422 leaves the
    // switch as it was.
    d.route("PUT", base + "/settings", [&store](const Request &r) {
        const auto body = bodyObject(r);
        const auto *enabled = body.if_contains("enabled");
        if (!enabled || !enabled->is_bool())
            return problem(422, "validation_error", QStringLiteral("a boolean \"enabled\" is required"));
        store.setEnabled(enabled->get_bool());
        // The ai/seed control can set this value alone, to something that is not a boolean.
        // Writing it here as well makes the settings follow the PUT again after such a seed.
        store.setEnabledValue(json::value(enabled->get_bool()));
        return Response::json(store.settings());
    });
    // An id that is missing, null or not a text is passed on as no provider, with no 422. The task
    // is handed to the store unchecked.
    d.route("PUT", base + "/routing/{task}", [&store](const Request &r) {
        const auto body = bodyObject(r);
        const auto *id = body.if_contains("provider_id");
        store.setRouting(r.param(QStringLiteral("task")),
                         id && id->is_string() ? std::optional(QString::fromStdString(std::string(id->get_string())))
                                               : std::nullopt);
        return Response::json(store.settings());
    });

    d.route("GET", base + "/providers", [&store](const Request &) { return Response::json(store.providers()); });
    // The store makes the id and returns none if the body lacks a usable "kind"; the client learns
    // the id from the 201 answer.
    d.route("POST", base + "/providers", [&store](const Request &r) {
        const auto id = store.addProvider(bodyObject(r));
        if (!id)
            return problem(422, "validation_error", QStringLiteral("a text \"kind\" is required"));
        return Response::json(json::object{{"id", id->toStdString()}}, 201);
    });
    // The store decides whether the ids fit, and a refusal is a 404. The answer is the list of
    // providers, so the client sees the new order without a second request.
    d.route("PUT", base + "/providers/order", [&store](const Request &r) {
        if (!store.reorder(texts(bodyObject(r), "ids")))
            return notFound();
        return Response::json(store.providers());
    });
    // The whole body goes to the store, which decides what to do with its keys; here only a
    // refusal is turned into a 404.
    d.route("PATCH", base + "/providers/{id}", [&store](const Request &r) {
        if (!store.updateProvider(r.param(QStringLiteral("id")), bodyObject(r)))
            return notFound();
        return Response::noContent();
    });
    d.route("DELETE", base + "/providers/{id}", [&store](const Request &r) {
        if (!store.deleteProvider(r.param(QStringLiteral("id"))))
            return notFound();
        return Response::noContent();
    });
    // The result of the test is in the body, passed on as the store gives it, including one set
    // through ai/test-answer. A 404 means that the store had no answer to give for this id.
    d.route("POST", base + "/providers/{id}/test", [&store](const Request &r) {
        const auto answer = store.runTest(r.param(QStringLiteral("id")));
        if (!answer)
            return notFound();
        return Response::json(*answer);
    });
    d.route("POST", base + "/providers/{id}/consents", [&store](const Request &r) {
        const QStringList purposes = texts(bodyObject(r), "purposes");
        // Checked before the provider is looked up, so an empty list for an unknown id answers 422
        // and not 404.
        if (purposes.isEmpty())
            return problem(422, "validation_error", QStringLiteral("a list \"purposes\" is required"));
        if (!store.grantConsent(r.param(QStringLiteral("id")), purposes))
            return notFound();
        return Response::noContent();
    });
    d.route("GET", base + "/usage", [&store](const Request &) { return Response::json(store.usage()); });

    d.route("GET", base + "/builtin", [&store](const Request &) { return Response::json(store.builtin()); });
    d.route("PUT", base + "/builtin", [&store](const Request &r) {
        const auto body = bodyObject(r);
        const auto *enabled = body.if_contains("enabled");
        if (!enabled || !enabled->is_bool())
            return problem(422, "validation_error", QStringLiteral("a boolean \"enabled\" is required"));
        store.setBuiltinEnabled(enabled->get_bool());
        return Response::json(store.builtin());
    });
    d.route("POST", base + "/builtin/consents", [&store](const Request &r) {
        // An empty list is refused here, so through these routes consents are withdrawn with the
        // DELETE below, which sets the empty list.
        const QStringList purposes = texts(bodyObject(r), "purposes");
        if (purposes.isEmpty())
            return problem(422, "validation_error", QStringLiteral("a list \"purposes\" is required"));
        store.setBuiltinConsents(purposes);
        return Response::noContent();
    });
    d.route("DELETE", base + "/builtin/consents", [&store](const Request &) {
        store.setBuiltinConsents({});
        return Response::noContent();
    });

    d.route("GET", base + "/local/status", [&store](const Request &) { return Response::json(store.localStatus()); });
    d.route("PUT", base + "/local/selected", [&store](const Request &r) {
        const auto body = bodyObject(r);
        const auto *model = body.if_contains("model");
        // A text selects a model and null clears the selection, but the key has to be there:
        // unlike in the routing route, leaving it out is a 422.
        if (!model || !(model->is_string() || model->is_null()))
            return problem(422, "validation_error", QStringLiteral("\"model\" is required"));
        // Null reaches the store as an empty optional. The 404 covers a selection that the store
        // refuses.
        if (!store.selectLocalModel(model->is_string() ? std::optional(QString::fromStdString(std::string(model->get_string())))
                                                       : std::nullopt))
            return problem(404, "not_found", QStringLiteral("no such installed model"));
        return Response::noContent();
    });
    d.route("DELETE", base + "/local/models/{name}", [&store](const Request &r) {
        if (!store.deleteLocalModel(r.param(QStringLiteral("name"))))
            return problem(404, "not_found", QStringLiteral("no such installed model"));
        return Response::noContent();
    });
    d.route("POST", base + "/local/pull", [&store](const Request &r) {
        // Comes before the body is read, so with the runtime stopped even an unknown model answers
        // 409 and not 404.
        if (!store.runtimeRunning())
            return problem(409, "local_runtime_not_running",
                           QStringLiteral("The local model runtime (Ollama) is not running: start it, then download the model."));
        const auto body = bodyObject(r);
        // A missing or non-text "model" is passed on as an empty name, with no 422, and it is left
        // to the store whether that gives a job. The view into the body is copied into a string
        // within this expression.
        const auto job = store.pullModel(QString::fromStdString(std::string(
            body.if_contains("model") && body.at("model").is_string() ? std::string_view(body.at("model").get_string()) : "")));
        if (!job)
            return problem(404, "not_found", QStringLiteral("no such catalogue model"));
        // The answer is the new job, which the client then follows or cancels under
        // /local/jobs/{id}.
        return Response::json(*job, 201);
    });
    d.route("GET", base + "/local/jobs/{id}", [&store](const Request &r) {
        const auto job = store.job(r.param(QStringLiteral("id")));
        if (!job)
            return problem(404, "not_found", QStringLiteral("no such job"));
        return Response::json(*job);
    });
    // Cancels the download; a job that the store cannot cancel answers the same 404 as an unknown
    // one.
    d.route("DELETE", base + "/local/jobs/{id}", [&store](const Request &r) {
        if (!store.cancelJob(r.param(QStringLiteral("id"))))
            return problem(404, "not_found", QStringLiteral("no such job"));
        return Response::noContent();
    });

    // Every path of the AI configuration is the open profile's.
    for (const auto &[method, path] :
         {std::pair{"GET", "/settings"}, {"PUT", "/settings"}, {"PUT", "/routing/{task}"}, {"GET", "/providers"},
          {"POST", "/providers"}, {"PUT", "/providers/order"}, {"PATCH", "/providers/{id}"}, {"DELETE", "/providers/{id}"},
          {"POST", "/providers/{id}/test"}, {"POST", "/providers/{id}/consents"}, {"GET", "/usage"}, {"GET", "/builtin"},
          {"PUT", "/builtin"}, {"POST", "/builtin/consents"}, {"DELETE", "/builtin/consents"}, {"GET", "/local/status"},
          {"PUT", "/local/selected"}, {"DELETE", "/local/models/{name}"}, {"POST", "/local/pull"}, {"GET", "/local/jobs/{id}"},
          {"DELETE", "/local/jobs/{id}"}})
        requireSession(d, method, base + QLatin1String(path));

    // The session is checked first: without it the route answers its 401.
    for (const AiAction &action : kAiActions)
        d.guard(action.method, QString::fromLatin1(kApiPrefix) + QLatin1String(action.path), [&d, &store, action](const Request &r) -> std::optional<Response> {
            // Returning nothing lets the request go on to its route. That happens if the session
            // is refused, if the switch is on, or if the action has a wantsAi test and this
            // request fails it. With the switch off and a good session, POST /saved/7/generated
            // with {"use_ai": false} goes through and with true gets the 409, while an analyze
            // request gets it whatever its body says.
            if (d.data<AuthDouble>().sessionRefusal(r.header("authorization")) || store.switchedOn()
                || (action.wantsAi && !action.wantsAi(r)))
                return std::nullopt;
            return problem(409, AiStore::kSwitchedOffCode, QStringLiteral("AI is turned off in the AI settings"));
        });

    // {"key": text}: a key given to a provider from now on passes its connection test.
    d.control(QStringLiteral("ai/accept-key"), [&store](const Request &r) {
        const auto body = bodyObject(r);
        const auto *key = body.if_contains("key");
        if (!key || !key->is_string() || key->get_string().empty())
            return problem(422, "validation_error", QStringLiteral("a text \"key\" is required"));
        // The length is passed along, so the key is taken whole even if it holds a zero byte.
        store.acceptKey(QString::fromUtf8(key->get_string().data(), qsizetype(key->get_string().size())));
        return Response::noContent();
    });
    // {"id": provider id, "answer": {…}}: what that provider's next tests answer.
    d.control(QStringLiteral("ai/test-answer"), [&store](const Request &r) {
        const auto body = bodyObject(r);
        const auto *answer = body.if_contains("answer");
        // Just the type is checked, not the keys inside, so a test can make a provider answer with
        // an object of any shape.
        if (!answer || !answer->is_object())
            return problem(422, "validation_error", QStringLiteral("an object \"answer\" is required"));
        // The id is not checked: if it is missing or not a text, the answer is stored under an
        // empty id and the control still answers 204.
        store.setTestAnswer(QString::fromStdString(std::string(body.contains("id") && body.at("id").is_string()
                                                                   ? std::string_view(body.at("id").get_string())
                                                                   : "")),
                            answer->get_object());
        return Response::noContent();
    });
    // Keys copied over the built-in state.
    d.control(QStringLiteral("ai/builtin"), [&store](const Request &r) {
        // A body that is not an object arrives as an empty one, so there are no keys to copy and
        // the answer is still 204.
        store.patchBuiltin(bodyObject(r));
        return Response::noContent();
    });
    // Keys copied over the local status ("runtime", "install_url", "catalog", …; null removes one),
    // and "job_mode" / "job_ms" for the downloads started next.
    d.control(QStringLiteral("ai/local"), [&store](const Request &r) {
        // A copy that can be changed, because the two job keys are taken out before the rest is
        // copied.
        auto body = bodyObject(r);
        if (const auto *mode = body.if_contains("job_mode"); mode && mode->is_string())
            store.setJobMode(QString::fromStdString(std::string(mode->get_string())));
        // Needs a JSON integer: 1500 is taken, while 1500.5 or "1500" is passed over without an
        // error and the earlier duration stays.
        if (const auto *ms = body.if_contains("job_ms"); ms && ms->is_int64())
            store.setJobDuration(ms->get_int64());
        // Both keys are removed even if their type was wrong; otherwise patchLocal() would be
        // handed them as part of the local status.
        body.erase("job_mode");
        body.erase("job_ms");
        store.patchLocal(body);
        return Response::noContent();
    });

    // {"provider": {…}}: adds it as it is; {"enabled": value}: the switch as the engine sends it.
    d.control(QStringLiteral("ai/seed"), [&store](const Request &r) {
        // The two keys are independent and one request may carry both. A provider that is not an
        // object is ignored.
        const auto body = bodyObject(r);
        if (const auto *p = body.if_contains("provider"); p && p->is_object())
            store.seedProvider(p->get_object());
        // Taken with any type, null included, so a test can see how the client reads an odd value.
        // Unlike PUT /settings, this does not call setEnabled().
        if (const auto *e = body.if_contains("enabled"))
            store.setEnabledValue(*e);
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
