/*
 * Turns the engine's JSON answers about built-in and local AI into plain records and sends the
 * requests that change them. The fetch functions await the client, pass the answer to the matching
 * read function and return the record. Most of the changing functions return nothing, so a caller
 * sees their effect only by fetching again. The two cells at the end wrap the status fetches for
 * widgets to watch.
 */
#include "ai/local_ai_api.h"

#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/formatters.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"

#include <QUrl>

#include <algorithm>

namespace tsy::ai {

namespace json = boost::json;

// A missing limit or use becomes 0. The reset time stays optional, so that builtinQuotaLine() can
// tell a missing one and print a dash.
BuiltinAiQuota readBuiltinAiQuota(const json::object &object)
{
    BuiltinAiQuota q;
    q.limit = kit::readInt(object, "limit").value_or(0);
    q.used = kit::readInt(object, "used").value_or(0);
    q.resetsAt = kit::readString(object, "resets_at");
    q.exhausted = kit::readBool(object, "exhausted");
    q.warning = kit::readBool(object, "warning");
    return q;
}

BuiltinAiStatus readBuiltinAiStatus(const json::object &object)
{
    BuiltinAiStatus s;
    s.available = kit::readBool(object, "available");
    s.enabled = kit::readBool(object, "enabled");
    s.aiEnabled = kit::readBool(object, "ai_enabled");
    s.consents = kit::readStringList(object, "consents");
    // A provider with an empty label goes by its id, so one with only the id "groq" is listed as
    // "groq".
    for (const auto &entry : kit::readEachIn<QString>(object, "providers", [](const json::object &p) {
             const QString label = kit::readStringOr(p, "label");
             return label.isEmpty() ? kit::readStringOr(p, "id") : label;
         })) {
        // Entries that could not be read are counted instead of dropped, which lets the card show
        // a placeholder for each.
        if (const QString *label = kit::recordOf(entry))
            s.providerLabels << *label;
        else
            ++s.unreadableProviders;
    }
    // No quota in the answer leaves this empty, which is not the same as a quota of 0: the card
    // then draws no quota part at all.
    if (const auto quota = kit::readMap(object, "quota"))
        s.quota = readBuiltinAiQuota(*quota);
    return s;
}

double builtinQuotaFraction(const BuiltinAiQuota &q)
{
    // Tested before the division, which would otherwise give infinity or NaN.
    if (q.limit == 0)
        return 0;
    // Converted to double first, since integer division would cut the fraction off: 50 of 200
    // gives 0.25. The clamp turns 250 of 200, which is 1.25, into 1.
    return std::clamp(double(q.used) / double(q.limit), 0.0, 1.0);
}

QString builtinQuotaLine(const text::AppLocalizations &l, const BuiltinAiQuota &q)
{
    // With 120 used of 500 and no reset time, the English line reads "120 / 500 units used (resets
    // on —)".
    const QString resets = q.resetsAt ? kit::formatDateTime(l, q.resetsAt) : QStringLiteral("—");
    return l.pick(QStringLiteral("%1 / %2 unités utilisées (réinitialisation le %3)"),
                  QStringLiteral("%1 / %2 units used (resets on %3)"))
        .arg(q.used)
        .arg(q.limit)
        .arg(resets);
}

// These strings are sent to the engine as they stand, so they are neither translated nor shown.
// createBuiltinAiConsent() sends all three in one request.
QStringList builtinAiConsentPurposes()
{
    return {QStringLiteral("ai_remote_processing"), QStringLiteral("profile_to_ai"), QStringLiteral("cv_parsing_ai")};
}

CatalogModel readCatalogModel(const json::object &object)
{
    CatalogModel m;
    m.name = kit::readStringOr(object, "name");
    m.family = kit::readStringOr(object, "family");
    m.recommended = kit::readBool(object, "recommended");
    m.ramGb = kit::readInt(object, "ram_gb").value_or(0);
    m.fitsRam = kit::readBool(object, "fits_ram");
    m.fitsDisk = kit::readBool(object, "fits_disk");
    m.installed = kit::readBool(object, "installed");
    m.sizeGb = kit::readDouble(object, "size_gb");
    // A missing map is read as an empty object, so both languages then go through the same
    // fallback as any missing string.
    const json::object strengths = kit::readMapOrEmpty(object, "strengths");
    m.strengthsEn = kit::readStringOr(strengths, "en");
    m.strengthsFr = kit::readStringOr(strengths, "fr");
    m.licence = kit::readStringOr(object, "licence");
    return m;
}

// Reads a job in the status list as well as the single job answered by createModelPull() and
// fetchModelJob(), so the three must keep the same fields.
ModelJob readModelJob(const json::object &object)
{
    ModelJob j;
    j.id = kit::readStringOr(object, "id");
    j.model = kit::readStringOr(object, "model");
    j.state = kit::readStringOr(object, "state");
    j.percent = kit::readDouble(object, "percent");
    j.status = kit::readStringOr(object, "status");
    j.error = kit::readStringOr(object, "error");
    return j;
}

LocalAiStatus readLocalAiStatus(const json::object &object)
{
    LocalAiStatus s;
    s.runtime = kit::readStringOr(object, "runtime");
    s.version = kit::readString(object, "version");
    s.installUrl = kit::readStringOr(object, "install_url");
    const json::object hardware = kit::readMapOrEmpty(object, "hardware");
    s.ramGb = kit::readDouble(hardware, "ram_gb");
    s.freeDiskGb = kit::readDouble(hardware, "free_disk_gb");
    for (const auto &entry : kit::readEachIn<QString>(object, "installed", [](const json::object &m) {
             return kit::readStringOr(m, "name");
         })) {
        // The null case comes first because the next test dereferences name. A repeated name keeps
        // its first place: a, b, a becomes a, b.
        if (const QString *name = kit::recordOf(entry); !name)
            ++s.unreadableInstalled;
        else if (!s.installed.contains(*name))
            s.installed << *name;
    }
    s.selectedModel = kit::readString(object, "selected_model");
    s.catalog = kit::readEachIn<CatalogModel>(object, "catalog", readCatalogModel);
    // Jobs are reduced to plain records, while the catalog above keeps its entries as they were
    // read.
    s.jobs = kit::readRecords(kit::readEachIn<ModelJob>(object, "jobs", readModelJob));
    return s;
}

// Strict parsing rejects a malformed address instead of repairing it. A host and a web scheme are
// both required, so a file address or a bare path is refused.
bool installGuideUsable(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

namespace {
// An empty name or id names nothing: no request is sent for it.
QString segment(const QString &id, const char *what)
{
    if (id.isEmpty())
        throw engine::ApiException(QStringLiteral("not_found"), std::nullopt, QStringLiteral("no %1").arg(QLatin1String(what)));
    // Encoding keeps a slash inside a model name from splitting it into two path segments.
    return engine::encodePathSegment(id);
}
} // namespace

// The client is taken by value, as in the functions below: the coroutine's frame then shares
// ownership across the await, even if the caller lets go of it.
QCoro::Task<BuiltinAiStatus> fetchBuiltinAiStatus(std::shared_ptr<engine::EngineClient> client)
{
    const QString path = QStringLiteral("/ai/builtin");
    const json::object answer = co_await client->getJson(path);
    co_return readBuiltinAiStatus(answer);
}

QCoro::Task<> updateBuiltinAiEnabled(std::shared_ptr<engine::EngineClient> client, bool enabled)
{
    // Parentheses, not braces: with Boost.JSON, braces around an object can make an array holding
    // it.
    json::value body(json::object{{"enabled", enabled}});
    const QString path = QStringLiteral("/ai/builtin");
    co_await client->putJson(path, std::move(body));
}

QCoro::Task<> createBuiltinAiConsent(std::shared_ptr<engine::EngineClient> client)
{
    json::array purposes;
    for (const auto &p : builtinAiConsentPurposes())
        purposes.emplace_back(p.toStdString());
    json::value body(json::object{{"purposes", std::move(purposes)}});
    const QString path = QStringLiteral("/ai/builtin/consents");
    co_await client->postJson(path, std::move(body));
}

// Names no purposes, unlike createBuiltinAiConsent(): the request goes to the same path without a
// body.
QCoro::Task<> deleteBuiltinAiConsent(std::shared_ptr<engine::EngineClient> client)
{
    const QString path = QStringLiteral("/ai/builtin/consents");
    co_await client->deleteRequest(path);
}

QCoro::Task<LocalAiStatus> fetchLocalAiStatus(std::shared_ptr<engine::EngineClient> client)
{
    const QString path = QStringLiteral("/ai/local/status");
    const json::object answer = co_await client->getJson(path);
    co_return readLocalAiStatus(answer);
}

QCoro::Task<> updateLocalSelectedModel(std::shared_ptr<engine::EngineClient> client, std::optional<QString> name)
{
    // Without a name the key is still sent, with an explicit null: {"model": null}, not an empty
    // object.
    json::value body(json::object{{"model", name ? json::value(name->toStdString()) : json::value(nullptr)}});
    const QString path = QStringLiteral("/ai/local/selected");
    co_await client->putJson(path, std::move(body));
}

QCoro::Task<> deleteLocalModel(std::shared_ptr<engine::EngineClient> client, QString name)
{
    // An empty name throws here, before the request. As this is a coroutine, the exception reaches
    // the caller when it awaits the task.
    const QString path = QStringLiteral("/ai/local/models/") + segment(name, "model name");
    co_await client->deleteRequest(path);
}

// The name travels in the body, so it needs no path encoding. The id of the returned job is what
// fetchModelJob() and cancelModelJob() take.
QCoro::Task<ModelJob> createModelPull(std::shared_ptr<engine::EngineClient> client, QString name)
{
    json::value body(json::object{{"model", name.toStdString()}});
    const QString path = QStringLiteral("/ai/local/pull");
    const json::object answer = co_await client->postJson(path, std::move(body));
    co_return readModelJob(answer);
}

QCoro::Task<ModelJob> fetchModelJob(std::shared_ptr<engine::EngineClient> client, QString id)
{
    const QString path = QStringLiteral("/ai/local/jobs/") + segment(id, "job id");
    const json::object answer = co_await client->getJson(path);
    co_return readModelJob(answer);
}

QCoro::Task<> cancelModelJob(std::shared_ptr<engine::EngineClient> client, QString id)
{
    // The same path that fetchModelJob() reads; only the DELETE makes it a cancellation.
    const QString path = QStringLiteral("/ai/local/jobs/") + segment(id, "job id");
    co_await client->deleteRequest(path);
}

// The cell that runBuiltinAiAction() invalidates and the built-in AI card watches. It is disposed
// of when no longer used, so a later watch fetches afresh.
const cells::FutureProvider<BuiltinAiStatus> builtinAiStatusProvider{
    "builtinAiStatus",
    [](cells::Ref ref) -> QCoro::Task<BuiltinAiStatus> {
        auto client = engine::requireEngineClient(ref);
        auto status = co_await fetchBuiltinAiStatus(client);
        co_return status;
    },
    cells::AutoDispose};

// Holds the jobs as they were at the time of the fetch; fetchModelJob() reads one job again
// without the whole status.
const cells::FutureProvider<LocalAiStatus> localAiStatusProvider{
    "localAiStatus",
    [](cells::Ref ref) -> QCoro::Task<LocalAiStatus> {
        auto client = engine::requireEngineClient(ref);
        auto status = co_await fetchLocalAiStatus(client);
        co_return status;
    },
    cells::AutoDispose};

} // namespace tsy::ai
