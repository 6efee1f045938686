// The saved screen's routes over the tracking store: GET /saved, GET /tracking/saved, GET /applications/board,
// GET /applications/calendar and GET /applications/calendar.ics, all for the open session.
//
// Controls (POST /__control/<action>, JSON body):
//   saved/seed   {"count": N}   adds N saved items, each with an application; answers their ids
#include "saved_lists_double.h"

#include "answer_json.h"
#include "auth_store.h"
#include "engine_double.h"
#include "tracking_session.h"

#include <QDate>
#include <QDateTime>

#include <libical/ical.h>

#include <algorithm>
#include <memory>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {


// The saved items with their opportunity as the catalogue has it (a summary), in order.
struct Row {
    QString id;
    json::object record;       // GET /saved/{id}, its opportunity made whole
    // Same value as the record's own opportunity, kept apart so that filters and the calendar need
    // not dig it out of the JSON again.
    json::object opportunity;
    // Empty when the item has no application. The board and the status filter then pass the item
    // over.
    std::optional<json::object> application;
};

// Joins the two stores in one pass: the saved order and records come from tracking, the
// opportunity's current data from the search catalogue. The answers below all start from these
// rows.
std::vector<Row> rowsOf(const TrackingDouble &tracking, const SearchDouble &search)
{
    // Indexed by id once, so that each saved item costs a lookup and not a walk through the whole
    // catalogue. It holds pointers and is used within this call alone.
    std::map<QString, const json::object *> catalogue;
    for (const auto &item : search.opportunities())
        catalogue[textAt(item, "id")] = &item;
    std::vector<Row> rows;
    rows.reserve(tracking.savedIdsInOrder().size());
    for (const QString &id : tracking.savedIdsInOrder()) {
        auto record = tracking.savedRecord(id);
        // An id without a record is left out, so there can be fewer rows than saved ids.
        if (!record)
            continue;
        // The record is moved in first; the opportunity starts as an empty object and stays so if
        // the record has none.
        Row row{id, std::move(*record), {}, std::nullopt};
        // The copy inside the record is the fallback for an opportunity that the catalogue does
        // not list. A catalogue entry with the same id replaces it below.
        if (const auto *o = row.record.if_contains("opportunity"); o && o->is_object())
            row.opportunity = o->get_object();
        if (const auto found = catalogue.find(textAt(row.opportunity, "id")); found != catalogue.end())
            row.opportunity = *found->second;
        // A listed opportunity is a summary like the search's: its days left, and saved.
        row.opportunity = search.summaryOf(row.opportunity);
        // Must come after summaryOf(), which writes is_saved itself from the search store's own
        // marks and could leave it false here.
        row.opportunity["is_saved"] = true;
        row.record["opportunity"] = row.opportunity;
        // The record is used for the application's id; the application itself, with its checklist
        // and events, is read from the tracking store.
        if (const auto *a = row.record.if_contains("application"); a && a->is_object())
            row.application = tracking.applicationRecord(textAt(a->get_object(), "id"));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Accepts true or the integer 1. A missing key or any other value counts as not archived.
bool archivedOf(const json::object &record)
{
    const auto *v = record.if_contains("archived");
    return v && ((v->is_bool() && v->get_bool()) || (v->is_int64() && v->get_int64() == 1));
}

// An item without an application gives an empty status, so it drops out as soon as a status filter
// is set.
QString statusOf(const Row &row) { return row.application ? textAt(*row.application, "status") : QString(); }

// Without an application or a checklist array the answer is 0 of 0, so the key can be set on every
// listed item.
json::object checklistProgress(const Row &row)
{
    std::int64_t done = 0;
    std::int64_t total = 0;
    if (row.application)
        if (const auto *list = row.application->if_contains("checklist"); list && list->is_array())
            for (const auto &item : list->get_array()) {
                if (!item.is_object())
                    continue;
                // Entries that are not objects count in neither number. Three objects with is_done
                // true, 1 and false give done 2, total 3.
                ++total;
                const auto *d = item.get_object().if_contains("is_done");
                // The conditional binds last: the whole "present and true or 1" test picks 1 or 0,
                // which is then added.
                done += d && ((d->is_bool() && d->get_bool()) || (d->is_int64() && d->get_int64() == 1)) ? 1 : 0;
            }
    return json::object{{"done", done}, {"total", total}};
}

bool hasTag(const json::object &record, const QString &tag)
{
    const auto *tags = record.if_contains("tags");
    if (!tags || !tags->is_array())
        return false;
    // The tag must match exactly, case included, unlike the title search.
    return std::any_of(tags->get_array().begin(), tags->get_array().end(), [&](const json::value &v) {
        return v.is_string() && QString::fromUtf8(v.get_string().data(), qsizetype(v.get_string().size())) == tag;
    });
}

std::optional<QDate> dayOf(const QUrlQuery &query, const char *key)
{
    const QString text = query.queryItemValue(QString::fromLatin1(key));
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // The length test refuses text that goes on after the day, such as a date-time, which the date
    // parser alone could take for its first ten characters.
    if (text.size() != 10 || !day.isValid())
        return std::nullopt;
    return day;
}

// One dated entry: its type, title, date text (a day or a UTC date-time) and saved id.
struct Entry {
    QString type;
    QString title;
    // Its length tells the two kinds apart: ten characters are a day, anything else is read as a
    // date-time.
    QString date;
    QString savedId;
};

// One saved item can give several entries: its official deadline, its personal one, and one per
// scheduled event. They follow the saved order, not the dates, and archived items are included.
std::vector<Entry> entriesOf(const std::vector<Row> &rows)
{
    std::vector<Entry> out;
    for (const Row &row : rows) {
        const QString title = textAt(row.opportunity, "title");
        if (const QString deadline = textAt(row.opportunity, "deadline_on"); !deadline.isEmpty())
            out.push_back({QStringLiteral("deadline"), title, deadline, row.id});
        if (const QString personal = textAt(row.record, "personal_deadline"); !personal.isEmpty())
            out.push_back({QStringLiteral("personal_deadline"), title, personal, row.id});
        // The deadlines are already added at this point; just the events need an application.
        if (!row.application)
            continue;
        if (const auto *events = row.application->if_contains("events"); events && events->is_array())
            for (const auto &e : events->get_array()) {
                if (!e.is_object())
                    continue;
                const auto &event = e.get_object();
                const QString at = textAt(event, "scheduled_at");
                // An event without a time has no place in a calendar.
                if (at.isEmpty())
                    continue;
                out.push_back({textAt(event, "event_type"), textAt(event, "title"), at, row.id});
            }
    }
    return out;
}

// The local day of an entry's date: a day as it is, a date-time in UTC.
QDate entryDay(const Entry &entry)
{
    if (entry.date.size() == 10)
        return QDate::fromString(entry.date, Qt::ISODate);
    // Converting first can change the day: 2027-03-01T23:30:00-02:00 is 01:30 UTC on the 2nd, so
    // the entry belongs to 2027-03-02.
    return QDateTime::fromString(entry.date, Qt::ISODate).toUTC().date();
}

// Lets unique_ptr release a component the libical way; freeing the calendar also frees the
// properties and events attached to it.
struct IcalFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};

} // namespace

SearchAnswer trackedSavedAnswer(const TrackingDouble &tracking, const SearchDouble &search)
{
    json::array items;
    // The rows are a temporary of this loop, so their records can be moved out instead of copied.
    for (Row &row : rowsOf(tracking, search))
        items.push_back(std::move(row.record));
    return SearchAnswer{200, json::object{{"items", std::move(items)}}, {}, {}};
}

// Filters are applied one after another and an item must pass each one that is given; an empty
// value leaves its filter off.
SearchAnswer savedListAnswer(const TrackingDouble &tracking, const SearchDouble &search, const QUrlQuery &query)
{
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    const QString status = query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded);
    const QString priority = query.queryItemValue(QStringLiteral("priority"), QUrl::FullyDecoded);
    const QString tag = query.queryItemValue(QStringLiteral("tag"), QUrl::FullyDecoded);
    // Any value but the exact "true" asks for the unarchived items, so one answer never mixes the
    // two kinds.
    const bool archived = query.queryItemValue(QStringLiteral("archived")) == QLatin1String("true");
    std::vector<Row> rows = rowsOf(tracking, search);
    // Pointers into rows, which must stay unchanged until the answer is built.
    std::vector<const Row *> kept;
    for (const Row &row : rows) {
        if (archivedOf(row.record) != archived)
            continue;
        if (!q.isEmpty() && !textAt(row.opportunity, "title").contains(q, Qt::CaseInsensitive)
            && !textAt(row.opportunity, "organization_name").contains(q, Qt::CaseInsensitive))
            continue;
        if (!status.isEmpty() && statusOf(row) != status)
            continue;
        const QString itemPriority = textAt(row.record, "priority");
        // An item without a priority is kept for "medium" and dropped for "high".
        if (!priority.isEmpty() && (itemPriority.isEmpty() ? QStringLiteral("medium") : itemPriority) != priority)
            continue;
        if (!tag.isEmpty() && !hasTag(row.record, tag))
            continue;
        kept.push_back(&row);
    }
    // ISO days sort correctly as text. The stable sort leaves items with equal deadlines, or none,
    // in saved order.
    if (query.queryItemValue(QStringLiteral("sort")) == QLatin1String("deadline"))
        std::stable_sort(kept.begin(), kept.end(), [](const Row *a, const Row *b) {
            const QString da = textAt(a->opportunity, "deadline_on");
            const QString db = textAt(b->opportunity, "deadline_on");
            // Exactly one of the two has no deadline; a goes first when the empty one is b.
            if (da.isEmpty() != db.isEmpty())
                return db.isEmpty();
            return da < db;
        });
    json::array items;
    for (const Row *row : kept) {
        // Copied because the rows are reached through const pointers and the progress is added to
        // the answer alone.
        json::object item = row->record;
        item["checklist_progress"] = checklistProgress(*row);
        items.push_back(std::move(item));
    }
    return SearchAnswer{200, json::object{{"items", std::move(items)}}, {}, {}};
}

SearchAnswer applicationBoardAnswer(const TrackingDouble &tracking, const SearchDouble &search)
{
    const std::vector<Row> rows = rowsOf(tracking, search);
    json::array columns;
    json::object transitions;
    // A status without items still gets its column. An application whose status is not in the
    // table appears in no column.
    for (const QString &status : TrackingDouble::tableStatuses()) {
        json::array items;
        for (const Row &row : rows) {
            if (!row.application || archivedOf(row.record) || statusOf(row) != status)
                continue;
            json::object opportunity{{"title", row.opportunity.contains("title") ? row.opportunity.at("title") : json::value("")}};
            if (const auto *deadline = row.opportunity.if_contains("deadline_on"))
                opportunity["deadline_on"] = *deadline;
            // Two ids travel together: the saved item's and the application's. at() throws if a
            // stored application has no id.
            items.push_back(json::object{{"id", utf8(row.id)},
                                         {"application_id", row.application->at("id")},
                                         {"opportunity", std::move(opportunity)},
                                         {"application", json::object{{"status", utf8(status)}}}});
        }
        columns.push_back(json::object{{"status", utf8(status)}, {"items", std::move(items)}});
        // The statuses an application may move to from this one, listed under the same key as the
        // column's status.
        json::array moves;
        for (const QString &to : TrackingDouble::allowedTransitions(status))
            moves.push_back(json::string(utf8(to)));
        transitions[utf8(status)] = std::move(moves);
    }
    return SearchAnswer{200, json::object{{"columns", std::move(columns)}, {"transitions", std::move(transitions)}}, {}, {}};
}

SearchAnswer calendarAnswer(const TrackingDouble &tracking, const SearchDouble &search, const QUrlQuery &query)
{
    const auto start = dayOf(query, "start");
    const auto end = dayOf(query, "end");
    // Equal days pass and make a range of one day; an end before the start is refused.
    if (!start || !end || *end < *start)
        return searchError(400, "bad_request", QStringLiteral("start and end are YYYY-MM-DD days, start first"));
    json::array items;
    for (const Entry &entry : entriesOf(rowsOf(tracking, search))) {
        const QDate day = entryDay(entry);
        // The range is tested on the UTC day, while the answer carries the entry's date text
        // unchanged. An unreadable date is skipped.
        if (!day.isValid() || day < *start || day > *end)
            continue;
        items.push_back(json::object{
            {"type", utf8(entry.type)}, {"title", utf8(entry.title)}, {"date", utf8(entry.date)}, {"saved_id", utf8(entry.savedId)}});
    }
    return SearchAnswer{200, json::object{{"items", std::move(items)}}, {}, {}};
}

SearchAnswer calendarIcsAnswer(const TrackingDouble &tracking, const SearchDouble &search)
{
    // The argument list is variadic, so it must end in a null of pointer type. The calendar takes
    // over the properties given here.
    std::unique_ptr<icalcomponent, IcalFree> calendar(icalcomponent_vanew(
        ICAL_VCALENDAR_COMPONENT, icalproperty_new_version("2.0"), icalproperty_new_prodid("-//Tessaryn//Engine double//EN"),
        icalproperty_new_calscale("GREGORIAN"), static_cast<void *>(nullptr)));
    // One fixed stamp for all events, not the clock, so DTSTAMP does not differ between two calls.
    const icaltimetype stamp = icaltime_from_timet_with_zone(time_t(1767225600), 0, icaltimezone_get_utc_timezone());
    int n = 0;
    for (const Entry &entry : entriesOf(rowsOf(tracking, search))) {
        icaltimetype start;
        if (entry.date.size() == 10) {
            // Without its dashes 2027-03-01 becomes 20270301, the form iCalendar uses; is_date
            // then makes it a whole day instead of midnight.
            start = icaltime_from_string(utf8(QString(entry.date).remove(QLatin1Char('-'))).c_str());
            start.is_date = 1;
        } else {
            const QDateTime at = QDateTime::fromString(entry.date, Qt::ISODate).toUTC();
            if (!at.isValid())
                continue;
            start = icaltime_from_timet_with_zone(time_t(at.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
        }
        // A day text that libical could not read ends up here and yields no event.
        if (icaltime_is_null_time(start))
            continue;
        icalcomponent *event = icalcomponent_new_vevent();
        // The counter runs through the whole file and counts written events, so a deadline and an
        // interview of the same saved item still get different UIDs.
        icalcomponent_add_property(event, icalproperty_new_uid(utf8(QStringLiteral("%1-%2@tessaryn.invalid").arg(entry.savedId).arg(++n)).c_str()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
        icalcomponent_add_property(event, icalproperty_new_dtstart(start));
        icalcomponent_add_property(event, icalproperty_new_summary(entry.title.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_categories(utf8(entry.type).c_str()));
        // From here the calendar owns the event, so it must not be freed separately.
        icalcomponent_add_component(calendar.get(), event);
    }
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    // The _r call hands over a buffer that the caller must free, so the text is copied before the
    // release.
    QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return SearchAnswer{200, json::object{}, bytes, "text/calendar; charset=utf-8"};
}

namespace {

const RouteSet savedListRoutes{"saved-lists", [](EngineDouble &d) {
    auto *double_ = &d;
    const auto session = trackingSessionOf(d);
    const QString api = QString::fromLatin1(kApiPrefix);
    d.route("GET", api + QStringLiteral("/saved"), session([](TrackingDouble &t, SearchDouble &s, const Request &r) {
        return savedListAnswer(t, s, r.query);
    }));
    d.route("GET", api + QStringLiteral("/tracking/saved"),
            session([](TrackingDouble &t, SearchDouble &s, const Request &) { return trackedSavedAnswer(t, s); }));
    d.route("GET", api + QStringLiteral("/applications/board"),
            session([](TrackingDouble &t, SearchDouble &s, const Request &) { return applicationBoardAnswer(t, s); }));
    d.route("GET", api + QStringLiteral("/applications/calendar"),
            session([](TrackingDouble &t, SearchDouble &s, const Request &r) { return calendarAnswer(t, s, r.query); }));
    d.route("GET", api + QStringLiteral("/applications/calendar.ics"),
            session([](TrackingDouble &t, SearchDouble &s, const Request &) { return calendarIcsAnswer(t, s); }));

    d.control(QStringLiteral("saved/seed"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        const auto *count = body.if_contains("count");
        auto &tracking = double_->data<TrackingDouble>();
        tracking.seedFrom(double_->data<SearchDouble>());
        json::array ids;
        // Without a whole-number count nothing is generated and the list of ids is empty.
        if (count && count->is_int64())
            for (const QString &id : tracking.addGeneratedItems(int(count->get_int64())))
                ids.push_back(json::string(utf8(id)));
        return Response::json(json::object{{"ids", std::move(ids)}});
    });
}};

} // namespace
} // namespace tsy::enginedouble
