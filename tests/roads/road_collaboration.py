"""Road: organisations and workspaces, with this device linked and paired on the double's sync
server (through its control: the sync tab has a road of its own).

An organisation created; a member invited by e-mail, the code shown and the dialog closed; a
member's role changed from its drop-down. In a seeded workspace, three opportunities ticked and
compared, a note added, the workspace shared with an organisation and archived; the Archived
filter lists it. Last, the Workspaces page in French.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import choose_in_combo, choose_menu_item, main, with_control  # noqa: E402
from roadsteps import choose_french, fr, palette, press, signed_in  # noqa: E402

API = "/api/v1"
OWNED = "Réseau des jeunes entrepreneurs"
WORKSPACE = "Candidatures 2027"
NOTE = "Call the jury back <b>Monday</b>"


def organisations(r):
    with_control(r).answer("sync/link", {"email": "ada@example.org"})
    mark = r.request_mark()
    palette(r, "go to organisations")
    r.arrived("Organisations")
    r.received("GET", API + "/orgs", since=mark)
    r.see(None, re.compile("^" + re.escape(OWNED)))


def create_organisation(r):
    press(r, "push button", "Create an organisation")
    r.see("heading", "Create an organisation")
    r.focus_is("text", "Organisation name")
    r.keys.type("Club des boursiers")
    mark = r.request_mark()
    press(r, "push button", "Create an organisation")
    r.received("POST", API + "/orgs", since=mark)
    r.received("GET", API + "/orgs", since=mark)
    r.see(None, re.compile("^Club des boursiers"))


def invite(r):
    r.click(None, re.compile("^" + re.escape(OWNED)))
    r.arrived(OWNED)
    r.see("heading", "Activity log")
    press(r, "push button", "Invite")
    r.see("heading", "Invite")
    r.focus_is("text", "E-mail address (optional)")
    r.keys.type("bob@example.org")
    mark = r.request_mark()
    press(r, "push button", "Invite")
    r.received("POST", API + "/orgs/org-1/invites", since=mark)
    r.see("heading", "Invitation ready")
    r.see(None, re.compile("^An e-mail was sent to bob@example.org"))
    r.focus_is("push button", "Close")
    r.keys.key("Return")
    r.received("GET", API + "/orgs/org-1/audit", since=mark)
    r.bus.wait_gone("heading", "Invitation ready")


def change_role(r):
    # A member's drop-down is named by the member whose role it sets.
    combo = r.tab_to("combo box", "Role of chris@example.org")
    mark = r.request_mark()
    choose_in_combo(r, combo, "Administrator")
    r.received("PATCH", API + "/orgs/org-1/members/acc-chris", since=mark)
    r.received("GET", API + "/orgs/org-1/members", since=mark)


def open_workspace(r):
    r.keys.key("ctrl+7")
    r.arrived("Workspaces")
    mark = r.request_mark()
    r.click(None, WORKSPACE)
    r.arrived(WORKSPACE)
    r.received("GET", API + "/workspaces/ws-1", since=mark)
    r.see("heading", "Opportunities")


def compare_three(r):
    select = re.compile("^Select")
    for _ in range(3):
        r.tab_to("check box", select)
        r.keys.key("space")
        time.sleep(0.3)
        r.keys.key("Tab")
    mark = r.request_mark()
    # On to the bar of the ticked opportunities, in view below the page however far it scrolled.
    r.tab_to("push button", "Compare (3)")
    r.keys.key("Return")
    r.received("POST", API + "/opportunities/compare", since=mark)
    r.see("dialog", "Compare")
    time.sleep(1)
    r.keys.key("Escape")
    r.bus.wait_gone("dialog", "Compare")


def add_note(r):
    r.type_into("text", "New note", NOTE)
    mark = r.request_mark()
    press(r, "push button", "Add a note")
    r.received("POST", API + "/workspaces/ws-1/notes", since=mark)
    r.see(None, NOTE)


def menu(r, entry):
    press(r, "push button", "More actions")
    time.sleep(0.5)
    choose_menu_item(r, entry)


def share(r):
    menu(r, "Share with an organisation")
    r.see("heading", "Share with an organisation")
    mark = r.request_mark()
    r.keys.key("Return")
    r.received("POST", API + "/orgs/share", since=mark)
    r.see(None, "Shared. Members receive it with the next sync.")


def archive(r):
    mark = r.request_mark()
    menu(r, "Archive")
    r.received("PATCH", API + "/workspaces/ws-1", since=mark)
    r.received("GET", API + "/workspaces/ws-1", since=mark)


def find_archived(r):
    r.keys.key("ctrl+7")
    r.arrived("Workspaces")
    mark = r.request_mark()
    r.click(None, "Archived")
    r.received("GET", API + "/workspaces", since=mark)
    r.see(None, WORKSPACE)
    r.see(None, "Stages 2025")


def in_french(r):
    choose_french(r)
    r.keys.key("ctrl+7")
    r.arrived(fr("Workspaces", "workspaces_screen"))
    r.see(None, fr("New workspace", "workspaces_screen"))


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("paired through the double; Organisations lists the seeded ones", organisations),
    ("'Create an organisation': the name typed, created, listed", create_organisation),
    ("an organisation the user owns: 'Invite' by e-mail; 'Invitation ready'; closing reads the log again", invite),
    ("a member's role changed from its drop-down", change_role),
    ("Ctrl+7, the seeded workspace opened", open_workspace),
    ("three opportunities ticked: 'Compare (3)' compares them", compare_three),
    ("a note added; shown as typed", add_note),
    ("'Share with an organisation': the first one chosen", share),
    ("'Archive'", archive),
    ("back on Workspaces, 'Archived' lists it", find_archived),
    ("in French, the Workspaces page says so", in_french),
]

if __name__ == "__main__":
    main("collaboration", STEPS, control=True)
