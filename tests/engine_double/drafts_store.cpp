/*
 * Keeps generated drafts in memory and answers requests on them without an HTTP server. create()
 * writes a draft from a template, stores it in a map under its id and adds the id to order_, which
 * holds the creation order that the map, sorted by id text, would lose. Reads of a draft's text go
 * through documentRecord() or latest() and take the front of its versions as the newest, so a
 * stored draft must have at least one version. Overrides are laid over answers without touching
 * the stored fields. snapshot() and restore() carry drafts and the id counter as JSON.
 */
#include "drafts_store.h"
#include "docx_document.h"

#include "answer_json.h"
#include "pdf_document.h"
#include "zip_archive.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

SearchAnswer ok(json::value body, int status = 200) { return SearchAnswer{status, std::move(body), {}, {}}; }
SearchAnswer notFound(const char *what) { return searchError(404, "not_found", QStringLiteral("no such %1").arg(QLatin1String(what))); }
SearchAnswer invalid(const QString &detail) { return searchError(422, "validation_error", detail); }
// The names hold accented letters as UTF-8 bytes, so they must be read with fromUtf8, not as
// Latin-1.
struct TypeName {
    const char *code;
    const char *en;
    const char *fr;
};
constexpr std::array<TypeName, 7> types{{
    {"cover_letter", "Cover letter", "Lettre de motivation"},
    {"scholarship_statement", "Scholarship application letter", "Lettre de candidature à une bourse"},
    {"grant_proposal", "Grant application", "Demande de subvention"},
    {"project_summary", "Project summary", "Résumé de projet"},
    {"application_email", "Application e-mail", "E-mail de candidature"},
    {"cv_suggestions", "CV tailoring suggestions", "Suggestions d'adaptation du CV"},
    {"interview_prep", "Interview preparation", "Préparation d'entretien"},
}};

// An unknown code comes back unchanged. create() checks just that doc_type is not empty, so a type
// "memo" is accepted and gives a title that starts with "memo — ".
QString typeName(const QString &code, bool english)
{
    for (const auto &t : types)
        if (code == QLatin1String(t.code))
            return QString::fromUtf8(english ? t.en : t.fr);
    return code;
}

} // namespace

const QStringList &DraftsDouble::aiFlags()
{
    // The code ends at the first colon. The second value has a colon of its own, so splitting on
    // every colon would cut it in two.
    static const QStringList flags{QStringLiteral("unverified_claim:Led a team of 12 analysts"),
                                   QStringLiteral("unverified_skill:Kubernetes: certified administrator")};
    return flags;
}

QString DraftsDouble::signer() const
{
    // The callback is asked at each call, so a change of its answer shows in the next letter. A
    // name made of spaces counts as none after trimming.
    const QString name = signer_ ? signer_().trimmed() : QString();
    return name.isEmpty() ? QString::fromLatin1(kDefaultSigner) : name;
}

// A language other than "en" gets the French text; create() has already refused anything but "en"
// and "fr".
QString DraftsDouble::templateText(const QString &docType, const QString &language, const QString &title,
                                   const QString &organization, const QString &signer)
{
    const bool english = language == QLatin1String("en");
    // The leading space belongs to this phrase: without an organization %2 becomes empty and no
    // double space is left behind.
    const QString at = organization.isEmpty() ? QString() : (english ? QStringLiteral(" at ") : QStringLiteral(" chez ")) + organization;
    // The four values go into one arg() call, which replaces them in a single pass. With chained
    // calls, a title containing "%2" would itself be filled in.
    if (english)
        return QStringLiteral("Dear hiring team,\n\nI am writing about \"%1\"%2 (%3). With four years of experience in data "
                              "analysis and a master's degree, I would be glad to bring my skills to your team.\n\n"
                              "Yours sincerely,\n%4")
            .arg(title, at, typeName(docType, true), signer);
    return QStringLiteral("Madame, Monsieur,\n\nJe vous écris au sujet de « %1 »%2 (%3). Forte de quatre années d'expérience "
                          "en analyse de données et d'un master, je serais heureuse de rejoindre votre équipe.\n\n"
                          "Veuillez agréer mes salutations distinguées,\n%4")
        .arg(title, at, typeName(docType, false), signer);
}

json::object DraftsDouble::listItem(const QString &id, const Draft &draft) const
{
    json::object item{{"id", utf8(id)},
                      {"title", utf8(draft.title)},
                      {"doc_type", utf8(draft.docType)},
                      {"current_version", std::int64_t(draft.versions.size())},
                      {"updated_at", utf8(draft.updatedAt)}};
    // Here an override may just replace a key the item already has. One for "content" or
    // "versions" therefore stays out of the lists and shows up in documentRecord() alone.
    for (const auto &kv : draft.overrides)
        if (item.contains(kv.key()))
            item[kv.key()] = kv.value();
    return item;
}

SearchAnswer DraftsDouble::list(const TrackingDouble &tracking, const QString &savedId) const
{
    // An unknown saved item is a 404, while a known one without drafts answers an empty "items"
    // array.
    if (!tracking.savedRecord(savedId))
        return notFound("saved opportunity");
    json::array items;
    for (const QString &id : order_) {
        const Draft &d = drafts_.at(id);
        if (d.savedId == savedId)
            items.push_back(listItem(id, d));
    }
    return ok(json::object{{"items", std::move(items)}});
}

// The checks run in a fixed order: unknown item 404, bad body 422, no provider 409, no consent
// 403. Nothing is stored and no id is used up until they have all passed.
SearchAnswer DraftsDouble::create(const TrackingDouble &tracking, const QString &savedId, const json::object &body,
                                  std::optional<AiConsent> consent)
{
    const auto saved = tracking.savedRecord(savedId);
    if (!saved)
        return notFound("saved opportunity");
    const QString docType = textAt(body, "doc_type");
    const QString language = textAt(body, "language");
    // use_ai must be a real JSON boolean: the string "true" or a missing key gives 422 instead of
    // counting as false.
    const auto *useAi = body.if_contains("use_ai");
    if (docType.isEmpty() || (language != QLatin1String("en") && language != QLatin1String("fr")) || !useAi || !useAi->is_bool())
        return invalid(QStringLiteral("doc_type, language (en or fr) and use_ai (a boolean) are required"));
    const bool ai = useAi->get_bool();
    // Consent matters for an AI draft alone; with use_ai false the argument is ignored, whatever
    // it holds.
    if (ai && !consent)
        return searchError(409, "ai_unavailable", QStringLiteral("no AI provider is on"));
    if (ai && !consent->given)
        return searchError(403, "ai_consent_required", QStringLiteral("the AI provider needs your consent"),
                           json::object{{"purposes", json::array{kAiPurpose}},
                                        {"provider_name", utf8(consent->providerName)},
                                        {"provider_id", utf8(consent->providerId)}});
    // A saved item without an opportunity object leaves this one empty, and the draft is still
    // made.
    json::object opportunity;
    if (const auto *o = saved->if_contains("opportunity"); o && o->is_object())
        opportunity = o->get_object();
    const QString title = textAt(opportunity, "title");
    const QString organization = textAt(opportunity, "organization_name");
    const bool english = language == QLatin1String("en");
    QString content = templateText(docType, language, title, organization, signer());
    json::array flags;
    if (ai) {
        // The postscript makes the two claims that aiFlags() names, the 12 analysts and the
        // Kubernetes certificate. Change the text and the flags together, or the flags will point
        // at words the draft does not contain.
        content += english ? QStringLiteral("\n\nP.S. I led a team of 12 analysts and I am a certified Kubernetes administrator.")
                           : QStringLiteral("\n\nP.-S. J'ai dirigé une équipe de 12 analystes et je suis administratrice Kubernetes certifiée.");
        for (const QString &flag : aiFlags())
            flags.push_back(json::value(utf8(flag)));
    }
    // The counter moves on with each draft made: the first is gen-1 and leaves next_ at 2.
    const QString id = QStringLiteral("gen-%1").arg(next_++);
    Draft draft;
    draft.savedId = savedId;
    draft.docType = docType;
    draft.title = typeName(docType, english) + QStringLiteral(" — ") + title;
    draft.updatedAt = nowText();
    draft.versions.push_back(json::object{{"version", 1}, {"content", utf8(content)}, {"created_at", utf8(draft.updatedAt)},
                                          {"integrity_flags", std::move(flags)}});
    // The draft is moved into the map, so the answer below has to read it back from there. The id
    // must go into both drafts_ and order_, because list() and latest() look up ids from order_
    // with at(), which throws for a missing one.
    drafts_[id] = std::move(draft);
    order_.push_back(id);
    return ok(listItem(id, drafts_.at(id)), 201);
}

std::optional<json::object> DraftsDouble::documentRecord(const QString &id) const
{
    const auto it = drafts_.find(id);
    if (it == drafts_.end())
        return std::nullopt;
    const Draft &d = it->second;
    json::object out = listItem(id, d);
    // The full document leaves out this list key, unless an override puts it back below.
    out.erase("updated_at");
    const json::object &newest = d.versions.front().as_object();
    out["content"] = newest.at("content");
    out["versions"] = d.versions;
    // A second pass over the overrides is needed: listItem() skipped the keys it does not have,
    // and "content" and "versions" have just been written from the stored draft.
    for (const auto &kv : d.overrides)
        out[kv.key()] = kv.value();
    return out;
}

SearchAnswer DraftsDouble::document(const QString &id) const
{
    const auto record = documentRecord(id);
    return record ? ok(*record) : notFound("generated document");
}

SearchAnswer DraftsDouble::addVersion(const QString &id, const json::object &body)
{
    const auto it = drafts_.find(id);
    if (it == drafts_.end())
        return notFound("generated document");
    const auto *content = body.if_contains("content");
    if (!content || !content->is_string())
        return invalid(QStringLiteral("content is required"));
    Draft &d = it->second;
    d.updatedAt = nowText();
    // A version the user wrote carries no flags of its own.
    d.versions.insert(d.versions.begin(), json::object{{"version", std::int64_t(d.versions.size() + 1)},
                                                       {"content", *content},
                                                       {"created_at", utf8(d.updatedAt)},
                                                       {"integrity_flags", json::array{}}});
    // Overrides of these two keys would hide the version just added, so they end here.
    d.overrides.erase("versions");
    d.overrides.erase("current_version");
    return ok(*documentRecord(id));
}

// Exports read documentRecord(), so an overridden title or content is what gets printed. The id is
// checked before the format: an unknown document is a 404 even when the format is wrong too.
SearchAnswer DraftsDouble::exportAs(const QString &id, const QString &format) const
{
    const auto record = documentRecord(id);
    if (!record)
        return notFound("generated document");
    const QString title = textAt(*record, "title");
    const QString content = textAt(*record, "content");
    SearchAnswer answer;
    if (format == QLatin1String("pdf")) {
        answer.bytes = renderPdf(title, content.split(QLatin1Char('\n')));
        answer.contentType = "application/pdf";
    } else if (format == QLatin1String("docx")) {
        answer.bytes = docxOf(title, content);
        answer.contentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    } else if (format == QLatin1String("md")) {
        answer.bytes = (QStringLiteral("# ") + title + QStringLiteral("\n\n") + content + QLatin1Char('\n')).toUtf8();
        answer.contentType = "text/markdown; charset=utf-8";
    } else {
        return searchError(400, "invalid_format", QStringLiteral("format is docx, pdf or md"));
    }
    // Each branch that gets here has set the bytes. A refused export returns earlier and leaves
    // the previous one in place; the field is mutable because this method is const.
    lastExport_ = *answer.bytes;
    return answer;
}

void DraftsDouble::setDocumentKeys(const QString &id, const json::object &keys)
{
    const auto it = drafts_.find(id);
    if (it == drafts_.end())
        return;
    // Keys are merged one by one, so overrides set earlier under other names stay.
    for (const auto &kv : keys)
        it->second.overrides[kv.key()] = kv.value();
}

const DraftsDouble::Draft *DraftsDouble::latest(const QString &savedId, const QString &docType) const
{
    // Walks back from the draft made last: with gen-1 and gen-4 of the same type and item, gen-4
    // is returned. It compares the stored type, not an overridden one.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        const Draft &d = drafts_.at(*it);
        if (d.savedId == savedId && d.docType == docType)
            return &d;
    }
    return nullptr;
}

std::optional<QString> DraftsDouble::latestContent(const QString &savedId, const QString &docType) const
{
    const Draft *d = latest(savedId, docType);
    if (!d)
        return std::nullopt;
    // Reads the stored version directly, so an override of "content" does not show here, unlike in
    // an export.
    return textAt(d->versions.front().as_object(), "content");
}

QStringList DraftsDouble::latestFlags(const QString &savedId, const QString &docType) const
{
    QStringList out;
    const Draft *d = latest(savedId, docType);
    if (!d)
        return out;
    // An empty list can mean no draft, no flags or a restored version without the key; entries
    // that are not strings are skipped.
    if (const auto *flags = d->versions.front().as_object().if_contains("integrity_flags"); flags && flags->is_array())
        for (const auto &f : flags->get_array())
            if (f.is_string())
                out << QString::fromStdString(std::string(f.get_string()));
    return out;
}

// --- kept across restarts

json::object DraftsDouble::snapshot() const
{
    // Drafts are written in creation order, which is how restore() gets order_ back.
    json::array drafts;
    for (const QString &id : order_) {
        const Draft &d = drafts_.at(id);
        drafts.push_back(json::object{{"id", utf8(id)},
                                      {"saved_id", utf8(d.savedId)},
                                      {"overrides", d.overrides},
                                      {"title", utf8(d.title)},
                                      {"doc_type", utf8(d.docType)},
                                      {"updated_at", utf8(d.updatedAt)},
                                      {"versions", d.versions}});
    }
    return json::object{{"drafts", std::move(drafts)}, {"next", next_}};
}

void DraftsDouble::restore(const json::object &snapshot)
{
    if (const auto *list = snapshot.if_contains("drafts"); list && list->is_array()) {
        for (const auto &v : list->get_array()) {
            const auto *o = v.if_object();
            const auto *versions = o ? o->if_contains("versions") : nullptr;
            // A draft always has a version: the answers read the newest one.
            if (!versions || !versions->is_array() || versions->get_array().empty() || !versions->get_array().front().is_object())
                continue;
            const QString id = textAt(*o, "id");
            // Restoring adds to what is held: a draft already present wins over a saved one with
            // the same id, and a repeated id does not enter order_ twice.
            if (id.isEmpty() || drafts_.count(id))
                continue;
            Draft d;
            d.savedId = textAt(*o, "saved_id");
            if (const auto *overrides = o->if_contains("overrides"); overrides && overrides->is_object())
                d.overrides = overrides->get_object();
            d.title = textAt(*o, "title");
            d.docType = textAt(*o, "doc_type");
            d.updatedAt = textAt(*o, "updated_at");
            d.versions = versions->get_array();
            drafts_[id] = std::move(d);
            order_.push_back(id);
        }
    }
    // The counter does not go backwards: with next_ at 5 and a saved 3 it stays 5, so ids already
    // given out are not used again.
    if (const auto *next = snapshot.if_contains("next"); next && next->is_int64())
        next_ = std::max(next_, int(next->get_int64()));
}

} // namespace tsy::enginedouble
