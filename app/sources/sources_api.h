// The sources catalogue of the engine API: the record of one source, the rules the
// screen shows it by (frequency, filter, subtitle, offered intervals, categories kept on
// Save) and the engine calls. Widgets never see JSON.
#pragma once

#include "engine_connection/engine_client.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QString>
#include <QStringList>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tsy::sources {

// One item of GET /sources.
struct SourceRecord {
    QString id;
    QString name;
    QString domain;
    bool official = false;
    bool custom = false;
    bool enabled = false;
    QString accessMethod;
    int intervalMinutes = 1440;
    // An interval of no minutes or fewer came: the frequency reads "—" (the dialog offers 1440).
    bool intervalMalformed = false;
    // From 0 to 1; none when the engine sent a value outside that range.
    std::optional<double> reliability = 0.5;
    kit::Checked<QString> lastSuccessAt;
    std::optional<QString> lastError;
    int consecutiveFailures = 0;
    int opportunitiesCount = 0;
    std::optional<QString> officialSearchUrl;
    QStringList categories;

    bool manualLink() const { return accessMethod == QLatin1String("manual_link"); }
};
// Throws kit::JsonTypeError on a value of the wrong type.
SourceRecord readSourceRecord(const boost::json::object &object);

// The catalogue as GET /sources answered it, item by item: an item that cannot be read
// is a failure of its own.
using SourceList = kit::ItemReads<SourceRecord>;
extern const cells::FutureProvider<SourceList> sourcesProvider;

// The filter keys, in the order of their chips.
enum class SourceFilter { all, active, links, custom, failing };
inline constexpr SourceFilter kSourceFilters[] = {SourceFilter::all, SourceFilter::active, SourceFilter::links,
                                                  SourceFilter::custom, SourceFilter::failing};
QString sourceFilterLabel(const text::AppLocalizations &l, SourceFilter filter);

// "daily", "every 12 h", "every 3 days", …
QString sourceFrequencyText(const text::AppLocalizations &l, int minutes);
// The text filter on the name and the domain joined by a blank, then the chip's condition.
bool sourceMatchesFilter(const SourceRecord &source, SourceFilter filter, const QString &filterText);
// "RSS", "API", "Official link only" or the method as received.
QString accessMethodText(const text::AppLocalizations &l, const QString &method);
// "Reliability 87%" / "Fiabilité 87 %"; "Reliability —" without a score.
QString reliabilityText(const text::AppLocalizations &l, std::optional<double> score);
// The subtitle's pieces joined with " · ".
QString sourceSubtitle(const text::AppLocalizations &l, const SourceRecord &source);
// "3 of 12".
QString sourceCountText(const text::AppLocalizations &l, int shown, int received);

// The five standard intervals, with the current one among them when it is none of them.
QList<int> offeredIntervals(int current);
// The chips of the category reference list: every item's "code" ("" when missing) without a ".".
QStringList referenceTopLevelCodes(const kit::MapList &reference);
// The top-level codes of a source's categories, first appearance kept.
QStringList topLevelCategories(const QStringList &codes);
// What Save sends for the top-level codes chosen: for each in order, the source's own
// codes under it as they were (the code itself and its sub-codes), or the code alone when
// the source had none, so that a sub-category survives an unchanged Save.
QStringList categoriesToSend(const QStringList &selectedTopLevel, const QStringList &original);

// The snackbar after an addition: "Source added: 3 items detected", …
QString addedSourceText(const text::AppLocalizations &l, int previewCount);

// A change to a source: only what is set is sent.
struct SourceChange {
    std::optional<bool> enabled = {};
    std::optional<int> minIntervalMinutes = {};
    std::optional<QStringList> categories = {};
};
boost::json::object sourceChangeBody(const SourceChange &change);

// The engine calls of the screen.
QCoro::Task<SourceList> fetchSources(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> updateSource(std::shared_ptr<engine::EngineClient> client, QString id, SourceChange change);
QCoro::Task<> deleteSource(std::shared_ptr<engine::EngineClient> client, QString id);
// POST /sources; the number of items of the answer's "preview".
QCoro::Task<int> createSource(std::shared_ptr<engine::EngineClient> client, QString url, QString name);

} // namespace tsy::sources
