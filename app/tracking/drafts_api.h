// The drafts the engine writes for a saved opportunity (a cover letter, an application
// e-mail, …): their records, readers and engine calls, the document types and the cell of
// one opportunity's drafts. Boost.JSON stays in drafts_api.cpp.
#pragma once

#include "platform/cells/cells.h"
#include "kit/format/item_read.h"
#include "platform/text/text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace boost::json {
class object;
}

namespace tsy::engine {
class EngineClient;
}

namespace tsy::tracking {

// An item of GET /saved/{id}/generated.
struct GeneratedDraft {
    QString id;
    QString title;
    QString docType;
    std::int64_t currentVersion = 0;
    QString updatedAt;
    bool operator==(const GeneratedDraft &) const = default;
};

struct DraftVersion {
    QStringList integrityFlags; // "code:value"
    bool operator==(const DraftVersion &) const = default;
};

// GET /generated/{id}, and the answer of a saved version. `versions` come newest first.
struct GeneratedDocument {
    QString title;
    std::int64_t currentVersion = 0;
    QString content;
    std::vector<DraftVersion> versions;
    bool operator==(const GeneratedDocument &) const = default;
};

// The document types in the order of the creation menu.
extern const QStringList generatedDocTypeOrder;
// The label of a type in the language given; any other code as it is.
QString generatedDocTypeLabel(const text::AppLocalizations &l, const QString &code);
// The formats a draft is exported in, in the order of the editor's buttons.
extern const QStringList draftExportFormats;

// What a warning line shows of a flag: everything after its first colon ("k:a:b" gives
// "a:b"), nothing when it has none.
QString draftFlagText(const QString &flag);

// Readers: lenient (a missing key gives its default); a value of the wrong type throws
// kit::JsonTypeError.
kit::ItemReads<GeneratedDraft> readGeneratedDrafts(const boost::json::object &json);
GeneratedDraft readGeneratedDraft(const boost::json::object &json);
GeneratedDocument readGeneratedDocument(const boost::json::object &json);

// The JSON text of the body of POST /saved/{id}/generated, for tests and the log.
QByteArray newDraftBody(const QString &docType, const QString &language, bool useAi);

// The engine calls. A new draft's record; a version's answer is the document after it.
QCoro::Task<kit::ItemReads<GeneratedDraft>> fetchGeneratedDrafts(std::shared_ptr<engine::EngineClient> client, QString savedId);
QCoro::Task<GeneratedDraft> createGeneratedDraft(std::shared_ptr<engine::EngineClient> client, QString savedId,
                                                 QString docType, QString language, bool useAi);
QCoro::Task<GeneratedDocument> fetchGeneratedDocument(std::shared_ptr<engine::EngineClient> client, QString documentId);
QCoro::Task<GeneratedDocument> createDraftVersion(std::shared_ptr<engine::EngineClient> client, QString documentId,
                                                  QString content);
// The file of a draft; `format`: "docx", "pdf" or "md".
QCoro::Task<QByteArray> fetchDraftExport(std::shared_ptr<engine::EngineClient> client, QString documentId, QString format);

// The drafts of one saved opportunity, by its id; dropped when unwatched, fetched again
// with a new engine client.
extern const cells::FutureFamily<QString, kit::ItemReads<GeneratedDraft>> generatedDraftsProvider;

} // namespace tsy::tracking
