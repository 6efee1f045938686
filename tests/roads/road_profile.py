"""Road: "My profile" filled in by keyboard, then read in French.

From the sidebar's "My profile": the general information edited through its form; an experience
added with its start date chosen in the date picker; a skill picked among the engine's suggestions;
a language added from its menu; the organisation added, then deleted after its confirmation. Each
shows once the profile is read again. Then French is chosen in the settings and the page shows no
English of the program's own.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, choose_in_combo, choose_menu_item, main, wait_for  # noqa: E402
from roadsteps import choose_french, no_english, signed_in, to_profile  # noqa: E402

API = "/api/v1"


def save_form(r, method, path):
    mark = r.request_mark()
    r.tab_to("push button", "Save")
    r.keys.key("Return")
    sent = r.received(method, path, since=mark)
    r.received("GET", API + "/profile", since=mark)
    return sent.get("body") or {}


def open_form(r, button, heading, fields):
    """The form behind `button`, its text fields typed in by name."""
    r.tab_to("push button", button)
    r.keys.key("Return")
    r.see("heading", heading)
    for name, text in fields:
        r.type_into("text", name, text)


def edit_general(r):
    open_form(r, "Edit", "General information", [("Full name *", "Awa Ndiaye"), ("City", "Douala")])
    save_form(r, "PUT", API + "/profile/general")
    r.see("label", "Awa Ndiaye")
    r.see("label", "Douala")


def add_experience(r):
    open_form(r, "Add: Experience", "Experience", [("Job title *", "Analyst"), ("Employer *", "Acme")])
    # The start's Edit opens the date picker; Enter there takes the day it shows.
    r.tab_to("push button", "Edit 'Start'")
    r.keys.key("Return")
    r.see(None, "Calendar")
    time.sleep(0.5)
    r.keys.key("Return")
    r.bus.wait_gone(None, "Calendar")
    picked = r.see("label", re.compile(r"^\d{4}-\d{2}-\d{2}$")).name
    body = save_form(r, "POST", API + "/profile/experiences")
    if body.get("start_date") != picked:
        raise RoadFailure("the experience went with the start %r, not the day picked (%s)" % (body.get("start_date"), picked))
    r.see("push button", re.compile("^Analyst — Acme"))


def suggested_skill(r):
    r.tab_to("text", "Add a skill")
    mark = r.request_mark()
    r.keys.type("ja")
    r.received("GET", API + "/ref/skills", since=mark)
    query = [q for q in r.requests()[mark:] if q.get("path") == API + "/ref/skills"][-1].get("query", "")
    if "q=ja" not in query or "limit=12" not in query:
        raise RoadFailure("the suggestions were asked with %r, not q=ja&limit=12" % query)
    time.sleep(0.8)
    mark = r.request_mark()
    r.keys.key("Down")
    time.sleep(0.3)
    r.keys.key("Return")
    r.received("PUT", API + "/profile/skills", since=mark)
    r.see("push button", "Java")
    r.focus_is("text", "Add a skill")


def language(r):
    r.tab_to("push button", "Add a language")
    r.keys.key("Return")
    time.sleep(0.5)
    mark = r.request_mark()
    choose_menu_item(r, "French")
    r.received("PUT", API + "/profile/languages", since=mark)
    # On this desktop a drop-down is read by what it shows: the level given to a new language.
    r.see("label", "French")
    r.see("combo box", "B1")


def organisation(r):
    open_form(r, "Add", "Organisation", [("Organisation name *", "Coop Sud")])
    # The type, required, shows nothing yet: the next drop-down after the name.
    combo = r.tab_to("combo box", None)
    choose_in_combo(r, combo, "Cooperative")
    save_form(r, "PUT", API + "/profile/organization")
    r.see("label", "Coop Sud · cooperative")


def delete_organisation(r):
    r.tab_to("push button", "Delete 'Coop Sud'")
    r.keys.key("Return")
    r.see("label", "Coop Sud")
    mark = r.request_mark()
    r.tab_to("push button", "Delete")
    r.keys.key("Return")
    r.received("DELETE", API + "/profile/organization", since=mark)
    r.see("label", "No organisation provided.")


def in_french(r):
    choose_french(r)
    r.click("push button", "Mon profil")
    r.arrived("Mon profil")
    for heading in ("Compétences et langues", "Liens et localisations", "Informations générales"):
        r.see("heading", heading)
    r.see("push button", "Java")
    r.see("label", "Français")
    wait_for(lambda: r.bus.find("push button", re.compile("^Analyst — Acme")), 10, "the experience in French",
             pump=r.bus.pump)
    no_english(r, "My profile")


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("the sidebar's 'My profile': the profile read from the double", to_profile),
    ("the general information edited through its form: shown after the reload", edit_general),
    ("an experience added, its start chosen in the date picker: its row after the reload", add_experience),
    ("'ja' in the skill field: the engine's suggestions, the first picked: its chip", suggested_skill),
    ("'Add a language', French from its menu: its row with its level", language),
    ("the organisation added through its form: its line", organisation),
    ("the organisation deleted after its confirmation", delete_organisation),
    ("French chosen in the settings: the page in French, no English of the program's own", in_french),
]

if __name__ == "__main__":
    main("profile", STEPS)
