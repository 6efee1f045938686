// The saved screen's answers of the double, computed from the tracking store: the filtered
// list of saved items (GET /saved), every saved item (GET /tracking/saved, the CV tailoring's targets), the board of applications by status, the calendar of
// their dates for a range, and that calendar as an iCalendar file (written with libical).
// saved_list_routes.cpp serves them; in-process tests call them directly.
#pragma once

#include "search_store.h"
#include "tracking_store.h"

#include <QUrlQuery>

namespace tsy::enginedouble {

// q (in title or organisation, any case), status, priority (missing counts as medium),
// tag, archived ("true" or "false"; none: not archived), sort ("deadline": soonest first,
// none last). Each item carries its application {id, status} and checklist_progress.
SearchAnswer savedListAnswer(const TrackingDouble &tracking, const SearchDouble &search, const QUrlQuery &query);
// GET /tracking/saved: every saved item, archived ones too, in the order they were saved, each
// with its application and its opportunity as the saved list shows them.
SearchAnswer trackedSavedAnswer(const TrackingDouble &tracking, const SearchDouble &search);
// Columns in the table's status order, each with the unarchived items of that status;
// `transitions` is the table.
SearchAnswer applicationBoardAnswer(const TrackingDouble &tracking, const SearchDouble &search);
// Entries from `start` to `end` (YYYY-MM-DD, both included): official and personal
// deadlines and the applications' events. 400 when a date is missing or not a day.
SearchAnswer calendarAnswer(const TrackingDouble &tracking, const SearchDouble &search, const QUrlQuery &query);
// Every entry as one VEVENT: deadlines as days (VALUE=DATE), events at their UTC time.
SearchAnswer calendarIcsAnswer(const TrackingDouble &tracking, const SearchDouble &search);

} // namespace tsy::enginedouble
