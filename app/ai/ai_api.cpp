/*
 * Stands between the engine's JSON and the AI screens. Reader functions turn answers into records,
 * label and text functions turn records into wording for the language passed in, and the request
 * coroutines build a path and body and send them through the client they are given. The cells at
 * the end join these steps: each of the three fetching cells gets the client, awaits one request
 * and hands on records, while the usable flag sends nothing itself and is worked out from the
 * settings and provider cells. No state is kept outside those cells.
 */
#include "ai/ai_api.h"

#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/code_labels.h"
#include "kit/format/formatters.h"
#include "kit/format/isolate.h"
#include "kit/format/item_read.h"
#include "platform/cells/teardown.h"

#include <QTimer>

#include <coroutine>

namespace tsy::ai {

namespace json = boost::json;

AiProviderRecord readAiProvider(const json::object &object)
{
    AiProviderRecord r;
    r.id = kit::readStringOr(object, "id");
    r.kind = kit::readStringOr(object, "kind");
    r.displayName = kit::readStringOr(object, "display_name");
    r.model = kit::readStringOr(object, "model");
    // Stays optional, as does the test time below, so that absent differs from empty:
    // aiProviderSubtitle() says nothing about a test when there is no time.
    r.baseUrl = kit::readString(object, "base_url");
    r.isLocal = kit::readBool(object, "is_local");
    r.keyRequired = kit::readBool(object, "key_required");
    r.hasKey = kit::readBool(object, "has_key");
    r.enabled = kit::readBool(object, "enabled");
    r.lastTestAt = kit::readString(object, "last_test_at");
    // Read by hand because it is stricter than the flags above: null, a missing field or the
    // number 1 all give false.
    const auto *ok = object.if_contains("last_test_ok");
    r.lastTestOk = ok && ok->is_bool() && ok->get_bool();
    r.consents = kit::readStringList(object, "consents");
    return r;
}

AiSettingsRecord readAiSettings(const json::object &object)
{
    AiSettingsRecord r;
    r.enabled = kit::readBool(object, "enabled");
    // Null and empty targets are left out, so a task found in the map has a provider id.
    // {"translation": "p1", "extraction": null} gives the single entry translation → p1.
    for (const auto &[task, provider] : kit::readMapOrEmpty(object, "routing"))
        if (provider.is_string() && !provider.get_string().empty())
            r.routing.insert(text::fromUtf8Text(task), text::fromUtf8Text(provider.get_string()));
    return r;
}

AiConsentDetails readAiConsentDetails(const json::object &extra)
{
    AiConsentDetails d;
    // Every element adds an entry, whatever its JSON type, so the count matches the array.
    // Anything other than an array leaves the list empty.
    if (const auto *purposes = extra.if_contains("purposes"); purposes && purposes->is_array())
        for (const auto &p : purposes->get_array())
            d.purposes << kit::jsonTextForm(p);
    if (const auto *name = extra.if_contains("provider_name"); name && name->is_string())
        d.providerName = text::fromUtf8Text(name->get_string());
    if (const auto *id = extra.if_contains("provider_id"); id && id->is_string() && !id->get_string().empty())
        d.providerId = text::fromUtf8Text(id->get_string());
    return d;
}

namespace {
// Each row is the code, the French label and the English label. This one table feeds both
// providerKinds() and providerKindLabel(), so a new row is offered and labelled together. A kind
// that runs on this computer must also be added to isLocalProviderKind(), which does not read the
// table.
constexpr kit::CodeLabel kKinds[] = {
    {"mistral", "Mistral AI", "Mistral AI"},
    {"gemini", "Google Gemini", "Google Gemini"},
    {"anthropic", "Anthropic Claude", "Anthropic Claude"},
    {"groq", "Groq", "Groq"},
    {"openrouter", "OpenRouter", "OpenRouter"},
    {"openai_compatible", "Compatible OpenAI (adresse personnalisée)", "OpenAI-compatible (custom address)"},
    {"ollama", "Ollama (sur cet ordinateur)", "Ollama (on this computer)"},
    {"lmstudio", "LM Studio (sur cet ordinateur)", "LM Studio (on this computer)"},
    {"xai_grok", "xAI (Grok)", "xAI (Grok)"},
    {"ollama_cloud", "Ollama Cloud", "Ollama Cloud"},
};
} // namespace

QStringList providerKinds() { return kit::codeLabelCodes(kKinds); }

QString providerKindLabel(const text::AppLocalizations &l, const QString &kind) { return kit::codeLabelOr(l, kKinds, kind); }

bool isLocalProviderKind(const QString &kind)
{
    // Whole codes are compared, so "ollama_cloud" is not local although it begins with "ollama".
    return kind == QLatin1String("ollama") || kind == QLatin1String("lmstudio");
}

namespace {
// Same layout as the kinds, and the codes are the ones used as keys in the routing map.
constexpr kit::CodeLabel kTasks[] = {
    {"query_interpretation", "Interprétation des recherches", "Search interpretation"},
    {"extraction", "Analyse des annonces", "Announcement analysis"},
    {"translation", "Traduction", "Translation"},
    {"cv_parsing", "Analyse de CV", "CV parsing"},
    {"document_drafting", "Rédaction de documents", "Document drafting"},
};
} // namespace

QStringList aiTasks() { return kit::codeLabelCodes(kTasks); }

QString aiTaskLabel(const text::AppLocalizations &l, const QString &task) { return kit::codeLabelOr(l, kTasks, task); }

QString aiProviderSubtitle(const text::AppLocalizations &l, const AiProviderRecord &p)
{
    // Where it runs comes from the engine's flag in the record, not from isLocalProviderKind(). An
    // online Mistral provider with model m and a required key not yet stored reads "Mistral AI · m
    // · online service · key missing".
    QStringList pieces{providerKindLabel(l, p.kind), p.model,
                       p.isLocal ? l.pick("sur cet ordinateur", "on this computer") : l.pick("service en ligne", "online service")};
    if (p.keyRequired && !p.hasKey)
        pieces << l.pick("clé manquante", "key missing");
    // Three cases: never tested adds nothing, a success adds its date, and a failure is named
    // without one.
    if (p.lastTestAt)
        pieces << (p.lastTestOk ? l.pick("testé le ", "tested on ") + kit::formatDateTime(l, p.lastTestAt)
                                : l.pick("échec du test", "test failed"));
    // Consent is mentioned for online providers only, even if a local one carries some.
    if (!p.isLocal && !p.consents.isEmpty())
        pieces << l.pick("consentement donné", "consent given");
    // The model is the engine's text: isolated, an override in it cannot reorder our pieces.
    return kit::joinLine(pieces);
}

QStringList movedProviderOrder(const std::vector<AiProviderRecord> &providers, int index, int step)
{
    QStringList ids;
    for (const auto &p : providers)
        ids << p.id;
    const int to = index + step;
    // Both positions are checked before the move, as QList::move() needs valid indexes. With a, b,
    // c, index 2 and step -1 give a, c, b; index 0 and step -1 aim at -1, so the order comes back
    // unchanged.
    if (index < 0 || index >= ids.size() || to < 0 || to >= ids.size())
        return ids;
    ids.move(index, to);
    return ids;
}

std::optional<AiProviderFields> aiProviderFields(const text::AppLocalizations &l, std::optional<QString> kind,
                                                 const QString &displayName, const QString &model,
                                                 const QString &baseUrl, const QString &apiKey)
{
    AiProviderFields f;
    f.model = model.trimmed();
    // Tested after trimming, so a model of spaces alone also refuses the whole form.
    if (f.model.isEmpty())
        return std::nullopt;
    f.kind = kind;
    f.displayName = displayName.trimmed();
    if (f.displayName.isEmpty())
        f.displayName = providerKindLabel(l, kind.value_or(QString()));
    // A blank address or key stays unset instead of becoming an empty text; aiProviderFieldsBody()
    // then leaves it out of the request altogether.
    if (const QString address = baseUrl.trimmed(); !address.isEmpty())
        f.baseUrl = address;
    if (const QString key = apiKey.trimmed(); !key.isEmpty())
        f.apiKey = key;
    return f;
}

json::object aiProviderFieldsBody(const AiProviderFields &f)
{
    json::object body;
    // Unset fields are omitted, not sent as null. The name and the model are always present.
    if (f.kind)
        body["kind"] = f.kind->toStdString();
    body["display_name"] = f.displayName.toStdString();
    body["model"] = f.model.toStdString();
    if (f.baseUrl)
        body["base_url"] = f.baseUrl->toStdString();
    if (f.apiKey)
        body["api_key"] = f.apiKey->toStdString();
    return body;
}

ProviderTestResult readProviderTestResult(const json::object &object)
{
    ProviderTestResult r;
    r.ok = kit::readBool(object, "ok");
    r.modelListed = kit::readBool(object, "model_listed");
    if (const auto *models = object.if_contains("models"); models && models->is_array())
        for (const auto &m : models->get_array())
            r.models << kit::jsonTextForm(m);
    r.error = kit::readString(object, "error");
    return r;
}

// Known codes get a sentence of their own. Any other code is shown inside a general one, so "abc"
// reads "Provider error (abc)." and a new engine code still shows up.
QString providerTestErrorText(const text::AppLocalizations &l, const std::optional<QString> &error)
{
    if (!error)
        return {};
    if (*error == QLatin1String("auth"))
        return l.pick("Clé d'API refusée par le fournisseur.", "The provider rejected the API key.");
    if (*error == QLatin1String("timeout"))
        return l.pick("Le fournisseur n'a pas répondu à temps.", "The provider did not answer in time.");
    if (*error == QLatin1String("rate_limited"))
        return l.pick("Quota atteint chez le fournisseur. Réessayez plus tard.",
                      "The provider's quota is reached. Try again later.");
    if (*error == QLatin1String("network"))
        return l.pick("Service injoignable. Vérifiez la connexion et l'adresse.",
                      "Service unreachable. Check the connection and address.");
    return l.pick(QStringLiteral("Erreur du fournisseur (%1).").arg(*error), QStringLiteral("Provider error (%1).").arg(*error));
}

QString providerModelCountText(const text::AppLocalizations &l, qsizetype count)
{
    if (count == 0)
        return l.pick("Aucun modèle listé", "No model listed");
    if (count == 1)
        return l.pick("1 modèle disponible", "1 model available");
    return l.pick(QStringLiteral("%1 modèles disponibles").arg(count), QStringLiteral("%1 models available").arg(count));
}

AiUsageRow readAiUsageRow(const json::object &object)
{
    AiUsageRow r;
    r.day = kit::readStringOr(object, "day");
    r.providerId = kit::readString(object, "provider_id");
    r.calls = kit::readInt(object, "calls").value_or(0);
    r.errors = kit::readInt(object, "errors").value_or(0);
    r.cacheHits = kit::readInt(object, "cache_hits").value_or(0);
    // A missing count is 0, so 120 prompt tokens and no completion count give 120.
    r.tokens = kit::readInt(object, "prompt_tokens").value_or(0) + kit::readInt(object, "completion_tokens").value_or(0);
    return r;
}

QString aiUsageProviderText(const text::AppLocalizations &l, const AiUsageRow &row, const std::vector<AiProviderRecord> &providers)
{
    if (!row.providerId)
        return l.pick("Repli sans IA", "Fallback without AI");
    // A later provider with the same id names it, as the list would.
    std::optional<QString> name;
    for (const auto &p : providers)
        if (p.id == *row.providerId)
            name = p.displayName;
    // The dash is for an id found nowhere in the list. A listed provider with an empty name gives
    // that empty text, which is why the name is an optional.
    return name.value_or(QStringLiteral("—"));
}

// ---------------------------------------------------------------------------
namespace {
// Keeps the order of the texts, which is the very content of the request in
// updateAiProviderOrder().
json::array jsonTexts(const QStringList &texts)
{
    json::array a;
    for (const auto &t : texts)
        a.emplace_back(t.toStdString());
    return a;
}
// An empty id names no provider: nothing is sent for it.
QString providerPath(const QString &id, const char *tail = "")
{
    // Otherwise the path would end at "/ai/providers/", which names no single provider. The
    // callers are coroutines, so the exception reaches whoever awaits them, and no request has
    // gone out by then.
    if (id.isEmpty())
        throw engine::ApiException(QStringLiteral("not_found"), std::nullopt, QStringLiteral("no provider id"));
    // Only the id is encoded; the tail brings its own slash and must stay as written.
    return QStringLiteral("/ai/providers/") + engine::encodePathSegment(id) + QLatin1String(tail);
}
} // namespace

// Here and below, parameters are taken by value because the coroutine can still be running after
// the caller's arguments are gone. A reference could dangle once the request suspends.
QCoro::Task<AiSettingsRecord> fetchAiSettings(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/ai/settings"));
    co_return readAiSettings(answer);
}

QCoro::Task<> updateAiEnabled(std::shared_ptr<engine::EngineClient> client, bool enabled)
{
    // Bodies and paths are built before the co_await: g++ 12 mishandles literals inside it.
    json::value body(json::object{{"enabled", enabled}});
    const QString path = QStringLiteral("/ai/settings");
    co_await client->putJson(path, std::move(body));
}

QCoro::Task<kit::ItemReads<AiProviderRecord>> fetchAiProviders(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/ai/providers"));
    co_return kit::readEach<AiProviderRecord>(kit::readItems(answer), readAiProvider);
}

QCoro::Task<> createAiProvider(std::shared_ptr<engine::EngineClient> client, json::object fields)
{
    co_await client->postJson(QStringLiteral("/ai/providers"), json::value(std::move(fields)));
}

QCoro::Task<> updateAiProvider(std::shared_ptr<engine::EngineClient> client, QString id, json::object fields)
{
    co_await client->patchJson(providerPath(id), std::move(fields));
}

QCoro::Task<> updateAiProviderEnabled(std::shared_ptr<engine::EngineClient> client, QString id, bool enabled)
{
    // The patch names this one field and no other, so the caller needs no full record.
    // updateAiProviderModel() does the same for the model.
    json::object body{{"enabled", enabled}};
    co_await updateAiProvider(std::move(client), std::move(id), std::move(body));
}

QCoro::Task<> updateAiProviderModel(std::shared_ptr<engine::EngineClient> client, QString id, QString model)
{
    json::object body{{"model", model.toStdString()}};
    co_await updateAiProvider(std::move(client), std::move(id), std::move(body));
}

QCoro::Task<> deleteAiProvider(std::shared_ptr<engine::EngineClient> client, QString id)
{
    co_await client->deleteRequest(providerPath(id));
}

QCoro::Task<json::object> runProviderTest(std::shared_ptr<engine::EngineClient> client, QString id)
{
    // Posted without a body: the id in the path is all that is sent.
    const QString path = providerPath(id, "/test");
    json::object answer = co_await client->postJson(path);
    co_return answer;
}

QCoro::Task<ProviderTestResult> runProviderTestResult(std::shared_ptr<engine::EngineClient> client, QString id)
{
    // The outcome of the test is read from the answer's body, so a failed test returns normally
    // with its error code. An exception from the request itself passes through to the caller.
    const json::object answer = co_await runProviderTest(std::move(client), std::move(id));
    co_return readProviderTestResult(answer);
}

QCoro::Task<> updateAiProviderOrder(std::shared_ptr<engine::EngineClient> client, QStringList ids)
{
    // Takes the complete list of ids, as movedProviderOrder() returns it, not just the one that
    // moved.
    json::value body(json::object{{"ids", jsonTexts(ids)}});
    const QString path = QStringLiteral("/ai/providers/order");
    co_await client->putJson(path, std::move(body));
}

QCoro::Task<> updateTaskRouting(std::shared_ptr<engine::EngineClient> client, QString task, std::optional<QString> providerId)
{
    // The field is always sent: without a provider it is an explicit null, {"provider_id": null},
    // rather than an empty body.
    json::object body{{"provider_id", providerId ? json::value(providerId->toStdString()) : json::value(nullptr)}};
    const QString path = QStringLiteral("/ai/routing/") + engine::encodePathSegment(task);
    co_await client->putJson(path, json::value(std::move(body)));
}

QCoro::Task<> createAiConsent(std::shared_ptr<engine::EngineClient> client, QString providerId, QStringList purposes)
{
    // The purposes go in the body and the provider in the path. An empty provider id throws in
    // providerPath(), before anything is posted.
    json::value body(json::object{{"purposes", jsonTexts(purposes)}});
    const QString path = providerPath(providerId, "/consents");
    co_await client->postJson(path, std::move(body));
}

QCoro::Task<kit::MapList> fetchAiUsage(std::shared_ptr<engine::EngineClient> client)
{
    engine::Query query{{"days", 30}};
    const QString path = QStringLiteral("/ai/usage");
    const json::object answer = co_await client->getJson(path, std::move(query));
    // The rows are returned unread; aiUsageProvider turns them into records.
    co_return kit::readItems(answer);
}

// ---------------------------------------------------------------------------
const cells::FutureProvider<AiSettingsRecord> aiSettingsProvider{
    "aiSettings",
    [](cells::Ref ref) -> QCoro::Task<AiSettingsRecord> {
        // Comes first, so that without a ready client the build fails before any request is made.
        auto client = engine::requireEngineClient(ref);
        auto settings = co_await fetchAiSettings(client);
        co_return settings;
    },
    cells::AutoDispose};

const cells::FutureProvider<kit::ItemReads<AiProviderRecord>> aiProvidersProvider{
    "aiProviders",
    [](cells::Ref ref) -> QCoro::Task<kit::ItemReads<AiProviderRecord>> {
        auto client = engine::requireEngineClient(ref);
        auto providers = co_await fetchAiProviders(client);
        co_return providers;
    },
    cells::AutoDispose};

const cells::FutureProvider<kit::ItemReads<AiUsageRow>> aiUsageProvider{
    "aiUsage",
    [](cells::Ref ref) -> QCoro::Task<kit::ItemReads<AiUsageRow>> {
        auto client = engine::requireEngineClient(ref);
        const kit::MapList items = co_await fetchAiUsage(client);
        co_return kit::readEach<AiUsageRow>(items, readAiUsageRow);
    },
    cells::AutoDispose};

namespace {
// The settled value of a future cell, watched. While it loads, this build waits for its
// own teardown (the watched cell settling rebuilds it) and then ends; its result would be
// dropped anyway.
template <class T>
QCoro::Task<T> settledValue(cells::Ref ref, const cells::FutureProvider<T> *provider)
{
    const auto value = ref.watch(*provider);
    // Has to be tested before the error and the value, since a loading cell has not settled on
    // either.
    if (value.isLoading()) {
        cells::UntilTornDown tornDown{ref};
        co_await tornDown;
        // Reached once this build has been torn down. It ends the coroutine without a value, so
        // the caller's code after its co_await does not run on missing data.
        throw cells::BuildSuperseded{};
    }
    if (value.hasError())
        std::rethrow_exception(value.error());
    co_return value.value();
}
} // namespace

const cells::FutureProvider<bool> aiUsableProvider{
    "aiUsable",
    [](cells::Ref ref) -> QCoro::Task<bool> {
        const AiSettingsRecord settings = co_await settledValue(ref, &aiSettingsProvider);
        // Returning here leaves the provider cell unwatched in this build. The settings are
        // watched, so turning the switch on builds this again and goes on to the list.
        if (!settings.enabled)
            co_return false;
        const std::vector<AiProviderRecord> providers = kit::readRecords(co_await settledValue(ref, &aiProvidersProvider));
        // Only the provider's own switch counts: a missing key, a failed test or an absent consent
        // does not make the answer false. An empty list gives false.
        co_return std::any_of(providers.begin(), providers.end(), [](const auto &p) { return p.enabled; });
    },
    cells::AutoDispose};

} // namespace tsy::ai
