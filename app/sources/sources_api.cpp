/*
 * Reads source records from the engine's JSON, derives from them the texts and choices the widgets
 * show, and sends changes back. fetchSources feeds sourcesProvider, and each item passes through
 * readSourceRecord, which settles missing and malformed values so that the text functions need not
 * look at JSON. The category helpers form a pair: topLevelCategories reduces a source's codes to
 * what chips can show, and categoriesToSend restores the detail before sourceChangeBody writes the
 * request. The request functions catch nothing, so a failed call reaches whoever awaits them.
 */
#include "sources/sources_api.h"

#include "engine_connection/path_encoding.h"
#include "kit/format/isolate.h"
#include "kit/format/labelled.h"
#include "kit/format/count_text.h"
#include "kit/format/formatters.h"
#include "kit/format/json_readers.h"

#include <algorithm>
#include <cmath>

namespace tsy::sources {

namespace json = boost::json;

namespace {
// A count as an int; a negative one counts as none.
int countOr0(const json::object &o, std::string_view key)
{
    // The minimum is taken in 64 bits, before the cast: 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
    return int(std::min<std::int64_t>(kit::readCount(o, key).orWhenMissing(0).value_or(0), INT32_MAX));
}
} // namespace

SourceRecord readSourceRecord(const json::object &o)
{
    SourceRecord r;
    r.id = kit::readStringOr(o, "id");
    r.name = kit::readStringOr(o, "name");
    r.domain = kit::readStringOr(o, "domain");
    r.official = kit::readBool(o, "is_official");
    r.custom = kit::readBool(o, "custom");
    r.enabled = kit::readBool(o, "enabled");
    r.accessMethod = kit::readStringOr(o, "access_method");
    // Without a usable value the record still gets 1440, so the settings dialog has an interval to
    // select. The separate flag lets the subtitle tell a malformed value from a missing one, which
    // reads as daily.
    const auto interval = kit::readIntIn(o, "min_interval_minutes", 1, INT32_MAX);
    r.intervalMinutes = int(interval.value_or(1440));
    r.intervalMalformed = interval.malformed();
    // Only a missing score becomes 0.5; a malformed one stays empty and is shown as no value.
    r.reliability = kit::readFraction(o, "reliability_score").orWhenMissing(0.5);
    r.lastSuccessAt = kit::readDate(o, "last_success_at");
    r.lastError = kit::readString(o, "last_error");
    r.consecutiveFailures = countOr0(o, "consecutive_failures");
    r.opportunitiesCount = countOr0(o, "opportunities_count");
    r.officialSearchUrl = kit::readString(o, "official_search_url");
    r.categories = kit::readStringList(o, "categories");
    return r;
}

// The client is taken by value: the coroutine's own shared pointer keeps it alive while the
// request is pending.
QCoro::Task<SourceList> fetchSources(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/sources"));
    co_return kit::readEach<SourceRecord>(kit::readItems(answer), readSourceRecord);
}

const cells::FutureProvider<SourceList> sourcesProvider{
    "sources",
    [](cells::Ref ref) { return fetchSources(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

QString sourceFilterLabel(const text::AppLocalizations &l, SourceFilter filter)
{
    switch (filter) {
    case SourceFilter::all: return l.pick("Toutes", "All");
    case SourceFilter::active: return l.pick("Actives", "Active");
    case SourceFilter::links: return l.pick("Liens officiels", "Official links");
    case SourceFilter::custom: return l.pick("Ajoutées par moi", "Added by me");
    case SourceFilter::failing: return l.pick("En échec", "Failing");
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return {};
}

// The named intervals must be tested first, or 1440 would read "every 1 days" and 10080 "every 7
// days". Of the rest, whole days are counted in days, so 2880 gives "every 2 days", and others in
// rounded hours: 720 gives "every 12 h" and 90 gives "every 2 h".
QString sourceFrequencyText(const text::AppLocalizations &l, int minutes)
{
    if (minutes == 1440)
        return l.pick("tous les jours", "daily");
    if (minutes == 10080)
        return l.pick("chaque semaine", "weekly");
    if (minutes == 43200)
        return l.pick("tous les mois", "monthly");
    if (minutes % 1440 != 0)
        return l.pick("toutes les ", "every ") + QString::number(std::lround(minutes / 60.0)) + QStringLiteral(" h");
    return l.pick("tous les ", "every ") + QString::number(minutes / 1440) + l.pick(" jours", " days");
}

// Both conditions must hold: the text has to be found, ignoring case, and the source has to meet
// the chip's condition. An empty text skips the first test.
bool sourceMatchesFilter(const SourceRecord &source, SourceFilter filter, const QString &filterText)
{
    if (!filterText.isEmpty()) {
        const QString haystack = (source.name + QLatin1Char(' ') + source.domain).toLower();
        if (!haystack.contains(filterText.toLower()))
            return false;
    }
    switch (filter) {
    case SourceFilter::all: return true;
    case SourceFilter::active: return source.enabled;
    case SourceFilter::links: return source.manualLink();
    case SourceFilter::custom: return source.custom;
    case SourceFilter::failing: return source.consecutiveFailures >= 1;
    }
    return true;
}

QString accessMethodText(const text::AppLocalizations &l, const QString &method)
{
    if (method == QLatin1String("rss") || method == QLatin1String("atom"))
        return QStringLiteral("RSS");
    if (method == QLatin1String("api"))
        return QStringLiteral("API");
    if (method == QLatin1String("manual_link"))
        return l.pick("Lien officiel uniquement", "Official link only");
    return method;
}

QString reliabilityText(const text::AppLocalizations &l, std::optional<double> score)
{
    if (!score)
        return l.pick("Fiabilité ", "Reliability ") + kit::noValueText();
    // Rounded to the nearest whole percent: 0.876 gives 88.
    return l.pick("Fiabilité ", "Reliability ") + kit::formatPercent(l, int(std::lround(*score * 100)));
}

QString sourceSubtitle(const text::AppLocalizations &l, const SourceRecord &s)
{
    // The order of the pieces here is the order on screen. A manual link gets no frequency.
    QStringList parts{s.domain, accessMethodText(l, s.accessMethod)};
    if (!s.manualLink())
        parts << (s.intervalMalformed ? QStringLiteral("\u2014") : sourceFrequencyText(l, s.intervalMinutes));
    parts << reliabilityText(l, s.reliability);
    // A date that is missing leaves the piece out, while a malformed one keeps it, so that the bad
    // value does not pass for a source that never succeeded.
    if (s.lastSuccessAt || s.lastSuccessAt.malformed())
        parts << kit::labelled(l, {"Dernier succès", "Last success"}, kit::formatDateTime(l, s.lastSuccessAt));
    if (s.lastError)
        parts << kit::labelled(l, {"Erreur", "Error"}, kit::isolate(*s.lastError));
    if (s.opportunitiesCount > 0)
        parts << (s.opportunitiesCount == 1 ? l.pick("1 opportunité", "1 opportunity")
                                            : QString::number(s.opportunitiesCount)
                                                  + l.pick(" opportunités", " opportunities"));
    return kit::joinLine(parts);
}

QString sourceCountText(const text::AppLocalizations &l, int shown, int received)
{
    return QString::number(shown) + l.pick(" sur ", " of ") + QString::number(received);
}

QList<int> offeredIntervals(int current)
{
    QList<int> offered{1440, 2880, 4320, 10080, 43200};
    // The list must stay ascending and free of duplicates, so an unusual interval is added only
    // when absent and then sorted in: 2000 lands between 1440 and 2880.
    if (!offered.contains(current)) {
        offered << current;
        std::sort(offered.begin(), offered.end());
    }
    return offered;
}

namespace {
// Cuts at the first dot, so "a.b.c" gives "a"; a code without a dot is its own top level.
QString topLevelOf(const QString &code)
{
    const qsizetype dot = code.indexOf(QLatin1Char('.'));
    return dot < 0 ? code : code.left(dot);
}
} // namespace

QStringList referenceTopLevelCodes(const kit::MapList &reference)
{
    QStringList codes;
    for (const auto &item : reference.array()) {
        // An item that is not an object, or whose code is not a string, goes on as an empty text
        // instead of throwing; having no dot, it is listed too.
        const auto *o = item.if_object();
        const auto *code = o ? o->if_contains("code") : nullptr;
        const QString text = code && code->is_string() ? text::fromUtf8Text(code->get_string()) : QString();
        if (!text.contains(QLatin1Char('.')))
            codes << text;
    }
    return codes;
}

// For "b.x", "a", "b.y" the result is "b", "a": the order is that of first appearance, not
// alphabetical.
QStringList topLevelCategories(const QStringList &codes)
{
    QStringList out;
    for (const QString &code : codes) {
        const QString top = topLevelOf(code);
        if (!out.contains(top))
            out << top;
    }
    return out;
}

// With "a" and "c" chosen and "a.x", "b", "a.y" as the original, the result is "a.x", "a.y", "c".
// The codes under "b" are dropped because "b" is no longer chosen, and "c" goes alone because the
// source had nothing under it. Repeated codes are sent once.
QStringList categoriesToSend(const QStringList &selectedTopLevel, const QStringList &original)
{
    QStringList out;
    for (const QString &top : selectedTopLevel) {
        QStringList own;
        for (const QString &code : original)
            if (topLevelOf(code) == top && !own.contains(code))
                own << code;
        out << (own.isEmpty() ? QStringList{top} : own);
    }
    return out;
}

QString addedSourceText(const text::AppLocalizations &l, int previewCount)
{
    return kit::countText(l, previewCount,
                          {"Source ajoutée (aucun élément détecté pour l'instant)", "Source added (no item detected yet)"},
                          {"Source ajoutée : 1 élément détecté", "Source added: 1 item detected"},
                          {"Source ajoutée : %1 éléments détectés", "Source added: %1 items detected"});
}

// The tests ask whether a field is set, not what it holds: enabled = false is sent, and an empty
// category list goes out as an empty array, which differs from leaving the key out.
json::object sourceChangeBody(const SourceChange &change)
{
    json::object body;
    if (change.enabled)
        body["enabled"] = *change.enabled;
    if (change.minIntervalMinutes)
        body["min_interval_minutes"] = *change.minIntervalMinutes;
    if (change.categories) {
        json::array codes;
        for (const QString &code : *change.categories)
            codes.push_back(kit::jsonString(code));
        body["categories"] = std::move(codes);
    }
    return body;
}

QCoro::Task<> updateSource(std::shared_ptr<engine::EngineClient> client, QString id, SourceChange change)
{
    // The id is encoded as a single path segment, so that a slash inside it does not change which
    // path is called.
    const QString path = QStringLiteral("/sources/") + engine::encodePathSegment(id);
    co_await client->patchJson(path, sourceChangeBody(change));
}

QCoro::Task<> deleteSource(std::shared_ptr<engine::EngineClient> client, QString id)
{
    const QString path = QStringLiteral("/sources/") + engine::encodePathSegment(id);
    co_await client->deleteRequest(path);
}

QCoro::Task<int> createSource(std::shared_ptr<engine::EngineClient> client, QString url, QString name)
{
    json::object body{{"url", url.toStdString()}};
    // An empty name is left out of the body rather than sent as an empty string.
    if (!name.isEmpty())
        body["name"] = name.toStdString();
    const json::object answer = co_await client->postJson(QStringLiteral("/sources"), json::value(std::move(body)));
    const auto *preview = answer.if_contains("preview");
    // A missing preview, or one that is not an array, counts as 0, which addedSourceText words as
    // no item detected yet; the source still counts as added.
    co_return preview && preview->is_array() ? int(preview->get_array().size()) : 0;
}

} // namespace tsy::sources
