// The records of application tracking, their readers, one free function per
// engine call of the saved opportunities and their applications, and the cells that hold
// what the tracking screens show. Boost.JSON stays inside tracking_api.cpp.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"
#include "tracking/saved_lists_api.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace boost::json {
class object;
}

namespace tsy::engine {
class EngineClient;
}

namespace tsy::tracking {

struct GeneratedDraft;
struct GeneratedDocument;

// One thing to do or gather; `id` is none when the engine gave no whole number, and such an
// item can be neither ticked nor deleted.
struct ChecklistItem {
    std::optional<std::int64_t> id;
    QString label;
    bool done = false;
    QString origin;
    bool operator==(const ChecklistItem &) const = default;
};

struct AttachedDocument {
    QString id;
    QString label;
    QString fileName;
    std::int64_t fileSize = 0; // truncated to whole bytes
    bool operator==(const AttachedDocument &) const = default;
};

struct ApplicationEvent {
    QString id;
    QString title;
    std::optional<QString> scheduledAt;
    std::optional<QString> location;
    std::optional<QString> contactName;
    bool done = false;
    bool operator==(const ApplicationEvent &) const = default;
};

struct HistoryEntry {
    QString toStatus;
    std::optional<QString> changedAt;
    std::optional<QString> note;
    bool operator==(const HistoryEntry &) const = default;
};

struct Reminder {
    std::optional<QString> remindAt;
    std::optional<std::int64_t> offsetDays;
    std::optional<QString> status;
    bool operator==(const Reminder &) const = default;
};

// GET /saved/{id}.
struct TrackedOpportunity {
    QString id;
    QString opportunityId;
    QString title;
    std::optional<QString> organizationName;
    QString applicationId;
    bool archived = false;
    std::optional<QString> priority;  // none: counts as "medium"
    std::optional<QString> interest;  // none: counts as "interested"
    std::optional<QString> ineligibleReason;
    std::optional<QString> personalDeadline;
    QStringList tags;
    bool operator==(const TrackedOpportunity &) const = default;
};

// GET /applications/{id}.
struct ApplicationRecord {
    QString id;
    QString status;
    QStringList allowedTransitions;
    // Item by item: an item that cannot be read is a failure of its own, its row reads so.
    kit::ItemReads<ChecklistItem> checklist;
    kit::ItemReads<AttachedDocument> documents;
    kit::ItemReads<ApplicationEvent> events;
    kit::ItemReads<HistoryEntry> history;
    kit::ItemReads<Reminder> reminders;
    QString recruiterName;
    QString recruiterEmail;
    QString recruiterPhone;
    bool operator==(const ApplicationRecord &) const = default;
};

struct Note {
    QString id;
    QString body;
    std::optional<QString> createdAt;
    bool operator==(const Note &) const = default;
};

// An item of GET /tags.
struct TagEntry {
    QString name;
    std::optional<std::int64_t> count;
    bool operator==(const TagEntry &) const = default;
};

// One change of a saved opportunity (PATCH /saved/{id}): exactly one field is set, or the
// interest "ineligible" with its reason.
struct SavedItemChange {
    std::optional<QString> priority = {};
    std::optional<QString> interest = {};
    std::optional<QString> ineligibleReason = {};
    std::optional<QDate> personalDeadline = {};
    std::optional<bool> archived = {};
    bool operator==(const SavedItemChange &) const = default;
};

// The body of POST /applications/{id}/events.
struct NewEvent {
    QString eventType;
    QString title;
    std::optional<QDateTime> scheduledAt; // local time
    std::optional<QString> location;
    std::optional<QString> contactName;
    bool operator==(const NewEvent &) const = default;
};

// Readers: lenient (a missing key gives its default); a value of the wrong type throws
// kit::JsonTypeError, except a checklist item's id, which is none unless a whole number.
TrackedOpportunity readTrackedOpportunity(const boost::json::object &json);
ApplicationRecord readApplicationRecord(const boost::json::object &json);
kit::ItemReads<Note> readNotes(const boost::json::object &json);
kit::ItemReads<TagEntry> readTags(const boost::json::object &json);

// A day as the engine takes it: "YYYY-MM-DD".
QString engineDate(const QDate &day);
// A local date-time as the engine takes it: in UTC, "YYYY-MM-DDTHH:MM:SSZ".
QString engineDateTime(const QDateTime &local);
// The JSON text of the bodies, for tests and the log.
QByteArray savedItemChangeBody(const SavedItemChange &change);
QByteArray newEventBody(const NewEvent &event);

// Every engine call of application tracking. Ids go into paths through encodePathSegment
// (which refuses "", "." and ".." before anything is sent); answers of changes are not read.
QCoro::Task<TrackedOpportunity> fetchSavedItem(std::shared_ptr<engine::EngineClient> client, QString savedId);
QCoro::Task<ApplicationRecord> fetchApplication(std::shared_ptr<engine::EngineClient> client, QString applicationId);
QCoro::Task<kit::ItemReads<TagEntry>> fetchTags(std::shared_ptr<engine::EngineClient> client);
// `submittedOn` is sent only with the status "submitted".
QCoro::Task<> updateApplicationStatus(std::shared_ptr<engine::EngineClient> client, QString applicationId,
                                      QString status, std::optional<QDate> submittedOn);
QCoro::Task<> updateSavedItem(std::shared_ptr<engine::EngineClient> client, QString savedId, SavedItemChange change);
QCoro::Task<> updateTags(std::shared_ptr<engine::EngineClient> client, QString savedId, QStringList names);
QCoro::Task<> deleteSavedItem(std::shared_ptr<engine::EngineClient> client, QString savedId);

QCoro::Task<> createChecklistItem(std::shared_ptr<engine::EngineClient> client, QString savedId, QString label);
QCoro::Task<> updateChecklistItemDone(std::shared_ptr<engine::EngineClient> client, QString savedId,
                                      std::int64_t itemId, bool done);
QCoro::Task<> deleteChecklistItem(std::shared_ptr<engine::EngineClient> client, QString savedId, std::int64_t itemId);
QCoro::Task<> createDocument(std::shared_ptr<engine::EngineClient> client, QString savedId, QByteArray bytes,
                             QString fileName, QString label);
QCoro::Task<QByteArray> fetchDocument(std::shared_ptr<engine::EngineClient> client, QString savedId,
                                      QString documentId);
QCoro::Task<> deleteDocument(std::shared_ptr<engine::EngineClient> client, QString savedId, QString documentId);

QCoro::Task<> updateRecruiterContact(std::shared_ptr<engine::EngineClient> client, QString applicationId,
                                     QString name, QString email, QString phone);
QCoro::Task<> createEvent(std::shared_ptr<engine::EngineClient> client, QString applicationId, NewEvent event);
QCoro::Task<> updateEventDone(std::shared_ptr<engine::EngineClient> client, QString applicationId, QString eventId,
                              bool done);
QCoro::Task<kit::ItemReads<Note>> fetchNotes(std::shared_ptr<engine::EngineClient> client, QString savedId);
QCoro::Task<> createNote(std::shared_ptr<engine::EngineClient> client, QString savedId, QString body);
QCoro::Task<> deleteNote(std::shared_ptr<engine::EngineClient> client, QString savedId, QString noteId);

// The saved screen: GET /saved with the filter's keys (q, status, priority and tag only
// when set and not empty; archived and sort always).
QCoro::Task<SavedList> fetchSavedList(std::shared_ptr<engine::EngineClient> client, SavedListFilter filter);
QCoro::Task<ApplicationBoardData> fetchApplicationBoard(std::shared_ptr<engine::EngineClient> client);
// GET /applications/calendar from `start` to `end`, both "YYYY-MM-DD".
QCoro::Task<CalendarEntries> fetchApplicationCalendar(std::shared_ptr<engine::EngineClient> client, QDate start,
                                                      QDate end);
// The engine's iCalendar file of every entry, as bytes.
QCoro::Task<QByteArray> fetchCalendarIcs(std::shared_ptr<engine::EngineClient> client);

// Built again with every new engine client; fail with "engine_unreachable" while there is none.
// By saved opportunity id; dropped when unwatched.
extern const cells::FutureFamily<QString, TrackedOpportunity> savedItemProvider;
// By application id; dropped when unwatched.
extern const cells::FutureFamily<QString, ApplicationRecord> applicationProvider;
extern const cells::FutureProvider<kit::ItemReads<TagEntry>> tagsProvider;

} // namespace tsy::tracking
