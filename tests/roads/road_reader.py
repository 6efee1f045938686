"""Road: the program under a screen reader that asks about everything, through ten searches and
every destination.

The listener every road runs (reader.py) asks each event's source for its name, role, parent and
children at once, and walks the whole tree after each burst of "showing" events. This road gives it
the most to hear: ten rounds of a search (a sentence analysed, the run started, its end waited for,
the minimum relevance changed twice), each swapping the page's panels while the reader walks them;
then every destination of the sidebar twice (built, then kept) with a read again (F5), and every
tab of the settings. The program must live through all of it.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, choose_in_combo, main, wait_for  # noqa: E402
from roadsteps import signed_in  # noqa: E402

SENTENCE = "master's scholarship in public health for 2027"
QUERY_FIELD = "Natural-language search, in French or English"
ROUNDS = 10
DESTINATIONS = ["Dashboard", "Search", "My CV", "Saved", "Auto applications", "Monitors", "Workspaces", "Sources",
                "Organisations", "My profile", "Local AI", "Help & services", "Settings"]
SETTINGS_TABS = ["Account & security", "Preferences", "Privacy", "AI", "Sync", "Backups", "Maintenance", "About"]


def reader_heard(r):
    """The listener is attached and has walked the tree at least once."""
    path = os.path.join(r.artefacts, "reader.log")

    def walked():
        try:
            with open(path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return None
        for line in reversed(lines):
            m = re.search(r"walks=(\d+)", line)
            if m:
                return int(m.group(1)) > 0
        return None
    wait_for(walked, 20, "the reader's listener to walk the program's tree", pump=r.bus.pump)


def to_search(r):
    r.keys.key("ctrl+2")
    r.arrived("Search")


def reader_focus(r, role, name):
    """The reader moves the focus to the object, as its review keys do."""
    node = r.see(role, name)
    node.queryComponent().grabFocus()
    r.focus_is(role, name)


def reader_press(r, role, name):
    """The reader's own press on the object (its default action)."""
    node = r.see(role, name)
    wait_for(lambda: r.bus.is_enabled(node), 10, "%s %s enabled" % (role, name), pump=r.bus.pump)
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def search_round(r):
    mark = r.request_mark()
    reader_focus(r, "text", QUERY_FIELD)
    r.keys.key("ctrl+a")
    r.keys.type(SENTENCE)
    r.keys.key("Return")
    r.received("POST", "/api/v1/search/interpret", since=mark)
    mark = r.request_mark()
    reader_press(r, "push button", "Start search")
    r.received("POST", "/api/v1/search/runs", since=mark)
    r.see("heading", re.compile("^Search (complete|partly complete)$"), 40)
    choose_in_combo(r, r.see("combo box", re.compile("^(Minimum relevance|Any relevance)$")), "≥ 60")
    choose_in_combo(r, r.see("combo box", "≥ 60"), "Any relevance")
    r.see("heading", re.compile(r"^\d+ results?$"))


def search_rounds(r):
    for number in range(1, ROUNDS + 1):
        try:
            search_round(r)
        except RoadFailure as e:
            raise RoadFailure("round %d of %d: %s" % (number, ROUNDS, e))


def visit(r, name):
    """A destination reached as a person does: Ctrl+digit for the nine, the sidebar for the rest."""
    index = DESTINATIONS.index(name)
    if index < 9:
        r.keys.key("ctrl+%d" % (index + 1))
    else:
        r.click("push button", name)
    wait_for(lambda: r.bus.is_selected(r.bus.find("push button", name)), 10, "'%s' selected in the sidebar" % name,
             pump=r.bus.pump)
    time.sleep(0.6)


def every_destination(r):
    for round_ in ("built", "kept"):
        for name in DESTINATIONS:
            try:
                visit(r, name)
                if round_ == "kept":
                    r.keys.key("F5")
                    time.sleep(0.4)
            except RoadFailure as e:
                raise RoadFailure("%s (%s): %s" % (name, round_, e))


def every_settings_tab(r):
    visit(r, "Settings")
    for tab in SETTINGS_TABS:
        r.click("page tab", tab)
        time.sleep(0.6)


def lived(r):
    reader_heard(r)
    if not r.app.alive():
        raise RoadFailure("the program is gone")


STEPS = [
    ("signed in on a fresh profile, the reader listening", signed_in),
    ("the reader has walked the tree", reader_heard),
    ("Ctrl+2: the Search page", to_search),
    ("ten searches, each analysed, run to its end and filtered twice, while the reader walks every page change",
     search_rounds),
    ("every destination twice, built then kept and read again (F5)", every_destination),
    ("every tab of the settings", every_settings_tab),
    ("the program lived through it all", lived),
]

if __name__ == "__main__":
    main("reader", STEPS, double_args=["--search-step-ms", "150"])
