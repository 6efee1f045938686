"""Road: a CV file imported into the profile.

Signed in on a fresh profile, "Import a CV" from the dashboard; a TXT file picked through the
file dialog; one item accepted, one corrected in its edit dialog, one rejected; "Add to profile":
the profile shows the two kept. Then, in French, the import page again, with no English on it.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, main, save_through_dialog  # noqa: E402
from roadsteps import choose_french, fr, no_english, signed_in  # noqa: E402


CV_TEXT = ("Identity: Awa Ndiaye | awa@example.org\n"
           "Experience: Data analyst | Acme Cameroun | 2019-01\n"
           "Education: Master | Economics | University of Douala\n"
           "Certification: PMP | PMI | 2021\n")
EXPERIENCE = "Data analyst · Acme Cameroun · 2019-01"
EDUCATION = "Master · Economics · University of Douala"
CERTIFICATION = "PMP · PMI · 2021"


def to_import(r):
    r.tab_to("push button", "Import a CV")
    r.keys.key("Return")
    r.arrived("Import a CV")
    r.see(None, "Import your CV")
    r.see(None, "PDF, DOCX or TXT, up to 10 MB. Parsing happens on this computer, nothing is sent online.")


def pick_file(r):
    path = os.path.join(r.artefacts, "cv awa.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(CV_TEXT)
    mark = r.request_mark()
    r.tab_to("push button", "Choose a file")
    r.keys.key("Return")
    save_through_dialog(r, path)
    r.received("POST", "/api/v1/cv-imports", since=mark)
    r.see("heading", "Experience")
    r.see("heading", "Education")
    r.see(None, "Check each detected item: accept, correct or reject it. Only accepted items will be added.")
    r.see(None, "Extraction confidence: 75%")
    # The review opens on its first item's first action, the keyboard back in the window.
    r.focus_is("push button", "Accept 'Awa Ndiaye · awa@example.org'")


def decide(r, action, line, decision):
    mark = r.request_mark()
    r.tab_to("push button", "%s '%s'" % (action, line))
    r.keys.key("Return")
    found = r.received("PUT", re.compile(r"^/api/v1/cv-imports/[^/]+/items/\d+$"), since=mark)
    if (found.get("body") or {}).get("decision") != decision:
        raise RoadFailure("%s sent %r" % (action, found.get("body")))
    return found


def accept_edit_reject(r):
    decide(r, "Accept", EXPERIENCE, "accepted")
    # The edit dialog: its first field has the focus; the field of study corrected.
    r.tab_to("push button", "Edit '%s'" % EDUCATION)
    r.keys.key("Return")
    r.see("heading", "Edit")
    r.type_into("text", "Field of study", "Applied economics")
    mark = r.request_mark()
    r.tab_to("push button", "Save")
    r.keys.key("Return")
    found = r.received("PUT", re.compile(r"^/api/v1/cv-imports/[^/]+/items/\d+$"), since=mark)
    body = found.get("body") or {}
    if body.get("decision") != "accepted" or (body.get("payload") or {}).get("field_of_study") != "Applied economics":
        raise RoadFailure("the edit sent %r" % body)
    r.bus.wait_gone("heading", "Edit", 10)
    r.see(None, "Master · Applied economics · University of Douala")
    decide(r, "Reject", CERTIFICATION, "rejected")


def add_to_profile(r):
    mark = r.request_mark()
    r.tab_to("push button", "Add to profile")
    r.keys.key("Return")
    r.received("POST", re.compile(r"^/api/v1/cv-imports/[^/]+/apply$"), since=mark)
    r.see(None, "2 items added to the profile")
    r.arrived("My profile")
    r.see(None, "Data analyst — Acme Cameroun")
    r.see(None, "Master — Applied economics")
    if r.bus.find(None, re.compile("^PMP")) is not None:
        raise RoadFailure("the rejected certification reached the profile")


def in_french(r):
    choose_french(r)
    r.keys.key("ctrl+1")
    r.arrived(re.compile("^Bonjour "))
    r.tab_to("push button", fr("Import a CV", "cv_import_screen"))
    r.keys.key("Return")
    r.arrived(fr("Import a CV", "cv_import_screen"))
    for english in ("Import your CV", "Choose a file", "Keep the CV file",
                    "PDF, DOCX or TXT, up to 10 MB. Parsing happens on this computer, nothing is sent online."):
        r.see(None, fr(english, "cv_import_screen"))
    no_english(r, "the import page")


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("'Import a CV' from the dashboard: the file choice", to_import),
    ("a TXT file picked through the file dialog: its items grouped for review", pick_file),
    ("one item accepted, one corrected in the edit dialog, one rejected", accept_edit_reject),
    ("'Add to profile': the count said, the profile shows the two kept", add_to_profile),
    ("in French, the import page again: its texts in French", in_french),
]

if __name__ == "__main__":
    main("cv_import", STEPS)
