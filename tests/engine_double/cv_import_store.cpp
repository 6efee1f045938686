/*
 * Keeps CV imports as JSON records in imports_ from upload to apply or discard. An upload checks
 * the form, takes its items from the file's text or from a prepared list, and stores them with an
 * id, a decision and a copy of what was extracted. Decisions then change single items in the
 * stored record, and apply hands the accepted and edited ones to a callback before it removes the
 * record. Prepared failures, items and ids are used up once, and refusals come back as answers
 * with a status, a code and a detail.
 */
#include "cv_import_store.h"

#include "answer_json.h"
#include "document_text.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

AuthAnswer refusal(int status, std::string_view code, std::string_view detail, json::object more = {})
{
    json::object body{{"code", code}, {"detail", detail}};
    // The extra fields are written last, so one named "code" or "detail" would replace the value
    // set above.
    for (auto &field : more)
        body[field.key()] = field.value();
    return {status, std::move(body), {}, 0};
}

json::value textOrNull(const QString &text)
{
    // Blank text counts as missing: "  " gives null, " Paris " gives "Paris".
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? json::value(nullptr) : json::value(jsonText(trimmed));
}

json::object item(std::string_view type, json::object payload, double confidence)
{
    // The item has no id and no decision yet; upload adds both when it copies the fields into its
    // own entry.
    return {{"item_type", type}, {"payload", std::move(payload)}, {"confidence", confidence}};
}

// The line's type, by its label in English or French; empty for a label of another kind,
// which is then kept as its own type.
QString typeOfLabel(const QString &label)
{
    // The names are lower-case UTF-8, hence the lowered key and fromUtf8 below. The whole label
    // has to match: "Compétences" gives "skill", while "Key skills" gives no type.
    static const std::pair<const char *, const char *> labels[] = {
        {"identity", "identity"},   {"identité", "identity"},       {"name", "identity"},       {"nom", "identity"},
        {"education", "education"}, {"formation", "education"},     {"experience", "experience"}, {"expérience", "experience"},
        {"skills", "skill"},        {"skill", "skill"},             {"compétences", "skill"},   {"languages", "language"},
        {"language", "language"},   {"langues", "language"},        {"certification", "certification"},
        {"certifications", "certification"}, {"links", "link"},    {"link", "link"},           {"liens", "link"},
        {"lien", "link"}};
    const QString key = label.trimmed().toLower();
    for (const auto &[name, type] : labels)
        if (key == QString::fromUtf8(name))
            return QString::fromLatin1(type);
    return {};
}

// One line may add no item, one or several: "Langues: FR C1, en B2" adds two, a line without a
// colon none.
void appendItemsOfLine(json::array &out, const QString &line)
{
    // Only the first colon separates, so later ones stay in the value, as in a link with a port.
    // No colon, or one at the very start, means there is no label and the line is skipped.
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return;
    const QString label = line.left(colon);
    const QString rest = line.mid(colon + 1).trimmed();
    if (rest.isEmpty() || label.contains(QLatin1String("//")))
        return;
    const QStringList v = rest.split(QLatin1Char('|'));
    // value() gives an empty text past the end of the list, so short lines are fine: "Formation:
    // Master | Physics" fills level and field_of_study, and the institution and both dates become
    // null.
    const auto at = [&v](int i) { return v.value(i).trimmed(); };
    const QString type = typeOfLabel(label);
    if (type == QLatin1String("identity")) {
        out.push_back(item("identity", {{"full_name", textOrNull(at(0))}, {"email", textOrNull(at(1))}, {"phone", textOrNull(at(2))}}, 0.95));
    } else if (type == QLatin1String("education")) {
        out.push_back(item("education",
                           {{"level", textOrNull(at(0))}, {"field_of_study", textOrNull(at(1))}, {"institution", textOrNull(at(2))},
                            {"start_date", textOrNull(at(3))}, {"end_date", textOrNull(at(4))}, {"is_ongoing", false}},
                           0.8));
    } else if (type == QLatin1String("experience")) {
        out.push_back(item("experience",
                           {{"job_title", textOrNull(at(0))}, {"employer", textOrNull(at(1))}, {"start_date", textOrNull(at(2))},
                            {"end_date", textOrNull(at(3))}, {"is_current", false}},
                           0.75));
    } else if (type == QLatin1String("skill")) {
        // The whole line becomes one item with a list of names. "C++, , Qt" gives two names, since
        // the blank part passes the split but not the trimmed test.
        json::array names;
        for (const QString &name : rest.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!name.trimmed().isEmpty())
                names.push_back(jsonText(name.trimmed()));
        out.push_back(item("skill", {{"names", std::move(names)}}, 0.9));
    } else if (type == QLatin1String("language")) {
        // Unlike skills, each language becomes an item of its own and can be decided separately.
        // The first word is the code and the second the level: "EN B2, fr" gives en with B2 and fr
        // with null. Further words are ignored.
        for (const QString &entry : rest.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList parts = entry.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.isEmpty())
                continue;
            out.push_back(item("language", {{"language_code", jsonText(parts.value(0).toLower())}, {"cefr_level", textOrNull(parts.value(1))}}, 0.6));
        }
    } else if (type == QLatin1String("certification")) {
        // A year is stored as a number only if the whole field is one: "2019" gives 2019, "June
        // 2019" stays text and an empty field gives null.
        bool whole = false;
        const qint64 year = at(2).toLongLong(&whole);
        out.push_back(item("certification",
                           {{"name", textOrNull(at(0))}, {"issuer", textOrNull(at(1))},
                            {"year", whole ? json::value(std::int64_t(year)) : textOrNull(at(2))}},
                           0.7));
    } else if (type == QLatin1String("link")) {
        // Uses the unsplit text, so a "|" inside the address is kept.
        out.push_back(item("link", {{"kind", "website"}, {"url", jsonText(rest)}}, 0.85));
    } else {
        // A label not in the table becomes the type itself: "Hobbies: chess" gives the type
        // "hobbies" with the text "chess", at the lowest confidence used here.
        out.push_back(item(utf8(label.trimmed().toLower()), {{"text", jsonText(rest)}}, 0.5));
    }
}

bool isDecision(const QString &d)
{
    return d == QLatin1String("pending") || d == QLatin1String("accepted") || d == QLatin1String("rejected")
           || d == QLatin1String("edited");
}

} // namespace

json::array cvItemsFromText(const QString &text)
{
    json::array out;
    // Trimming also removes the carriage return that lines ending in CR LF keep after the split.
    for (const QString &line : text.split(QLatin1Char('\n')))
        appendItemsOfLine(out, line.trimmed());
    return out;
}

std::optional<AuthAnswer> CvImportDouble::takeFailure(const QString &action)
{
    // The oldest failure for this action is taken and those for other actions keep their place.
    // With 500 and then 503 queued for "upload", the first two uploads get them in that order and
    // the third runs normally.
    const auto it = std::find_if(failures_.begin(), failures_.end(), [&action](const auto &f) { return f.first == action; });
    if (it == failures_.end())
        return std::nullopt;
    // The pair is copied, not bound by reference, because the erase on the next line destroys the
    // stored one while the answer still needs it.
    const auto [status, code] = it->second;
    failures_.erase(it);
    return refusal(status, utf8(code), "the CV import was refused");
}

void CvImportDouble::failNext(const QString &action, int status, QString code)
{
    failures_.push_back({action, {status, std::move(code)}});
}

json::object *CvImportDouble::find(const QString &importId)
{
    // The result points into imports_, which upload extends and apply and discard erase from, so
    // use it at once and do not keep it between calls.
    for (auto &i : imports_)
        if (textAt(i, "id") == importId)
            return &i;
    return nullptr;
}

bool CvImportDouble::keptFile(const QString &importId) const
{
    for (const auto &i : imports_)
        if (textAt(i, "id") == importId)
            if (const auto *k = i.if_contains("keep_file"); k && k->is_bool())
                return k->get_bool();
    // Reached for an unknown id too, so the answer is false once the import has been applied or
    // discarded.
    return false;
}

// The checks run in a fixed order: planned failure, form fields, file type, AI, then the text. A
// refusal at any of them stores no import and leaves a prepared id waiting for the next upload.
AuthAnswer CvImportDouble::upload(const std::vector<FormPart> &parts, std::optional<AiConsent> consent)
{
    if (auto failure = takeFailure(QStringLiteral("upload")))
        return *failure;
    const auto part = [&parts](const char *name) -> const FormPart * {
        const auto it = std::find_if(parts.begin(), parts.end(), [name](const FormPart &p) { return p.name == QLatin1String(name); });
        return it == parts.end() ? nullptr : &*it;
    };
    const FormPart *file = part("file");
    const FormPart *keep = part("keep_file");
    const FormPart *ai = part("use_ai");
    // Only the exact texts pass; a missing part, "True" or "1" is refused with 422.
    const auto flag = [](const FormPart *p) { return p && (p->data == "true" || p->data == "false"); };
    if (!file || !flag(keep) || !flag(ai))
        return refusal(422, "validation_error", "a file, and keep_file and use_ai as \"true\" or \"false\", are needed");
    // Only the part after the last dot counts, in any case: "cv.old.PDF" gives "pdf". A name
    // without a dot gives an empty suffix and a 415.
    const QString suffix = QFileInfo(file->fileName).suffix().toLower();
    if (suffix != QLatin1String("txt") && suffix != QLatin1String("pdf") && suffix != QLatin1String("docx"))
        return refusal(415, "unsupported_file_type", "PDF, DOCX or TXT only");
    const bool useAi = ai->data == "true";
    // No consent object means that no provider is on (409), which differs from a provider whose
    // consent was not given (403). This test must come first, since the next one reads the object.
    if (useAi && !consent)
        return refusal(409, "ai_unavailable", "no AI provider is on");
    if (useAi && !consent->given)
        return refusal(403, "ai_consent_required", "the AI provider needs your consent",
                       {{"purposes", json::array{kAiPurpose}},
                        {"provider_name", jsonText(consent->providerName)},
                        {"provider_id", jsonText(consent->providerId)}});

    json::array found;
    // Prepared items replace the reading of the file, whose content is then not looked at. The
    // reset is needed because an optional that was moved from still holds a value, and the next
    // upload would use it.
    if (nextItems_) {
        found = std::move(*nextItems_);
        nextItems_.reset();
    } else {
        // Items only from what the file's text holds: a scanned or empty document gives none.
        const UploadedText read = textOfUpload(file->fileName, file->data);
        if (!read.text)
            return refusal(422, read.refusalCode, read.refusalDetail);
        found = cvItemsFromText(*read.text);
    }
    json::array items;
    // Ids count from 1 in the order found, and an "id" supplied with an item is dropped, so they
    // stay unique within the import. They are stored as signed integers, which decide relies on
    // when it compares them.
    std::int64_t n = 1;
    for (auto &value : found) {
        json::object entry{{"id", n++}};
        if (value.is_object())
            for (const auto &field : value.get_object())
                if (field.key() != "id")
                    entry[field.key()] = field.value();
        // A prepared item may bring its own decision; the others start as pending.
        if (!entry.contains("decision"))
            entry["decision"] = "pending";
        // What was extracted, to tell an edited item from an accepted one.
        entry["extracted"] = entry.contains("payload") ? entry["payload"] : json::value(json::object{});
        items.push_back(std::move(entry));
    }
    // A prepared id serves one upload and does not advance the counter, so the numbering continues
    // unbroken afterwards.
    const QString id = nextId_ ? *nextId_ : QStringLiteral("imp-%1").arg(counter_++);
    nextId_.reset();
    json::object record{{"id", jsonText(id)},
                        {"file_name", jsonText(file->fileName)},
                        {"keep_file", keep->data == "true"},
                        {"use_ai", useAi},
                        {"items", std::move(items)}};
    imports_.push_back(record);
    // With an empty item id, decide changes nothing and just builds the answer from the stored
    // record, so an upload and a later decision answer in the same form.
    return decide(id, {}, nullptr);
}

AuthAnswer CvImportDouble::decide(const QString &importId, const QString &itemId, const json::value &body)
{
    json::object *record = find(importId);
    if (!record)
        return refusal(404, "not_found", "no such import");
    auto &items = (*record)["items"].as_array();
    if (!itemId.isEmpty()) {
        const json::object *fields = body.if_object();
        const QString decision = fields ? textAt(*fields, "decision") : QString();
        // This also protects the pointer used below: a body that is not an object leaves the
        // decision empty and is refused here, so fields is not null afterwards.
        if (!isDecision(decision))
            return refusal(422, "validation_error", "decision must be pending, accepted, edited or rejected");
        const json::value *payload = fields->if_contains("payload");
        if (payload && !payload->is_object())
            return refusal(422, "validation_error", "payload must be an object");
        // Ids are compared as decimal text, so "2" finds item 2, while "02" or "abc" finds nothing
        // and ends in a 404 without any number parsing.
        json::object *target = nullptr;
        for (auto &i : items)
            if (auto *o = i.if_object(); o && o->contains("id") && std::to_string(o->at("id").as_int64()) == itemId.toStdString())
                target = o;
        if (!target)
            return refusal(404, "not_found", "no such item");
        // The payload is replaced as a whole, not merged, so a field missing from the new one is
        // gone. The decision and the payload's type were checked before, so a refused request
        // leaves the item as it was.
        if (payload)
            (*target)["payload"] = *payload;
        // Compared after the new payload is in place. Accepting with a corrected name is stored as
        // "edited", and so is a later plain "accepted"; sending the extracted payload back with
        // "accepted" stores "accepted" again.
        const bool changed = target->at("payload") != target->at("extracted");
        (*target)["decision"] = jsonText(decision == QLatin1String("accepted") && changed ? QStringLiteral("edited") : decision);
    }
    // The answer leaves out what only the double keeps.
    json::object answer = *record;
    // Works on copies: the stored items must keep "extracted" for the comparison at the next
    // decision.
    json::array shown;
    for (const auto &i : items) {
        json::object o = i.as_object();
        o.erase("extracted");
        shown.push_back(std::move(o));
    }
    answer["items"] = std::move(shown);
    return {200, std::move(answer), {}, 0};
}

AuthAnswer CvImportDouble::apply(const QString &importId, const AddToProfile &add)
{
    // Comes before the lookup, so a planned failure is used up even for an unknown id, and a known
    // import stays for another try.
    if (auto failure = takeFailure(QStringLiteral("apply")))
        return *failure;
    const auto it = std::find_if(imports_.begin(), imports_.end(), [&importId](const auto &i) { return textAt(i, "id") == importId; });
    if (it == imports_.end())
        return refusal(404, "not_found", "no such import");
    // Pending and rejected items are passed over. If nothing was kept, the callback still runs
    // with an empty list and the import is still removed.
    std::vector<KeptItem> kept;
    for (const auto &i : it->at("items").as_array()) {
        const json::object &o = i.as_object();
        const QString decision = textAt(o, "decision");
        if (decision != QLatin1String("accepted") && decision != QLatin1String("edited"))
            continue;
        const auto *payload = o.if_contains("payload");
        kept.push_back({textAt(o, "item_type"), payload && payload->is_object() ? payload->get_object() : json::object{}});
    }
    // The callback runs before the erase, and its count is reported as it is; it can be lower than
    // the number of kept items. The import goes whatever the count, so applying it again gives a
    // 404.
    const int applied = add(kept);
    imports_.erase(it);
    return {200, json::object{{"applied", applied}}, {}, 0};
}

AuthAnswer CvImportDouble::discard(const QString &importId)
{
    if (auto failure = takeFailure(QStringLiteral("discard")))
        return *failure;
    const auto it = std::find_if(imports_.begin(), imports_.end(), [&importId](const auto &i) { return textAt(i, "id") == importId; });
    if (it == imports_.end())
        return refusal(404, "not_found", "no such import");
    // Removes the record with its items and leaves the profile alone. A second discard of the same
    // id gives a 404.
    imports_.erase(it);
    return {204, json::object{}, {}, 0};
}

} // namespace tsy::enginedouble
