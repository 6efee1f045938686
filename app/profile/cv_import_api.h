// A CV file read by the engine into candidate profile items, the review of each item and
// the kept ones added to the profile: the records, their readers, the texts made from an
// item's values and the /cv-imports calls, each given the engine client.
// An item's values stay in the engine's JSON (key order, lists, numbers and objects as they
// came) inside CvImportPayload; widgets read and change them only through the functions here.
#pragma once

#include "platform/text/text.h"
#include "profile/profile_api.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace boost::json {
class object;
}

namespace tsy::profile {

// The extracted values of an item: a JSON object as text, kept whole.
struct CvImportPayload {
    QByteArray json = QByteArrayLiteral("{}");
    bool operator==(const CvImportPayload &) const = default;
};

struct CvImportItem {
    std::optional<std::int64_t> id; // nothing when the engine sent none
    QString itemType;
    CvImportPayload payload;
    QString decision;
    double confidence = 0;
    bool operator==(const CvImportItem &) const = default;
};

struct CvImport {
    QString id;
    std::vector<CvImportItem> items;
    bool operator==(const CvImport &) const = default;
};

// The upload's and every decision's answer; a value of the wrong type throws kit::JsonTypeError.
CvImport readCvImport(const boost::json::object &answer);
CvImportItem readCvImportItem(const boost::json::object &object);

// The items grouped by type: the groups in the order of each type's first item, each
// keeping its items' order.
using CvImportGroup = std::pair<QString, std::vector<CvImportItem>>;
std::vector<CvImportGroup> groupCvImportItems(const std::vector<CvImportItem> &items);
// The title of a group ("Skills" / "Compétences"); an unknown type is shown as it is.
QString cvImportGroupTitle(const text::AppLocalizations &l, const QString &itemType);

// A kept skill item that names skills the profile holds already, or that a kept item before it
// names, compared without case or accents: `payload` keeps only its other names; with none
// left, nothing (the item is then rejected rather than added twice).
struct CvImportSkillChange {
    CvImportItem item;
    std::optional<CvImportPayload> payload;
};
std::vector<CvImportSkillChange> cvImportSkillsAlreadyHeld(const CvImport &import, const QStringList &held);

// The first line of an item: its values that are not null, false or empty, each by its
// text form (a list's elements joined with ", ") passed through `shown` with its key (which
// may give a code's label), in the payload's order, joined with " · ".
QString cvImportItemLine(const CvImportPayload &payload,
                         const std::function<QString(const QString &key, const QString &text)> &shown = {});
// "Extraction confidence: 80%" / "Confiance de l'extraction : 80 %", rounded half away from zero.
QString cvImportConfidenceText(const text::AppLocalizations &l, double confidence);
// "No item added to the profile", "1 item added…", "n items added…".
QString cvImportAppliedText(const text::AppLocalizations &l, std::int64_t applied);

// One text field of the edit dialog.
struct CvImportField {
    enum class Kind { text, number, list };
    QString key;
    QString text; // a list: one element per line
    Kind kind = Kind::text;
};
// The fields of the payload's values that can be edited as text, in its order: texts, numbers,
// nulls and lists of texts and numbers. True, false, objects and lists holding anything else
// are not shown.
std::vector<CvImportField> cvImportEditFields(const CvImportPayload &payload);
// The payload with each shown key replaced by its field's text, trimmed: empty → null; a list
// → its non-empty trimmed lines; a number → a number while the text reads as one (else the
// text). Keys not shown stay exactly as they were.
CvImportPayload cvImportEditedPayload(const CvImportPayload &payload, const QHash<QString, QString> &texts);

// POST /cv-imports (multipart): the file under its name, keep_file and use_ai as "true"/"false".
QCoro::Task<CvImport> uploadCvFile(std::shared_ptr<engine::EngineClient> client, QByteArray bytes, QString fileName, bool keepFile, bool useAi);
// PUT /cv-imports/{id}/items/{item id} with the decision and, when given, the payload; the
// import as it is now. An empty import id or an item without an id fails before anything is sent.
QCoro::Task<CvImport> updateCvImportItem(std::shared_ptr<engine::EngineClient> client, QString importId, std::optional<std::int64_t> itemId,
                                         QString decision, std::optional<CvImportPayload> payload);
// POST /cv-imports/{id}/apply: the number of items added.
QCoro::Task<std::int64_t> applyCvImportItems(std::shared_ptr<engine::EngineClient> client, QString importId);
// DELETE /cv-imports/{id}.
QCoro::Task<> deleteCvImport(std::shared_ptr<engine::EngineClient> client, QString importId);

} // namespace tsy::profile
