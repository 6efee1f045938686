/*
 * Turns the engine's JSON into opportunity records, workspace choices and comparison rows, and
 * sends the requests behind the detail page. For the page, opportunityDetailProvider leads from an
 * id to fetchOpportunityDetail, which gets the record and passes it to readOpportunityDetail;
 * invalidating that cell is how an action gets the record read again. The calls take the client as
 * a shared_ptr by value, so a suspended coroutine keeps it alive. No exception is caught here: a
 * failed request or a value of the wrong type reaches whoever awaits the call.
 */
#include "opportunities/opportunity_detail_api.h"

#include "engine_connection/connectivity_required.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/json_readers.h"

#include <algorithm>
#include <cmath>

namespace tsy::opportunities {

using namespace tsy::kit;

namespace {

// Used for both the qualification groups and the required documents, so a change to the item's
// keys affects the two sections together.
ItemReads<LabelledItem> readLabelledItems(const MapList &list)
{
    return readEach<LabelledItem>(list, [](const json::object &item) {
        return LabelledItem{readStringOr(item, "label"), readStringOr(item, "original_text")};
    });
}


// How many elements a list of the answer holds; a value that is not a list is a type failure.
std::size_t listLength(const json::object &object, std::string_view key)
{
    // Missing and null both count as 0, a list of three as 3, and text or a number throws. The
    // elements themselves are not examined, so a malformed one is still counted.
    const auto *v = object.if_contains(key);
    if (!v || v->is_null())
        return 0;
    if (!v->is_array())
        throw JsonTypeError(key, "list");
    return v->get_array().size();
}

// The breakdown draws what it can: an entry that is not an object is left out, a score that
// is not a number draws an empty bar, and a score outside 0..1 is held to it.
std::vector<BreakdownEntry> readBreakdown(const json::object &relevance)
{
    // Works on an already present relevance object and keeps the entries in their order. Where the
    // rest of the record is strict about types, the tests here are made by hand so that one odd
    // criterion does not cost the user the whole page.
    std::vector<BreakdownEntry> out;
    for (const auto &entry : readMapOrEmpty(relevance, "breakdown")) {
        if (!entry.value().is_object())
            continue;
        const auto &criterion = entry.value().get_object();
        BreakdownEntry e;
        e.criterion = text::fromUtf8Text(std::string_view(entry.key().data(), entry.key().size()));
        // Integers are accepted as well as decimals, so 1 gives 1.0, while the text "0.8" leaves
        // the score unset.
        if (const auto *score = criterion.if_contains("score"); score && score->is_number()) {
            const double value = score->to_number<double>();
            // The finite test comes first because clamp would let a NaN through unchanged and
            // would turn infinity into a full bar. For finite values, 1.4 becomes 1.0 and -0.2
            // becomes 0.0.
            if (std::isfinite(value))
                e.score = std::clamp(value, 0.0, 1.0);
        }
        const auto *evaluated = criterion.if_contains("evaluated");
        // A missing, null or non-boolean value leaves this false, so a criterion counts as
        // evaluated unless the engine plainly says otherwise.
        e.notEvaluated = evaluated && evaluated->is_bool() && !evaluated->get_bool();
        out.push_back(std::move(e));
    }
    return out;
}

// Boost's string view is rebuilt as a standard one from pointer and length, which needs no
// terminating zero, and is then decoded as UTF-8.
QString keyText(const json::string_view key) { return text::fromUtf8Text(std::string_view(key.data(), key.size())); }

} // namespace

// A linear search over the ordered list; the first match wins and a missing name gives a null
// pointer. The result points into this record's vector, so it must not be kept after the record is
// destroyed or its fields are changed.
const FieldValue *OpportunityDetail::field(const QString &name) const
{
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const auto &entry) { return entry.first == name; });
    return it == fields.end() ? nullptr : &it->second;
}

// Sections are mostly read through readMapOrEmpty, so an absent section behaves like an empty one
// and its optional values simply stay unset. Wrong types are not softened: the exception leaves
// the function and no partial record is returned.
OpportunityDetail readOpportunityDetail(const json::object &object)
{
    OpportunityDetail d;
    const json::object overview = readMapOrEmpty(object, "overview");
    d.overview.title = readStringOr(overview, "title");
    d.overview.summary = readString(overview, "summary");
    d.overview.categoryCode = readString(readMapOrEmpty(overview, "category"), "code");
    d.overview.locationText = readString(overview, "location_text");
    d.overview.countryCode = readString(overview, "country_code");
    d.overview.workMode = readString(overview, "work_mode");
    d.overview.publishedOn = readString(overview, "published_on");
    d.overview.description = readString(overview, "description");
    d.overview.languageCode = readString(overview, "language_code");

    // Read with readMap and not readMapOrEmpty, so that a record without any relevance stays
    // distinct from one whose relevance has no score.
    if (const auto relevance = readMap(object, "relevance")) {
        OpportunityRelevance r;
        r.score = readPercent(*relevance, "score");
        r.eligibility = readString(*relevance, "eligibility");
        r.breakdown = readBreakdown(*relevance);
        r.strengths = readStringList(*relevance, "strengths");
        d.relevance = std::move(r);
    }

    for (const auto &entry : readMapOrEmpty(object, "fields")) {
        // An entry that is not an object is left out without an error, and field() then answers
        // null for its name as it does for an unknown one.
        if (!entry.value().is_object())
            continue;
        const auto &f = entry.value().get_object();
        d.fields.emplace_back(keyText(entry.key()), FieldValue{readString(f, "value_text"), readStringOr(f, "extracted_by"),
                                                                readString(f, "provenance"), readString(f, "evidence_excerpt")});
    }

    d.savedId = readString(object, "saved_id");
    // Read with a fallback into a plain string, unlike the saved id above, which stays an optional
    // so that "not saved" can be told apart.
    d.officialLink = readStringOr(object, "official_link");
    d.badges = readStringList(object, "badges");

    const json::object publisher = readMapOrEmpty(object, "publisher");
    d.publisher.organizationName = readString(publisher, "organization_name");
    d.publisher.sources = readEachIn<DetailSource>(publisher, "sources", [](const json::object &source) {
        // A source without a reliability gets 0, so an unknown reliability and a stated zero look
        // alike afterwards.
        return DetailSource{readStringOr(source, "name"), readStringOr(source, "url"), readBool(source, "is_original"),
                            readBool(source, "is_official"), readDouble(source, "reliability").value_or(0)};
    });

    const json::object fraud = readMapOrEmpty(object, "fraud_signals");
    const auto *highRisk = fraud.if_contains("high_risk");
    // Tested by hand to be tolerant: the text "true", the number 1 or a missing key all give false
    // without throwing.
    d.fraudSignals.highRisk = highRisk && highRisk->is_bool() && highRisk->get_bool();
    d.fraudSignals.list = readEachIn<FraudSignal>(fraud, "signals", [](const json::object &signal) {
        return FraudSignal{readStringOr(signal, "id"), readStringOr(signal, "message")};
    });

    d.deadlineDate = readString(readMapOrEmpty(object, "deadline"), "date");
    d.clauses = readStringList(readMapOrEmpty(object, "eligibility"), "clauses");
    // Kept in a named object because the loop walks it and also looks each list up in it again by
    // key.
    const json::object qualifications = readMapOrEmpty(object, "qualifications");
    // The group names are not known in advance: whatever keys the engine sends become groups, in
    // its order, including those whose list is empty.
    for (const auto &entry : qualifications) {
        const auto key = std::string_view(entry.key().data(), entry.key().size());
        d.qualifications.emplace_back(keyText(entry.key()), readLabelledItems(readMapList(qualifications, key)));
    }
    d.documentsRequired = readLabelledItems(readMapList(object, "documents_required"));
    d.financial = readAmountRange(object, "financial");

    const json::object procedure = readMapOrEmpty(object, "procedure");
    d.applicationUrl = readString(procedure, "application_url");
    d.contactPublic = readString(procedure, "contact_public");
    d.contacts = readEachIn<DetailContact>(procedure, "contacts", [](const json::object &contact) {
        return DetailContact{readStringOr(contact, "kind"), readStringOr(contact, "value")};
    });

    const json::object gaps = readMapOrEmpty(object, "eligibility_gaps");
    d.gaps = readStringList(gaps, "gaps");
    d.toVerify = readStringList(gaps, "to_verify");

    const json::object verification = readMapOrEmpty(object, "verification");
    d.verification.status = readString(verification, "status");
    d.verification.lastCheckedAt = readString(verification, "last_checked_at");
    d.verification.analysisMethod = readString(verification, "analysis_method");
    d.verification.versions = readEachIn<ListingVersion>(verification, "versions", [](const json::object &version) {
        // Both values are read leniently about absence, so a version without a date still appears
        // in the history with its changed fields.
        return ListingVersion{readString(version, "detected_at"), readStringList(version, "changed_fields")};
    });
    return d;
}

// The id is encoded before it joins the path, so a slash or question mark in it cannot change
// which resource is asked for.
QCoro::Task<OpportunityDetail> detailcalls::fetchOpportunityDetail(std::shared_ptr<engine::EngineClient> client, QString id)
{
    const QString path = QStringLiteral("/opportunities/") + engine::encodePathSegment(id);
    const auto answer = co_await client->getJson(path);
    co_return readOpportunityDetail(answer);
}

// The client is looked up through the cell's ref when the value is computed, so a new computation
// after an invalidation asks for the client again and does not reuse an earlier one.
const cells::FutureFamily<QString, OpportunityDetail> opportunityDetailProvider{
    "opportunityDetail",
    [](cells::Ref ref, QString id) { return detailcalls::fetchOpportunityDetail(engine::requireEngineClient(ref), id); },
    cells::AutoDispose};


// Avoids asking for a translation from French into French. French interface: "fr" listing gives
// "en", "de" gives "fr". English interface: the result is "en" for any listing. An unknown listing
// language is an empty optional, which never equals "fr", so the interface's language is used.
QString translationTarget(const text::AppLocalizations &l, const std::optional<QString> &listingLanguage)
{
    const QString ui = uiLanguageCode(l);
    if (ui == QLatin1String("fr") && listingLanguage == QStringLiteral("fr"))
        return QStringLiteral("en");
    return ui;
}

namespace detailcalls {

namespace {
// Only the id is encoded; the tail is appended as it stands, so it must be a fixed text that
// brings its own leading slash. An id of 42 with "/recheck" gives "/opportunities/42/recheck".
QString opportunityPath(const QString &id, const char *tail = "")
{
    return QStringLiteral("/opportunities/") + engine::encodePathSegment(id) + QString::fromLatin1(tail);
}

// The request bodies are built outside the coroutines: g++ 12 cannot keep a braced list of
// string literals across a suspension ("array used as initializer").
json::value textBody(const char *key, const QString &value) { return json::object{{key, value.toStdString()}}; }

// The kind tells the general operations endpoint what to do later; the id travels in the body
// here, whereas the direct re-check carries it in the path.
json::value queueBody(const QString &id)
{
    return json::object{{"kind", "source_verification"}, {"opportunity_id", id.toStdString()}};
}

// Order and duplicates are passed on unchanged, and an empty list is sent as an empty array
// instead of being left out.
json::value idsBody(const QStringList &ids)
{
    json::array list;
    for (const QString &id : ids)
        list.push_back(json::string(id.toStdString()));
    return json::object{{"ids", std::move(list)}};
}
} // namespace

// The answer is discarded, so the id of the new saved item is not available from this call; it is
// read as saved_id when the record is fetched again.
QCoro::Task<> createSavedItem(Client client, QString id)
{
    auto body = textBody("opportunity_id", id);
    co_await client->postJson(QStringLiteral("/saved"), std::move(body));
}

// Returns nothing about the outcome of the check: completing without an exception is the only sign
// of success, and the new state has to be read from the record.
QCoro::Task<> recheck(Client client, QString id)
{
    co_await client->postJson(opportunityPath(id, "/recheck"));
}

// The fallback for a check that could not run at once. It returns the operation the engine
// registered, not the result of the check.
QCoro::Task<engine::QueuedOperation> queueRecheck(Client client, QString id)
{
    auto body = queueBody(id);
    const json::object answer = co_await client->postJson(QStringLiteral("/operations"), std::move(body));
    co_return engine::readQueuedOperation(answer);
}

QCoro::Task<std::vector<WorkspaceChoice>> fetchWorkspaces(Client client)
{
    const auto answer = co_await client->getJson(QStringLiteral("/workspaces"));
    std::vector<WorkspaceChoice> out;
    // The id stays optional, so an entry without one is still returned; it is up to the caller to
    // drop it before offering it as a choice.
    for (const auto &item : readItems(answer))
        out.push_back({readString(item, "id"), readStringOr(item, "name")});
    co_return out;
}

// Both ids are encoded separately, which keeps the four-part path intact whatever characters they
// contain.
QCoro::Task<> addToWorkspace(Client client, QString workspaceId, QString id)
{
    const QString path = QStringLiteral("/workspaces/") + engine::encodePathSegment(workspaceId) + QStringLiteral("/opportunities/")
                         + engine::encodePathSegment(id);
    co_await client->putJson(path);
}

QCoro::Task<AnalysisResult> analyse(Client client, QString id, QString language)
{
    auto body = textBody("language", language);
    const auto answer = co_await client->postJson(opportunityPath(id, "/analyze"), std::move(body));
    // The answer's lists are reduced to their lengths, which is all the message after an analysis
    // needs. The status is passed on unjudged, so a refused analysis returns normally here and the
    // caller must compare it with "analyzed".
    co_return AnalysisResult{readStringOr(answer, "status"), listLength(answer, "applied"), listLength(answer, "unverifiable")};
}

QCoro::Task<TranslationResult> translate(Client client, QString id, QString language)
{
    auto body = textBody("language", language);
    const auto answer = co_await client->postJson(opportunityPath(id, "/translate"), std::move(body));
    // As with the analysis, an unsuccessful status is not an exception: the text fields may then
    // be empty, and the caller must test for "translated" before showing them.
    co_return TranslationResult{readStringOr(answer, "status"), readStringOr(answer, "title"), readStringList(answer, "summary"),
                                readStringOr(answer, "description")};
}

// The feedback text is sent as received, with no check against the known values, so the caller is
// responsible for passing one the engine accepts.
QCoro::Task<> sendFeedback(Client client, QString id, QString feedback)
{
    auto body = textBody("feedback", feedback);
    co_await client->postJson(opportunityPath(id, "/feedback"), std::move(body));
}

// One request covers all the ids. Rows are built from the items in the answer and not from the ids
// asked for, so a caller must not assume that row and id positions match.
QCoro::Task<std::vector<CompareItem>> fetchComparison(Client client, QStringList ids)
{
    auto body = idsBody(ids);
    const auto answer = co_await client->postJson(QStringLiteral("/opportunities/compare"), std::move(body));
    std::vector<CompareItem> out;
    for (const auto &item : readItems(answer)) {
        CompareItem c;
        c.title = readStringOr(item, "title");
        // Optional values stay unset when missing, so the comparison can tell "not stated" from a
        // real zero, for instance for the minimum years of experience.
        c.score = readPercent(item, "score");
        c.organizationName = readString(item, "organization_name");
        c.deadlineOn = readDate(item, "deadline_on");
        c.amount = readAmountRange(item, "amount");
        c.educationRequired = readString(item, "education_required");
        c.experienceMinYears = readDouble(item, "experience_min_years");
        c.eligibilityRaw = readString(item, "eligibility_raw");
        out.push_back(std::move(c));
    }
    co_return out;
}

} // namespace detailcalls

} // namespace tsy::opportunities
