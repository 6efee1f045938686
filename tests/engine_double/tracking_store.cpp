/*
 * Keeps saved opportunities and their applications as JSON records and answers requests by
 * checking the body, changing the record and returning it. A saved item refers to its application
 * by id, and the application lists documents whose bytes lie in a separate map, so a deletion has
 * to clear them all. The order list and the map of saved items must hold the same ids, since walks
 * go through the first and read the second. Restoring a snapshot has to come before the first
 * request, or the sample items are seeded first.
 */
#include "tracking_store.h"

#include "answer_json.h"

#include "multipart.h"

#include <QDate>
#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <array>
#include <utility>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {


// An empty text counts as a text, which lets a contact field be cleared with "". A missing key, a
// null or a number does not.
bool isText(const json::object &object, std::string_view key)
{
    const auto *v = object.if_contains(key);
    return v && v->is_string();
}

SearchAnswer ok(json::value body, int status = 200) { return SearchAnswer{status, std::move(body), {}, {}}; }
SearchAnswer noContent() { return SearchAnswer{204, json::object{}, QByteArray(), "application/json"}; }
SearchAnswer notFound(const char *what) { return searchError(404, "not_found", QStringLiteral("no such %1").arg(QLatin1String(what))); }
SearchAnswer invalid(const QString &detail) { return searchError(422, "validation_error", detail); }

// Which status may follow which: the one table of the double.
const std::vector<std::pair<const char *, std::vector<const char *>>> &transitionTable()
{
    // Built on the first call and then shared. No row names its own status, so repeating a status
    // is refused, and "discovered" and "expired" stand in no right-hand list, so no move leads to
    // them. The order of the rows and codes is also the order in which clients and tests see them.
    static const std::vector<std::pair<const char *, std::vector<const char *>>> table{
        {"discovered", {"to_review", "preparing", "withdrawn", "archived"}},
        {"to_review", {"preparing", "withdrawn", "archived"}},
        {"preparing", {"ready", "submitted", "withdrawn"}},
        {"ready", {"submitted", "withdrawn"}},
        {"submitted", {"interview", "accepted", "rejected", "withdrawn"}},
        {"interview", {"accepted", "rejected", "withdrawn"}},
        {"accepted", {"archived"}},
        {"rejected", {"archived"}},
        {"withdrawn", {"archived"}},
        {"expired", {"archived"}},
        {"archived", {}},
    };
    return table;
}

// Copies three keys of the catalogue entry and leaves out those it lacks, so the saved record does
// not follow later changes in the catalogue.
json::object opportunityPart(const json::object &catalogueItem)
{
    json::object out;
    for (const char *key : {"id", "title", "organization_name"})
        if (const auto *v = catalogueItem.if_contains(key))
            out[key] = *v;
    return out;
}

// A whole number in a path ("12"); none for anything else.
std::optional<std::int64_t> pathInteger(const QString &text)
{
    // Converting back and comparing refuses texts that parse but are not written plainly: "012"
    // and "+12" both parse as 12, yet "12" differs from them. A negative number such as "-3"
    // passes and then simply matches no item.
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || QString::number(n) != text)
        return std::nullopt;
    return n;
}

// Never gives null: a missing key, or a value of another type, is replaced by an empty list. The
// pointer leads into the object, so use it before adding keys to that object, which can move its
// values.
json::array *arrayAt(json::object &object, std::string_view key)
{
    auto *v = object.if_contains(key);
    if (!v || !v->is_array())
        v = &(object[key] = json::array{});
    return &v->as_array();
}

} // namespace

// An unknown status and "archived" both give an empty list, so neither can be left through
// moveStatus.
QStringList TrackingDouble::allowedTransitions(const QString &status)
{
    QStringList out;
    for (const auto &[from, to] : transitionTable())
        if (status == QLatin1String(from))
            for (const char *code : to)
                out << QString::fromLatin1(code);
    return out;
}

void TrackingDouble::seedFrom(SearchDouble &search)
{
    if (seeded_)
        return;
    // Set before the size check: with fewer than three opportunities nothing is seeded, and later
    // calls do not try again. The flag also goes into the snapshot, so sample items a test deleted
    // do not return after a restart.
    seeded_ = true;
    const auto &catalogue = search.opportunities();
    if (catalogue.size() < 3)
        return;
    // A full application, on its way.
    const QString first = addSaved(catalogue[0], true);
    search.markSaved(textAt(catalogue[0], "id"));
    Saved &one = saved_[first];
    one.record["priority"] = "high";
    one.record["tags"] = json::array{"remote", "priority"};
    one.record["personal_deadline"] = utf8(QDate::currentDate().addDays(20).toString(Qt::ISODate));
    one.notes.push_back(json::object{{"id", "note-seed-1"},
                                     {"body", "Ask about the start date."},
                                     {"created_at", "2026-04-20T10:15:00Z"}});
    // The record was just made by newApplication with status "discovered"; the lines below
    // overwrite its status, lists and contact.
    auto &app = applications_[one.applicationId].record;
    app["status"] = "preparing";
    // Replaces the one-entry history of a new application. The steps follow the transition table
    // and the last one equals the status set above, as it would after real moves.
    app["history"] = json::array{
        json::object{{"to_status", "discovered"}, {"changed_at", "2026-04-18T09:00:00Z"}},
        json::object{{"to_status", "to_review"}, {"changed_at", "2026-04-19T14:30:00Z"}, {"note", "Looks like a fit"}},
        json::object{{"to_status", "preparing"}, {"changed_at", "2026-04-21T08:05:00Z"}},
    };
    // A reader meets is_done here as the number 1, as false and as the number 0, and the third
    // item has no origin. The ids rise in list order, because a braced list is evaluated from left
    // to right.
    app["checklist"] = json::array{
        json::object{{"id", nextItem_++}, {"label", "Update the CV"}, {"is_done", 1}, {"origin", "user"}},
        json::object{{"id", nextItem_++}, {"label", "Copy of the diploma"}, {"is_done", false}, {"origin", "requirement"}},
        json::object{{"id", nextItem_++}, {"label", "Two references"}, {"is_done", 0}},
    };
    const QString documentId = QStringLiteral("doc-%1").arg(nextDocument_++);
    // The bytes and the entry in the record share this id; documentBytes finds the file only when
    // both are there.
    documents_[documentId] = QByteArray("%PDF-1.4\n% seeded CV of the double\n%%EOF\n");
    // The file_size is a fixed fractional number, not the length of the bytes stored above;
    // attachDocument writes a whole byte count.
    app["documents"] = json::array{json::object{{"id", utf8(documentId)},
                                                {"label", "CV 2026"},
                                                {"file_name", "cv-2026.pdf"},
                                                {"file_size", 20480.75}}};
    app["events"] = json::array{json::object{{"id", utf8(QStringLiteral("ev-%1").arg(nextEvent_++))},
                                             {"event_type", "call"},
                                             {"title", "Call with the recruiter"},
                                             {"scheduled_at", "2026-05-04T13:30:00Z"},
                                             {"location", "Phone"},
                                             {"done", false}}};
    // Both entries point to the same day: 2026-05-01 plus 7 days and 2026-05-07 plus 1 day are
    // each 2026-05-08.
    app["reminders"] = json::array{
        json::object{{"remind_at", "2026-05-01"}, {"offset_days", 7}, {"status", "pending"}},
        json::object{{"remind_at", "2026-05-07"}, {"offset_days", 1}, {"status", "pending"}},
    };
    app["recruiter_name"] = "Awa Diallo";
    app["recruiter_email"] = "awa.diallo@example.org";

    // Archived, with the flag as the number 1.
    const QString second = addSaved(catalogue[1], true);
    search.markSaved(textAt(catalogue[1], "id"));
    saved_[second].record["archived"] = 1;
    // Written straight into the record, past moveStatus, so the history of this application still
    // holds just its "discovered" entry.
    applications_[saved_[second].applicationId].record["status"] = "submitted";

    // Without an application.
    addSaved(catalogue[2], false);
    // This third item lets a client see a saved record without an application part; its checklist
    // and document routes answer 404.
    search.markSaved(textAt(catalogue[2], "id"));
}

// The history opens with the starting status, so its last entry and the status agree from the
// beginning. The lists are created empty, so a client finds the keys even before anything is
// added.
QString TrackingDouble::newApplication(const QString &status)
{
    const QString id = QStringLiteral("app-%1").arg(nextApplication_++);
    json::object record{{"id", utf8(id)},
                        {"status", utf8(status)},
                        {"checklist", json::array{}},
                        {"documents", json::array{}},
                        {"events", json::array{}},
                        {"history", json::array{json::object{{"to_status", utf8(status)}, {"changed_at", utf8(nowText())}}}},
                        {"reminders", json::array{}},
                        {"recruiter_name", ""},
                        {"recruiter_email", ""},
                        {"recruiter_phone", ""}};
    applications_[id] = Application{std::move(record)};
    return id;
}

// Files the item in saved_ and its id in order_ together; tags, savedIdOf and snapshot call
// saved_.at for ids from order_, which throws if one is missing. It does not mark the opportunity
// in the catalogue, so callers that took it from there do that themselves.
QString TrackingDouble::addSaved(const json::object &opportunity, bool withApplication)
{
    const QString id = QStringLiteral("saved-%1").arg(nextSaved_++);
    Saved item;
    // The application id is kept beside the record, not in it; savedRecord joins the two when an
    // answer is built.
    item.record = json::object{{"id", utf8(id)},
                               {"opportunity", opportunityPart(opportunity)},
                               {"archived", false},
                               {"priority", "medium"},
                               {"interest", "interested"},
                               {"tags", json::array{}}};
    if (withApplication)
        item.applicationId = newApplication(QStringLiteral("discovered"));
    saved_[id] = std::move(item);
    order_.push_back(id);
    return id;
}

// Null for an unknown id. The pointer leads into saved_, so it must not be used after the item is
// erased.
TrackingDouble::Saved *TrackingDouble::findSaved(const QString &id)
{
    auto it = saved_.find(id);
    return it == saved_.end() ? nullptr : &it->second;
}

const TrackingDouble::Saved *TrackingDouble::findSaved(const QString &id) const
{
    auto it = saved_.find(id);
    return it == saved_.end() ? nullptr : &it->second;
}

// Null in three cases: no such saved item, an item without an application, or an application id
// that leads nowhere, which a restored snapshot can contain. Callers cannot tell them apart and
// answer one 404 for all.
TrackingDouble::Application *TrackingDouble::applicationOf(const QString &savedId)
{
    Saved *item = findSaved(savedId);
    if (!item || item->applicationId.isEmpty())
        return nullptr;
    auto it = applications_.find(item->applicationId);
    return it == applications_.end() ? nullptr : &it->second;
}

// --- saved items

SearchAnswer TrackingDouble::save(SearchDouble &search, const json::object &body)
{
    const QString opportunityId = textAt(body, "opportunity_id");
    const auto &catalogue = search.opportunities();
    const auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const json::object &o) { return textAt(o, "id") == opportunityId; });
    // The catalogue is asked before the saved items, so an opportunity that has left the catalogue
    // gives 404 even if it was saved earlier.
    if (found == catalogue.end())
        return notFound("opportunity");
    // Saving twice is harmless for the client: the second request gets the existing id with status
    // 200, where the first got 201, and no second item or application is made.
    if (const auto existing = savedIdOf(opportunityId))
        return ok(json::object{{"id", utf8(*existing)}, {"opportunity_id", utf8(opportunityId)}});
    const QString id = addSaved(*found, true);
    search.markSaved(opportunityId);
    return ok(json::object{{"id", utf8(id)}, {"opportunity_id", utf8(opportunityId)}}, 201);
}

std::optional<json::object> TrackingDouble::savedRecord(const QString &id) const
{
    const Saved *item = findSaved(id);
    if (!item)
        return std::nullopt;
    // Works on a copy, so the application part added below never enters the stored record. The
    // status is read from the application at each call and cannot fall behind it.
    json::object out = item->record;
    if (!item->applicationId.isEmpty()) {
        const auto app = applications_.find(item->applicationId);
        // If the application cannot be found, the part goes out with the id alone and no status.
        json::object part{{"id", utf8(item->applicationId)}};
        if (app != applications_.end())
            if (const auto *status = app->second.record.if_contains("status"))
                part["status"] = *status;
        out["application"] = std::move(part);
    }
    return out;
}

SearchAnswer TrackingDouble::savedItem(const QString &id) const
{
    const auto record = savedRecord(id);
    return record ? ok(*record) : notFound("saved opportunity");
}

// All checks on a value come before the write it guards, so a refused request leaves the record as
// it was.
SearchAnswer TrackingDouble::patchSaved(const QString &id, const json::object &body)
{
    Saved *item = findSaved(id);
    if (!item)
        return notFound("saved opportunity");
    // One change at a time; the only pair is "ineligible" with its reason.
    const bool ineligibleWithReason = body.size() == 2 && textAt(body, "interest") == QLatin1String("ineligible")
                                      && isText(body, "ineligible_reason");
    // An empty body and a pair such as priority with archived are both refused. "ineligible" on
    // its own is one change and passes without a reason.
    if (body.size() != 1 && !ineligibleWithReason)
        return invalid(QStringLiteral("exactly one change is expected"));
    static const std::array<const char *, 3> priorities{"high", "medium", "low"};
    static const std::array<const char *, 3> interests{"interested", "undecided", "ineligible"};
    const auto oneOf = [](const QString &value, const auto &codes) {
        return std::any_of(codes.begin(), codes.end(), [&](const char *c) { return value == QLatin1String(c); });
    };
    auto &record = item->record;
    if (body.contains("priority")) {
        if (!oneOf(textAt(body, "priority"), priorities))
            return invalid(QStringLiteral("unknown priority"));
        record["priority"] = body.at("priority");
    } else if (body.contains("interest")) {
        const QString interest = textAt(body, "interest");
        if (!oneOf(interest, interests))
            return invalid(QStringLiteral("unknown interest"));
        record["interest"] = body.at("interest");
        // The old reason goes with every change of interest, so going from "ineligible" back to
        // "interested" leaves none behind. Sending "ineligible" again without a reason drops the
        // earlier one too.
        record.erase("ineligible_reason");
        if (ineligibleWithReason)
            record["ineligible_reason"] = body.at("ineligible_reason");
    } else if (body.contains("personal_deadline")) {
        const QDate day = QDate::fromString(textAt(body, "personal_deadline"), Qt::ISODate);
        // The length check keeps out longer texts that begin with a valid day, such as
        // 2026-05-01T10:00, which the ISO parser may accept.
        if (!day.isValid() || textAt(body, "personal_deadline").size() != 10)
            return invalid(QStringLiteral("personal_deadline must be YYYY-MM-DD"));
        record["personal_deadline"] = body.at("personal_deadline");
    } else if (body.contains("archived")) {
        // The numbers 0 and 1 are refused here, although a stored record can hold the flag as a
        // number, as the second sample item does.
        if (!body.at("archived").is_bool())
            return invalid(QStringLiteral("archived must be true or false"));
        record["archived"] = body.at("archived");
    } else {
        return invalid(QStringLiteral("unknown change"));
    }
    return ok(*savedRecord(id));
}

// Removes from the inside out: document bytes, application, catalogue mark, then the item. Each
// step reads its ids from a record that a later step erases, so the order matters.
SearchAnswer TrackingDouble::deleteSaved(SearchDouble &search, const QString &id)
{
    Saved *item = findSaved(id);
    if (!item)
        return notFound("saved opportunity");
    // An item without an application has an empty id here, which matches nothing, because
    // applications are never filed under an empty id.
    if (auto app = applications_.find(item->applicationId); app != applications_.end()) {
        if (const auto *docs = app->second.record.if_contains("documents"); docs && docs->is_array())
            for (const auto &d : docs->get_array())
                if (d.is_object())
                    documents_.erase(textAt(d.get_object(), "id"));
        applications_.erase(app);
    }
    // This points into the item's record and so has to be read before saved_.erase below.
    const auto *opportunity = item->record.if_contains("opportunity");
    if (opportunity && opportunity->is_object())
        search.unmarkSaved(textAt(opportunity->get_object(), "id"));
    saved_.erase(id);
    // The id must leave order_ as well, or the next walk over it would throw in saved_.at.
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    return noContent();
}

SearchAnswer TrackingDouble::putTags(const QString &id, const json::object &body)
{
    Saved *item = findSaved(id);
    if (!item)
        return notFound("saved opportunity");
    const auto *names = body.if_contains("names");
    // An empty list passes, since all_of is true for no elements, and so clears the tags.
    if (!names || !names->is_array()
        || !std::all_of(names->get_array().begin(), names->get_array().end(), [](const json::value &v) { return v.is_string(); }))
        return invalid(QStringLiteral("names must be a list of texts"));
    // Replaces the whole list; nothing is merged. Duplicates are stored as sent and are counted
    // once per item by tags.
    item->record["tags"] = names->get_array();
    return ok(*savedRecord(id));
}

SearchAnswer TrackingDouble::tags() const
{
    // Every tag once, in the order first met, with the number of items that carry it.
    std::vector<std::pair<QString, std::int64_t>> counts;
    // Walks in saving order; by id as text, "saved-10" would come before "saved-2" and the tags
    // would be met in another order.
    for (const QString &id : order_) {
        const auto &record = saved_.at(id).record;
        const auto *list = record.if_contains("tags");
        if (!list || !list->is_array())
            continue;
        // Started anew for each item, so a tag repeated within one item counts once. With
        // ["remote", "remote", "cv"] on one item and ["remote"] on the next, the answer is remote
        // 2, cv 1.
        QStringList seen;
        for (const auto &v : list->get_array()) {
            if (!v.is_string())
                continue;
            const QString name = QString::fromUtf8(v.get_string().data(), qsizetype(v.get_string().size()));
            if (seen.contains(name))
                continue;
            seen << name;
            auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.first == name; });
            if (it == counts.end())
                counts.emplace_back(name, 1);
            else
                ++it->second;
        }
    }
    json::array items;
    for (const auto &[name, count] : counts)
        items.push_back(json::object{{"name", utf8(name)}, {"count", count}});
    return ok(json::object{{"items", std::move(items)}});
}

// Lets a test put values into a record that the routes would refuse, since nothing is checked. A
// null takes the key away, and an unknown id is ignored without a sign.
void TrackingDouble::setSavedKeys(const QString &savedId, const json::object &keys)
{
    Saved *item = findSaved(savedId);
    if (!item)
        return;
    for (const auto &kv : keys) {
        if (kv.value().is_null())
            item->record.erase(kv.key());
        else
            item->record[kv.key()] = kv.value();
    }
}

// Compares the id inside the stored opportunity part, not the catalogue, and gives the earliest
// saved match.
std::optional<QString> TrackingDouble::savedIdOf(const QString &opportunityId) const
{
    for (const QString &id : order_) {
        const auto *opportunity = saved_.at(id).record.if_contains("opportunity");
        if (opportunity && opportunity->is_object() && textAt(opportunity->get_object(), "id") == opportunityId)
            return id;
    }
    return std::nullopt;
}

// --- applications

std::optional<json::object> TrackingDouble::applicationRecord(const QString &id) const
{
    const auto it = applications_.find(id);
    if (it == applications_.end())
        return std::nullopt;
    // The computed list goes into this copy only. Stored in the record, it would be taken for a
    // list set by a test at the next call and would no longer follow the status.
    json::object out = it->second.record;
    // A list a test set stands as it is (the moves themselves still follow the table).
    if (out.contains("allowed_transitions"))
        return out;
    // For an application in "ready" this gives ["submitted", "withdrawn"].
    json::array allowed;
    for (const QString &code : allowedTransitions(textAt(out, "status")))
        allowed.push_back(json::string(utf8(code)));
    out["allowed_transitions"] = std::move(allowed);
    return out;
}

SearchAnswer TrackingDouble::application(const QString &id) const
{
    const auto record = applicationRecord(id);
    return record ? ok(*record) : notFound("application");
}

SearchAnswer TrackingDouble::moveStatus(const QString &applicationId, const json::object &body)
{
    auto it = applications_.find(applicationId);
    if (it == applications_.end())
        return notFound("application");
    auto &record = it->second.record;
    const QString from = textAt(record, "status");
    const QString to = textAt(body, "status");
    // Always judged by the table, even when a test has set allowed_transitions to something else.
    // A target that is not a known status gets the same 409 as a known one out of reach, for
    // example "ready" to "interview".
    if (!allowedTransitions(from).contains(to))
        return searchError(409, "invalid_transition",
                           QStringLiteral("An application cannot move from \"%1\" to \"%2\".").arg(from, to));
    if (body.contains("submitted_on")) {
        const QString day = textAt(body, "submitted_on");
        // The date is accepted only together with a move to "submitted"; with another target even
        // a valid day gives 422. The status has not been written yet, so a refusal changes
        // nothing.
        if (to != QLatin1String("submitted") || day.size() != 10 || !QDate::fromString(day, Qt::ISODate).isValid())
            return invalid(QStringLiteral("submitted_on is a YYYY-MM-DD date of a submission"));
        record["submitted_on"] = body.at("submitted_on");
    }
    record["status"] = body.at("status");
    // One entry is added per accepted move and the older ones stay, so the list reads from oldest
    // to newest.
    arrayAt(record, "history")->push_back(json::object{{"to_status", utf8(to)}, {"changed_at", utf8(nowText())}});
    return ok(*applicationRecord(applicationId));
}

// Two kinds of absence: no value for an unknown saved item, and an empty text for an item that
// exists without an application.
std::optional<QString> TrackingDouble::applicationIdOf(const QString &savedId) const
{
    const Saved *item = findSaved(savedId);
    if (!item)
        return std::nullopt;
    return item->applicationId;
}

// Unlike moveStatus this does not ask the transition table, so an application in any status
// becomes "submitted", and doing it again adds another history entry.
SearchAnswer TrackingDouble::recordSubmission(const QString &applicationId, const json::object &body)
{
    auto it = applications_.find(applicationId);
    if (it == applications_.end())
        return notFound("application");
    if (textAt(body, "status") != QLatin1String("submitted"))
        return invalid(QStringLiteral("status must be \"submitted\""));
    const auto *reference = body.if_contains("submission_ref");
    if (reference && !reference->is_string())
        return invalid(QStringLiteral("submission_ref is a text"));
    auto &record = it->second.record;
    record["status"] = "submitted";
    // The day is today by the local calendar; a submitted_on in the body is not read.
    record["submitted_on"] = utf8(QDate::currentDate().toString(Qt::ISODate));
    // A submission without a reference removes the one from an earlier submission, so the record
    // never pairs the new date with an old reference.
    if (reference)
        record["submission_ref"] = *reference;
    else
        record.erase("submission_ref");
    arrayAt(record, "history")->push_back(json::object{{"to_status", "submitted"}, {"changed_at", utf8(nowText())}});
    return ok(*applicationRecord(applicationId));
}

// Writes without checks and adds no history entry, even for a status. A null is stored as null,
// where setSavedKeys would remove the key. Setting allowed_transitions here makes
// applicationRecord return that list unchanged.
void TrackingDouble::setApplicationKeys(const QString &applicationId, const json::object &keys)
{
    auto it = applications_.find(applicationId);
    if (it == applications_.end())
        return;
    for (const auto &kv : keys)
        it->second.record[kv.key()] = kv.value();
}

// --- checklist

SearchAnswer TrackingDouble::addChecklistItem(const QString &savedId, const json::object &body)
{
    Application *app = applicationOf(savedId);
    if (!app)
        return notFound("saved opportunity with an application");
    // The trimmed text is what gets stored: "  Call  " becomes "Call", and blanks alone are
    // refused.
    const QString label = textAt(body, "label").trimmed();
    if (label.isEmpty())
        return invalid(QStringLiteral("label is required"));
    // The id is a JSON integer, unlike the text ids of documents, events and notes; the patch and
    // delete methods compare it as a number.
    json::object item{{"id", nextItem_++}, {"label", utf8(label)}, {"is_done", false}, {"origin", "user"}};
    arrayAt(app->record, "checklist")->push_back(item);
    return ok(item, 201);
}

SearchAnswer TrackingDouble::patchChecklistItem(const QString &savedId, const QString &itemId, const json::object &body)
{
    Application *app = applicationOf(savedId);
    const auto number = pathInteger(itemId);
    if (!app || !number)
        return notFound("checklist item");
    const auto *done = body.if_contains("is_done");
    if (!done || !done->is_bool())
        return invalid(QStringLiteral("is_done must be true or false"));
    // Entries whose id is not an integer are passed over, which can occur when a test has set the
    // list itself.
    for (auto &v : *arrayAt(app->record, "checklist")) {
        if (v.is_object() && v.get_object().contains("id") && v.get_object().at("id").is_int64()
            && v.get_object().at("id").get_int64() == *number) {
            // Writes a JSON boolean even where the item held 1 or 0 before, as two of the sample
            // items do.
            v.get_object()["is_done"] = done->get_bool();
            return ok(v);
        }
    }
    return notFound("checklist item");
}

SearchAnswer TrackingDouble::deleteChecklistItem(const QString &savedId, const QString &itemId)
{
    Application *app = applicationOf(savedId);
    const auto number = pathInteger(itemId);
    if (!app || !number)
        return notFound("checklist item");
    auto *list = arrayAt(app->record, "checklist");
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->is_object() && it->get_object().contains("id") && it->get_object().at("id").is_int64()
            && it->get_object().at("id").get_int64() == *number) {
            // Erasing invalidates the iterator, so the method returns at once instead of going on
            // with the loop.
            list->erase(it);
            return noContent();
        }
    }
    return notFound("checklist item");
}

// --- documents

SearchAnswer TrackingDouble::attachDocument(const QString &savedId, const QByteArray &contentType, const QByteArray &body)
{
    Application *app = applicationOf(savedId);
    if (!app)
        return notFound("saved opportunity with an application");
    std::optional<FormPart> file;
    QString label;
    // If the form repeats a field, the last one counts. Parts with other names are ignored.
    for (auto &part : parseMultipart(contentType, body)) {
        if (part.name == QLatin1String("file"))
            file = std::move(part);
        else if (part.name == QLatin1String("label"))
            label = QString::fromUtf8(part.data);
    }
    if (!file)
        return invalid(QStringLiteral("the form field \"file\" is required"));
    // Undoes percent-encoding in the name, so "CV%202026.pdf" is kept as "CV 2026.pdf".
    const QString fileName = QUrl::fromPercentEncoding(file->fileName.toUtf8());
    // The number is taken after the checks, so a refused upload uses none up.
    const QString id = QStringLiteral("doc-%1").arg(nextDocument_++);
    documents_[id] = file->data;
    // Without a label the decoded file name takes its place, so the entry has a label whenever the
    // file has a name.
    json::object document{{"id", utf8(id)},
                          {"label", utf8(label.isEmpty() ? fileName : label)},
                          {"file_name", utf8(fileName)},
                          {"file_size", std::int64_t(file->data.size())}};
    arrayAt(app->record, "documents")->push_back(document);
    return ok(document, 201);
}

SearchAnswer TrackingDouble::documentBytes(const QString &savedId, const QString &documentId) const
{
    const Saved *item = findSaved(savedId);
    // An unknown saved item and an item without an application both end at applications_.end() and
    // get the same 404 as a missing document.
    const auto app = item ? applications_.find(item->applicationId) : applications_.end();
    if (app == applications_.end())
        return notFound("document");
    const auto *docs = app->second.record.if_contains("documents");
    // The document must be listed by this very application. Bytes that exist but belong to another
    // item are answered 404, so an id alone does not open them.
    const bool listed = docs && docs->is_array()
                        && std::any_of(docs->get_array().begin(), docs->get_array().end(), [&](const json::value &d) {
                               return d.is_object() && textAt(d.get_object(), "id") == documentId;
                           });
    const auto bytes = documents_.find(documentId);
    if (!listed || bytes == documents_.end())
        return notFound("document");
    // The JSON part stays empty; the answer is carried by the bytes and their content type.
    return SearchAnswer{200, json::object{}, bytes->second, "application/octet-stream"};
}

SearchAnswer TrackingDouble::deleteDocument(const QString &savedId, const QString &documentId)
{
    Application *app = applicationOf(savedId);
    if (!app)
        return notFound("document");
    auto *list = arrayAt(app->record, "documents");
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->is_object() && textAt(it->get_object(), "id") == documentId) {
            list->erase(it);
            // The bytes leave with their entry, or they would stay in the map and in each later
            // snapshot with nothing listing them.
            documents_.erase(documentId);
            return noContent();
        }
    }
    return notFound("document");
}

// Gives the left column of the table in its order, so a test can go through the statuses without a
// list of its own.
QStringList TrackingDouble::tableStatuses()
{
    QStringList out;
    for (const auto &entry : transitionTable())
        out << QString::fromLatin1(entry.first);
    return out;
}

// Fills the store with items whose values follow from their number, so a given number yields the
// same item apart from its dates, which count from today. A count of zero or less adds nothing.
std::vector<QString> TrackingDouble::addGeneratedItems(int count)
{
    static const std::array<const char *, 6> statuses{"discovered", "to_review", "preparing", "ready", "submitted", "interview"};
    // "medium" stands twice, so it falls on half of any four items in a row.
    static const std::array<const char *, 4> priorities{"high", "medium", "low", "medium"};
    std::vector<QString> ids;
    const QDate first = QDate::currentDate();
    for (int i = 0; i < count; ++i) {
        // Read before addSaved raises the counter, so n is also the number in the saved id. For n
        // = 50: organisation 13, a deadline 50 days ahead, score 90, priority "low", status
        // "preparing" and two of five steps done.
        const int n = nextSaved_;
        json::object opportunity{{"id", utf8(QStringLiteral("gen-opp-%1").arg(n))},
                                 {"title", utf8(QStringLiteral("Generated opportunity %1").arg(n))},
                                 {"organization_name", utf8(QStringLiteral("Organisation %1").arg(n % 37))},
                                 {"category", "job.full_time"},
                                 {"country_code", "SN"},
                                 {"deadline_on", utf8(first.addDays(n % 90).toString(Qt::ISODate))},
                                 {"sources_count", 1},
                                 {"score", 40 + n % 60}};
        const QString id = addSaved(opportunity, true);
        Saved &item = saved_[id];
        // Puts back the full opportunity, because addSaved kept just its id, title and
        // organisation. The move is why this has to come after that call.
        item.record["opportunity"] = std::move(opportunity);
        item.record["priority"] = priorities[std::size_t(n) % priorities.size()];
        auto &app = applications_[item.applicationId].record;
        // Set without a move, so the history keeps only the "discovered" entry from
        // newApplication.
        app["status"] = statuses[std::size_t(n) % statuses.size()];
        auto *checklist = arrayAt(app, "checklist");
        // n % 6 runs from 0 to 5 and also picks the status, so the two go together: "discovered"
        // items have no step done and "interview" items have all five.
        for (int k = 0; k < 5; ++k)
            checklist->push_back(json::object{{"id", nextItem_++}, {"label", "Step"}, {"is_done", k < n % 6}});
        ids.push_back(id);
    }
    return ids;
}

// Looks at the bytes alone, whether or not an application lists them, so a test can check that a
// deletion removed them.
std::optional<QByteArray> TrackingDouble::storedDocument(const QString &documentId) const
{
    const auto it = documents_.find(documentId);
    return it == documents_.end() ? std::nullopt : std::optional<QByteArray>(it->second);
}

// --- contact and events

SearchAnswer TrackingDouble::putContact(const QString &applicationId, const json::object &body)
{
    auto it = applications_.find(applicationId);
    if (it == applications_.end())
        return notFound("application");
    // All three must be present as texts before one is written, so a contact is replaced as a
    // whole or not at all. To leave out the phone, send "".
    for (const char *key : {"name", "email", "phone"})
        if (!isText(body, key))
            return invalid(QStringLiteral("%1 is a text").arg(QLatin1String(key)));
    auto &record = it->second.record;
    record["recruiter_name"] = body.at("name");
    record["recruiter_email"] = body.at("email");
    record["recruiter_phone"] = body.at("phone");
    return ok(*applicationRecord(applicationId));
}

SearchAnswer TrackingDouble::addEvent(const QString &applicationId, const json::object &body)
{
    auto it = applications_.find(applicationId);
    if (it == applications_.end())
        return notFound("application");
    if (textAt(body, "title").trimmed().isEmpty() || textAt(body, "event_type").isEmpty())
        return invalid(QStringLiteral("event_type and title are required"));
    // The number is taken before scheduled_at is checked, so a request refused below leaves a gap
    // in the event ids. The event itself is still local then and is dropped.
    json::object event{{"id", utf8(QStringLiteral("ev-%1").arg(nextEvent_++))}};
    // Copies known keys with text values; other keys, and a location or contact_name that is not a
    // text, are left out without an error. The title is stored as sent, since trimming serves only
    // the check above.
    for (const char *key : {"event_type", "title", "scheduled_at", "location", "contact_name"})
        if (isText(body, key))
            event[key] = body.at(key);
    if (body.contains("scheduled_at")
        && !QDateTime::fromString(textAt(body, "scheduled_at"), Qt::ISODate).isValid())
        return invalid(QStringLiteral("scheduled_at is an ISO 8601 date-time"));
    event["done"] = false;
    arrayAt(it->second.record, "events")->push_back(event);
    return ok(event, 201);
}

SearchAnswer TrackingDouble::patchEvent(const QString &applicationId, const QString &eventId, const json::object &body)
{
    auto it = applications_.find(applicationId);
    if (it == applications_.end())
        return notFound("application");
    const auto *done = body.if_contains("done");
    // Checked before the event is looked for, so a bad body for an unknown event gives 422, not
    // 404.
    if (!done || !done->is_bool())
        return invalid(QStringLiteral("done must be true or false"));
    for (auto &v : *arrayAt(it->second.record, "events")) {
        if (v.is_object() && textAt(v.get_object(), "id") == eventId) {
            v.get_object()["done"] = done->get_bool();
            return ok(v);
        }
    }
    return notFound("event");
}

// --- notes

SearchAnswer TrackingDouble::notes(const QString &savedId) const
{
    const Saved *item = findSaved(savedId);
    if (!item)
        return notFound("saved opportunity");
    return ok(json::object{{"items", item->notes}});
}

SearchAnswer TrackingDouble::addNote(const QString &savedId, const json::object &body)
{
    Saved *item = findSaved(savedId);
    if (!item)
        return notFound("saved opportunity");
    // Trimming is for the check alone; the note keeps its body as sent, with blanks and line
    // breaks at the ends.
    if (textAt(body, "body").trimmed().isEmpty())
        return invalid(QStringLiteral("body is required"));
    // Counted ids such as note-1 cannot collide with the sample note, whose id is note-seed-1.
    json::object note{{"id", utf8(QStringLiteral("note-%1").arg(nextNote_++))}, {"body", body.at("body")}, {"created_at", utf8(nowText())}};
    item->notes.push_back(note);
    return ok(note, 201);
}

SearchAnswer TrackingDouble::deleteNote(const QString &savedId, const QString &noteId)
{
    Saved *item = findSaved(savedId);
    if (!item)
        return notFound("saved opportunity");
    for (auto it = item->notes.begin(); it != item->notes.end(); ++it) {
        if (it->is_object() && textAt(it->get_object(), "id") == noteId) {
            item->notes.erase(it);
            return noContent();
        }
    }
    return notFound("note");
}

// --- kept across restarts

json::object TrackingDouble::snapshot() const
{
    json::array saved;
    // Follows order_, so that restore, which appends entry by entry, rebuilds the same saving
    // order.
    for (const QString &id : order_) {
        const Saved &item = saved_.at(id);
        saved.push_back(json::object{{"record", item.record}, {"application_id", utf8(item.applicationId)}, {"notes", item.notes}});
    }
    json::array applications;
    // The map key is not written out, because the record holds the same id and restore reads it
    // from there.
    for (const auto &[id, app] : applications_)
        applications.push_back(app.record);
    json::object documents;
    // Uploaded bytes need not be valid text, which a JSON string has to be, hence Base64; restore
    // decodes it.
    for (const auto &[id, bytes] : documents_)
        documents[utf8(id)] = bytes.toBase64().toStdString();
    return json::object{{"seeded", seeded_},
                        {"saved", std::move(saved)},
                        {"applications", std::move(applications)},
                        {"documents", std::move(documents)},
                        {"next", json::object{{"saved", nextSaved_},
                                              {"application", nextApplication_},
                                              {"item", nextItem_},
                                              {"document", nextDocument_},
                                              {"event", nextEvent_},
                                              {"note", nextNote_}}}};
}

// Adds to what the store already holds and does not clear it first. Parts that are missing or of
// the wrong type are passed over one by one, so a damaged snapshot restores as far as it can be
// read.
void TrackingDouble::restore(const json::object &snapshot, SearchDouble &search)
{
    const auto listAt = [&snapshot](const char *key) {
        const auto *v = snapshot.if_contains(key);
        return v && v->is_array() ? v->get_array() : json::array{};
    };
    if (const auto *v = snapshot.if_contains("seeded"); v && v->is_bool())
        seeded_ = v->get_bool();
    for (const auto &v : listAt("saved")) {
        const auto *entry = v.if_object();
        const auto *record = entry ? entry->if_contains("record") : nullptr;
        if (!record || !record->is_object())
            continue;
        Saved item;
        item.record = record->get_object();
        item.applicationId = textAt(*entry, "application_id");
        if (const auto *notes = entry->if_contains("notes"); notes && notes->is_array())
            item.notes = notes->get_array();
        const QString id = textAt(item.record, "id");
        // Skipping an empty or repeated id keeps each id in order_ once; a second copy would make
        // tags count the item twice. The first entry wins.
        if (id.isEmpty() || saved_.count(id))
            continue;
        // Marks the opportunity in the catalogue again, so that search results show it as saved.
        // It has to run before the item is moved from below.
        if (const auto *opportunity = item.record.if_contains("opportunity"); opportunity && opportunity->is_object())
            search.markSaved(textAt(opportunity->get_object(), "id"));
        saved_[id] = std::move(item);
        order_.push_back(id);
    }
    for (const auto &v : listAt("applications"))
        if (v.is_object() && !textAt(v.get_object(), "id").isEmpty())
            applications_[textAt(v.get_object(), "id")] = Application{v.get_object()};
    if (const auto *docs = snapshot.if_contains("documents"); docs && docs->is_object())
        for (const auto &kv : docs->get_object())
            if (kv.value().is_string())
                documents_[QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size()))] =
                    QByteArray::fromBase64(QByteArray(kv.value().get_string().data(), qsizetype(kv.value().get_string().size())));
    if (const auto *next = snapshot.if_contains("next"); next && next->is_object()) {
        const auto &n = next->get_object();
        const auto take = [&n](const char *key, int &counter) {
            // A counter can only go up: at 1 with 12 in the snapshot it becomes 12, at 15 it stays
            // 15. Going back would hand out ids that are already in use.
            if (const auto *v = n.if_contains(key); v && v->is_int64())
                counter = std::max(counter, int(v->get_int64()));
        };
        take("saved", nextSaved_);
        take("application", nextApplication_);
        take("item", nextItem_);
        take("document", nextDocument_);
        take("event", nextEvent_);
        take("note", nextNote_);
    }
}

} // namespace tsy::enginedouble
