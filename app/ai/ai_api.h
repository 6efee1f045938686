// The user's AI configuration as the engine holds it: the master switch, the providers in
// fallback order, the provider chosen per task and the consents given to online providers.
// The calls here are the one way the screens reach it; widgets get records, never wire JSON.
#pragma once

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

// The AI calls of the engine; each takes the client by value.
QCoro::Task<AiSettingsRecord> fetchAiSettings(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> updateAiEnabled(std::shared_ptr<engine::EngineClient> client, bool enabled);
QCoro::Task<std::vector<AiProviderRecord>> fetchAiProviders(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> createAiProvider(std::shared_ptr<engine::EngineClient> client, boost::json::object fields);
QCoro::Task<> updateAiProvider(std::shared_ptr<engine::EngineClient> client, QString id, boost::json::object fields);
QCoro::Task<> deleteAiProvider(std::shared_ptr<engine::EngineClient> client, QString id);
// The engine's answer as it came; the provider editor reads it.
QCoro::Task<boost::json::object> runProviderTest(std::shared_ptr<engine::EngineClient> client, QString id);
QCoro::Task<> updateAiProviderOrder(std::shared_ptr<engine::EngineClient> client, QStringList ids);
// No provider id: the task follows the fallback order again.
QCoro::Task<> updateTaskRouting(std::shared_ptr<engine::EngineClient> client, QString task, std::optional<QString> providerId);
QCoro::Task<> createAiConsent(std::shared_ptr<engine::EngineClient> client, QString providerId, QStringList purposes);
// The usage rows of the last 30 days, as the usage card reads them.
QCoro::Task<kit::MapList> fetchAiUsage(std::shared_ptr<engine::EngineClient> client);

// Built again with every new engine client; fail with "engine_unreachable" while none is ready.
extern const cells::FutureProvider<AiSettingsRecord> aiSettingsProvider;
extern const cells::FutureProvider<std::vector<AiProviderRecord>> aiProvidersProvider;
// Whether AI actions are offered: the master switch on and at least one provider enabled.
// The provider list is not fetched while the switch is off.
extern const cells::FutureProvider<bool> aiUsableProvider;

} // namespace tsy::ai
