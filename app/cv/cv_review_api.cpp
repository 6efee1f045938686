/*
 * Turns the engine's JSON answers about a saved CV into records and fetches them over its paths.
 * The readers work on JSON alone; the functions in `api` build a path from the document's id, wait
 * for the answer and pass it to its reader. The providers wrap some of these fetches in cells,
 * while a comparison, a restore and a tailoring run only when called. After the saved document
 * changes, invalidateCvDerived() has its preview, quality and versions read again.
 */
#include "cv/cv_review_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/json_readers.h"

#include <cmath>

namespace tsy::cv {

namespace json = boost::json;

namespace {

// The id is encoded as one path segment, since the callers append their own segments after it.
QString reviewPath(const QString &id) { return QStringLiteral("/cv/documents/") + engine::encodePathSegment(id); }

// A score of 0..100 as a whole number; above 100 stays (the bar is simply full).
int scoreOf(const json::object &indicators, std::string_view key)
{
    const std::optional<double> value = kit::readDouble(indicators, key);
    if (!value || !std::isfinite(*value) || *value < 0)
        return 0;
    // Capped before the conversion, because a double outside the range of int has no defined
    // result. So 87.9 gives 87, 140 stays 140 and 5000 gives 1000, while NaN and negative values
    // have already given 0.
    return int(std::min(*value, 1000.0));
}

json::value opportunityBody(const QString &opportunityId)
{
    json::object body;
    body["opportunity_id"] = kit::jsonString(opportunityId);
    return body;
}

} // namespace

bool cvCheckFailed(const json::object &object, std::string_view key)
{
    const json::value *value = object.if_contains(key);
    if (!value)
        return false;
    if (value->is_bool())
        return !value->get_bool();
    // Integers and fractions are both compared as doubles: 0 and 0.0 count as failed, 1 and 0.5 do
    // not.
    if (value->is_number())
        return value->to_number<double>() == 0.0;
    return false;
}

CvQualityReport readCvQualityReport(const json::object &object)
{
    CvQualityReport report;
    const json::object &indicators = kit::readMapView(object, "indicators");
    report.completeness = scoreOf(indicators, "completeness");
    report.clarity = scoreOf(indicators, "clarity");
    report.atsReadability = scoreOf(indicators, "ats_readability");
    report.issues = kit::readEachIn<CvQualityIssue>(object, "issues", [](const json::object &issue) {
        return CvQualityIssue{kit::readStringOr(issue, "severity"), kit::readStringOr(issue, "message")};
    });
    report.disclaimer = kit::readStringOr(object, "disclaimer");
    return report;
}

CvVersion readCvVersion(const json::object &object)
{
    CvVersion version;
    // A missing number counts as 1, which is also what cvCurrentVersion() answers for an empty
    // list.
    version.version = int(kit::readInt(object, "version").value_or(1));
    version.origin = kit::readStringOr(object, "origin");
    version.createdAt = kit::readString(object, "created_at");
    version.diffSummary = kit::readStringOr(object, "diff_summary");
    version.integrityWarning = cvCheckFailed(object, "integrity_ok");
    return version;
}

CvVersions readCvVersions(const json::object &object)
{
    return kit::readEach<CvVersion>(kit::readItems(object), readCvVersion);
}

int cvCurrentVersion(const CvVersions &versions)
{
    // When the first item has no record the second is not tried, since its number would be that of
    // an older version.
    const CvVersion *first = versions.empty() ? nullptr : kit::recordOf(versions.front());
    return first ? first->version : 1;
}

QString cvVersionOriginLabel(const text::AppLocalizations &l, const QString &origin)
{
    if (origin == QLatin1String("manual"))
        return l.pick("Modification manuelle", "Manual edit");
    if (origin == QLatin1String("tailored"))
        return l.pick("Adapté à une opportunité", "Tailored to an opportunity");
    if (origin == QLatin1String("imported_profile"))
        return l.pick("Créé depuis le profil", "Created from the profile");
    // Matched by its beginning, so that "restore" and "restored" get the same label.
    if (origin.startsWith(QLatin1String("restor")))
        return l.pick("Version restaurée", "Restored version");
    return l.pick("Autre origine", "Other origin");
}

QString cvComparedValue(const json::value &value)
{
    if (!value.is_object())
        return kit::jsonTextForm(value);
    QStringList parts;
    // Takes the members in their stored order: {"title": "Dev", "company": "", "end": null,
    // "city": "Lyon"} gives "Dev · Lyon". Only this outer object is taken apart; an object inside
    // it is shown in its text form.
    for (const auto &member : value.get_object()) {
        const QString part = member.value().is_string() ? kit::jsonTextForm(member.value())
                             : member.value().is_null() ? QString()
                                                        : kit::jsonTextForm(member.value());
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}

std::vector<CvComparisonSection> readCvComparison(const json::object &object)
{
    std::vector<CvComparisonSection> sections;
    for (const json::object &in : kit::readMapList(object, "sections")) {
        CvComparisonSection section;
        section.section = kit::readStringOr(in, "section");
        section.added = kit::readStringList(in, "added");
        section.removed = kit::readStringList(in, "removed");
        section.changed = kit::readStringList(in, "changed");
        section.reordered = kit::readBool(in, "reordered");
        // The key decides, not its value: a null `before` still sets the optional, and a missing
        // `after` then gives an empty text. An `after` without a `before` is not read.
        if (const json::value *before = in.if_contains("before")) {
            section.before = cvComparedValue(*before);
            const json::value *after = in.if_contains("after");
            section.after = after ? cvComparedValue(*after) : QString();
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

std::vector<TailorTarget> readTailorTargets(const json::object &object)
{
    std::vector<TailorTarget> targets;
    for (const json::object &item : kit::readItems(object)) {
        const json::object &opportunity = kit::readMapView(item, "opportunity");
        const QString id = kit::readStringOr(opportunity, "id");
        // An item without an id is left out, since tailorCvDocument() has to send one; an empty
        // title is kept.
        if (!id.isEmpty())
            targets.push_back({id, kit::readStringOr(opportunity, "title")});
    }
    return targets;
}

TailoringResult readTailoringResult(const json::object &object)
{
    TailoringResult result;
    result.cvId = kit::readStringOr(kit::readMapView(object, "cv"), "id");
    const json::object &report = kit::readMapView(object, "report");
    result.integrityWarning = cvCheckFailed(report, "integrity_ok");
    result.matched = kit::readStringList(report, "matched_requirements");
    result.unmet = kit::readStringList(report, "unmet_requirements");
    return result;
}

namespace api {

QCoro::Task<QString> fetchCvPreview(Client client, QString id)
{
    co_return kit::readStringOr(co_await client->getJson(reviewPath(id) + QStringLiteral("/preview")), "markdown");
}

QCoro::Task<CvQualityReport> fetchCvQuality(Client client, QString id)
{
    co_return readCvQualityReport(co_await client->getJson(reviewPath(id) + QStringLiteral("/quality")));
}

QCoro::Task<CvVersions> fetchCvVersions(Client client, QString id)
{
    co_return readCvVersions(co_await client->getJson(reviewPath(id) + QStringLiteral("/versions")));
}

QCoro::Task<std::vector<CvComparisonSection>> fetchCvComparison(Client client, QString id, int a, int b)
{
    engine::Query query;
    query["a"] = a;
    query["b"] = b;
    co_return readCvComparison(co_await client->getJson(reviewPath(id) + QStringLiteral("/compare"), std::move(query)));
}

QCoro::Task<> restoreCvVersion(Client client, QString id, int version)
{
    // The answer is not used and no cell is invalidated here, so the caller has to refresh what it
    // shows of the document.
    co_await client->postJson(reviewPath(id) + QStringLiteral("/versions/%1/restore").arg(version));
}

QCoro::Task<TailoringResult> tailorCvDocument(Client client, QString id, QString opportunityId)
{
    // A named value lives in the coroutine's frame until the wait ends, however postJson() takes
    // it.
    const json::value body = opportunityBody(opportunityId);
    co_return readTailoringResult(co_await client->postJson(reviewPath(id) + QStringLiteral("/tailor"), body));
}

QCoro::Task<std::vector<TailorTarget>> fetchTailorTargets(Client client)
{
    // The path has no document id, as the list does not depend on the CV; hence a plain provider
    // for it below, not a family.
    co_return readTailorTargets(co_await client->getJson(QStringLiteral("/tracking/saved")));
}

} // namespace api

// Each document id has its own cell, so refreshing one CV leaves the previews of the others alone.
const cells::FutureFamily<QString, QString> cvPreviewProvider{
    "cvPreview", [](cells::Ref ref, QString id) { return api::fetchCvPreview(engine::requireEngineClient(ref), id); },
    cells::AutoDispose};

const cells::FutureFamily<QString, CvQualityReport> cvQualityProvider{
    "cvQuality", [](cells::Ref ref, QString id) { return api::fetchCvQuality(engine::requireEngineClient(ref), id); },
    cells::AutoDispose};

const cells::FutureFamily<QString, CvVersions> cvVersionsProvider{
    "cvVersions", [](cells::Ref ref, QString id) { return api::fetchCvVersions(engine::requireEngineClient(ref), id); },
    cells::AutoDispose};

const cells::FutureProvider<std::vector<TailorTarget>> tailorTargetsProvider{
    "tailorTargets", [](cells::Ref ref) { return api::fetchTailorTargets(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

// Call this once the engine has answered the save; a cell read again before that would take in the
// old document. The tailoring targets are left alone, as they do not come from the CV.
void invalidateCvDerived(cells::Container &container, const QString &id)
{
    container.invalidate(cvQualityProvider(id));
    container.invalidate(cvPreviewProvider(id));
    container.invalidate(cvVersionsProvider(id));
}

} // namespace tsy::cv
