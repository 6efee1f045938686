#include "cv_store.h"

#include "docx_document.h"
#include "pdf_document.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

QString cvText(const json::object &object, std::string_view key, const QString &fallback = {})
{
    const json::value *value = object.if_contains(key);
    if (!value || !value->is_string())
        return fallback;
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

json::string cvJsonText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

CvAnswer cvProblem(int status, const char *code, const char *detail)
{
    return {status, json::object{{"code", code}, {"detail", detail}, {"status", status}}, {}, {}};
}

QString cvNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

json::object cvSummaryOf(const CvDouble::Document &document)
{
    return {{"id", cvJsonText(document.id)},
            {"title", cvJsonText(document.title)},
            {"template", cvJsonText(document.templateId)},
            {"language", cvJsonText(document.language)},
            {"versions", document.versions.size()},
            {"updated_at", cvJsonText(document.updatedAt)}};
}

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
    lines << cvText(document.data, "summary");
    return lines;
}

} // namespace

CvDouble::CvDouble()
{
    profile = json::object{
        {"summary", "Ingénieure logiciel, dix ans de C++ et de Qt."},
        {"identity", json::object{{"full_name", "Camille Martin"},
                                  {"headline", "Ingénieure logiciel"},
                                  {"email", "camille@example.com"},
                                  {"phone", ""},
                                  {"city", "Lyon"},
                                  {"country", "France"},
                                  {"links", json::array{}}}},
        {"experience", json::array{json::object{{"title", "Développeuse C++"},
                                                {"organization", "Atelier Nord"},
                                                {"location", "Lyon"},
                                                {"start", "2019"},
                                                {"end", nullptr},
                                                {"current", true},
                                                {"bullets", json::array{"Moteur de rendu"}}}}},
        {"skills", json::array{json::object{{"name", "C++"}, {"group", "technical"}, {"level", "expert"},
                                            {"esco_uri", "http://data.europa.eu/esco/skill/cpp"}}}},
        {"languages", json::array{json::object{{"language", "Anglais"}, {"level", "C1"}}}},
        {"interests", json::array{"Escalade"}},
    };
}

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
    document.id = QStringLiteral("cv-%1").arg(nextId_++);
    document.title = cvText(in, "title");
    document.templateId = cvText(in, "template", QStringLiteral("ats_classic"));
    document.language = cvText(in, "language", QStringLiteral("fr"));
    document.updatedAt = cvNow();
    if (const json::value *data = in.if_contains("data"); data && data->is_object())
        document.data = data->get_object();
    else if (cvText(in, "source") == QLatin1String("profile"))
        document.data = profile;
    document.versions.push_back({1, QStringLiteral("created"), document.updatedAt, document.data});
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
    if (in.contains("template"))
        document->templateId = cvText(in, "template", document->templateId);
    if (in.contains("language"))
        document->language = cvText(in, "language", document->language);
    if (const json::value *data = in.if_contains("data"); data && data->is_object())
        document->data = data->get_object();
    document->updatedAt = cvNow();
    const int number = document->versions.empty() ? 1 : document->versions.back().number + 1;
    document->versions.push_back({number, QStringLiteral("manual"), document->updatedAt, document->data});
    return {200, cvWholeOf(*document), {}, {}};
}

CvAnswer CvDouble::remove(const QString &id)
{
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
    if (format == QLatin1String("pdf")) {
        answer.bytes = renderPdf(it->title, cvLinesOf(*it));
        answer.contentType = "application/pdf";
    } else {
        answer.bytes = docxOf(it->title, cvLinesOf(*it).join(QLatin1Char('\n')));
        answer.contentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    }
    return answer;
}

CvAnswer CvDouble::importFile(const std::vector<FormPart> &parts) const
{
    const auto file = std::find_if(parts.begin(), parts.end(), [](const FormPart &p) { return p.name == QLatin1String("file"); });
    if (file == parts.end())
        return cvProblem(422, "validation_error", "a file is needed");
    if (proposalOverride) {
        json::object answer{{"file_name", cvJsonText(file->fileName)}};
        if (!proposalOverride->is_null())
            answer["proposal"] = *proposalOverride;
        return {200, std::move(answer), {}, {}};
    }
    // A text file: its first line is the name, the rest the summary.
    const QStringList lines = QString::fromUtf8(file->data).split(QLatin1Char('\n'));
    const QString name = lines.value(0).trimmed();
    const QString summary = lines.mid(1).join(QLatin1Char(' ')).trimmed();
    json::object proposal{{"summary", cvJsonText(summary)},
                          {"identity", json::object{{"full_name", cvJsonText(name)}, {"links", json::array{}}}}};
    return {200, json::object{{"file_name", cvJsonText(file->fileName)}, {"proposal", std::move(proposal)}}, {}, {}};
}

} // namespace tsy::enginedouble
