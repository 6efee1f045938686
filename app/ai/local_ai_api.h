// The AI that needs no personal provider: the built-in cloud AI with its weekly quota, and
// the local model runtime with its catalogue and download jobs, as the engine reports them.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QString>
#include <QStringList>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tsy::engine {
class EngineClient;
}

namespace tsy::ai {

struct BuiltinAiQuota {
    std::int64_t limit = 0;
    std::int64_t used = 0;
    std::optional<QString> resetsAt;
    bool exhausted = false;
    bool warning = false;
};

struct BuiltinAiStatus {
    bool available = false;
    bool enabled = false;
    bool aiEnabled = false;
    QStringList consents;
    QStringList providerLabels; // each provider's label, its id when it has none
    std::size_t unreadableProviders = 0; // providers whose entry could not be read
    std::optional<BuiltinAiQuota> quota;
    bool consentGiven() const { return consents.contains(QStringLiteral("ai_remote_processing")); }
};
BuiltinAiStatus readBuiltinAiStatus(const boost::json::object &object);
BuiltinAiQuota readBuiltinAiQuota(const boost::json::object &object);
// The filled part of the quota bar: 0 without a limit, else used / limit within 0..1.
double builtinQuotaFraction(const BuiltinAiQuota &quota);
// "used / limit units used (resets on …)".
QString builtinQuotaLine(const text::AppLocalizations &l, const BuiltinAiQuota &quota);
// The purposes the built-in cloud AI asks consent for, in order.
QStringList builtinAiConsentPurposes();

QCoro::Task<BuiltinAiStatus> fetchBuiltinAiStatus(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> updateBuiltinAiEnabled(std::shared_ptr<engine::EngineClient> client, bool enabled);
QCoro::Task<> createBuiltinAiConsent(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> deleteBuiltinAiConsent(std::shared_ptr<engine::EngineClient> client);

struct CatalogModel {
    QString name;
    QString family;
    bool recommended = false;
    std::int64_t ramGb = 0;
    bool fitsRam = false;
    bool fitsDisk = false;
    bool installed = false;
    std::optional<double> sizeGb;
    QString strengthsEn;
    QString strengthsFr;
    QString licence;
};
CatalogModel readCatalogModel(const boost::json::object &object);

struct ModelJob {
    QString id;
    QString model;
    QString state;
    std::optional<double> percent;
    QString status;
    QString error;
    bool running() const { return state == QLatin1String("running"); }
};
ModelJob readModelJob(const boost::json::object &object);

struct LocalAiStatus {
    QString runtime;
    std::optional<QString> version;
    QString installUrl;
    std::optional<double> ramGb;
    std::optional<double> freeDiskGb;
    QStringList installed; // duplicates collapsed, first order kept
    std::size_t unreadableInstalled = 0; // installed models whose entry could not be read
    std::optional<QString> selectedModel;
    kit::ItemReads<CatalogModel> catalog; // an entry that cannot be read is a failure in its place
    std::vector<ModelJob> jobs;           // the jobs that could be read, looked up by model
    bool running() const { return runtime == QLatin1String("running"); }
};
LocalAiStatus readLocalAiStatus(const boost::json::object &object);
// The installation guide opens only at an http or https address.
bool installGuideUsable(const QString &url);

QCoro::Task<LocalAiStatus> fetchLocalAiStatus(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> updateLocalSelectedModel(std::shared_ptr<engine::EngineClient> client, std::optional<QString> name);
QCoro::Task<> deleteLocalModel(std::shared_ptr<engine::EngineClient> client, QString name);
QCoro::Task<ModelJob> createModelPull(std::shared_ptr<engine::EngineClient> client, QString name);
QCoro::Task<ModelJob> fetchModelJob(std::shared_ptr<engine::EngineClient> client, QString id);
QCoro::Task<> cancelModelJob(std::shared_ptr<engine::EngineClient> client, QString id);

extern const cells::FutureProvider<BuiltinAiStatus> builtinAiStatusProvider;
extern const cells::FutureProvider<LocalAiStatus> localAiStatusProvider;

} // namespace tsy::ai
