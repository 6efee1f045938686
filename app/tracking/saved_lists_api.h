// The records of the saved screen's three tabs (the filtered list of tracked opportunities,
// the board of applications by status, the calendar of their dates), their readers and
// the cells of the list and the board. tracking_api makes the engine calls; Boost.JSON
// stays inside the .cpp files.
#pragma once

#include "kit/format/item_read.h"
#include "opportunities/opportunities_api.h"
#include "platform/cells/cells.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace boost::json {
class object;
}

namespace tsy::tracking {

// What the list asks of GET /saved. The key of savedListProvider: equal filters share one
// cell. `sort` takes no part in equality or order (it is always "deadline").
struct SavedListFilter {
    std::optional<QString> query = {};    // as typed; an emptied field gives ""
    std::optional<QString> status = {};
    std::optional<QString> priority = {};
    std::optional<QString> tag = {};
    bool archived = false;
    QString sort = QStringLiteral("deadline");

    // What a copy changes: a value replaces, a clear flag empties (and wins over a value).
    struct Change {
        std::optional<QString> query = {};
        std::optional<QString> status = {};
        bool clearStatus = false;
        std::optional<QString> priority = {};
        bool clearPriority = false;
        std::optional<QString> tag = {};
        bool clearTag = false;
        std::optional<bool> archived = {};
    };
    SavedListFilter copyWith(const Change &change) const;

    bool operator==(const SavedListFilter &other) const;
    bool operator<(const SavedListFilter &other) const;
};
// Combines all six fields.
std::size_t qHash(const SavedListFilter &filter, std::size_t seed = 0);

// One item of GET /saved as the list shows it.
struct SavedListItem {
    QString id;
    opportunities::OpportunitySummary opportunity;
    QString status;                 // of its application; "" when missing
    std::optional<std::int64_t> done;  // of checklist_progress, truncated
    std::optional<std::int64_t> total;
};
using SavedList = std::vector<kit::ItemRead<SavedListItem>>;
// The answer is moved from when it is not needed afterwards (5,000 items are not copied).
SavedList readSavedList(boost::json::object answer);
// "2/5"; nothing when either number is missing.
std::optional<QString> checklistProgressText(const SavedListItem &item);

// A card of the board.
struct BoardItem {
    QString id;                     // the saved opportunity
    QString applicationId;          // "" when missing: the card cannot move
    QString title;
    kit::Checked<QString> deadlineOn;
    std::optional<QString> status;  // of its application; none when there is no application
    bool operator==(const BoardItem &) const = default;
};
struct BoardColumnData {
    QString status;
    kit::ItemReads<BoardItem> items; // an item that cannot be read is a failure of its own
    bool operator==(const BoardColumnData &) const = default;
};
// GET /applications/board.
struct ApplicationBoardData {
    std::vector<BoardColumnData> columns;
    std::map<QString, QStringList> transitions;
    bool operator==(const ApplicationBoardData &) const = default;

    // Whether a card may be dropped on the column of `columnStatus`: it has an application
    // with an id, and the table lists that status among the moves from the card's status.
    bool accepts(const BoardItem &item, const QString &columnStatus) const;
    const BoardItem *find(const QString &savedId) const;
};
ApplicationBoardData readApplicationBoard(const boost::json::object &answer);

// One dated entry of GET /applications/calendar.
struct CalendarEntry {
    QString type;
    QString title;
    kit::Checked<QString> date;
    QString savedId;
    bool operator==(const CalendarEntry &) const = default;
};
using CalendarEntries = kit::ItemReads<CalendarEntry>;
CalendarEntries readCalendarEntries(const boost::json::object &answer);
// The first and the last day of the month of `month`.
std::pair<QDate, QDate> monthRange(const QDate &month);

// One cell per filter that also knows every filter it made a cell for, so that a change
// elsewhere can refresh all the lists at once.
class SavedListFamily {
public:
    using Family = cells::FutureFamily<SavedListFilter, SavedList>;
    explicit SavedListFamily(Family family) : family_(std::move(family)) {}

    const cells::FutureProvider<SavedList> &operator()(const SavedListFilter &filter) const;
    std::vector<const cells::ProviderBase *> members() const;

private:
    Family family_;
    mutable std::vector<const cells::ProviderBase *> made_;
};

// By filter; dropped when unwatched.
extern const SavedListFamily savedListProvider;
// Dropped when unwatched.
extern const cells::FutureProvider<ApplicationBoardData> applicationBoardProvider;
// How long the list's text field waits after the last keystroke.
extern const cells::Provider<std::chrono::milliseconds> savedListDebounceProvider;

// Every saved-list cell and the board fetched again: after a change of an application or
// a saved opportunity made anywhere.
void invalidateTrackedLists(cells::Container &container);
// The same cells, for an action's own list of cells to refresh.
std::vector<const cells::ProviderBase *> trackedListCells();

} // namespace tsy::tracking
