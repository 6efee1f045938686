/*
 * Turns the engine's JSON answers into saved lists, the board and calendar entries, and defines
 * the cells that load the list and the board. Entries are read one by one, so one that fails is
 * kept as a failure among the others. SavedListFilter picks the list cell, and its comparison
 * decides which filters share one. SavedListFamily remembers the cells it has handed out, so that
 * invalidateTrackedLists() can reach them all, together with the board.
 */
#include "tracking/saved_lists_api.h"

#include "engine_connection/engine_client.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"
#include "tracking/tracking_api.h"

#include <QHash>

#include <boost/json.hpp>

#include <algorithm>
#include <tuple>

namespace tsy::tracking {

namespace json = boost::json;

namespace {

// A count of the checklist: a number cut to a whole one; anything else counts as missing,
// so that the row shows no progress rather than failing whole.
std::optional<std::int64_t> countAt(const json::object &progress, std::string_view key)
{
    // Examples: 3 gives 3, 2.7 gives 2, and "3" as a string gives nothing.
    const auto *v = progress.if_contains(key);
    if (!v)
        return std::nullopt;
    if (v->is_int64())
        return v->get_int64();
    if (v->is_uint64() && v->get_uint64() <= std::uint64_t(INT64_MAX))
        return std::int64_t(v->get_uint64());
    // The limits lie just inside the range of a 64-bit integer, about 9.22e18 either way, because
    // converting a double outside that range is undefined. NaN fails both comparisons and counts
    // as missing.
    if (v->is_double() && v->get_double() > -9.2e18 && v->get_double() < 9.2e18)
        return std::int64_t(v->get_double());
    return std::nullopt;
}

SavedListItem readSavedListItem(const json::object &o)
{
    SavedListItem item;
    item.id = kit::readStringOr(o, "id");
    item.opportunity = opportunities::readOpportunitySummary(kit::readMapView(o, "opportunity"));
    item.status = kit::readStringOr(kit::readMapView(o, "application"), "status");
    // If the entry is absent or not an object, both counts stay missing. A done of 5 with a total
    // of 3 drops both, while 0 of 0 passes the check and shows as "0/0".
    if (const auto *progress = o.if_contains("checklist_progress"); progress && progress->is_object()) {
        item.done = countAt(progress->get_object(), "done");
        item.total = countAt(progress->get_object(), "total");
        // More done than there are, or fewer than none: no progress to show.
        if (item.done && item.total && (*item.done < 0 || *item.done > *item.total)) {
            item.done.reset();
            item.total.reset();
        }
    }
    return item;
}

BoardItem readBoardItem(const json::object &o)
{
    BoardItem item;
    item.id = kit::readStringOr(o, "id");
    item.applicationId = kit::readStringOr(o, "application_id");
    const json::object &opportunity = kit::readMapView(o, "opportunity");
    item.title = kit::readStringOr(opportunity, "title");
    item.deadlineOn = kit::readDate(opportunity, "deadline_on");
    // The status stays unset when there is no application map. accepts() relies on this to refuse
    // such an item.
    if (const auto application = kit::readMap(o, "application"))
        item.status = kit::readStringOr(*application, "status");
    return item;
}

// Ties references, so the result must not outlive the filter. Equality and order both use it and
// therefore agree on which fields count. A missing value sorts before any present one.
auto key(const SavedListFilter &f) { return std::tie(f.query, f.status, f.priority, f.tag, f.archived); }

} // namespace

// Returns a changed copy and leaves this filter alone. An unset field of the change keeps the old
// value, and a clear flag wins over a value given with it. The query has no clear flag: an emptied
// text field arrives as an empty text.
SavedListFilter SavedListFilter::copyWith(const Change &change) const
{
    SavedListFilter out = *this;
    if (change.query)
        out.query = change.query;
    if (change.clearStatus)
        out.status.reset();
    else if (change.status)
        out.status = change.status;
    if (change.clearPriority)
        out.priority.reset();
    else if (change.priority)
        out.priority = change.priority;
    if (change.clearTag)
        out.tag.reset();
    else if (change.tag)
        out.tag = change.tag;
    if (change.archived)
        out.archived = *change.archived;
    out.sort = QStringLiteral("deadline");
    return out;
}

bool SavedListFilter::operator==(const SavedListFilter &other) const { return key(*this) == key(other); }
bool SavedListFilter::operator<(const SavedListFilter &other) const { return key(*this) < key(other); }

std::size_t qHash(const SavedListFilter &f, std::size_t seed)
{
    // Adding 1 keeps a text whose hash is 0 apart from a missing one.
    const auto part = [](const std::optional<QString> &v) { return v ? ::qHash(*v) + 1 : 0; };
    return qHashMulti(seed, part(f.query), part(f.status), part(f.priority), part(f.tag), f.archived, f.sort);
}

SavedList readSavedList(json::object answer)
{
    return kit::readEach<SavedListItem>(kit::readItems(std::move(answer)), readSavedListItem);
}

std::optional<QString> checklistProgressText(const SavedListItem &item)
{
    if (!item.done || !item.total)
        return std::nullopt;
    return QString::number(*item.done) + QLatin1Char('/') + QString::number(*item.total);
}

// An item can be dropped on a column only if it has an application and the transitions list the
// column's status under the item's own. If A leads to B alone, an item in A is accepted by B but
// not by C, nor by A itself. A status without an entry allows no move.
bool ApplicationBoardData::accepts(const BoardItem &item, const QString &columnStatus) const
{
    if (item.applicationId.isEmpty() || !item.status)
        return false;
    const auto moves = transitions.find(*item.status);
    return moves != transitions.end() && moves->second.contains(columnStatus);
}

// The pointer leads into this board's columns, so it is valid only until they change or the board
// is gone. Unreadable entries are skipped; an id that is not found gives null.
const BoardItem *ApplicationBoardData::find(const QString &savedId) const
{
    for (const auto &column : columns)
        for (const auto &entry : column.items)
            if (const BoardItem *item = kit::recordOf(entry); item && item->id == savedId)
                return item;
    return nullptr;
}

ApplicationBoardData readApplicationBoard(const json::object &answer)
{
    ApplicationBoardData board;
    const auto columns = kit::readEach<BoardColumnData>(kit::readMapList(answer, "columns"), [](const json::object &column) {
        return BoardColumnData{kit::readStringOr(column, "status"), kit::readEach<BoardItem>(kit::readMapList(column, "items"), readBoardItem)};
    });
    for (const auto &column : columns) {
        if (const BoardColumnData *data = kit::recordOf(column))
            board.columns.push_back(*data);
        else
            // A column that cannot be read is one of no status holding one unreadable row: the
            // other columns stay, and nothing can be moved into it.
            board.columns.push_back(BoardColumnData{{}, {std::get<kit::ItemReadFailure>(column)}});
    }
    // Kept as a local because the loop walks it while each list is looked up in it again by key.
    const json::object transitions = kit::readMapOrEmpty(answer, "transitions");
    for (const auto &entry : transitions) {
        // The length is passed along because a key is a string view, which need not end in a null
        // character.
        const QString from = QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
        board.transitions[from] = kit::readStringList(transitions, entry.key());
    }
    return board;
}

CalendarEntries readCalendarEntries(const json::object &answer)
{
    return kit::readEach<CalendarEntry>(kit::readItems(answer), [](const json::object &o) {
        return CalendarEntry{kit::readStringOr(o, "type"), kit::readStringOr(o, "title"), kit::readDate(o, "date"),
                             kit::readStringOr(o, "saved_id")};
    });
}

// Takes any day of the month and returns its first and last day, both included. Going to the first
// of the next month and one day back gets the length right: a day in February of a leap year gives
// 1 and 29 February. An invalid date gives two invalid dates.
std::pair<QDate, QDate> monthRange(const QDate &month)
{
    const QDate first(month.year(), month.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

// --- cells

const cells::FutureProvider<SavedList> &SavedListFamily::operator()(const SavedListFilter &filter) const
{
    // Notes the address of each cell the first time it is asked for, and only once. This needs the
    // family to keep its cells at fixed addresses.
    const auto &member = family_(filter);
    if (std::find(made_.begin(), made_.end(), &member) == made_.end())
        made_.push_back(&member);
    return member;
}

std::vector<const cells::ProviderBase *> SavedListFamily::members() const { return made_; }

// One cell per filter: filters that compare equal share a cell and its loaded list.
const SavedListFamily savedListProvider{SavedListFamily::Family{
    "savedList",
    [](cells::Ref ref, SavedListFilter filter) -> QCoro::Task<SavedList> {
        auto client = engine::requireEngineClient(ref);
        SavedList list = co_await fetchSavedList(client, filter);
        co_return list;
    },
    cells::AutoDispose}};

const cells::FutureProvider<ApplicationBoardData> applicationBoardProvider{
    "applicationBoard",
    [](cells::Ref ref) -> QCoro::Task<ApplicationBoardData> {
        auto client = engine::requireEngineClient(ref);
        ApplicationBoardData board = co_await fetchApplicationBoard(client);
        co_return board;
    },
    cells::AutoDispose};

const cells::Provider<std::chrono::milliseconds> savedListDebounceProvider{
    "savedListDebounce", [](cells::Ref) { return std::chrono::milliseconds(300); }};

// Covers the list cells asked for so far, plus the board. A filter that was never used has no cell
// here.
std::vector<const cells::ProviderBase *> trackedListCells()
{
    std::vector<const cells::ProviderBase *> out = savedListProvider.members();
    out.push_back(&applicationBoardProvider);
    return out;
}

// Reaches every filter's list, since one change to an item can move it out of one list and into
// another. The loop runs over a copy of the cell pointers, so cells made meanwhile do not disturb
// it.
void invalidateTrackedLists(cells::Container &container)
{
    for (const auto *cell : trackedListCells())
        container.invalidate(*cell);
}

} // namespace tsy::tracking
