/*
 * Keeps CV documents in memory, each with its current data and a history of numbered copies of
 * that data, and answers operations on them with a status and JSON or file bytes. Creating,
 * updating, restoring a version and tailoring all add a version; the other answers only read, save
 * for removal. An operation on one CV looks it up by id first and answers 404 without it, before
 * any override set by a test applies. The profile and the saved opportunities come in through two
 * hooks. A snapshot carries the documents and the id counter out as JSON and back.
 */
#include "cv_store.h"

#include "docx_document.h"
#include "document_text.h"
#include "pdf_document.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

// The fallback stands in for a missing key or a value that is not a string. A string that is
// present but empty is returned as it is.
QString cvText(const json::object &object, std::string_view key, const QString &fallback = {})
{
    const json::value *value = object.if_contains(key);
    if (!value || !value->is_string())
        return fallback;
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

json::string cvJsonText(const QString &text)
{
    // The bytes need a name of their own: the view points into them until the JSON string has
    // copied them.
    const QByteArray utf8 = text.toUtf8();
    return json::string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// The status is put in the body as well as in the answer, so a client can read the whole problem
// from the JSON.
CvAnswer cvProblem(int status, const char *code, const char *detail)
{
    return {status, json::object{{"code", code}, {"detail", detail}, {"status", status}}, {}, {}};
}

// UTC to the second, so two changes within one second carry the same time. The order of versions
// therefore rests on their numbers and places, not on this.
QString cvNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

// "versions" is the number of versions, not the versions themselves: a CV created and then updated
// twice shows 3.
json::object cvSummaryOf(const CvDouble::Document &document)
{
    return {{"id", cvJsonText(document.id)},
            {"title", cvJsonText(document.title)},
            {"template", cvJsonText(document.templateId)},
            {"language", cvJsonText(document.language)},
            {"versions", document.versions.size()},
            {"updated_at", cvJsonText(document.updatedAt)}};
}

// Built on the summary so that the list and the single CV cannot disagree on the fields they
// share.
json::object cvWholeOf(const CvDouble::Document &document)
{
    json::object whole = cvSummaryOf(document);
    whole["data"] = document.data;
    return whole;
}

// The lines of a CV as its exports show them: the identity's name and the summary.
QStringList cvLinesOf(const CvDouble::Document &document)
{
    QStringList lines;
    if (const json::value *identity = document.data.if_contains("identity"); identity && identity->is_object())
        lines << cvText(identity->get_object(), "full_name");
    // Added even when empty, so a caller that wants no blank lines has to drop them, as preview
    // does. The summary may also hold line breaks of its own.
    lines << cvText(document.data, "summary");
    return lines;
}

// The entries of a section named by their title field, for a comparison.
QStringList cvTitlesOf(const json::object &data, const char *section, const char *titleField)
{
    // An entry that is an object without a title still gives an empty string, so the list's length
    // tells how many entries there are. Entries that are not objects are left out.
    QStringList titles;
    if (const json::value *entries = data.if_contains(section); entries && entries->is_array())
        for (const json::value &entry : entries->get_array())
            if (entry.is_object())
                titles << cvText(entry.get_object(), titleField);
    return titles;
}

} // namespace

CvDouble::CvDouble() = default;

// The pointer leads into the vector, so it is good only until a document is added or removed. Null
// when no document has the id.
CvDouble::Document *CvDouble::find(const QString &id)
{
    const auto it = std::find_if(documents_.begin(), documents_.end(), [&](const Document &d) { return d.id == id; });
    return it == documents_.end() ? nullptr : &*it;
}

CvAnswer CvDouble::list() const
{
    json::array items;
    for (const Document &document : documents_)
        items.emplace_back(cvSummaryOf(document));
    return {200, json::object{{"items", std::move(items)}}, {}, {}};
}

CvAnswer CvDouble::create(const json::value &body)
{
    if (!body.is_object())
        return cvProblem(422, "validation_error", "body must be an object");
    const json::object &in = body.get_object();
    Document document;
    // The counter only goes up here and remove leaves it alone, so an id is not reused: after cv-1
    // and cv-2, removing cv-2 makes the next one cv-3.
    document.id = QStringLiteral("cv-%1").arg(nextId_++);
    document.title = cvText(in, "title");
    document.templateId = cvText(in, "template", QStringLiteral("ats_classic"));
    document.language = cvText(in, "language", QStringLiteral("fr"));
    document.updatedAt = cvNow();
    // An object sent as "data" wins over the profile. With neither, the CV starts with empty data
    // and is still accepted.
    if (const json::value *data = in.if_contains("data"); data && data->is_object())
        document.data = data->get_object();
    else if (cvText(in, "source") == QLatin1String("profile") && profileData)
        document.data = profileData();
    const bool fromProfile = !in.contains("data") && cvText(in, "source") == QLatin1String("profile");
    // The first version holds its own copy of the data, so the starting state can still be
    // compared and restored after later updates.
    document.versions.push_back({1, fromProfile ? QStringLiteral("imported_profile") : QStringLiteral("created"), document.updatedAt,
                                 document.data});
    documents_.push_back(document);
    return {201, cvWholeOf(documents_.back()), {}, {}};
}

CvAnswer CvDouble::get(const QString &id) const
{
    const auto it = std::find_if(documents_.begin(), documents_.end(), [&](const Document &d) { return d.id == id; });
    if (it == documents_.end())
        return cvProblem(404, "not_found", "no such CV");
    return {200, cvWholeOf(*it), {}, {}};
}

// A partial update: a field absent from the body keeps its value. The lookup comes before the body
// check, so an unknown id answers 404 even with a bad body.
CvAnswer CvDouble::update(const QString &id, const json::value &body)
{
    Document *document = find(id);
    if (!document)
        return cvProblem(404, "not_found", "no such CV");
    if (!body.is_object())
        return cvProblem(422, "validation_error", "body must be an object");
    const json::object &in = body.get_object();
    if (in.contains("title"))
        document->title = cvText(in, "title");
    // The present value is the fallback, so a template that is not a string changes nothing; the
    // language works the same way.
    if (in.contains("template"))
        document->templateId = cvText(in, "template", document->templateId);
    if (in.contains("language"))
        document->language = cvText(in, "language", document->language);
    if (const json::value *data = in.if_contains("data"); data && data->is_object())
        document->data = data->get_object();
    document->updatedAt = cvNow();
    // Counted from the last number rather than from the size, since a loaded snapshot may have
    // gaps: versions 1 and 4 are followed by 5, where the size would give 3.
    const int number = document->versions.empty() ? 1 : document->versions.back().number + 1;
    // Added on each accepted update, even one that changes only the title, in which case the new
    // version has the same data as the one before.
    document->versions.push_back({number, QStringLiteral("manual"), document->updatedAt, document->data});
    return {200, cvWholeOf(*document), {}, {}};
}

CvAnswer CvDouble::remove(const QString &id)
{
    // Searched here rather than with find because erasing needs an iterator. The versions are part
    // of the document and go with it.
    const auto it = std::find_if(documents_.begin(), documents_.end(), [&](const Document &d) { return d.id == id; });
    if (it == documents_.end())
        return cvProblem(404, "not_found", "no such CV");
    documents_.erase(it);
    return {204, nullptr, {}, {}};
}

CvAnswer CvDouble::exportAs(const QString &id, const QString &format) const
{
    const auto it = std::find_if(documents_.begin(), documents_.end(), [&](const Document &d) { return d.id == id; });
    if (it == documents_.end())
        return cvProblem(404, "not_found", "no such CV");
    CvAnswer answer;
    // Anything other than "pdf" is made a DOCX; the routes pass only these two formats.
    if (format == QLatin1String("pdf")) {
        answer.bytes = renderPdf(it->title, cvLinesOf(*it));
        answer.contentType = "application/pdf";
    } else {
        // The DOCX writer takes one text, so the lines the PDF gets as a list are joined here.
        answer.bytes = docxOf(it->title, cvLinesOf(*it).join(QLatin1Char('\n')));
        answer.contentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    }
    return answer;
}

// Only proposes data and stores nothing: a CV comes of it when the client sends the proposal to
// create.
CvAnswer CvDouble::importFile(const std::vector<FormPart> &parts) const
{
    const auto file = std::find_if(parts.begin(), parts.end(), [](const FormPart &p) { return p.name == QLatin1String("file"); });
    if (file == parts.end())
        return cvProblem(422, "validation_error", "a file is needed");
    // Applies before the file is read, so a test can use contents that would be refused, though a
    // part named "file" is still needed. An override of null gives an answer with no "proposal" at
    // all.
    if (proposalOverride) {
        json::object answer{{"file_name", cvJsonText(file->fileName)}};
        if (!proposalOverride->is_null())
            answer["proposal"] = *proposalOverride;
        return {200, std::move(answer), {}, {}};
    }
    const UploadedText read = textOfUpload(file->fileName, file->data);
    // No text means the file was refused, and the reader's own code and detail are passed on. A
    // text that is merely blank gets past this.
    if (!read.text)
        return cvProblem(422, read.refusalCode, read.refusalDetail);
    const std::optional<QString> &text = read.text;
    // The first line is the name, the rest the summary.
    QStringList lines;
    for (const QString &line : text->split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    // Both calls accept a list that is too short, so a blank text gives an empty name and summary.
    // With the lines "Name", "", "Engineer" and "Lyon", the name is "Name" and the summary
    // "Engineer Lyon".
    const QString name = lines.value(0);
    const QString summary = lines.mid(1).join(QLatin1Char(' '));
    json::object proposal{{"summary", cvJsonText(summary)},
                          {"identity", json::object{{"full_name", cvJsonText(name)}, {"links", json::array{}}}}};
    return {200, json::object{{"file_name", cvJsonText(file->fileName)}, {"proposal", std::move(proposal)}}, {}, {}};
}

CvAnswer CvDouble::preview(const QString &id) const
{
    const auto it = std::find_if(documents_.begin(), documents_.end(), [&](const Document &d) { return d.id == id; });
    if (it == documents_.end())
        return cvProblem(404, "not_found", "no such CV");
    // The title becomes a Markdown heading and each experience a list item, as in "# My CV", the
    // name, the summary, "- Developer".
    QStringList lines{QStringLiteral("# ") + it->title};
    for (const QString &line : cvLinesOf(*it))
        if (!line.isEmpty())
            lines << line;
    for (const QString &title : cvTitlesOf(it->data, "experience", "title"))
        lines << QStringLiteral("- ") + title;
    return {200, json::object{{"markdown", cvJsonText(lines.join(QLatin1Char('\n')))}}, {}, {}};
}

CvAnswer CvDouble::quality(const QString &id) const
{
    const auto it = std::find_if(documents_.begin(), documents_.end(), [&](const Document &d) { return d.id == id; });
    if (it == documents_.end())
        return cvProblem(404, "not_found", "no such CV");
    if (qualityOverride)
        return {200, *qualityOverride, {}, {}};
    // A summary of spaces alone counts as missing, so it brings both the warning and the lower
    // completeness.
    const bool summary = !cvText(it->data, "summary").trimmed().isEmpty();
    json::array issues;
    if (!summary)
        issues.emplace_back(json::object{{"severity", "warning"}, {"message", "Add a professional summary."}});
    // An experience without a title still counts, as cvTitlesOf keeps an empty string for it.
    if (cvTitlesOf(it->data, "experience", "title").isEmpty())
        issues.emplace_back(json::object{{"severity", "error"}, {"message", "List at least one experience."}});
    // Only completeness depends on the CV, and only on its summary: 72.6 with one, 35 without. A
    // missing experience adds an issue but moves no score.
    return {200,
            json::object{{"indicators", json::object{{"completeness", summary ? 72.6 : 35}, {"clarity", 80}, {"ats_readability", 64}}},
                         {"issues", std::move(issues)},
                         {"disclaimer", "Indicative scores, computed on this computer."}},
            {},
            {}};
}

CvAnswer CvDouble::versions(const QString &id) const
{
    const auto it = std::find_if(documents_.begin(), documents_.end(), [&](const Document &d) { return d.id == id; });
    if (it == documents_.end())
        return cvProblem(404, "not_found", "no such CV");
    if (versionsOverride)
        return {200, json::object{{"items", *versionsOverride}}, {}, {}};
    json::array items;
    // Walked backwards because versions are appended: the newest comes first in the answer. The
    // data is left out; compare and restore are the ways to reach it.
    for (auto v = it->versions.rbegin(); v != it->versions.rend(); ++v)
        items.emplace_back(json::object{{"version", v->number},
                                        {"origin", cvJsonText(v->origin)},
                                        {"created_at", cvJsonText(v->createdAt)},
                                        {"integrity_ok", v->integrityOk}});
    return {200, json::object{{"items", std::move(items)}}, {}, {}};
}

CvAnswer CvDouble::compare(const QString &id, int a, int b) const
{
    const auto it = std::find_if(documents_.begin(), documents_.end(), [&](const Document &d) { return d.id == id; });
    if (it == documents_.end())
        return cvProblem(404, "not_found", "no such CV");
    if (comparisonOverride)
        return {200, *comparisonOverride, {}, {}};
    // Looks for the number and not the position, as the two can differ after a snapshot is loaded.
    // The pointers stay valid because nothing here changes the versions.
    const auto version = [&](int n) -> const Version * {
        for (const Version &v : it->versions)
            if (v.number == n)
                return &v;
        return nullptr;
    };
    // The order of the arguments alone decides the direction: a = 3 and b = 1 shows what going
    // back to version 1 would change.
    const Version *older = version(a);
    const Version *newer = version(b);
    if (!older || !newer)
        return cvProblem(404, "not_found", "no such version");
    // A section is listed only when it differs, so comparing a version with itself gives an empty
    // array.
    json::array sections;
    const QString before = cvText(older->data, "summary");
    const QString after = cvText(newer->data, "summary");
    if (before != after)
        sections.emplace_back(json::object{{"section", "summary"}, {"before", cvJsonText(before)}, {"after", cvJsonText(after)}});
    // Experiences are compared by title alone. From "Dev", "Lead" to "Lead", "CTO", "CTO" is added
    // and "Dev" removed, so a renamed one appears in both lists, while a new order or a changed
    // description does not show.
    const QStringList was = cvTitlesOf(older->data, "experience", "title");
    const QStringList is = cvTitlesOf(newer->data, "experience", "title");
    json::array added;
    json::array removed;
    for (const QString &title : is)
        if (!was.contains(title))
            added.emplace_back(cvJsonText(title));
    for (const QString &title : was)
        if (!is.contains(title))
            removed.emplace_back(cvJsonText(title));
    if (!added.empty() || !removed.empty())
        sections.emplace_back(json::object{{"section", "experience"}, {"added", std::move(added)}, {"removed", std::move(removed)}});
    return {200, json::object{{"sections", std::move(sections)}}, {}, {}};
}

// Goes back by going forward: the old data is added as a new version and nothing is cut from the
// history. With versions 1 to 3, restoring 1 makes version 4 of origin "restored_from_1". Title,
// template and language stay, as a version holds only data.
CvAnswer CvDouble::restore(const QString &id, int number)
{
    Document *document = find(id);
    if (!document)
        return cvProblem(404, "not_found", "no such CV");
    const auto v = std::find_if(document->versions.begin(), document->versions.end(), [&](const Version &v) { return v.number == number; });
    if (v == document->versions.end())
        return cvProblem(404, "not_found", "no such version");
    // Copied before the push below, which may move the versions and leave the iterator invalid.
    document->data = v->data;
    document->updatedAt = cvNow();
    // The last version can be read without a check, since finding the requested one proves the
    // list is not empty.
    const int next = document->versions.back().number + 1;
    document->versions.push_back({next, QStringLiteral("restored_from_%1").arg(number), document->updatedAt, document->data});
    return {200, cvWholeOf(*document), {}, {}};
}

CvAnswer CvDouble::tailor(const QString &id, const json::value &body)
{
    Document *document = find(id);
    if (!document)
        return cvProblem(404, "not_found", "no such CV");
    // A body that is not an object leaves the target empty. An empty target matches nothing, so it
    // ends in the 422 below.
    const QString target = body.is_object() ? cvText(body.get_object(), "opportunity_id") : QString();
    QString title;
    // Without the hook the loop runs over an empty array. Either array is a temporary that the
    // loop keeps alive until it ends.
    for (const json::value &item : savedItems ? savedItems() : json::array{})
        if (const json::value *opportunity = item.as_object().if_contains("opportunity"); opportunity && opportunity->is_object()
            && cvText(opportunity->get_object(), "id") == target && !target.isEmpty())
            title = cvText(opportunity->get_object(), "title");
    if (title.isEmpty())
        return cvProblem(422, "validation_error", "no such saved opportunity");
    // The source CV is left untouched. The copy takes over its data as it is and gets a new id, a
    // title such as "My CV — Engineer", and a history that starts again at 1.
    Document tailored = *document;
    tailored.id = QStringLiteral("cv-%1").arg(nextId_++);
    tailored.title = document->title + QStringLiteral(" — ") + title;
    tailored.updatedAt = cvNow();
    tailored.versions = {{1, QStringLiteral("tailored"), tailored.updatedAt, tailored.data}};
    // Adding may move the documents, so the pointer to the source must not be used from here on;
    // the answer reads the stored copy instead.
    documents_.push_back(tailored);
    json::object answer{{"cv", cvWholeOf(documents_.back())}};
    // Three cases: with no override a fixed report, with a null one no "report" at all, otherwise
    // the override itself.
    if (!tailorReportOverride)
        answer["report"] = json::object{{"integrity_ok", true},
                                        {"matched_requirements", json::array{"C++", "Qt"}},
                                        {"unmet_requirements", json::array{"Rust"}}};
    else if (!tailorReportOverride->is_null())
        answer["report"] = *tailorReportOverride;
    return {200, std::move(answer), {}, {}};
}

namespace {

// Turns free text into list items, trimmed and without blank lines: "Built APIs", an empty line
// and "Led a team" give two.
json::array linesOf(const QString &text)
{
    json::array lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines.emplace_back(cvJsonText(line.trimmed()));
    return lines;
}

const json::array &arrayAt(const json::object &o, std::string_view key)
{
    // Static so that a reference to it can be returned. In the other case the reference leads into
    // the object passed in, which must outlive its use.
    static const json::array none;
    const json::value *v = o.if_contains(key);
    return v && v->is_array() ? v->get_array() : none;
}

// Takes the integer 1 as well as true, so flags stored as 0 or 1 work too. A missing key, a string
// or another number is false.
bool flagAt(const json::object &o, std::string_view key)
{
    const json::value *v = o.if_contains(key);
    return v && ((v->is_bool() && v->get_bool()) || (v->is_int64() && v->get_int64() == 1));
}

// A missing or empty date becomes null, so an open end is told apart from a text. The text itself
// is passed on without being checked as a date.
json::value dateAt(const json::object &o, std::string_view key)
{
    const QString text = cvText(o, key);
    return text.isEmpty() ? json::value(nullptr) : json::value(cvJsonText(text));
}

} // namespace

// Renames the profile's fields to those of a CV, such as "job_title" to "title", the key that the
// preview, quality and comparison read. It depends only on its arguments.
json::object CvDouble::cvDataOf(const json::object &profile, const QString &email)
{
    json::object general;
    // Without a "general" object the identity is still written, with empty strings for the fields
    // read from it.
    if (const json::value *g = profile.if_contains("general"); g && g->is_object())
        general = g->get_object();
    json::array links;
    for (const json::value &link : arrayAt(profile, "links"))
        if (link.is_object())
            links.emplace_back(json::object{{"label", cvJsonText(cvText(link.get_object(), "kind"))},
                                            {"url", cvJsonText(cvText(link.get_object(), "url"))}});
    json::array experience;
    // An incomplete experience is kept with empty strings for what it lacks; only entries that are
    // not objects are dropped.
    for (const json::value &v : arrayAt(profile, "experiences"))
        if (const json::object *e = v.if_object())
            experience.emplace_back(json::object{{"title", cvJsonText(cvText(*e, "job_title"))},
                                                 {"organization", cvJsonText(cvText(*e, "employer"))},
                                                 {"location", cvJsonText(cvText(*e, "city"))},
                                                 {"start", dateAt(*e, "start_date")},
                                                 {"end", dateAt(*e, "end_date")},
                                                 {"current", flagAt(*e, "is_current")},
                                                 {"bullets", linesOf(cvText(*e, "description"))}});
    json::array education;
    for (const json::value &v : arrayAt(profile, "education"))
        if (const json::object *e = v.if_object())
            education.emplace_back(json::object{{"degree", cvJsonText(cvText(*e, "level"))},
                                                {"field", cvJsonText(cvText(*e, "field_of_study"))},
                                                {"institution", cvJsonText(cvText(*e, "institution"))},
                                                {"location", ""},
                                                {"start", dateAt(*e, "start_date")},
                                                {"end", dateAt(*e, "end_date")},
                                                {"current", flagAt(*e, "is_ongoing")},
                                                {"honours", cvJsonText(cvText(*e, "grade"))},
                                                {"details", linesOf(cvText(*e, "achievements"))}});
    json::array skills;
    // A skill without a name is dropped, as a language without a code is below. Group and level
    // are fixed values, not read from the profile.
    for (const json::value &v : arrayAt(profile, "skills"))
        if (const json::object *e = v.if_object(); e && !cvText(*e, "name").isEmpty())
            skills.emplace_back(json::object{{"name", cvJsonText(cvText(*e, "name"))}, {"group", "technical"}, {"level", ""}});
    json::array languages;
    for (const json::value &v : arrayAt(profile, "languages"))
        if (const json::object *e = v.if_object(); e && !cvText(*e, "language_code").isEmpty())
            languages.emplace_back(json::object{{"language", cvJsonText(cvText(*e, "language_code"))},
                                                {"level", cvJsonText(cvText(*e, "cefr_level"))}});
    json::array projects;
    for (const json::value &v : arrayAt(profile, "projects"))
        if (const json::object *e = v.if_object())
            projects.emplace_back(json::object{{"name", cvJsonText(cvText(*e, "title"))},
                                               {"description", cvJsonText(cvText(*e, "description"))}});
    json::array certifications;
    for (const json::value &v : arrayAt(profile, "certifications"))
        if (const json::object *e = v.if_object())
            certifications.emplace_back(json::object{{"name", cvJsonText(cvText(*e, "name"))},
                                                     {"issuer", cvJsonText(cvText(*e, "issuer"))},
                                                     {"date", dateAt(*e, "obtained_on")}});
    QString summary = cvText(general, "summary_text");
    // The bio steps in when the summary is empty or only spaces: "  " with the bio "Engineer"
    // gives "Engineer".
    if (summary.trimmed().isEmpty())
        summary = cvText(general, "bio");
    // Every section is written even when its array is empty, so a reader finds the same keys
    // whatever the profile holds.
    return json::object{{"summary", cvJsonText(summary.trimmed())},
                        {"identity", json::object{{"full_name", cvJsonText(cvText(general, "full_name"))},
                                                  {"headline", cvJsonText(cvText(general, "current_occupation"))},
                                                  {"email", cvJsonText(email)},
                                                  {"phone", cvJsonText(cvText(general, "contact_phone"))},
                                                  {"city", cvJsonText(cvText(general, "city"))},
                                                  {"country", cvJsonText(cvText(general, "country_code"))},
                                                  {"links", std::move(links)}}},
                        {"experience", std::move(experience)},
                        {"education", std::move(education)},
                        {"skills", std::move(skills)},
                        {"projects", std::move(projects)},
                        {"certifications", std::move(certifications)},
                        {"languages", std::move(languages)},
                        {"interests", json::array{}}};
}

// Holds the full data of every version, which versions() does not give. Hooks and overrides are
// not part of it, so they are not carried over by a restore.
json::object CvDouble::snapshot() const
{
    json::array documents;
    for (const Document &d : documents_) {
        json::array versions;
        for (const Version &v : d.versions)
            versions.emplace_back(json::object{{"number", v.number},
                                               {"origin", cvJsonText(v.origin)},
                                               {"created_at", cvJsonText(v.createdAt)},
                                               {"data", v.data},
                                               {"integrity_ok", v.integrityOk}});
        // The keys must stay the same as those restore(const json::object &) reads, or the field
        // falls back to its default on loading.
        documents.emplace_back(json::object{{"id", cvJsonText(d.id)},
                                            {"title", cvJsonText(d.title)},
                                            {"template", cvJsonText(d.templateId)},
                                            {"language", cvJsonText(d.language)},
                                            {"updated_at", cvJsonText(d.updatedAt)},
                                            {"data", d.data},
                                            {"versions", std::move(versions)}});
    }
    return json::object{{"documents", std::move(documents)}, {"next_id", nextId_}};
}

void CvDouble::restore(const json::object &snapshot)
{
    // Returns a copy, since the empty object used for a missing key is a temporary that no
    // reference could outlive.
    const auto objectAt = [](const json::object &o, std::string_view key) {
        const json::value *v = o.if_contains(key);
        return v && v->is_object() ? v->get_object() : json::object{};
    };
    // Cleared before anything is read, so a snapshot without "documents" leaves the store empty
    // instead of mixing old and new.
    documents_.clear();
    for (const json::value &v : arrayAt(snapshot, "documents")) {
        const json::object *o = v.if_object();
        // A document without an id is skipped, since no request could name it.
        if (!o || cvText(*o, "id").isEmpty())
            continue;
        // The values are matched by position, so their order must follow the order of the members
        // of Document.
        Document d{cvText(*o, "id"), cvText(*o, "title"), cvText(*o, "template", QStringLiteral("ats_classic")),
                   cvText(*o, "language", QStringLiteral("fr")), cvText(*o, "updated_at"), objectAt(*o, "data"), {}};
        // A version without an integer number is dropped, as nothing could refer to it. One
        // without "integrity_ok" counts as intact; if the key is there, it must be true or 1.
        for (const json::value &vv : arrayAt(*o, "versions"))
            if (const json::object *version = vv.if_object(); version && version->contains("number") && version->at("number").is_int64())
                d.versions.push_back({int(version->at("number").get_int64()), cvText(*version, "origin"), cvText(*version, "created_at"),
                                      objectAt(*version, "data"), !version->contains("integrity_ok") || flagAt(*version, "integrity_ok")});
        // Gives the document a first version made from its current data, so that a loaded CV has
        // at least one to list, compare and restore.
        if (d.versions.empty())
            d.versions.push_back({1, QStringLiteral("created"), d.updatedAt, d.data});
        documents_.push_back(std::move(d));
    }
    const json::value *next = snapshot.if_contains("next_id");
    // A missing counter starts at 1 and is then raised past the ids in use: a stored 2 beside a
    // document cv-7 becomes 8. An ending that is not a number reads as 0 and raises nothing.
    nextId_ = next && next->is_int64() ? int(next->get_int64()) : 1;
    // An id kept by a document is never given again.
    for (const Document &d : documents_)
        if (d.id.startsWith(QLatin1String("cv-")))
            nextId_ = std::max(nextId_, d.id.mid(3).toInt() + 1);
}

} // namespace tsy::enginedouble
