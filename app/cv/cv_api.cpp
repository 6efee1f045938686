/*
 * Holds the CV's section table, turns engine answers into CvDocument records, and builds the
 * bodies that go back. One static table of sections drives three things: the blank entry a new
 * card starts from, the test for an untitled entry, and the entry arrays of a saved body. An
 * edited working copy goes through cvSaveBody, which calls buildCvData, and the result is what
 * updateCvDocument puts. Reads made through the two providers at the end first send the edits
 * still pending and only then fetch, so a fetched copy is not older than an edit that went
 * through.
 */
#include "cv/cv_api.h"

#include "cv/cv_pending_saves.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/code_labels.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"

namespace tsy::cv {

namespace json = boost::json;

namespace {

using K = CvFieldKind;

// Shared by experience, internships and volunteering, so a field added or renamed here changes the
// saved body of all three. The trailing true marks start and end as optional dates, which
// buildEntry saves as null when blank.
std::vector<CvFieldSpec> experienceFields()
{
    return {{"title", K::text, {}},          {"organization", K::text, {}}, {"location", K::text, {}},
            {"start", K::text, {}, true},    {"end", K::text, {}, true},    {"current", K::flag, {}},
            {"bullets", K::lines, {}}};
}

// The keys are the JSON keys of the body, and the order of sections and of fields is the order in
// which buildCvData writes them. In a choice list the first code matters: a skill's level starts
// with an empty code, so "not set" is a valid pick, while group and the language level have no
// empty code. esco_uri is listed as an extra key because no field edits it, yet a save must not
// lose it.
std::vector<CvSectionSpec> makeSections()
{
    const auto L = [](const char *s) { return QString::fromLatin1(s); };
    return {
        {"experience", "title", experienceFields(), {}},
        {"internships", "title", experienceFields(), {}},
        {"education",
         "degree",
         {{"degree", K::text, {}},
          {"field", K::text, {}},
          {"institution", K::text, {}},
          {"location", K::text, {}},
          {"start", K::text, {}, true},
          {"end", K::text, {}, true},
          {"current", K::flag, {}},
          {"honours", K::text, {}},
          {"details", K::lines, {}}},
         {}},
        {"skills",
         "name",
         {{"name", K::text, {}},
          {"group", K::choice, {L("technical"), L("soft"), L("tool"), L("domain"), L("language")}},
          {"level", K::choice, {QString(), L("beginner"), L("intermediate"), L("advanced"), L("expert")}}},
         {"esco_uri"}},
        {"projects",
         "name",
         {{"name", K::text, {}},
          {"role", K::text, {}},
          {"description", K::multi, {}},
          {"url", K::text, {}},
          {"start", K::text, {}, true},
          {"end", K::text, {}, true},
          {"bullets", K::lines, {}}},
         {}},
        {"certifications",
         "name",
         {{"name", K::text, {}}, {"issuer", K::text, {}}, {"date", K::text, {}, true}, {"url", K::text, {}}},
         {}},
        {"languages",
         "language",
         {{"language", K::text, {}},
          {"level", K::choice, {L("A1"), L("A2"), L("B1"), L("B2"), L("C1"), L("C2"), L("native")}}},
         {}},
        {"volunteering", "title", experienceFields(), {}},
        {"publications",
         "title",
         {{"title", K::text, {}}, {"venue", K::text, {}}, {"year", K::text, {}, true}, {"url", K::text, {}}},
         {}},
        {"references",
         "name",
         {{"name", K::text, {}}, {"role", K::text, {}}, {"organization", K::text, {}}, {"contact", K::text, {}}},
         {}},
    };
}

using kit::CodeLabel;

// The row order is the order cvTemplateIds hands out. "ats_classic" is also the fallback of
// readCvDocument for a document without a template, so that code has to stay in step with it.
constexpr CodeLabel kTemplates[] = {
    {"ats_classic", "ATS classique", "Classic ATS"},
    {"student", "Étudiant", "Student"},
    {"it_dev", "Informatique et développement", "IT and development"},
    {"cybersecurity", "Cybersécurité", "Cybersecurity"},
    {"admin", "Administration", "Administration"},
    {"engineering", "Ingénierie", "Engineering"},
    {"project_management", "Gestion de projet", "Project management"},
    {"ngo", "ONG et développement", "NGO and development"},
    {"academic", "Académique", "Academic"},
    {"international_en", "International (anglais)", "International (English)"},
    {"freelance", "Freelance", "Freelance"},
};

// Covers the ten entry sections plus identity, summary, goals and interests, which buildCvData
// writes by hand. Rows are found by key, so their order need not match makeSections.
constexpr CodeLabel kSectionTitles[] = {
    {"identity", "Identité", "Personal Info"},
    {"summary", "Résumé professionnel", "Professional summary"},
    {"goals", "Objectif", "Goals"},
    {"experience", "Expériences", "Experience"},
    {"internships", "Stages", "Internships"},
    {"volunteering", "Bénévolat", "Volunteering"},
    {"education", "Formations", "Education"},
    {"skills", "Compétences", "Skills"},
    {"certifications", "Certifications", "Certifications"},
    {"languages", "Langues", "Languages"},
    {"projects", "Projets", "Projects"},
    {"publications", "Publications", "Publications"},
    {"references", "Références", "References"},
    {"interests", "Centres d'intérêt", "Interests"},
};

// One label per key, whatever the section: "name" serves skills, projects, certifications and
// references alike. A field with a new key in makeSections needs a row here; changing a row
// changes the label in every section that uses the key.
constexpr CodeLabel kFieldLabels[] = {
    {"title", "Intitulé", "Title"},
    {"organization", "Organisation", "Organization"},
    {"location", "Lieu", "Location"},
    {"start", "Début", "Start"},
    {"end", "Fin", "End"},
    {"current", "En cours", "Ongoing"},
    {"bullets", "Réalisations", "Achievements"},
    {"degree", "Diplôme", "Degree"},
    {"field", "Domaine d'étude", "Field of study"},
    {"institution", "Établissement", "Institution"},
    {"honours", "Mention", "Honours"},
    {"details", "Détails", "Details"},
    {"name", "Nom", "Name"},
    {"group", "Catégorie", "Category"},
    {"level", "Niveau", "Level"},
    {"issuer", "Organisme émetteur", "Issuer"},
    {"date", "Date", "Date"},
    {"url", "Lien", "Link"},
    {"language", "Langue", "Language"},
    {"role", "Rôle", "Role"},
    {"description", "Description", "Description"},
    {"venue", "Support", "Venue"},
    {"year", "Année", "Year"},
    {"contact", "Contact", "Contact"},
    {"full_name", "Nom complet", "Full name"},
    {"headline", "Titre professionnel", "Professional headline"},
    {"email", "E-mail", "Email"},
    {"phone", "Téléphone", "Phone"},
    {"city", "Ville", "City"},
    {"country", "Pays", "Country"},
    {"label", "Libellé", "Label"},
};

// Kept apart from the other choices because cvChoiceLabel picks the table by field key, and
// "group" is the one field that uses this one.
constexpr CodeLabel kGroupChoices[] = {
    {"technical", "Technique", "Technical"}, {"soft", "Comportementale", "Soft skill"},
    {"tool", "Outil", "Tool"},               {"domain", "Domaine", "Domain"},
    {"language", "Langue", "Language"},
};

// Serves both level fields, the skill's and the language's. The empty code has its own row so that
// an unset skill level reads as words. The codes A1 to C2 have no row, as they are the same in
// French and English.
constexpr CodeLabel kOtherChoices[] = {
    {"", "Non précisé", "Not specified"}, {"beginner", "Débutant", "Beginner"},
    {"intermediate", "Intermédiaire", "Intermediate"}, {"advanced", "Avancé", "Advanced"},
    {"expert", "Expert", "Expert"},       {"native", "Langue maternelle", "Native"},
};

// A value as text: a text as it is, null or missing as "", anything else in its JSON form.
QString textOf(const json::value *value)
{
    // if_contains gives a null pointer for an absent key, so absent and null end up the same here.
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
    return kit::jsonTextForm(*value);
}

QString trimmedText(const json::object &object, std::string_view key) { return textOf(object.if_contains(key)).trimmed(); }

// A flag is set by true or by the number 1 (kit::readBool); every other value, "true"
// among them, is false, so an edit elsewhere never turns a stored 1 into false.
bool flagOf(const json::object &object, std::string_view key) { return kit::readBool(object, key); }

// Anything but an array gives an empty array, and blank or null elements are dropped. For example
// [" Led a team ", "", null] becomes ["Led a team"]. The order of the remaining lines is kept.
json::array trimmedLines(const json::object &object, std::string_view key)
{
    json::array out;
    const json::value *value = object.if_contains(key);
    if (!value || !value->is_array())
        return out;
    for (const json::value &element : value->get_array()) {
        const QString line = textOf(&element).trimmed();
        if (!line.isEmpty())
            out.emplace_back(kit::jsonString(line));
    }
    return out;
}

// Returns a reference, so the fallback must outlive the call: hence the static empty object, used
// when the key is absent or holds another type. Otherwise the reference points into the argument
// and is valid only while that object lives unchanged.
const json::object &objectAt(const json::object &object, std::string_view key)
{
    static const json::object empty;
    const json::value *value = object.if_contains(key);
    return value && value->is_object() ? value->get_object() : empty;
}

// Same contract as objectAt; a caller can loop over the result without a check, since a missing or
// mistyped value gives zero turns.
const json::array &arrayAt(const json::object &object, std::string_view key)
{
    static const json::array empty;
    const json::value *value = object.if_contains(key);
    return value && value->is_array() ? value->get_array() : empty;
}

// Writes every field of the section in table order, whether or not the entry has it, so saved
// entries of a section share one shape. A certification holding only {"name": " CCNA ", "date": "
// "} becomes {"name": "CCNA", "issuer": "", "date": null, "url": ""}.
json::object buildEntry(const CvSectionSpec &section, const json::object &entry)
{
    json::object out;
    for (const CvFieldSpec &field : section.fields) {
        switch (field.kind) {
        case K::flag:
            out[field.key] = flagOf(entry, field.key);
            break;
        case K::lines:
            out[field.key] = trimmedLines(entry, field.key);
            break;
        case K::text:
        case K::multi:
        case K::choice: {
            // A choice is not checked against its list: a code the table does not know is trimmed
            // and sent back, so a save does not erase it.
            const QString value = trimmedText(entry, field.key);
            if (field.optionalDate && value.isEmpty())
                out[field.key] = nullptr;
            else
                out[field.key] = kit::jsonString(value);
            break;
        }
        }
    }
    // Extra keys are copied as they are, without trimming or conversion, and are left out when
    // absent or null. They come after the table's fields because the object keeps insertion order.
    for (const char *extra : section.extraKeys) {
        const json::value *value = entry.if_contains(extra);
        if (value && !value->is_null())
            out[extra] = *value;
    }
    return out;
}

} // namespace

// Built on the first call and never changed afterwards, so references to it, and the pointers
// cvSection returns into it, stay valid until the program ends.
const std::vector<CvSectionSpec> &cvSections()
{
    static const std::vector<CvSectionSpec> sections = makeSections();
    return sections;
}

// Compares the text of the keys, not their addresses. Null for a key outside the table, including
// body keys such as "identity" or "interests" that are not entry sections.
const CvSectionSpec *cvSection(std::string_view key)
{
    for (const CvSectionSpec &section : cvSections())
        if (key == section.key)
            return &section;
    return nullptr;
}

// Derived from the label table, so adding a row to kTemplates adds the template to the ids as
// well.
const QStringList &cvTemplateIds()
{
    static const QStringList ids = kit::codeLabelCodes(kTemplates);
    return ids;
}

const QStringList &cvLanguageCodes()
{
    static const QStringList codes{QStringLiteral("fr"), QStringLiteral("en")};
    return codes;
}

QString cvTemplateLabel(const text::AppLocalizations &l, const QString &id) { return kit::codeLabelOr(l, kTemplates, id); }
QString cvSectionTitle(const text::AppLocalizations &l, const QString &key) { return kit::codeLabelOr(l, kSectionTitles, key); }
QString cvFieldLabel(const text::AppLocalizations &l, const QString &key) { return kit::codeLabelOr(l, kFieldLabels, key); }

// The field key is needed because codes alone do not tell the field: "language" is a skill group
// here and a field or section key elsewhere.
QString cvChoiceLabel(const text::AppLocalizations &l, const QString &fieldKey, const QString &value)
{
    if (fieldKey == QLatin1String("group"))
        return kit::codeLabelOr(l, kGroupChoices, value);
    return kit::codeLabelOr(l, kOtherChoices, value);
}

// An unknown code is shown as it stands, so a document in another language still gets a visible
// label.
QString cvLanguageLabel(const text::AppLocalizations &l, const QString &code)
{
    if (code == QLatin1String("fr"))
        return l.pick("Français", "French");
    if (code == QLatin1String("en"))
        return l.pick("Anglais", "English");
    return code;
}

// Each section's title field is a text, so a new entry starts untitled by cvEntryUntitled and
// stays out of saves until the user types a title.
json::object newCvEntry(const CvSectionSpec &section)
{
    json::object entry;
    for (const CvFieldSpec &field : section.fields) {
        switch (field.kind) {
        case K::flag:
            entry[field.key] = false;
            break;
        case K::lines:
            entry[field.key] = json::array{};
            break;
        case K::choice: {
            // The language level is recognised by its choices, not by section or key: "level" also
            // exists in skills, where B2 is not offered and the new value is "".
            const bool hasB2 = std::find(field.choices.begin(), field.choices.end(), QStringLiteral("B2")) != field.choices.end();
            entry[field.key] = hasB2 ? "B2" : std::string_view(field.key) == "group" ? "technical" : "";
            break;
        }
        case K::text:
        case K::multi:
            entry[field.key] = "";
            break;
        }
    }
    return entry;
}

bool cvEntryUntitled(const CvSectionSpec &section, const json::object &entry)
{
    return trimmedText(entry, section.titleField).isEmpty();
}

// The order of the assignments below is the key order of the body, so moving one moves its key:
// summary, goals, references_on_request, identity, the ten section arrays, then interests. The
// argument is only read; the editor's copy keeps its untrimmed texts and untitled entries.
CvData buildCvData(const CvData &data)
{
    CvData out;
    out["summary"] = kit::jsonString(trimmedText(data, "summary"));
    out["goals"] = kit::jsonString(trimmedText(data, "goals"));
    out["references_on_request"] = flagOf(data, "references_on_request");

    // With no identity in the data, the body still gets the six texts as "" and an empty links
    // array.
    const json::object &identity = objectAt(data, "identity");
    json::object builtIdentity;
    for (const char *key : {"full_name", "headline", "email", "phone", "city", "country"})
        builtIdentity[key] = kit::jsonString(trimmedText(identity, key));
    json::array links;
    for (const json::value &link : arrayAt(identity, "links")) {
        if (!link.is_object())
            continue;
        // The address decides whether a link is kept: a label alone is dropped, while an address
        // without a label is saved with the label "".
        const QString url = trimmedText(link.get_object(), "url");
        if (url.isEmpty())
            continue;
        links.emplace_back(json::object{{"label", kit::jsonString(trimmedText(link.get_object(), "label"))},
                                        {"url", kit::jsonString(url)}});
    }
    builtIdentity["links"] = std::move(links);
    out["identity"] = std::move(builtIdentity);

    for (const CvSectionSpec &section : cvSections()) {
        json::array entries;
        // The is_object test has to come first, since get_object requires the value to be an
        // object. Other elements are skipped.
        for (const json::value &entry : arrayAt(data, section.key))
            if (entry.is_object() && !cvEntryUntitled(section, entry.get_object()))
                entries.emplace_back(buildEntry(section, entry.get_object()));
        // Set even when no entry survived, so deleting the last entry sends an empty array rather
        // than omitting the section.
        out[section.key] = std::move(entries);
    }
    out["interests"] = trimmedLines(data, "interests");
    return out;
}

// Replaces character by character, so the title keeps its length: "Dev C/C++" with "pdf" gives
// "Dev C-C++.pdf".
QString cvExportFileName(const QString &title, const QString &format)
{
    QString name = title;
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    return name + QLatin1Char('.') + format;
}

// Serves both the list items and the single document. The fallbacks repeat the defaults of the
// CvDocument struct, so change them together. An answer without "data" gives an empty body, not a
// failure.
CvDocument readCvDocument(const json::object &object)
{
    CvDocument document;
    document.id = kit::readStringOr(object, "id");
    document.title = kit::readStringOr(object, "title");
    document.templateId = kit::readStringOr(object, "template", QStringLiteral("ats_classic"));
    document.language = kit::readStringOr(object, "language", QStringLiteral("fr"));
    document.versions = int(kit::readCount(object, "versions").value_or(1));
    document.updatedAt = kit::readDate(object, "updated_at");
    document.data = kit::readMapOrEmpty(object, "data");
    return document;
}

CvDocuments readCvDocuments(const json::object &object)
{
    return kit::readEach<CvDocument>(kit::readItems(object), readCvDocument);
}

namespace {

// Each call on one document takes its path from here, which keeps the encoding of the id in one
// place.
QString documentPath(const QString &id) { return QStringLiteral("/cv/documents/") + engine::encodePathSegment(id); }

// Bodies are made outside the coroutines: g++ 12 mishandles initializer lists inside one.
json::value newDocumentBody(const NewCvDocument &document)
{
    json::object body;
    body["title"] = kit::jsonString(document.title);
    body["template"] = kit::jsonString(document.templateId);
    body["language"] = kit::jsonString(document.language);
    // An unset source or data is left out of the body altogether, not sent as null. A given data
    // map goes as the caller made it; buildCvData is not applied here.
    if (document.source)
        body["source"] = kit::jsonString(*document.source);
    if (document.data)
        body["data"] = *document.data;
    return body;
}

} // namespace

// The data is always the whole body, never a difference, so what the working copy lacks goes out
// as blank. A title of spaces only adds no "title" key; the other three keys are always present.
json::object cvSaveBody(const QString &title, const QString &templateId, const QString &language, const CvData &working)
{
    json::object body;
    const QString trimmed = title.trimmed();
    if (!trimmed.isEmpty())
        body["title"] = kit::jsonString(trimmed);
    body["template"] = kit::jsonString(templateId);
    body["language"] = kit::jsonString(language);
    body["data"] = buildCvData(working);
    return body;
}

namespace api {

// The coroutines here take their parameters by value: the frame then owns copies that outlive each
// suspension, where a reference could dangle once the caller has moved on. The copied shared
// pointer also keeps the client alive until the answer is in.
QCoro::Task<CvDocuments> fetchCvDocuments(Client client)
{
    co_return readCvDocuments(co_await client->getJson(QStringLiteral("/cv/documents")));
}

QCoro::Task<CvDocument> fetchCvDocument(Client client, QString id)
{
    co_return readCvDocument(co_await client->getJson(documentPath(id)));
}

// Gives an empty string when the answer carries no id, so a caller that opens the new document
// should expect that case.
QCoro::Task<QString> createCvDocument(Client client, NewCvDocument document)
{
    const json::value body = newDocumentBody(document);
    const json::object answer = co_await client->postJson(QStringLiteral("/cv/documents"), body);
    co_return kit::readStringOr(answer, "id");
}

QCoro::Task<> deleteCvDocument(Client client, QString id) { co_await client->deleteRequest(documentPath(id)); }

QCoro::Task<> updateCvDocument(Client client, QString id, json::object body)
{
    co_await client->putJson(documentPath(id), json::value(std::move(body)));
}

// The format is appended as the file extension: id "12" and "pdf" ask for
// /cv/documents/12/export.pdf.
QCoro::Task<QByteArray> fetchCvExport(Client client, QString id, QString format)
{
    co_return co_await client->getBytes(documentPath(id) + QStringLiteral("/export.") + format);
}

// Only hands back the proposal, as the engine sent it; making a document of it takes a separate
// createCvDocument call.
QCoro::Task<CvData> createCvImport(Client client, QByteArray bytes, QString fileName)
{
    const json::object answer = co_await client->uploadFile(QStringLiteral("/cv/import-file"), bytes, fileName);
    co_return kit::readMapOrEmpty(answer, "proposal");
}

} // namespace api

namespace {

// The list as the engine has it once the edits left by earlier editors went (or failed
// again: the list is not held up by them).
QCoro::Task<CvDocuments> fetchListAfterPending(cells::Ref ref)
{
    auto client = engine::requireEngineClient(ref);
    // The local shared pointer keeps the pending saves alive while the coroutine is suspended in
    // sendAll.
    const std::shared_ptr<CvPendingSaves> pending = ref.read(cvPendingSavesProvider);
    if (!pending->empty()) {
        QCoro::Task<> sending = pending->sendAll();
        co_await std::move(sending);
    }
    // Started only after the sending has ended; side by side, the list could still show the title
    // or date from before those edits.
    QCoro::Task<CvDocuments> fetching = api::fetchCvDocuments(client);
    co_return co_await std::move(fetching);
}

// A document is read only after the edits an earlier editor left for it went: an editor
// made from an older copy would lose them, and its next save would undo them.
QCoro::Task<CvDocument> fetchDocumentAfterPending(cells::Ref ref, QString id)
{
    auto client = engine::requireEngineClient(ref);
    const std::shared_ptr<CvPendingSaves> pending = ref.read(cvPendingSavesProvider);
    // Only this document's edits matter here, so those waiting for other documents do not delay
    // the opening; the list, by contrast, sends them all.
    if (pending->has(id)) {
        QCoro::Task<> sending = pending->sendNow(id);
        co_await std::move(sending);
    }
    QCoro::Task<CvDocument> fetching = api::fetchCvDocument(client, id);
    co_return co_await std::move(fetching);
}

} // namespace

// The pending-saves provider is read inside the coroutine, when a fetch runs, and not while these
// globals are constructed, so the order in which the globals of different sources are initialised
// does not matter.
const cells::FutureProvider<CvDocuments> cvDocumentsProvider{"cvDocuments", &fetchListAfterPending, cells::AutoDispose};

// The id is the family's key and is passed on to the fetch, so each document has its own read and
// its own pending check.
const cells::FutureFamily<QString, CvDocument> cvDocumentProvider{"cvDocument", &fetchDocumentAfterPending, cells::AutoDispose};

} // namespace tsy::cv
