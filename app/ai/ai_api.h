// The user's AI configuration as the engine holds it: the master switch, the providers in
// fallback order, the provider chosen per task and the consents given to online providers.
// The calls here are the one way the screens reach it; widgets get records, never wire JSON.
#pragma once

#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tsy::engine {
class EngineClient;
}

namespace tsy::ai {

struct AiProviderRecord {
    QString id;
    QString kind;
    QString displayName;
    QString model;
    std::optional<QString> baseUrl;
    bool isLocal = false;
    bool keyRequired = false;
    bool hasKey = false;
    bool enabled = false;
    std::optional<QString> lastTestAt;
    bool lastTestOk = false; // only the value true counts
    QStringList consents;
};

struct AiSettingsRecord {
    bool enabled = false;
    // Task code → provider id; a task that is absent (or null on the wire) follows the fallback order.
    QMap<QString, QString> routing;
};

// Lenient readers: a missing text is empty, a flag is true only for true or 1.
AiProviderRecord readAiProvider(const boost::json::object &object);
AiSettingsRecord readAiSettings(const boost::json::object &object);

// What an "ai_consent_required" refusal carries in its further fields.
struct AiConsentDetails {
    QStringList purposes;
    QString providerName;
    // Nothing when absent or empty: an empty id names no provider a consent could go to.
    std::optional<QString> providerId;
};
AiConsentDetails readAiConsentDetails(const boost::json::object &extra);

// The kinds in the order the provider editor offers them; "mistral" is the default.
QStringList providerKinds();
// The label of a kind; an unknown code is shown unchanged.
QString providerKindLabel(const text::AppLocalizations &l, const QString &kind);
// The kinds that run on this computer (no key, no consent).
bool isLocalProviderKind(const QString &kind);

// The tasks a provider can be chosen for, in the order the settings list them.
QStringList aiTasks();
QString aiTaskLabel(const text::AppLocalizations &l, const QString &task);

// The subtitle of a provider's card: kind, model, where it runs, then the key, the last test
// and the consent when they apply, joined with " · ".
QString aiProviderSubtitle(const text::AppLocalizations &l, const AiProviderRecord &provider);

// The fallback order after moving the provider at `index` by `step` (-1 up, +1 down); the
// whole order, as the engine takes it. Unchanged when the move would leave the list.
QStringList movedProviderOrder(const std::vector<AiProviderRecord> &providers, int index, int step);

// What the provider editor collected. Sent as the body of the add or the edit; the key
// travels only there and is never kept once sent.
struct AiProviderFields {
    std::optional<QString> kind; // adding only: an edit never changes the kind
    QString displayName;
    QString model;
    std::optional<QString> baseUrl;
    std::optional<QString> apiKey;
};
// The editor's fields as typed: trimmed, the kind's label for an empty name, the address and
// the key only when not blank. Nothing when the model is blank.
std::optional<AiProviderFields> aiProviderFields(const text::AppLocalizations &l, std::optional<QString> kind,
                                                 const QString &displayName, const QString &model,
                                                 const QString &baseUrl, const QString &apiKey);
boost::json::object aiProviderFieldsBody(const AiProviderFields &fields);

struct ProviderTestResult {
    bool ok = false;
    bool modelListed = false;
    QStringList models;
    std::optional<QString> error;
};
ProviderTestResult readProviderTestResult(const boost::json::object &object);
// The text of a failed test's error code; empty without one.
QString providerTestErrorText(const text::AppLocalizations &l, const std::optional<QString> &error);
// "No model listed", "1 model available", "n models available".
QString providerModelCountText(const text::AppLocalizations &l, qsizetype count);

struct AiUsageRow {
    QString day;
    std::optional<QString> providerId; // nothing: answered by the rules without AI
    std::int64_t calls = 0;
    std::int64_t errors = 0;
    std::int64_t cacheHits = 0;
    std::int64_t tokens = 0; // prompt and completion together
};
AiUsageRow readAiUsageRow(const boost::json::object &object);
// The provider column: the fallback without AI, the provider's name, or "—" for one no longer listed.
QString aiUsageProviderText(const text::AppLocalizations &l, const AiUsageRow &row,
                            const std::vector<AiProviderRecord> &providers);

// The AI calls of the engine; each takes the client by value.
QCoro::Task<AiSettingsRecord> fetchAiSettings(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> updateAiEnabled(std::shared_ptr<engine::EngineClient> client, bool enabled);
// Read item by item: a provider that cannot be read is a failure in its place.
QCoro::Task<kit::ItemReads<AiProviderRecord>> fetchAiProviders(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> createAiProvider(std::shared_ptr<engine::EngineClient> client, boost::json::object fields);
QCoro::Task<> updateAiProvider(std::shared_ptr<engine::EngineClient> client, QString id, boost::json::object fields);
// The provider's switch, and the model picked from its test's list.
QCoro::Task<> updateAiProviderEnabled(std::shared_ptr<engine::EngineClient> client, QString id, bool enabled);
QCoro::Task<> updateAiProviderModel(std::shared_ptr<engine::EngineClient> client, QString id, QString model);
QCoro::Task<> deleteAiProvider(std::shared_ptr<engine::EngineClient> client, QString id);
// The engine's answer as it came; the provider editor reads it.
QCoro::Task<boost::json::object> runProviderTest(std::shared_ptr<engine::EngineClient> client, QString id);
QCoro::Task<ProviderTestResult> runProviderTestResult(std::shared_ptr<engine::EngineClient> client, QString id);
QCoro::Task<> updateAiProviderOrder(std::shared_ptr<engine::EngineClient> client, QStringList ids);
// No provider id: the task follows the fallback order again.
QCoro::Task<> updateTaskRouting(std::shared_ptr<engine::EngineClient> client, QString task, std::optional<QString> providerId);
QCoro::Task<> createAiConsent(std::shared_ptr<engine::EngineClient> client, QString providerId, QStringList purposes);
// The usage rows of the last 30 days, as the usage card reads them.
QCoro::Task<kit::MapList> fetchAiUsage(std::shared_ptr<engine::EngineClient> client);

// Built again with every new engine client; fail with "engine_unreachable" while none is ready.
extern const cells::FutureProvider<AiSettingsRecord> aiSettingsProvider;
extern const cells::FutureProvider<kit::ItemReads<AiProviderRecord>> aiProvidersProvider;
// Whether AI actions are offered: the master switch on and at least one provider enabled.
// The provider list is not fetched while the switch is off.
extern const cells::FutureProvider<bool> aiUsableProvider;
// The usage rows of the last 30 days; refetched only when asked.
extern const cells::FutureProvider<kit::ItemReads<AiUsageRow>> aiUsageProvider;

} // namespace tsy::ai
