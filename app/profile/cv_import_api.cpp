/*
 * Reads the engine's answers about a CV import into records and turns the user's changes back into
 * request bodies. The upload and each item update answer with an import that readCvImport() reads;
 * every item's values are stored as serialized JSON. The functions that show, compare or edit
 * those values parse them with payloadObject() and write them with payloadOf(). Editing goes
 * through cvImportEditFields(), then cvImportEditedPayload() lays the typed texts over the same
 * payload by key. No state is shared between calls.
 */
#include "profile/cv_import_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/folded.h"
#include "kit/format/code_labels.h"
#include "kit/format/count_text.h"
#include "kit/format/json_readers.h"
#include "kit/format/labelled.h"

#include <QSet>

#include <boost/json.hpp>

#include <cmath>

namespace tsy::profile {

namespace {

namespace json = boost::json;

const kit::CodeLabel kGroupTitles[] = {
    {"identity", "Identité", "Identity"},
    {"education", "Formation", "Education"},
    {"experience", "Expérience", "Experience"},
    {"skill", "Compétences", "Skills"},
    {"language", "Langues", "Languages"},
    {"certification", "Certifications", "Certifications"},
    {"link", "Liens", "Links"},
};

// Text that does not parse, or parses to something other than an object such as `[1]`, reads as an
// empty object: the item's line is then empty, it has no edit fields, and its edited payload comes
// out as `{}`.
json::object payloadObject(const CvImportPayload &payload)
{
    boost::system::error_code error;
    json::value v = json::parse(std::string_view(payload.json.constData(), std::size_t(payload.json.size())), error);
    if (error || !v.is_object())
        return {};
    return std::move(v.get_object());
}

CvImportPayload payloadOf(const json::object &object)
{
    return {QByteArray::fromStdString(json::serialize(object))};
}

bool isScalar(const json::value &v) { return v.is_string() || v.is_number(); }

// A value the first line leaves out: null, false, or nothing once written as text.
QString shownText(const json::value &v)
{
    if (v.is_null() || (v.is_bool() && !v.get_bool()))
        return {};
    // Lists and objects are flattened by recursion, an object giving its values without their
    // keys. Empty parts are dropped, so `["SQL", null, ["Go"]]` reads "SQL, Go" with no stray
    // separator.
    if (v.is_array() || v.is_object()) {
        QStringList parts;
        const auto add = [&parts](const json::value &element) {
            const QString t = shownText(element);
            if (!t.isEmpty())
                parts << t;
        };
        if (v.is_array())
            for (const auto &element : v.get_array())
                add(element);
        else
            for (const auto &field : v.get_object())
                add(field.value());
        return parts.join(QStringLiteral(", "));
    }
    return kit::jsonTextForm(v).trimmed();
}

// An empty list passes, since all_of holds for no elements; it gets an empty field in which lines
// can be typed.
bool editableList(const json::array &list)
{
    return std::all_of(list.begin(), list.end(), [](const json::value &e) { return isScalar(e); });
}

json::value numberOrText(const QString &text)
{
    bool whole = false;
    const qlonglong n = text.toLongLong(&whole);
    if (whole)
        return std::int64_t(n);
    bool real = false;
    const double d = text.toDouble(&real);
    if (real && std::isfinite(d))
        return d;
    return kit::jsonString(text);
}

QString itemPath(const QString &importId) { return QStringLiteral("/cv-imports/") + engine::encodePathSegment(importId); }

} // namespace

CvImportItem readCvImportItem(const json::object &object)
{
    CvImportItem item;
    item.id = kit::readInt(object, "id");
    item.itemType = kit::readStringOr(object, "item_type");
    item.payload = payloadOf(kit::readMapOrEmpty(object, "payload"));
    item.decision = kit::readStringOr(object, "decision");
    item.confidence = kit::readDouble(object, "confidence").value_or(0);
    return item;
}

CvImport readCvImport(const json::object &answer)
{
    CvImport out;
    out.id = kit::readStringOr(answer, "id");
    for (const json::object &item : kit::readMapList(answer, "items"))
        out.items.push_back(readCvImportItem(item));
    return out;
}

// Each item joins the group of its type or opens a new one at the end: skill, link, skill gives
// skill with two items, then link with one.
std::vector<CvImportGroup> groupCvImportItems(const std::vector<CvImportItem> &items)
{
    std::vector<CvImportGroup> groups;
    for (const CvImportItem &item : items) {
        auto group = std::find_if(groups.begin(), groups.end(), [&item](const CvImportGroup &g) { return g.first == item.itemType; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {item.itemType, {}});
        group->second.push_back(item);
    }
    return groups;
}

QString cvImportGroupTitle(const text::AppLocalizations &l, const QString &itemType)
{
    return kit::codeLabelOr(l, kGroupTitles, itemType);
}

// `known` begins with the held skills and grows with each name kept, so the result depends on the
// items' order. With "Python" held, an accepted item naming "python" and "SQL" is reported with
// "SQL" only, and a later one naming just "sql" is reported without a payload. Items neither
// accepted nor edited add nothing to `known`.
std::vector<CvImportSkillChange> cvImportSkillsAlreadyHeld(const CvImport &import, const QStringList &held)
{
    QSet<QString> known;
    for (const QString &name : held)
        known.insert(kit::folded(name));
    std::vector<CvImportSkillChange> changes;
    for (const CvImportItem &item : import.items) {
        const bool kept = item.decision == QLatin1String("accepted") || item.decision == QLatin1String("edited");
        if (!kept || item.itemType != QLatin1String("skill"))
            continue;
        json::object payload = payloadObject(item.payload);
        bool changed = false;
        int left = 0;
        // A list of names, or one name: each kept only while no skill before it is the same.
        const auto keep = [&](const json::value &name) {
            // Anything but a string stays in place without counting in `left`, so it cannot save
            // an item whose names were all dropped.
            if (!name.is_string())
                return true;
            const QString key = kit::folded(kit::jsonTextForm(name));
            if (key.isEmpty() || known.contains(key)) {
                changed = true;
                return false;
            }
            known.insert(key);
            ++left;
            return true;
        };
        // The list is checked before `name`, so when both hold the same skill the one in the list
        // stays.
        if (auto *names = payload.if_contains("names"); names && names->is_array()) {
            json::array remaining;
            for (const json::value &name : names->get_array())
                if (keep(name))
                    remaining.push_back(name);
            *names = std::move(remaining);
        }
        if (auto *name = payload.if_contains("name"); name && name->is_string() && !keep(*name))
            *name = nullptr;
        if (!changed)
            continue;
        std::optional<CvImportPayload> rest;
        if (left > 0)
            rest = payloadOf(payload);
        changes.push_back({item, std::move(rest)});
    }
    return changes;
}

QString cvImportItemLine(const CvImportPayload &payload, const std::function<QString(const QString &key, const QString &text)> &shown)
{
    QStringList parts;
    for (const auto &field : payloadObject(payload)) {
        const QString t = shownText(field.value());
        if (t.isEmpty())
            continue;
        parts << (shown ? shown(QString::fromUtf8(field.key().data(), qsizetype(field.key().size())), t) : t);
    }
    return parts.join(QStringLiteral(" · "));
}

QString cvImportConfidenceText(const text::AppLocalizations &l, double confidence)
{
    // std::lround rounds halves away from zero.
    const long percent = std::isfinite(confidence) ? std::lround(confidence * 100) : 0;
    const QString n = QString::number(percent);
    return kit::labelled(l, {"Confiance de l'extraction", "Extraction confidence"},
                         l.pick(n + QStringLiteral(" %"), n + QStringLiteral("%")));
}

QString cvImportAppliedText(const text::AppLocalizations &l, std::int64_t applied)
{
    return kit::countText(l, applied, {"Aucun élément ajouté au profil", "No item added to the profile"},
                          {"1 élément ajouté au profil", "1 item added to the profile"},
                          {"%1 éléments ajoutés au profil", "%1 items added to the profile"});
}

std::vector<CvImportField> cvImportEditFields(const CvImportPayload &payload)
{
    // A null gets an empty text field so that a value can be typed. The kind set here later
    // decides how the text is written back.
    std::vector<CvImportField> fields;
    for (const auto &field : payloadObject(payload)) {
        const json::value &v = field.value();
        const QString key = QString::fromUtf8(field.key().data(), qsizetype(field.key().size()));
        if (v.is_null())
            fields.push_back({key, QString(), CvImportField::Kind::text});
        else if (v.is_string())
            fields.push_back({key, kit::jsonTextForm(v), CvImportField::Kind::text});
        else if (v.is_number())
            fields.push_back({key, kit::jsonTextForm(v), CvImportField::Kind::number});
        else if (v.is_array() && editableList(v.get_array())) {
            QStringList lines;
            for (const auto &element : v.get_array())
                lines << kit::jsonTextForm(element);
            fields.push_back({key, lines.join(QLatin1Char('\n')), CvImportField::Kind::list});
        }
    }
    return fields;
}

// The fields are worked out again from the payload before the edit, so the old value's kind
// decides: "2020" typed over a number becomes a number, typed over a string or a null it becomes a
// string. A key missing from `texts` keeps its value.
CvImportPayload cvImportEditedPayload(const CvImportPayload &payload, const QHash<QString, QString> &texts)
{
    json::object out = payloadObject(payload);
    for (const CvImportField &field : cvImportEditFields(payload)) {
        const auto typed = texts.constFind(field.key);
        if (typed == texts.constEnd())
            continue;
        const QString text = typed->trimmed();
        // The key comes from this same object, so operator[] finds it and the value is replaced in
        // place, which keeps the key order.
        json::value &slot = out[field.key.toStdString()];
        if (field.kind == CvImportField::Kind::list) {
            // Each line goes back as a string, and with no line left the list becomes empty rather
            // than null.
            json::array lines;
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                if (!line.trimmed().isEmpty())
                    lines.push_back(kit::jsonString(line.trimmed()));
            }
            slot = std::move(lines);
        } else if (text.isEmpty()) {
            slot = nullptr;
        } else if (field.kind == CvImportField::Kind::number) {
            slot = numberOrText(text);
        } else {
            slot = kit::jsonString(text);
        }
    }
    return payloadOf(out);
}

namespace {
// Both flags travel as the texts "true" or "false".
engine::FormFields uploadFields(bool keepFile, bool useAi)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return {{QStringLiteral("keep_file"), flag(keepFile)}, {QStringLiteral("use_ai"), flag(useAi)}};
}
} // namespace

// The arguments are taken by value because the coroutine can outlive the caller's statement:
// references could dangle while it is suspended, and the shared pointer keeps the client alive
// until the answer is read.
QCoro::Task<CvImport> uploadCvFile(std::shared_ptr<engine::EngineClient> client, QByteArray bytes, QString fileName, bool keepFile, bool useAi)
{
    engine::FormFields fields = uploadFields(keepFile, useAi);
    const json::object answer = co_await client->uploadFile(QString::fromLatin1("/cv-imports"), std::move(bytes),
                                                                 std::move(fileName), std::move(fields));
    co_return readCvImport(answer);
}

QCoro::Task<CvImport> updateCvImportItem(std::shared_ptr<engine::EngineClient> client, QString importId, std::optional<std::int64_t> itemId,
                                         QString decision, std::optional<CvImportPayload> payload)
{
    // Without an id there is no path to send to. The exception is kept in the task and reaches the
    // caller where it awaits.
    if (!itemId)
        throw std::invalid_argument("a CV import item without an id");
    const QString path = itemPath(importId) + QStringLiteral("/items/") + engine::encodePathSegment(QString::number(*itemId));
    json::object body{{"decision", kit::jsonString(decision)}};
    if (payload)
        body["payload"] = payloadObject(*payload);
    const json::object answer = co_await client->putJson(path, json::value(std::move(body)));
    co_return readCvImport(answer);
}

QCoro::Task<std::int64_t> applyCvImportItems(std::shared_ptr<engine::EngineClient> client, QString importId)
{
    const QString path = itemPath(importId) + QStringLiteral("/apply");
    const json::object answer = co_await client->postJson(path);
    // An answer without `applied` counts as 0, which cvImportAppliedText() words as nothing added.
    co_return kit::readInt(answer, "applied").value_or(0);
}

QCoro::Task<> deleteCvImport(std::shared_ptr<engine::EngineClient> client, QString importId)
{
    const QString path = itemPath(importId);
    co_await client->deleteRequest(path);
}

} // namespace tsy::profile
