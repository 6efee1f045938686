// CV documents: the shape of a CV's body as the screens write it, the table of its ten
// entry sections, their French/English vocabularies, the normalisation every save goes
// through, the CvDocument record and the /cv/documents calls. Nothing here shows a widget;
// the body travels as an opaque CvData map whose key order is the engine's.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tsy::engine {
class EngineClient;
}

namespace tsy::cv {

// The body of a CV: what the engine sent, or what the editor holds while the user types.
using CvData = boost::json::object;

enum class CvFieldKind { text, multi, lines, flag, choice };

struct CvFieldSpec {
    const char *key;
    CvFieldKind kind;
    std::vector<QString> choices; // only for choice fields; the first is shown for a missing value
    bool optionalDate = false;    // hint "YYYY or YYYY-MM"; an empty value is saved as null
};

struct CvSectionSpec {
    const char *key;
    const char *titleField; // an entry whose title field is blank is not saved
    std::vector<CvFieldSpec> fields;
    std::vector<const char *> extraKeys; // carried through a save unchanged, shown by no editor
};

// The ten entry sections, in the order of the editor's cards and of a saved body's arrays.
const std::vector<CvSectionSpec> &cvSections();
const CvSectionSpec *cvSection(std::string_view key);

// The template ids in the order of every template menu, and the CV languages.
const QStringList &cvTemplateIds();
const QStringList &cvLanguageCodes();

QString cvTemplateLabel(const text::AppLocalizations &l, const QString &id);
QString cvSectionTitle(const text::AppLocalizations &l, const QString &key);
QString cvFieldLabel(const text::AppLocalizations &l, const QString &key);
QString cvChoiceLabel(const text::AppLocalizations &l, const QString &fieldKey, const QString &value);
QString cvLanguageLabel(const text::AppLocalizations &l, const QString &code);

// A new entry of the section: flags false, lines empty, choices "B2" where offered, else
// "technical" for a group, else ""; texts "". Extra keys are not added.
boost::json::object newCvEntry(const CvSectionSpec &section);

// The body to send, built from the editor's working copy: exactly the keys of a CV body in
// their order, texts trimmed, blank dates null, untitled entries and url-less links left
// out, flags true for true or 1, unknown keys dropped.
CvData buildCvData(const CvData &data);

// An entry whose title field is blank: kept in the editor, left out of every save.
bool cvEntryUntitled(const CvSectionSpec &section, const boost::json::object &entry);

// A file name made of the title and the format: "/", "\" and control characters become "-".
QString cvExportFileName(const QString &title, const QString &format);

// One CV as GET /cv/documents lists it or GET /cv/documents/{id} returns it.
struct CvDocument {
    QString id;
    QString title;
    QString templateId = QStringLiteral("ats_classic");
    QString language = QStringLiteral("fr");
    int versions = 1;
    std::optional<QString> updatedAt;
    CvData data;
};
CvDocument readCvDocument(const boost::json::object &json);
using CvDocuments = kit::ItemReads<CvDocument>;
CvDocuments readCvDocuments(const boost::json::object &json);

// POST /cv/documents: a blank CV or one from the profile (`source`), or one with a body.
struct NewCvDocument {
    QString title;
    QString templateId;
    QString language;
    std::optional<QString> source; // "blank" or "profile"
    std::optional<CvData> data;
};

// PUT /cv/documents/{id}: the title (left out when it is blank after trimming), the
// template, the language and buildCvData of the working copy. Built whole when the save
// starts, from values only, so a save needs no widget.
boost::json::object cvSaveBody(const QString &title, const QString &templateId, const QString &language,
                               const CvData &working);

namespace api {
using Client = std::shared_ptr<engine::EngineClient>;

QCoro::Task<CvDocuments> fetchCvDocuments(Client client);
QCoro::Task<CvDocument> fetchCvDocument(Client client, QString id);
// The new document's id.
QCoro::Task<QString> createCvDocument(Client client, NewCvDocument document);
QCoro::Task<> deleteCvDocument(Client client, QString id);
QCoro::Task<> updateCvDocument(Client client, QString id, boost::json::object body);
// The file's bytes, format "pdf" or "docx".
QCoro::Task<QByteArray> fetchCvExport(Client client, QString id, QString format);
// POST /cv/import-file: the proposal read from the file, {} when the answer has none.
QCoro::Task<CvData> createCvImport(Client client, QByteArray bytes, QString fileName);
} // namespace api

extern const cells::FutureProvider<CvDocuments> cvDocumentsProvider;
// GET /cv/documents/{id}, one cell per document id.
extern const cells::FutureFamily<QString, CvDocument> cvDocumentProvider;

} // namespace tsy::cv
