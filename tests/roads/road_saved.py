"""Road: the saved opportunities, their board and their calendar.

The list filtered by a typed word; on the board a card moved by a mouse drag and one by keyboard,
a move the engine refuses explained; the calendar exported as .ics through the file dialog and read
by python-icalendar.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, choose_menu_item, file_written, main, save_through_dialog, wait_for  # noqa: E402
from roadsteps import signed_in  # noqa: E402

FILES = "needs the file dialog mended"


def to_saved(r):
    mark = r.request_mark()
    r.keys.key("ctrl+4")
    r.arrived("Saved")
    r.received("GET", "/api/v1/saved", since=mark)
    r.see("page tab", "List")


def cards(r):
    return [n for n in r.bus.walk() if n.getRoleName() == "frame" and (n.name or "")
            and r.bus.pyatspi.STATE_FOCUSABLE in n.getState().getStates()]


def filter_list(r):
    before = wait_for(lambda: cards(r), 20, "the tracked opportunities", pump=r.bus.pump)
    first = before[0].name
    word = first.split()[-1]
    mark = r.request_mark()
    r.type_into("text", "Filter by title or organisation", word)
    r.received("GET", "/api/v1/saved", since=mark)
    wait_for(lambda: all(word.lower() in (c.name or "").lower() + (c.description or "").lower() for c in cards(r))
             and cards(r), 15, "only cards about '%s'" % word, pump=r.bus.pump)
    r.keys.key("ctrl+a")
    r.keys.key("BackSpace")
    wait_for(lambda: len(cards(r)) >= len(before), 15, "every card back once the filter is emptied", pump=r.bus.pump)


def columns(r):
    """The board's columns: frames titled by a status above the count of their applications."""
    out = {}
    for label in r.bus.find_all("label", re.compile(r"^Applications: \d+$")):
        frame = label.parent
        titles = [c for c in (frame.getChildAtIndex(i) for i in range(frame.childCount))
                  if c is not None and c.getRoleName() == "label" and not (c.name or "").startswith("Applications:")]
        if titles:
            out[titles[0].name] = frame
    return out


def column_of(r, status):
    return wait_for(lambda: columns(r).get(status), 15, "the board's column '%s'" % status, pump=r.bus.pump)


def cards_in(r, status):
    return [n for n in r.bus.walk(column_of(r, status)) if n.getRoleName() == "push button"]


def board_cards(r):
    return [n for frame in columns(r).values() for n in r.bus.walk(frame) if n.getRoleName() == "push button"]


def to_board(r):
    r.click("page tab", "Board")
    column_of(r, "Preparing")
    wait_for(lambda: board_cards(r), 20, "the board's cards", pump=r.bus.pump)


def drag_by_mouse(r):
    card = cards_in(r, "Preparing")[0]
    r.card = card.name
    mark = r.request_mark()
    r.keys.drag(r.bus.centre(card), r.bus.centre(column_of(r, "Ready to submit")))
    r.received("POST", re.compile("^/api/v1/applications/[^/]+/status$"), since=mark)
    wait_for(lambda: any(c.name == r.card for c in cards_in(r, "Ready to submit")), 15,
             "the card in the column 'Ready to submit'", pump=r.bus.pump)


def move_by_keyboard(r):
    r.tab_to("push button", r.card)
    mark = r.request_mark()
    # The context-menu key offers the moves the card can make.
    r.keys.key("Menu")
    choose_menu_item(r, re.compile("Preparing"))
    r.received("POST", re.compile("^/api/v1/applications/[^/]+/status$"), since=mark)
    wait_for(lambda: any(c.name == r.card for c in cards_in(r, "Preparing")), 15,
             "the card back in 'Preparing'", pump=r.bus.pump)


def refused_move(r):
    card = board_cards(r)[0]
    events = r.bus.mark()
    mark = r.request_mark()
    # Back to the first status is no move an application can make: the person is told so.
    r.keys.drag(r.bus.centre(card), r.bus.centre(column_of(r, "Discovered")))
    r.announced(re.compile("not allowed|cannot|can't|impossible|refused|not possible", re.I), events)
    if any(q.get("path", "").endswith("/status") for q in r.requests()[mark:]):
        r.see("label", re.compile("not allowed|cannot|can't|impossible|refused|not possible", re.I))
    if not any(c.name == card.name for c in board_cards(r)):
        raise RoadFailure("the refused card left the board")


def export_calendar(r):
    r.click("page tab", "Calendar")
    r.see("push button", "Export calendar (.ics)")
    path = os.path.join(r.artefacts, "échéances.ics")
    mark = r.request_mark()
    r.tab_to("push button", "Export calendar (.ics)")
    r.keys.key("Return")
    save_through_dialog(r, path)
    file_written(path)
    r.received("GET", re.compile("calendar|ics"), since=mark)
    import icalendar
    with open(path, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    events = [c for c in calendar.walk() if c.name == "VEVENT"]
    if not events:
        raise RoadFailure("the exported calendar holds no event")
    time.sleep(0.1)


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("Ctrl+4: Saved, its list read from the double", to_saved),
    ("a word typed into the filter: only its cards; emptied: all again", filter_list),
    ("the Board tab: the columns and their cards", to_board),
    ("a card dragged by mouse to 'Ready to submit': the double moves it; it shows there", drag_by_mouse),
    ("a card moved by keyboard (the context-menu key, 'Preparing')", move_by_keyboard,
     "the board offers no move by keyboard yet"),
    ("a card dragged back to 'Discovered', a move no application makes: the refusal said", refused_move),
    ("the Calendar tab, 'Export calendar (.ics)' through the file dialog: read by python-icalendar",
     export_calendar, FILES),
]

if __name__ == "__main__":
    main("saved", STEPS)
