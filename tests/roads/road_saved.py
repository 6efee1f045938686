"""Road: the saved opportunities, their board and their calendar.

The list filtered by a typed word; on the board a card moved by a mouse drag, a move the engine
refuses explained, the card moved by keyboard (its menu, then Ctrl+Right); the calendar exported
as .ics through the file dialog and read by python-icalendar.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import (RoadFailure, choose_menu_item, file_written, label, main, save_through_dialog,  # noqa: E402
                     wait_for)
from roadsteps import signed_in  # noqa: E402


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
    """The board's columns: frames titled by a status (a heading) above the count of their applications."""
    out = {}
    for count in r.bus.find_all("label", re.compile(r"^Applications: \d+$")):
        frame = count.parent
        titles = [c for c in (frame.getChildAtIndex(i) for i in range(frame.childCount))
                  if c is not None and c.getRoleName() in ("heading", "label") and not (c.name or "").startswith("Applications:")]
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


def board_scroll_bar(r):
    """The board's horizontal scroll bar (the board is wider than the window)."""
    for bar in r.bus.find_all("scroll bar"):
        part = r.bus.visible_part(bar)
        if part is not None and part[2] > 3 * part[3]:
            return bar
    raise RoadFailure("the board has no horizontal scroll bar on the screen")


def shown_width(r, node):
    part = r.bus.visible_part(node)
    return part[2] if part else 0


def scroll_to_show(r, node, width=120, limit=12):
    """The board scrolled sideways by the wheel over its scroll bar, as a person does, until
    `width` pixels of node show (all of it, when narrower)."""
    wanted = min(width, r.place_of(node)[2])
    bar = r.bus.visible_part(board_scroll_bar(r))
    button = None
    for _ in range(limit):
        if shown_width(r, node) >= wanted:
            return
        x = r.place_of(node)
        # How far the node is from the middle of the board's view, in wheel turns (a turn
        # scrolls some 60 pixels; nearer the goal the turns get fewer).
        away = (x[0] + x[2] // 2) - (bar[0] + bar[2] // 2)
        if button is None:
            # The wheel's "up" scrolls a horizontal bar towards its start.
            button = 4 if away < 0 else 5
        r.keys.wheel(bar[0] + bar[2] // 2, bar[1] + bar[3] // 2, button, max(1, abs(away) // 120))
        time.sleep(0.3)
        moved = r.place_of(node)[0] - x[0]
        # Scrolled the wrong way (the board right to left, or the wheel's sense): the other way.
        if moved and (moved > 0) != (away < 0):
            button = 9 - button
    if shown_width(r, node) < wanted:
        raise RoadFailure("%s never showed on the screen however the board was scrolled" % label(node))


def drag_card(r, card, status):
    """A card dragged by mouse onto the column `status`, both in sight first."""
    target = column_of(r, status)
    scroll_to_show(r, target)
    if shown_width(r, card) < 40:
        raise RoadFailure("the card '%s' and the column '%s' do not both show on the screen" % (card.name, status))
    r.keys.drag(r.bus.visible_centre(card), r.bus.visible_centre(target))


def drag_by_mouse(r):
    card = cards_in(r, "Preparing")[0]
    r.card = card.name
    mark = r.request_mark()
    drag_card(r, card, "Ready to submit")
    r.received("POST", re.compile("^/api/v1/applications/[^/]+/status$"), since=mark)
    wait_for(lambda: any(c.name == r.card for c in cards_in(r, "Ready to submit")), 15,
             "the card in the column 'Ready to submit'", pump=r.bus.pump)


def refused_move(r):
    card = next(c for c in cards_in(r, "Ready to submit") if c.name == r.card)
    events = r.bus.mark()
    mark = r.request_mark()
    # Back to the first status is no move an application can make: the person is told why, and
    # where the card may go (the double's table allows "ready" only "submitted" and "withdrawn").
    drag_card(r, card, "Discovered")
    r.announced(re.compile(r"This application cannot move from “Ready to submit” to “Discovered”\. "
                           r"Allowed: Submitted, Withdrawn\."), events)
    time.sleep(1)
    if any(q.get("path", "").endswith("/status") for q in r.requests()[mark:]):
        raise RoadFailure("a refused move was sent to the engine")
    if not any(c.name == r.card for c in cards_in(r, "Ready to submit")):
        raise RoadFailure("the refused card left its column 'Ready to submit'")


def moved_by_keyboard(r, status, mark, events):
    """The double was asked to move the card, the card shows in its new column with the focus
    kept on it, and the move was said."""
    r.received("POST", re.compile("^/api/v1/applications/[^/]+/status$"), since=mark)
    wait_for(lambda: any(c.name == r.card for c in cards_in(r, status)), 15,
             "the card in the column '%s'" % status, pump=r.bus.pump)
    r.announced(re.compile(r"\bMoved to %s\b" % status), events)
    r.focus_is("push button", r.card)


def move_by_menu(r):
    r.tab_to("push button", r.card)
    mark, events = r.request_mark(), r.bus.mark()
    # The context-menu key offers the moves the engine allows the card: from "Ready to submit",
    # Submitted (which would ask a date) and Withdrawn.
    r.keys.key("Menu")
    r.focus_is("menu item", "Submitted")
    choose_menu_item(r, "Withdrawn")
    moved_by_keyboard(r, "Withdrawn", mark, events)


def move_by_arrow(r):
    mark, events = r.request_mark(), r.bus.mark()
    # The nearest column to the right the card may go to: past Expired, which it may not.
    r.keys.key("ctrl+Right")
    moved_by_keyboard(r, "Archived", mark, events)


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
    ("the card dragged back to 'Discovered', a move no application makes: the refusal said, the card stays",
     refused_move),
    ("the context-menu key on the card: its allowed moves, 'Withdrawn' chosen: moved and said", move_by_menu),
    ("Ctrl+Right on the card: to the nearest column it may go to ('Archived'): moved and said", move_by_arrow),
    ("the Calendar tab, 'Export calendar (.ics)' through the file dialog: read by python-icalendar",
     export_calendar),
]

if __name__ == "__main__":
    main("saved", STEPS)
