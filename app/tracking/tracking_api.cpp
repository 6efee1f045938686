/*
 * Translates between the engine's JSON over HTTP and the plain structs the tracking screens use. A
 * fetch builds a path from an encoded id, awaits the client's answer and passes the object to a
 * reader; a change goes the other way, through a small builder that makes the request body. The
 * calls keep no state of their own and work on the client they are given. The cells at the end
 * take the current client and wrap three of the fetches, so screens can watch a saved item, an
 * application or the tag list.
 */
#include "tracking/tracking_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/json_readers.h"

#include <QTimeZone>

#include <boost/json.hpp>

namespace tsy::tracking {

namespace json = boost::json;

namespace {

using engine::encodePathSegment;

QByteArray serialized(const json::value &value)
{
    return QByteArray::fromStdString(json::serialize(value));
}

// A whole number only: a text, a fraction or nothing leaves the item without an id.
std::optional<std::int64_t> wholeId(const json::object &object)
{
    const auto *v = object.if_contains("id");
    if (!v)
        return std::nullopt;
    // Boost.JSON parses 7 as int64, 7.0 as a double and 9223372036854775808 as uint64. The first
    // gives an id; the double matches neither test and the last is above INT64_MAX, so both give
    // none.
    if (v->is_int64())
        return v->get_int64();
    if (v->is_uint64() && v->get_uint64() <= std::uint64_t(INT64_MAX))
        return std::int64_t(v->get_uint64());
    return std::nullopt;
}

ChecklistItem readChecklistItem(const json::object &o)
{
    return ChecklistItem{wholeId(o), kit::readStringOr(o, "label"), kit::readBool(o, "is_done"),
                         kit::readStringOr(o, "origin")};
}

AttachedDocument readDocument(const json::object &o)
{
    // Read as a double, so a size written with a fraction is accepted: 1536.9 becomes 1536 in the
    // cast below, and a missing size becomes 0.
    const double size = kit::readDouble(o, "file_size").value_or(0);
    return AttachedDocument{kit::readStringOr(o, "id"), kit::readStringOr(o, "label"), kit::readStringOr(o, "file_name"),
                            std::int64_t(size)};
}

// The time stays the text the engine sent; nothing is parsed here, so a malformed date passes this
// reader unnoticed.
ApplicationEvent readEvent(const json::object &o)
{
    return ApplicationEvent{kit::readStringOr(o, "id"),        kit::readStringOr(o, "title"),
                            kit::readString(o, "scheduled_at"), kit::readString(o, "location"),
                            kit::readString(o, "contact_name"), kit::readBool(o, "done")};
}

HistoryEntry readHistoryEntry(const json::object &o)
{
    return HistoryEntry{kit::readStringOr(o, "to_status"), kit::readString(o, "changed_at"), kit::readString(o, "note")};
}

Reminder readReminder(const json::object &o)
{
    return Reminder{kit::readString(o, "remind_at"), kit::readInt(o, "offset_days"), kit::readString(o, "status")};
}

// T has to be named at each call, since no argument carries it; Read is deduced from the reader
// passed in.
template <class T, class Read>
kit::ItemReads<T> readList(const json::object &o, std::string_view key, Read read)
{
    return kit::readEach<T>(kit::readMapList(o, key), read);
}

// Writes a key only for a field that is set, so the body names just what changes. Interest
// "ineligible" with the reason "visa" gives {"interest":"ineligible","ineligible_reason":"visa"};
// a change with nothing set gives {}. The result is an object in every case, which updateSavedItem
// relies on.
json::value savedChangeJson(const SavedItemChange &change)
{
    json::object body;
    if (change.priority)
        body["priority"] = kit::jsonString(*change.priority);
    if (change.interest)
        body["interest"] = kit::jsonString(*change.interest);
    if (change.ineligibleReason)
        body["ineligible_reason"] = kit::jsonString(*change.ineligibleReason);
    if (change.personalDeadline)
        body["personal_deadline"] = kit::jsonString(engineDate(*change.personalDeadline));
    // Tests whether the optional is set, not its value: archived = false must be sent too, or an
    // item could not be taken out of the archive.
    if (change.archived)
        body["archived"] = *change.archived;
    return body;
}

// Type and title are written even when empty; the other three keys are left out when unset, so the
// body has no nulls for them.
json::value eventJson(const NewEvent &event)
{
    json::object body;
    body["event_type"] = kit::jsonString(event.eventType);
    body["title"] = kit::jsonString(event.title);
    if (event.scheduledAt)
        body["scheduled_at"] = kit::jsonString(engineDateTime(*event.scheduledAt));
    if (event.location)
        body["location"] = kit::jsonString(*event.location);
    if (event.contactName)
        body["contact_name"] = kit::jsonString(*event.contactName);
    return body;
}

// A date given with another status is dropped silently, and "submitted" without a date sends the
// status alone.
json::value statusJson(const QString &status, const std::optional<QDate> &submittedOn)
{
    json::object body;
    body["status"] = kit::jsonString(status);
    if (status == QLatin1String("submitted") && submittedOn)
        body["submitted_on"] = kit::jsonString(engineDate(*submittedOn));
    return body;
}

// An empty list still gives {"names":[]}, so removing the last tag is a real request body and not
// a missing key.
json::value namesJson(const QStringList &names)
{
    json::array list;
    for (const QString &name : names)
        list.push_back(kit::jsonString(name));
    return json::object{{"names", std::move(list)}};
}

json::value labelJson(const QString &label) { return json::object{{"label", kit::jsonString(label)}}; }
// The key is a parameter because the two users differ: checklist items take "is_done", events take
// "done".
json::value doneJson(const char *key, bool done) { return json::object{{key, done}}; }
json::value noteJson(const QString &body) { return json::object{{"body", kit::jsonString(body)}}; }

// All three keys are written each time; an emptied phone field goes out as "" instead of being
// left out.
json::value contactJson(const QString &name, const QString &email, const QString &phone)
{
    return json::object{{"name", kit::jsonString(name)}, {"email", kit::jsonString(email)}, {"phone", kit::jsonString(phone)}};
}

// The label of an upload travels as a form field beside the file, not as a JSON body.
engine::FormFields labelField(const QString &label) { return engine::FormFields{{QStringLiteral("label"), label}}; }

// Common root of the item, tags, checklist, documents and notes paths. It takes the saved item's
// id, not the id of the opportunity inside it.
QString savedPath(const QString &savedId) { return QStringLiteral("/saved/") + encodePathSegment(savedId); }
QString applicationPath(const QString &applicationId)
{
    return QStringLiteral("/applications/") + encodePathSegment(applicationId);
}

} // namespace

// Flattens three levels into one struct: the saved item's own fields, the nested "opportunity" and
// the id of the nested "application". The ids are not interchangeable: `id` belongs in /saved
// paths and `applicationId` in /applications paths. Without an application id in the answer,
// `applicationId` is empty, so check it before calling fetchApplication.
TrackedOpportunity readTrackedOpportunity(const json::object &o)
{
    TrackedOpportunity out;
    out.id = kit::readStringOr(o, "id");
    const json::object &opportunity = kit::readMapView(o, "opportunity");
    out.opportunityId = kit::readStringOr(opportunity, "id");
    out.title = kit::readStringOr(opportunity, "title");
    out.organizationName = kit::readString(opportunity, "organization_name");
    out.applicationId = kit::readStringOr(kit::readMapView(o, "application"), "id");
    out.archived = kit::readBool(o, "archived");
    out.priority = kit::readString(o, "priority");
    out.interest = kit::readString(o, "interest");
    out.ineligibleReason = kit::readString(o, "ineligible_reason");
    out.personalDeadline = kit::readString(o, "personal_deadline");
    out.tags = kit::readStringList(o, "tags");
    return out;
}

// The single fields are read directly, so a wrong type there fails the whole record, while the
// five lists go through readList, which keeps a result for each item.
ApplicationRecord readApplicationRecord(const json::object &o)
{
    ApplicationRecord out;
    out.id = kit::readStringOr(o, "id");
    out.status = kit::readStringOr(o, "status");
    out.allowedTransitions = kit::readStringList(o, "allowed_transitions");
    out.checklist = readList<ChecklistItem>(o, "checklist", readChecklistItem);
    out.documents = readList<AttachedDocument>(o, "documents", readDocument);
    out.events = readList<ApplicationEvent>(o, "events", readEvent);
    out.history = readList<HistoryEntry>(o, "history", readHistoryEntry);
    out.reminders = readList<Reminder>(o, "reminders", readReminder);
    out.recruiterName = kit::readStringOr(o, "recruiter_name");
    out.recruiterEmail = kit::readStringOr(o, "recruiter_email");
    out.recruiterPhone = kit::readStringOr(o, "recruiter_phone");
    return out;
}

// Both this answer and that of /tags wrap their list in an "items" key instead of being a bare
// array, which is why the readers take an object.
kit::ItemReads<Note> readNotes(const json::object &o)
{
    return readList<Note>(o, "items", [](const json::object &n) {
        return Note{kit::readStringOr(n, "id"), kit::readStringOr(n, "body"), kit::readDate(n, "created_at")};
    });
}

kit::ItemReads<TagEntry> readTags(const json::object &o)
{
    return readList<TagEntry>(o, "items", [](const json::object &t) {
        return TagEntry{kit::readStringOr(t, "name"), kit::readCount(t, "count")};
    });
}

// ISODate gives ten characters for a valid day of a four-digit year. An invalid QDate gives an
// empty string, so callers have to pass a valid day.
QString engineDate(const QDate &day) { return day.toString(Qt::ISODate).left(10); }

// Converts to UTC first, then keeps the 19 characters up to the seconds and adds the suffix
// itself, so there is exactly one "Z". For example 2025-03-10 09:30 at UTC+1 becomes
// 2025-03-10T08:30:00Z.
QString engineDateTime(const QDateTime &local)
{
    return local.toUTC().toString(Qt::ISODate).left(19) + QLatin1Char('Z');
}

// Uses the same builder as updateSavedItem, so this text cannot drift from the body that is sent;
// newEventBody shares its builder with createEvent in the same way.
QByteArray savedItemChangeBody(const SavedItemChange &change) { return serialized(savedChangeJson(change)); }
QByteArray newEventBody(const NewEvent &event) { return serialized(eventJson(event)); }

// --- engine calls

QCoro::Task<TrackedOpportunity> fetchSavedItem(std::shared_ptr<engine::EngineClient> client, QString savedId)
{
    // These coroutines take their parameters by value, so the coroutine frame owns the client
    // pointer and the id across the suspension. A reference could outlive the caller's variable.
    const QString path = savedPath(savedId);
    const json::object answer = co_await client->getJson(path);
    co_return readTrackedOpportunity(answer);
}

QCoro::Task<ApplicationRecord> fetchApplication(std::shared_ptr<engine::EngineClient> client, QString applicationId)
{
    const QString path = applicationPath(applicationId);
    const json::object answer = co_await client->getJson(path);
    co_return readApplicationRecord(answer);
}

QCoro::Task<kit::ItemReads<TagEntry>> fetchTags(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/tags"));
    co_return readTags(answer);
}

QCoro::Task<> updateApplicationStatus(std::shared_ptr<engine::EngineClient> client, QString applicationId,
                                      QString status, std::optional<QDate> submittedOn)
{
    const QString path = applicationPath(applicationId) + QStringLiteral("/status");
    co_await client->postJson(path, statusJson(status, submittedOn));
}

QCoro::Task<> updateSavedItem(std::shared_ptr<engine::EngineClient> client, QString savedId, SavedItemChange change)
{
    const QString path = savedPath(savedId);
    // as_object() throws on anything but an object, and savedChangeJson returns nothing else. The
    // temporary it points into lives until the whole co_await expression has finished.
    co_await client->patchJson(path, savedChangeJson(change).as_object());
}

QCoro::Task<> updateTags(std::shared_ptr<engine::EngineClient> client, QString savedId, QStringList names)
{
    const QString path = savedPath(savedId) + QStringLiteral("/tags");
    // PUT carries the complete list, so `names` must include the tags to keep, not just the added
    // one.
    co_await client->putJson(path, namesJson(names));
}

QCoro::Task<> deleteSavedItem(std::shared_ptr<engine::EngineClient> client, QString savedId)
{
    const QString path = savedPath(savedId);
    co_await client->deleteRequest(path);
}

QCoro::Task<> createChecklistItem(std::shared_ptr<engine::EngineClient> client, QString savedId, QString label)
{
    const QString path = savedPath(savedId) + QStringLiteral("/checklist");
    co_await client->postJson(path, labelJson(label));
}

QCoro::Task<> updateChecklistItemDone(std::shared_ptr<engine::EngineClient> client, QString savedId,
                                      std::int64_t itemId, bool done)
{
    // The id is a number here, so its decimal digits go into the path without encoding.
    const QString path = savedPath(savedId) + QStringLiteral("/checklist/") + QString::number(itemId);
    co_await client->patchJson(path, doneJson("is_done", done).as_object());
}

QCoro::Task<> deleteChecklistItem(std::shared_ptr<engine::EngineClient> client, QString savedId, std::int64_t itemId)
{
    const QString path = savedPath(savedId) + QStringLiteral("/checklist/") + QString::number(itemId);
    co_await client->deleteRequest(path);
}

QCoro::Task<> createDocument(std::shared_ptr<engine::EngineClient> client, QString savedId, QByteArray bytes,
                             QString fileName, QString label)
{
    const QString path = savedPath(savedId) + QStringLiteral("/documents");
    // The bytes and the file name are moved to avoid copying a whole document; neither may be used
    // after this line.
    co_await client->uploadFile(path, std::move(bytes), std::move(fileName), labelField(label));
}

QCoro::Task<QByteArray> fetchDocument(std::shared_ptr<engine::EngineClient> client, QString savedId, QString documentId)
{
    // Two ids from outside end up in this path, and each is encoded on its own before the
    // slash-separated parts are joined.
    const QString path = savedPath(savedId) + QStringLiteral("/documents/") + encodePathSegment(documentId);
    QByteArray bytes = co_await client->getBytes(path);
    co_return bytes;
}

QCoro::Task<> deleteDocument(std::shared_ptr<engine::EngineClient> client, QString savedId, QString documentId)
{
    const QString path = savedPath(savedId) + QStringLiteral("/documents/") + encodePathSegment(documentId);
    co_await client->deleteRequest(path);
}

QCoro::Task<> updateRecruiterContact(std::shared_ptr<engine::EngineClient> client, QString applicationId,
                                     QString name, QString email, QString phone)
{
    const QString path = applicationPath(applicationId) + QStringLiteral("/contact");
    co_await client->putJson(path, contactJson(name, email, phone));
}

QCoro::Task<> createEvent(std::shared_ptr<engine::EngineClient> client, QString applicationId, NewEvent event)
{
    const QString path = applicationPath(applicationId) + QStringLiteral("/events");
    co_await client->postJson(path, eventJson(event));
}

QCoro::Task<> updateEventDone(std::shared_ptr<engine::EngineClient> client, QString applicationId, QString eventId,
                              bool done)
{
    const QString path = applicationPath(applicationId) + QStringLiteral("/events/") + encodePathSegment(eventId);
    // Unlike a checklist item's id, an event's id is text, hence the encoding above.
    co_await client->patchJson(path, doneJson("done", done).as_object());
}

QCoro::Task<kit::ItemReads<Note>> fetchNotes(std::shared_ptr<engine::EngineClient> client, QString savedId)
{
    const QString path = savedPath(savedId) + QStringLiteral("/notes");
    const json::object answer = co_await client->getJson(path);
    co_return readNotes(answer);
}

QCoro::Task<> createNote(std::shared_ptr<engine::EngineClient> client, QString savedId, QString body)
{
    const QString path = savedPath(savedId) + QStringLiteral("/notes");
    co_await client->postJson(path, noteJson(body));
}

QCoro::Task<> deleteNote(std::shared_ptr<engine::EngineClient> client, QString savedId, QString noteId)
{
    const QString path = savedPath(savedId) + QStringLiteral("/notes/") + encodePathSegment(noteId);
    co_await client->deleteRequest(path);
}

QCoro::Task<SavedList> fetchSavedList(std::shared_ptr<engine::EngineClient> client, SavedListFilter filter)
{
    engine::Query query;
    // An unset filter adds no key at all. The lambda writes into `query` by reference, so it must
    // not be called after the query is moved into the request.
    const auto put = [&query](const char *key, const std::optional<QString> &value) {
        if (value)
            query[key] = kit::jsonString(*value);
    };
    put("q", filter.query);
    put("status", filter.status);
    put("priority", filter.priority);
    put("tag", filter.tag);
    // Query values are strings here, so the flag is sent as the text "true" or "false" and not as
    // a JSON boolean.
    query["archived"] = kit::jsonString(filter.archived ? QStringLiteral("true") : QStringLiteral("false"));
    query["sort"] = kit::jsonString(filter.sort);
    // Not const, unlike the other answers, because readSavedList takes it by move; a const object
    // would be copied.
    json::object answer = co_await client->getJson(QStringLiteral("/saved"), std::move(query));
    co_return readSavedList(std::move(answer));
}

QCoro::Task<ApplicationBoardData> fetchApplicationBoard(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/applications/board"));
    co_return readApplicationBoard(answer);
}

QCoro::Task<CalendarEntries> fetchApplicationCalendar(std::shared_ptr<engine::EngineClient> client, QDate start,
                                                      QDate end)
{
    // Both bounds are sent as plain days with no time zone, so no UTC shift can move them to a
    // neighbouring day.
    engine::Query query{{"start", kit::jsonString(engineDate(start))}, {"end", kit::jsonString(engineDate(end))}};
    const json::object answer = co_await client->getJson(QStringLiteral("/applications/calendar"), std::move(query));
    co_return readCalendarEntries(answer);
}

QCoro::Task<QByteArray> fetchCalendarIcs(std::shared_ptr<engine::EngineClient> client)
{
    QByteArray bytes = co_await client->getBytes(QStringLiteral("/applications/calendar.ics"));
    co_return bytes;
}

// --- cells

const cells::FutureFamily<QString, TrackedOpportunity> savedItemProvider{
    "savedItem",
    [](cells::Ref ref, QString savedId) -> QCoro::Task<TrackedOpportunity> {
        // The client is taken before the first suspension, and fetchSavedItem holds its own shared
        // pointer to it, so the request keeps a live client until the answer is there.
        auto client = engine::requireEngineClient(ref);
        TrackedOpportunity item = co_await fetchSavedItem(client, savedId);
        co_return item;
    },
    cells::AutoDispose};

// The key is TrackedOpportunity::applicationId. A saved item's id has the same type and would
// compile, but would ask for the wrong path.
const cells::FutureFamily<QString, ApplicationRecord> applicationProvider{
    "application",
    [](cells::Ref ref, QString applicationId) -> QCoro::Task<ApplicationRecord> {
        auto client = engine::requireEngineClient(ref);
        ApplicationRecord record = co_await fetchApplication(client, applicationId);
        co_return record;
    },
    cells::AutoDispose};

// A single cell without a key: the request for tags depends on nothing but the client.
const cells::FutureProvider<kit::ItemReads<TagEntry>> tagsProvider{
    "tags",
    [](cells::Ref ref) -> QCoro::Task<kit::ItemReads<TagEntry>> {
        auto client = engine::requireEngineClient(ref);
        kit::ItemReads<TagEntry> tags = co_await fetchTags(client);
        co_return tags;
    },
    cells::AutoDispose};

} // namespace tsy::tracking
