"""Road: every screen's first read when the engine fails, and the engine killed mid-action.

For each screen's first read, three faults in turn: a 500, a body that is not JSON, and no answer
at all; each shows the error with Retry (never an empty state), said to a reader, and Retry brings
the content back once the fault is lifted. Then the engine is killed while a note is being sent:
after its restart and the unlock, the note is offered again.

Drives the double's /__control/fault through its --control-token.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, label, main, wait_for, with_control  # noqa: E402
from roadsteps import (FAULTS, SILENCE, analyse, first_result, open_listed_profile, palette, save_and_track,  # noqa: E402
                       signed_in, to_search)

API = "/api/v1"


def tab(name):
    return lambda r: r.click("page tab", name)


def settings_tab(name):
    def go(r):
        palette(r, "go to settings")
        r.see("heading", "Settings")
        r.click("page tab", name)
    return go


def away(r):
    """Leaves the screen, so that coming back reads it anew: Workspaces, headed by its name as
    the sidebar gives it."""
    r.keys.key("ctrl+7")
    r.see("heading", "Workspaces")


def open_cv(r):
    """My CV, then its first CV in the editor; on a profile with none, a blank one made (cv-1).
    Back on My CV a moment after leaving it, the page is as it was left: the editor open."""
    r.keys.key("ctrl+3")
    shown = wait_for(lambda: r.bus.find("heading", "My CV & Documents") or r.bus.find("push button", "Back"),
                     20, "My CV's list or its editor", pump=r.bus.pump)
    if shown.getRoleName() == "push button":
        return
    found = wait_for(lambda: r.bus.find("push button", "Edit") or r.bus.find(None, re.compile("^No CVs created yet")),
                     20, "the CV list", pump=r.bus.pump)
    if found.getRoleName() == "push button":
        r.tab_to("push button", "Edit")
        r.keys.key("Return")
        return
    r.click("push button", "New CV")
    r.see("heading", "New CV")
    r.tab_to("push button", "Continue")
    r.keys.key("Return")


# (screen, the read that fills it, how a person gets there, what its content shows)
SCREENS = [
    ("dashboard", "GET", API + "/dashboard", lambda r: r.keys.key("ctrl+1"), ("heading", "Upcoming deadlines")),
    ("saved", "GET", API + "/saved", lambda r: r.keys.key("ctrl+4"), ("page tab", "List")),
    ("board", "GET", API + "/applications/board",
     lambda r: (r.keys.key("ctrl+4"), r.see("page tab", "Board"), tab("Board")(r)), ("heading", "Preparing")),
    ("calendar", "GET", API + "/applications/calendar",
     lambda r: (r.keys.key("ctrl+4"), r.see("page tab", "Calendar"), tab("Calendar")(r)),
     ("push button", "Next month")),
    ("monitors", "GET", API + "/monitors", lambda r: r.keys.key("ctrl+6"), ("push button", "New monitor")),
    ("notifications", "GET", API + "/notifications",
     lambda r: (r.keys.key("ctrl+6"), r.see("page tab", re.compile("^Notifications")),
                tab(re.compile("^Notifications"))(r)), ("push button", "Mark all as read")),
    ("sources", "GET", API + "/sources", lambda r: r.keys.key("ctrl+8"), ("heading", "Sources")),
    ("my CVs", "GET", API + "/cv/documents", lambda r: r.keys.key("ctrl+3"),
     (None, re.compile("^(No CVs created yet|Template: )"))),
    ("a CV in the editor", "GET", API + "/cv/documents/cv-1", open_cv, ("page tab", "Edit")),
    ("my profile", "GET", API + "/profile", lambda r: r.click("push button", "My profile"),
     ("heading", "Skills and languages")),
    # Workspaces is where away() goes: the dashboard first, so that Ctrl+7 arrives anew.
    ("workspaces", "GET", API + "/workspaces",
     lambda r: (r.keys.key("ctrl+1"), r.see("heading", "Upcoming deadlines"), r.keys.key("ctrl+7")), (None, "Candidatures 2027")),
    ("workspace", "GET", API + "/workspaces/ws-1",
     lambda r: (r.keys.key("ctrl+7"), r.click(None, "Candidatures 2027")), ("heading", "Opportunities")),
    # Without a paired device the page says sync is required; a sync status it cannot read says
    # nothing of the device, so it is an error with Retry like any other read.
    ("organisations", "GET", API + "/sync/status", lambda r: palette(r, "go to organisations"), ("push button", "Open sync settings")),
    ("automation: Overview", "GET", API + "/automation/status", lambda r: r.keys.key("ctrl+5"),
     ("heading", "Requirements to activate")),
    ("automation: Criteria and limits", "GET", API + "/automation/rules",
     lambda r: (r.keys.key("ctrl+5"), r.see("page tab", "Criteria and limits"), tab("Criteria and limits")(r)),
     ("heading", "Targeting criteria")),
    ("automation: E-mail account", "GET", API + "/smtp",
     lambda r: (r.keys.key("ctrl+5"), r.see("page tab", "E-mail account"), tab("E-mail account")(r)),
     ("heading", "Email account (SMTP)")),
    ("automation: Journal", "GET", API + "/automation/journal",
     lambda r: (r.keys.key("ctrl+5"), r.see("page tab", "Journal"), tab("Journal")(r)),
     ("push button", re.compile("^Not sent"))),
    ("help", "GET", API + "/support/catalogue", lambda r: palette(r, "go to help"), ("heading", re.compile("Help"))),
    # Shows the account its sign-in read and reads nothing on arrival (method None): see
    # reads_nothing.
    ("settings: Account & security", None, API + "/auth/me", settings_tab("Account & security"),
     ("label", "Language")),
    ("settings: Preferences", "GET", API + "/notifications/preferences", settings_tab("Preferences"), None),
    ("settings: Privacy", "GET", API + "/privacy", settings_tab("Privacy"), None),
    ("settings: AI", "GET", API + "/ai/settings", settings_tab("AI"), ("heading", "Providers and fallback order")),
    ("settings: Backups", "GET", API + "/backups", settings_tab("Backups"), None),
    ("settings: Sync", "GET", API + "/sync/status", settings_tab("Sync"), ("heading", "Sign in and link this device")),
    ("settings: Maintenance", "GET", API + "/maintenance/storage", settings_tab("Maintenance"), None),
    # The engine's versions only add to the program's own on the version line: their failed read
    # leaves the line with the program's version and shows no error (see no_error_shown).
    ("settings: About", "GET?", API + "/version", settings_tab("About"), ("label", re.compile(r"^Version \d"))),
    # The file choice reads only whether AI is usable, to offer its switch: without it, no switch and no error.
    ("import a CV", "GET?", API + "/ai/settings",
     lambda r: (r.keys.key("ctrl+1"), r.tab_to("push button", "Import a CV"), r.keys.key("Return")),
     ("push button", "Choose a file")),
    ("local AI", "GET", API + "/ai/local/status", lambda r: r.click("push button", "Local AI"),
     ("heading", "Recommended model catalog")),
]


def error_retries(r):
    """The Retry buttons of error panels. A page's header may have a Retry of its own (the
    dashboard's refreshes it), beside the page's heading; an error panel's has none beside it."""
    def in_header(button):
        parent = button.parent
        return any(c is not None and c.getRoleName() == "heading"
                   for c in (parent.getChildAtIndex(i) for i in range(parent.childCount)))
    return [b for b in r.bus.find_all("push button", "Retry") if not in_header(b)]


def holds_scroll_bar(node):
    """A scroll area: its scroll bar is a child, or a child of its bar's container."""
    def children(n):
        return [c for c in (n.getChildAtIndex(i) for i in range(n.childCount)) if c is not None]
    try:
        return any(c.getRoleName() == "scroll bar" or any(g.getRoleName() == "scroll bar" for g in children(c))
                   for c in children(node))
    except Exception:
        return False


def wheel_into_sight(r, node, limit=12):
    """The page scrolled down by the wheel over the scroll area that holds node, as a person
    does, until all of node shows (an error lower on a long page starts below the screen)."""
    for _ in range(limit):
        part, whole = r.bus.visible_part(node), r.place_of(node)
        if part is not None and whole is not None and part[3] >= whole[3]:
            return
        area = next((a for a in r.bus.ancestors(node) if holds_scroll_bar(a)), None)
        shown = r.bus.visible_part(area) if area is not None else None
        if shown is None:
            raise RoadFailure("%s is out of sight and no scroll area holds it" % label(node))
        r.keys.wheel(shown[0] + shown[2] // 2, shown[1] + shown[3] // 2, 5, 3)
        time.sleep(0.3)
    raise RoadFailure("%s never showed whole however the page was scrolled" % label(node))


def error_then_retry(r, screen, method, path, arrive, content, fault_name, fault):
    control = with_control(r)
    away(r)
    control.post("fault", dict(fault, method=method, path=path, count=1))
    events = r.bus.mark()
    arrive(r)
    wait_for(lambda: error_retries(r), SILENCE + 10 if fault.get("never") else 20,
             "the error's Retry", pump=r.bus.pump)
    if r.bus.find(None, re.compile("^(No |Nothing )")):
        raise RoadFailure("%s with %s shows an empty state beside its error" % (screen, fault_name))
    r.announced(re.compile(".+"), events)
    # Found again just before the click: a node read while the page it replaced was taken down
    # can be that page's own Retry, gone by now.
    retry = wait_for(lambda: (lambda found: found[0] if found else None)(error_retries(r)), 10,
                     "the error's Retry on the screen", pump=r.bus.pump)
    wheel_into_sight(r, retry)
    at = r.bus.centre(retry)
    mark = r.request_mark()
    r.keys.click(*at)
    r.received(method, path, since=mark)
    if content:
        r.see(*content)
    wait_for(lambda: not error_retries(r), 15, "the error's Retry to go", pump=r.bus.pump)


def reads_nothing(r, screen, path, arrive, content, may_read=False):
    """A screen that shows what the program already holds (the account of the sign-in): the
    engine failing that read meanwhile changes nothing there; no read goes out, no error shows.
    With may_read, the read is an extra the screen does without: it may go out, and fail quietly."""
    control = with_control(r)
    away(r)
    control.post("fault", dict(FAULTS[0][1], method="GET", path=path, count=1))
    mark = r.request_mark()
    arrive(r)
    if content:
        r.see(*content)
    time.sleep(1)
    try:
        if error_retries(r):
            raise RoadFailure("%s shows an error though it read nothing" % screen)
        if not may_read and any(q.get("path") == path for q in r.requests()[mark:]):
            raise RoadFailure("%s read %s on arrival" % (screen, path))
    finally:
        # The fault goes: the unlock after an engine restart reads that path.
        control.post("fault", dict(method="GET", path=path, count=0))


def screen_steps(screens):
    steps = []
    for screen, method, path, arrive, content in screens:
        if method in (None, "GET?"):
            steps.append(("%s %s: GET %s failing shows no error there" %
                          (screen, "reads nothing on arrival" if method is None else "does without its extra read", path),
                          (lambda s, p, a, c, m: lambda r: reads_nothing(r, s, p, a, c, m))(
                              screen, path, arrive, content, method == "GET?")))
            continue
        for fault_name, fault in FAULTS:
            steps.append(("%s: %s to %s %s shows the error with Retry; Retry brings it back" %
                          (screen, fault_name, method, path),
                          (lambda s, m, p, a, c, fn, f: lambda r: error_then_retry(r, s, m, p, a, c, fn, f))(
                              screen, method, path, arrive, content, fault_name, fault)))
    return steps


# The detail and the results: their paths carry ids, read from the double's request log.
def detail_and_results(r):
    to_search(r)
    analyse(r)
    first_result(r)
    control = with_control(r)
    detail = next(q["path"] for q in reversed(r.requests()) if re.match(API + "/opportunities/[^/]+$", q["path"]))
    results = next(q["path"] for q in reversed(r.requests()) if re.search("/search/runs/[^/]+/results$", q["path"]))
    for fault_name, fault in FAULTS:
        r.keys.key("alt+Left")
        r.see("heading", "Search")
        control.post("fault", dict(fault, method="GET", path=detail, count=1))
        r.tab_to("frame", r.title)
        r.keys.key("Return")
        r.see("push button", "Retry", SILENCE + 10 if fault.get("never") else 20)
        r.click("push button", "Retry")
        r.see("heading", "Overview")
    r.keys.key("alt+Left")
    r.see("heading", "Search")
    for fault_name, fault in FAULTS:
        control.post("fault", dict(fault, method="GET", path=results, count=1))
        choose = ["Deadline", "Relevance"][FAULTS.index((fault_name, fault)) % 2]
        from roadlib import choose_in_combo
        choose_in_combo(r, r.see("combo box", re.compile("^(Relevance|Deadline)$")), choose)
        r.see("push button", "Retry", SILENCE + 10 if fault.get("never") else 20)
        r.click("push button", "Retry")
        r.see("heading", re.compile(r"^\d+ results?$"))


def sheet(r):
    # The results' step ends on the list: the result opened before, then its Save, first on its page.
    r.tab_to("frame", r.title)
    r.keys.key("Return")
    r.see("heading", "Overview")
    r.focus_is("push button", "Save")
    save_and_track(r)
    control = with_control(r)
    sheet_path = next(q["path"] for q in reversed(r.requests()) if re.match(API + "/saved/[^/]+$", q["path"]))
    for fault_name, fault in FAULTS:
        r.keys.key("alt+Left")
        r.see("heading", "Overview")
        control.post("fault", dict(fault, method="GET", path=sheet_path, count=1))
        r.tab_to("push button", "View tracking")
        r.keys.key("Return")
        r.see("push button", "Retry", SILENCE + 10 if fault.get("never") else 20)
        r.click("push button", "Retry")
        r.see("heading", "Notes")


def note_through_engine_death(r):
    control = with_control(r)
    note = "Relancer le secrétariat le 3 mars."
    notes_path = next(q["path"] for q in reversed(r.requests()) if re.match(API + "/saved/[^/]+$", q["path"])) + "/notes"
    # The engine dies as the note reaches it.
    control.post("fault", {"method": "POST", "path": notes_path, "kill": True, "count": 1})
    r.type_into("text", "Write a note…", note)
    r.tab_to("push button", "Add a note")
    r.keys.key("Return")
    # The program starts its engine again, says so above its profiles and asks for the chosen
    # profile's password.
    r.see("heading", "Choose your profile", 60)
    r.see("label", "The engine restarted: unlock your profile again to continue.")
    open_listed_profile(r)
    # Signed in again on the first page, which says the note may not have been added; back to
    # the sheet through Saved, where the note waits in its field.
    r.see("label", re.compile("^.Add a note. could not be completed because the engine stopped"), 40)
    r.keys.key("ctrl+4")
    r.see("heading", "Saved")
    r.tab_to("frame", r.title)
    r.keys.key("Return")
    r.see("heading", "Notes", 40)
    wait_for(lambda: any(note in t for t in r.bus.texts()), 20, "the unsent note offered again", pump=r.bus.pump)


def table(road):
    """The road runs in parts on displays of their own (the engine's silence takes its time):
    part N of M takes every M-th screen; the first part also the detail, the results, the sheet
    and the engine's death."""
    n, m = road.part
    steps = [("signed in on a fresh profile", signed_in)] + screen_steps(SCREENS[n - 1::m])
    if n == 1:
        steps += [
            ("the detail and the results: each fault shows Retry, Retry brings them back", detail_and_results),
            ("the tracking sheet: each fault shows Retry, Retry brings it back", sheet),
            ("the engine killed while a note is sent: after its restart and the unlock, the note is offered again",
             note_through_engine_death),
        ]
    return steps


if __name__ == "__main__":
    main("faults", table, control=True)
