"""Road: a monitor and the notification it brings to the desktop.

A monitor made from a sentence, "Run now"; when its run ends the native notification reaches the
notification server (dunst) with the program's name and its text shown as text, not markup; the
Notifications tab shows it and marks it read; a click on the notification opens its page.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, main, wait_for  # noqa: E402
from roadsteps import by_shortcut, signed_in  # noqa: E402

# Markup characters in the monitor's name: the server must show them as they stand.
NAME = "Stages <b>Douala</b> & co"


def to_monitors(r):
    by_shortcut(r, "ctrl+6", "Monitors", "/monitors")


def new_monitor(r):
    r.tab_to("push button", "New monitor")
    r.keys.key("Return")
    r.see("heading", "New monitor")
    r.focus_is("text", None)
    r.type_into("text", "Monitor name", NAME)
    r.type_into("text", "Search to monitor", "IT internship in Douala")
    mark = r.request_mark()
    r.tab_to("push button", "Save")
    r.keys.key("Return")
    r.received("POST", "/api/v1/monitors", since=mark)
    r.bus.wait_gone("heading", "New monitor")
    r.see(None, NAME)


def run_now(r):
    r.shown_before = r.desktop.notifications_shown()
    mark = r.request_mark()
    # The "Run now" of the new monitor's card (the profile has others).
    card = r.see("frame", NAME)
    r.keys.click(*r.bus.centre(r.bus.find("push button", re.compile("^Run '.*' now$"), card)))
    r.received("POST", re.compile("^/api/v1/monitors/[^/]+/run$"), since=mark)
    r.see(None, "Monitor started")


def native_notification(r):
    # The run moves source by source before the engine tells of its new results.
    wait_for(lambda: r.desktop.notifications_shown() > r.shown_before, 40, "a notification on the screen")


def click_native(r):
    r.keys.key("ctrl+1")
    r.arrived(re.compile("^Hello"))
    before = len(r.desktop.notifications())
    r.desktop.click_notification()
    # Its page: the results of the monitor's run.
    r.arrived("Search", seconds=20)
    r.see("heading", re.compile(r"^\d+ results?$"))
    # Clicked, it left the screen for the server's history, where its sender and text are kept.
    note = wait_for(lambda: (lambda items: items[0] if len(items) > before else None)(r.desktop.notifications()),
                    10, "the clicked notification in the server's history")
    if note.get("appname") != "Tessaryn":
        raise RoadFailure("the notification came from %r, not 'Tessaryn'" % note.get("appname"))
    # The title is plain text for the server: the name as typed. The body is read as markup by a
    # server that says so (dunst does): what it holds must be escaped.
    if NAME not in note.get("summary", ""):
        raise RoadFailure("the notification's title lost the monitor's name as typed: %r" % note.get("summary"))
    body = note.get("body", "")
    if "nouvelles" not in body and "new" not in body:
        raise RoadFailure("the notification does not say its news: %r" % note)
    if re.search(r"<|&(?!amp;|lt;|gt;|quot;|apos;|#)", body):
        raise RoadFailure("the notification's body reached the server unescaped: %r" % body)


def notifications_tab(r):
    r.keys.key("ctrl+6")
    r.arrived("Monitors")
    mark = r.request_mark()
    r.click("page tab", re.compile("^Notifications"))
    r.received("GET", "/api/v1/notifications", since=mark)
    row = r.see(None, re.compile(re.escape(NAME.split()[0]) + ".*nouvelles"))
    mark = r.request_mark()
    r.keys.click(*r.bus.centre(row))
    r.received("POST", "/api/v1/notifications/read", since=mark)


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("Ctrl+6: Monitors, read from the double", to_monitors),
    ("'New monitor': a name with markup characters and a sentence, Save: the double creates it", new_monitor),
    ("'Run now': the double runs it; 'Monitor started'", run_now),
    ("the run's end: a notification shows on the screen (dunst)", native_notification),
    ("from the dashboard, a click on it opens its results; dunst kept it from 'Tessaryn', its title as typed, "
     "its body escaped",
     click_native),
    ("the Notifications tab lists it; opened, it is marked read", notifications_tab),
]

if __name__ == "__main__":
    main("monitors", STEPS)
