/*
 * Turns requests about generated drafts into engine paths, queries and JSON bodies, and the
 * answers back into plain records. The path helpers and body builders feed the coroutines, which
 * wait for the client they are given and pass the JSON to the readers; an export alone stays raw
 * bytes. The client and the strings are taken by value, so a call keeps what it needs across its
 * wait even if the caller has gone. The provider at the end wraps the list call as a cell keyed by
 * the saved opportunity's id.
 */
#include "tracking/drafts_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/code_labels.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"

#include <boost/json.hpp>

#include <array>

namespace tsy::tracking {

namespace json = boost::json;

namespace {

using engine::encodePathSegment;

// The first column is the code the engine gets and sends as doc_type, so changing one breaks the
// match with stored drafts. The row order is also the menu order, because generatedDocTypeOrder is
// taken from this table. A row more than the 7 in the array type does not compile.
constexpr std::array<kit::CodeLabel, 7> docTypes{{
    {"cover_letter", "Lettre de motivation", "Cover letter"},
    {"scholarship_statement", "Lettre de candidature à une bourse", "Scholarship application letter"},
    {"grant_proposal", "Demande de subvention", "Grant application"},
    {"project_summary", "Résumé de projet", "Project summary"},
    {"application_email", "E-mail de candidature", "Application e-mail"},
    {"cv_suggestions", "Suggestions d'adaptation du CV", "CV tailoring suggestions"},
    {"interview_prep", "Préparation d'entretien", "Interview preparation"},
}};

// Shared by createGeneratedDraft and newDraftBody, so the text given to tests and the log has the
// same fields as the body posted.
json::object draftBody(const QString &docType, const QString &language, bool useAi)
{
    return json::object{{"doc_type", kit::jsonString(docType)}, {"language", kit::jsonString(language)}, {"use_ai", useAi}};
}

// Made outside the coroutines: g++ 12 mishandles braced initializers inside one.
json::value versionBody(const QString &content) { return json::object{{"content", kit::jsonString(content)}}; }
json::object formatQuery(const QString &format) { return json::object{{"format", kit::jsonString(format)}}; }

// Only the id is encoded; the callers append their fixed "/versions" or "/export" afterwards, so
// those slashes stay separators.
QString generatedPath(const QString &documentId) { return QStringLiteral("/generated/") + encodePathSegment(documentId); }
QString draftsPath(const QString &savedId)
{
    return QStringLiteral("/saved/") + encodePathSegment(savedId) + QStringLiteral("/generated");
}

} // namespace

// Filled at program start from a constexpr table, so the source is ready in time. Static
// initialisers of other source files must not read this list, as the order between files is not
// fixed.
const QStringList generatedDocTypeOrder = kit::codeLabelCodes(docTypes);

const QStringList draftExportFormats{QStringLiteral("docx"), QStringLiteral("pdf"), QStringLiteral("md")};

QString generatedDocTypeLabel(const text::AppLocalizations &l, const QString &code)
{
    return kit::codeLabelOr(l, docTypes, code);
}

QString draftFlagText(const QString &flag)
{
    // Only a missing colon gives nothing: ":a" has it at index 0 and gives "a", while "k:" gives
    // an empty text.
    const qsizetype colon = flag.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : flag.mid(colon + 1);
}

GeneratedDraft readGeneratedDraft(const json::object &json)
{
    GeneratedDraft d;
    d.id = kit::readStringOr(json, "id");
    d.title = kit::readStringOr(json, "title");
    d.docType = kit::readStringOr(json, "doc_type");
    // A missing version becomes 0, which the drafts card would show as "v0".
    d.currentVersion = kit::readInt(json, "current_version").value_or(0);
    d.updatedAt = kit::readStringOr(json, "updated_at");
    return d;
}

kit::ItemReads<GeneratedDraft> readGeneratedDrafts(const json::object &json)
{
    return kit::readEach<GeneratedDraft>(kit::readItems(json), readGeneratedDraft);
}

GeneratedDocument readGeneratedDocument(const json::object &json)
{
    GeneratedDocument d;
    d.title = kit::readStringOr(json, "title");
    d.currentVersion = kit::readInt(json, "current_version").value_or(0);
    d.content = kit::readStringOr(json, "content");
    // Keeps the order of the answer, which is what makes the first element the latest version for
    // users of the record.
    for (const auto &version : kit::readMapList(json, "versions"))
        d.versions.push_back(DraftVersion{kit::readStringList(version, "integrity_flags")});
    return d;
}

QByteArray newDraftBody(const QString &docType, const QString &language, bool useAi)
{
    return QByteArray::fromStdString(json::serialize(draftBody(docType, language, useAi)));
}

// --- the engine calls

QCoro::Task<kit::ItemReads<GeneratedDraft>> fetchGeneratedDrafts(std::shared_ptr<engine::EngineClient> client, QString savedId)
{
    const json::object answer = co_await client->getJson(draftsPath(savedId));
    co_return readGeneratedDrafts(answer);
}

QCoro::Task<GeneratedDraft> createGeneratedDraft(std::shared_ptr<engine::EngineClient> client, QString savedId, QString docType,
                                                 QString language, bool useAi)
{
    const QString path = draftsPath(savedId);
    const json::object answer = co_await client->postJson(path, json::value(draftBody(docType, language, useAi)));
    co_return readGeneratedDraft(answer);
}

QCoro::Task<GeneratedDocument> fetchGeneratedDocument(std::shared_ptr<engine::EngineClient> client, QString documentId)
{
    const json::object answer = co_await client->getJson(generatedPath(documentId));
    co_return readGeneratedDocument(answer);
}

// Sends the whole text, not a difference, and reads the answer as a full document, so the caller
// needs no second fetch after saving.
QCoro::Task<GeneratedDocument> createDraftVersion(std::shared_ptr<engine::EngineClient> client, QString documentId, QString content)
{
    const QString path = generatedPath(documentId) + QStringLiteral("/versions");
    const json::object answer = co_await client->postJson(path, versionBody(content));
    co_return readGeneratedDocument(answer);
}

QCoro::Task<QByteArray> fetchDraftExport(std::shared_ptr<engine::EngineClient> client, QString documentId, QString format)
{
    const QString path = generatedPath(documentId) + QStringLiteral("/export");
    QByteArray bytes = co_await client->getBytes(path, formatQuery(format));
    co_return bytes;
}

const cells::FutureFamily<QString, kit::ItemReads<GeneratedDraft>> generatedDraftsProvider{
    "generatedDrafts",
    [](cells::Ref ref, QString savedId) { return fetchGeneratedDrafts(engine::requireEngineClient(ref), savedId); },
    cells::AutoDispose};

} // namespace tsy::tracking
