// The full record of one opportunity as the detail page reads it, its reader, its cell, and
// the engine calls of the page's actions and of the comparison. Lists and objects keep the
// engine's order. A value of the wrong type makes the reader throw kit::JsonTypeError (the
// page then shows the error with Retry), except inside the relevance breakdown, where an
// entry that cannot be drawn is skipped or drawn empty.
#pragma once

#include "engine_connection/engine_client.h"
#include "engine_connection/queued_operation.h"
#include "kit/format/ui_language.h"
#include "opportunities/opportunities_api.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QString>
#include <QStringList>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tsy::opportunities {

struct DetailOverview {
    QString title;
    std::optional<QString> summary, categoryCode, locationText, countryCode, workMode, publishedOn, description,
        languageCode;
};

// One extracted value with where it came from.
struct FieldValue {
    std::optional<QString> valueText;
    QString extractedBy;
    std::optional<QString> provenance;
    std::optional<QString> evidenceExcerpt;
    bool isAiExtracted() const { return extractedBy == QLatin1String("ai"); }
};

struct BreakdownEntry {
    QString criterion;
    std::optional<double> score; // clamped to 0..1; nothing draws an empty bar
    bool notEvaluated = false;   // only an explicit false
};

struct OpportunityRelevance {
    std::optional<std::int64_t> score;
    std::optional<QString> eligibility;
    std::vector<BreakdownEntry> breakdown;
    QStringList strengths;
};

struct LabelledItem {
    QString label;
    QString originalText;
};

struct DetailSource {
    QString name;
    QString url;
    bool isOriginal = false;
    bool isOfficial = false;
    double reliability = 0;
};

struct PublisherInfo {
    std::optional<QString> organizationName;
    kit::ItemReads<DetailSource> sources;
};

struct FraudSignal {
    QString id;
    QString message;
};

struct FraudSignals {
    bool highRisk = false; // only the value true counts
    kit::ItemReads<FraudSignal> list;
};

struct DetailContact {
    QString kind;
    QString value;
};

struct ListingVersion {
    std::optional<QString> detectedAt;
    QStringList changedFields;
};

struct ListingVerification {
    std::optional<QString> status, lastCheckedAt, analysisMethod;
    kit::ItemReads<ListingVersion> versions;
};

struct OpportunityDetail {
    DetailOverview overview;
    std::optional<OpportunityRelevance> relevance;
    std::vector<std::pair<QString, FieldValue>> fields; // entries that are objects, in order
    std::optional<QString> savedId;
    QString officialLink;
    QStringList badges;
    PublisherInfo publisher;
    FraudSignals fraudSignals;
    std::optional<QString> deadlineDate;
    QStringList clauses;
    std::vector<std::pair<QString, kit::ItemReads<LabelledItem>>> qualifications;
    kit::ItemReads<LabelledItem> documentsRequired;
    std::optional<AmountRange> financial;
    std::optional<QString> applicationUrl, contactPublic;
    kit::ItemReads<DetailContact> contacts;
    QStringList gaps, toVerify;
    ListingVerification verification;

    const FieldValue *field(const QString &name) const;
};

OpportunityDetail readOpportunityDetail(const boost::json::object &object);

// One cell per opportunity id, dropped when no page shows it.
extern const cells::FutureFamily<QString, OpportunityDetail> opportunityDetailProvider;

// "en" when the interface is in English, else "fr": the language AI answers are asked in.
using kit::uiLanguageCode;
// The language a translation is asked in: a French listing on a French interface goes to
// English, anything else to the interface's language.
QString translationTarget(const text::AppLocalizations &l, const std::optional<QString> &listingLanguage);

struct WorkspaceChoice {
    std::optional<QString> id;
    QString name;
};

struct AnalysisResult {
    QString status;
    std::size_t applied = 0;
    std::size_t unverifiable = 0;
};

struct TranslationResult {
    QString status;
    QString title;
    QStringList summary;
    QString description;
};

struct CompareItem {
    QString title;
    std::optional<std::int64_t> score;
    std::optional<QString> organizationName, deadlineOn, educationRequired, eligibilityRaw;
    std::optional<AmountRange> amount;
    std::optional<double> experienceMinYears;
};

// The engine calls; every id goes into the path through encodePathSegment.
namespace detailcalls {
using Client = std::shared_ptr<engine::EngineClient>;
// GET /opportunities/<id>.
QCoro::Task<OpportunityDetail> fetchOpportunityDetail(Client client, QString id);
QCoro::Task<> createSavedItem(Client client, QString id);
QCoro::Task<> recheck(Client client, QString id);
QCoro::Task<engine::QueuedOperation> queueRecheck(Client client, QString id);
QCoro::Task<std::vector<WorkspaceChoice>> fetchWorkspaces(Client client);
QCoro::Task<> addToWorkspace(Client client, QString workspaceId, QString id);
QCoro::Task<AnalysisResult> analyse(Client client, QString id, QString language);
QCoro::Task<TranslationResult> translate(Client client, QString id, QString language);
QCoro::Task<> sendFeedback(Client client, QString id, QString feedback);
QCoro::Task<std::vector<CompareItem>> fetchComparison(Client client, QStringList ids);
} // namespace detailcalls

} // namespace tsy::opportunities
