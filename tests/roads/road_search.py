"""Road: a search, from a sentence to exported files and the history.

Ctrl+K to Search, a sentence analysed, the AI consent question (Enter keeps "Continue without
AI", Allow by choice), the criteria edited by keyboard, the run source by source with Cancel and
Resume, the results sorted, filtered and a next page, CSV and JSON exported through the file
dialog and parsed, then the history: run again, compare, name, clear.
"""
import csv
import json
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import (RoadFailure, choose_in_combo, choose_menu_item, file_written, main, save_through_dialog,  # noqa: E402
                     wait_for, with_control)
from roadsteps import analyse, signed_in, to_search  # noqa: E402

def consent_declined_then_allowed(r):
    control = with_control(r)
    # AI switched on, as the user would in Settings: else the rules interpret and nothing is asked.
    control.post("ai/seed", {"enabled": True})
    control.post("search/ai-consent", {"required": True})
    r.tab_to("push button", "Analyse")
    r.keys.key("Return")
    dialog = r.see("dialog", None)
    r.see("push button", "Continue without AI")
    # Enter keeps the default: no AI.
    r.focus_is("push button", "Continue without AI")
    mark = r.request_mark()
    r.keys.key("Return")
    r.bus.wait_gone("push button", "Continue without AI")
    r.received("POST", "/api/v1/search/interpret", since=mark)
    r.tab_to("push button", "Analyse")
    r.keys.key("Return")
    r.see("push button", "Continue without AI")
    r.tab_to("push button", "Allow")
    mark = r.request_mark()
    r.keys.key("Return")
    r.received("POST", re.compile("/consents?$"), since=mark)
    r.received("POST", "/api/v1/search/interpret", since=mark)
    del dialog


def edit_criteria(r):
    r.type_into("text", "Add a keyword", "epidemiology")
    r.keys.key("Return")
    r.see("push button", "epidemiology")
    r.tab_to("push button", "Remove public")
    r.keys.key("Return")
    r.bus.wait_gone("push button", "public")
    r.tab_to("check box", "Include expired")
    r.keys.key("space")
    wait_for(lambda: r.bus.is_checked(r.see("check box", "Include expired")), 5, "'Include expired' checked",
             pump=r.bus.pump)


def run_cancel_resume(r):
    mark = r.request_mark()
    r.tab_to("push button", "Start search")
    events = r.bus.mark()
    r.keys.key("Return")
    r.received("POST", "/api/v1/search/runs", since=mark)
    r.see("heading", re.compile(r"^Searching: [0-4] of 5 source\(s\)$"))
    r.see("progress bar", re.compile("^Searching"))
    time.sleep(0.5)
    if r.in_sidebar(r.bus.focused()):
        r.access_failure("the run started: the focus fell to the sidebar (%s)" % r.bus.focused().name)
    mark = r.request_mark()
    r.click("push button", "Cancel")
    r.received("POST", re.compile("^/api/v1/search/runs/[^/]+/cancel$"), since=mark)
    r.see("label", "Search cancelled")
    r.announced(re.compile("Search cancelled"), events)
    events = r.bus.mark()
    mark = r.request_mark()
    r.click("push button", "Resume")
    r.received("POST", re.compile("^/api/v1/search/runs/[^/]+/resume$"), since=mark)
    r.see("heading", re.compile("^Search (complete|partly complete)$"), 40)
    r.announced(re.compile("^Search (complete|partly complete)|results"), events)
    r.see("heading", re.compile(r"^\d+ results$"))


def sort_filter_page(r):
    mark = r.request_mark()
    # The next page is offered after the last row: Tab walks the rows to it.
    r.tab_to("push button", "Show more")
    r.keys.key("Return")
    r.received("GET", re.compile("^/api/v1/search/runs/[^/]+/results$"), since=mark)
    mark = r.request_mark()
    choose_in_combo(r, r.see("combo box", "Relevance"), "Deadline")
    r.see("combo box", "Deadline")
    r.received("GET", re.compile("^/api/v1/search/runs/[^/]+/results$"), since=mark)
    mark = r.request_mark()
    choose_in_combo(r, r.see("combo box", "Minimum relevance"), "≥ 60")
    r.received("GET", re.compile("^/api/v1/search/runs/[^/]+/results$"), since=mark)
    r.see("heading", re.compile(r"^\d+ results?$"))


def export(r, fmt):
    path = os.path.join(r.artefacts, "exported results." + fmt)
    mark = r.request_mark()
    # Back up from the results by the keyboard: the page scrolls the button into sight.
    r.tab_to("push button", "Export", backwards=True)
    r.keys.key("space")
    choose_menu_item(r, fmt.upper())
    save_through_dialog(r, path)
    r.received("POST", "/api/v1/exports", since=mark)
    file_written(path)
    r.see("label", "Export saved")
    return path


def export_csv(r):
    path = export(r, "csv")
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f))
    if len(rows) < 2 or len(set(len(row) for row in rows)) != 1:
        raise RoadFailure("the CSV export has %d rows of unequal widths" % len(rows))


def export_json(r):
    path = export(r, "json")
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    if not data:
        raise RoadFailure("the JSON export is empty")


def history(r):
    r.click("page tab", "History")
    r.see("push button", re.compile("^Run '.*' again$"))
    mark = r.request_mark()
    r.tab_to("push button", re.compile("^Run '.*' again$"))
    r.keys.key("Return")
    r.received("POST", re.compile("^/api/v1/search/"), since=mark)
    r.see("heading", re.compile("^Search (complete|partly complete)$"), 40)
    r.click("page tab", "History")
    mark = r.request_mark()
    r.tab_to("push button", re.compile("^Compare '.*' with the previous run$"))
    r.keys.key("Return")
    r.see("heading", "Compare with the previous run")
    r.received("GET", "/api/v1/search/runs/compare", since=mark)
    # The same criteria twice: no difference, or the new, modified and gone results.
    wait_for(lambda: r.bus.find("label", "No difference between the two runs.") or r.bus.find(None, "Gone"), 20,
             "the comparison", pump=r.bus.pump)
    r.tab_to("push button", "Close")
    r.keys.key("Return")
    r.bus.wait_gone("heading", "Compare with the previous run")

    r.tab_to("push button", re.compile("^Save the search '"))
    r.keys.key("Return")
    r.see("heading", "Save search")
    mark = r.request_mark()
    r.keys.key("ctrl+a")
    r.keys.type("Public health 2027")
    r.keys.key("Return")
    r.received("PUT", re.compile("^/api/v1/search/queries/[^/]+/save$"), since=mark)
    r.see("push button", re.compile("^Stop saving '"))

    r.tab_to("push button", "Clear history")
    r.keys.key("Return")
    r.see("push button", "Delete")
    mark = r.request_mark()
    r.tab_to("push button", "Delete")
    r.keys.key("Return")
    r.received("DELETE", "/api/v1/search/history", since=mark)
    # What was cleared are the searches not saved: the named one stays.
    r.see("push button", re.compile("^Stop saving '"))


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("Ctrl+K, 'go to search', Enter: the Search page, its first control focused", to_search),
    ("a sentence and Enter: the double interprets it; the criteria show as chips", analyse),
    ("Analyse with consent required: Enter keeps 'Continue without AI'; again, Allow records the consent "
     "[double's control]", consent_declined_then_allowed),
    ("a keyword added, one removed, expired ones included, all by keyboard", edit_criteria),
    ("'Start search' (the focus stays off the sidebar): source by source; Cancel, Resume; the end announced; the count of results", run_cancel_resume),
    ("'Show more' reached by Tab; sorted by deadline, at least 60 relevance: each read from the double",
     sort_filter_page),
    ("Export CSV through the file dialog: the file parses as CSV", export_csv),
    ("Export JSON through the file dialog: the file parses as JSON", export_json),
    ("History: run again, compare, name the search, clear the history", history),
]

if __name__ == "__main__":
    main("search", STEPS, control=True)
