"""Road: a CV from the profile, edited, read, compared, restored, tailored and exported.

"My CV": a new CV from the profile opens in the editor; its title typed, the autosave sends it and
says "Saved", which a reader is told; the Preview shows it; the Version history compares the first version with the current
one and restores it; the Tailor tab makes a new CV for a saved opportunity and "Open" shows it; Back
lists the two CVs; the first exported as PDF through the platform's own save dialog, the bytes on
disk; the list in French. Last, the engine refusing the CV's saves: "Modifications non enregistrées"
is announced, closing the window asks first (Escape keeps it open with the edit), and once the
engine takes saves again "Enregistrer et quitter" sends the edit and the program ends.
Drives the double's /__control/fault through its --control-token.
"""
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, choose_in_combo, file_written, main, save_through_dialog, wait_for, with_control  # noqa: E402
from roadsteps import choose_french, choose_segment, fr, no_english, signed_in, to_cvs  # noqa: E402

API = "/api/v1"
TITLE = "Road CV"
# The second of the saved items the double starts with.
TARGET = "Bourse de doctorat en agronomie"
EXPORT = os.path.join(tempfile.mkdtemp(prefix="road-cv-"), "road-cv.pdf")


def new_from_profile(r):
    r.tab_to("push button", "New CV")
    r.keys.key("Return")
    r.see("heading", "New CV")
    choose_segment(r, ("Blank CV", "From my profile"), "From my profile")
    mark = r.request_mark()
    r.tab_to("push button", "Continue")
    r.keys.key("Return")
    r.received("POST", API + "/cv/documents", since=mark)
    r.arrived("My CV", first=("text", "CV title"))
    r.received("GET", re.compile("^" + API + "/cv/documents/[^/]+$"), since=mark)


def edit_and_saved(r):
    mark = r.request_mark()
    r.type_into("text", "CV title", TITLE)
    r.see("heading", TITLE)
    # The save state is a status line: a reader is told how the save ended.
    r.see("notification", "Unsaved changes", 5)
    heard = r.bus.mark()
    put = r.received("PUT", re.compile("^" + API + "/cv/documents/[^/]+$"), since=mark, seconds=10)
    r.see("notification", "Saved", 10)
    r.announced(re.compile("^Saved$"), heard)
    r.cv_path = put["path"]


def preview(r):
    mark = r.request_mark()
    r.click("page tab", "Preview")
    r.received("GET", r.cv_path + "/preview", since=mark)
    shown = wait_for(lambda: (lambda n: n if n is not None and TITLE in r.bus.text_of(n) else None)(
        r.bus.find("text", "CV preview")), 15, "the preview showing the title", pump=r.bus.pump)
    if shown is None:
        raise RoadFailure("no preview")


def compare(r):
    mark = r.request_mark()
    r.click("page tab", "Version history")
    r.received("GET", r.cv_path + "/versions", since=mark)
    r.click("push button", "Compare with the current version")
    r.received("GET", r.cv_path + "/compare", since=mark)
    r.see("heading", "Version 1 → Version 2")
    r.focus_is("push button", "Close")
    r.keys.key("Return")
    r.bus.wait_gone("heading", "Version 1 → Version 2")


def restore(r):
    mark = r.request_mark()
    r.click("push button", "Restore")
    r.received("POST", r.cv_path + "/versions/1/restore", since=mark)
    r.see("label", "Version restored")
    r.received("GET", r.cv_path, since=mark)


def tailor(r):
    mark = r.request_mark()
    r.click("page tab", "Tailor for an opportunity")
    r.received("GET", API + "/tracking/saved", since=mark)
    choose_in_combo(r, r.see("combo box", "Saved opportunity"), TARGET)
    r.tab_to("push button", "Create the tailored CV")
    r.keys.key("Return")
    r.received("POST", r.cv_path + "/tailor", since=mark)
    r.see("label", "Tailored CV created")
    r.see("heading", "Requirements covered")
    r.tab_to("push button", "Open")
    r.keys.key("Return")
    r.arrived(TITLE + " — " + TARGET, first=("text", "CV title"))


def back_to_two(r):
    r.tab_to("push button", "Back", backwards=True)
    r.keys.key("Return")
    r.arrived("My CV & Documents")
    wait_for(lambda: len(r.bus.find_all("push button", "Export as PDF")) == 2, 15, "two CVs listed", pump=r.bus.pump)
    r.see(None, TITLE)
    r.see(None, TITLE + " — " + TARGET)


def export_pdf(r):
    mark = r.request_mark()
    first = r.bus.find_all("push button", "Export as PDF")[0]
    r.keys.click(*r.bus.centre(first))
    r.received("GET", re.compile("^" + API + "/cv/documents/[^/]+/export.pdf$"), since=mark)
    save_through_dialog(r, EXPORT)
    file_written(EXPORT)
    with open(EXPORT, "rb") as f:
        data = f.read()
    if not data.startswith(b"%PDF-") or b"%%EOF" not in data[-64:]:
        raise RoadFailure("the exported file is no whole PDF (%d bytes)" % len(data))
    r.see("label", "CV exported")


def in_french(r):
    choose_french(r)
    r.keys.key("ctrl+3")
    r.arrived(fr("My CV & Documents", "cv_documents_screen"))
    r.see("push button", fr("New CV", "cv_documents_screen"))
    time.sleep(0.5)
    no_english(r, "the CV list")


def quit_asks_first(r):
    control = with_control(r)
    put = {"method": "PUT", "path": API + "/cv/documents/{id}"}
    first = r.bus.find_all("push button", fr("Edit", "cv_document_card"))[0]
    r.keys.click(*r.bus.centre(first))
    r.see("text", fr("CV title", "cv_edit_form"))
    control.post("fault", dict(put, status=500, code="internal_error", count=100))
    mark, heard = r.request_mark(), r.bus.mark()
    r.type_into("text", fr("CV title", "cv_edit_form"), TITLE + " 2")
    r.received("PUT", re.compile("^" + API + "/cv/documents/[^/]+$"), since=mark, seconds=10)
    unsaved = fr("Unsaved changes", "cv_editor")
    r.announced(re.compile("^" + unsaved + "$"), heard)
    r.see("notification", unsaved)
    # Closed by the window manager: the question first, the default "Save and quit".
    r.keys.key("alt+F4")
    r.see("push button", fr("Quit without saving", "quit"))
    r.focus_is("push button", fr("Save and quit", "quit"))
    r.keys.key("Escape")
    r.bus.wait_gone("push button", fr("Save and quit", "quit"))
    if r.app.popen.poll() is not None:
        raise RoadFailure("the program ended though the question was cancelled")
    r.see("notification", unsaved)
    control.post("fault", dict(put, count=0))
    mark = r.request_mark()
    r.keys.key("alt+F4")
    r.focus_is("push button", fr("Save and quit", "quit"))
    r.keys.key("Return")
    r.received("PUT", re.compile("^" + API + "/cv/documents/[^/]+$"), since=mark, seconds=10)
    code = r.wait_program_gone(20)
    if code != 0:
        raise RoadFailure("the program ended with %s after 'Save and quit'" % code)


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("Ctrl+3: My CV & Documents, read from the double", to_cvs),
    ("'New CV', from my profile, Continue: the double makes it and the editor opens on its title", new_from_profile),
    ("the title typed: 'Unsaved changes', one PUT after the pause, 'Saved' announced", edit_and_saved),
    ("the Preview tab shows the saved CV as text", preview),
    ("Version history: the first version compared with the current one; Close", compare),
    ("'Restore' on the first version: restored, the document read again, 'Version restored'", restore),
    ("Tailor: a saved opportunity chosen, the tailored CV made, its report, 'Open' shows it", tailor),
    ("Back: the two CVs listed", back_to_two),
    ("'Export as PDF' on the first: the platform's save dialog, a whole PDF on disk", export_pdf),
    ("in French, the CV list shows no English of the program", in_french),
    ("the saves refused: 'Unsaved changes' said; Alt+F4 asks first, Escape stays; saves taken again, "
     "'Save and quit' sends the edit and the program ends with 0", quit_asks_first),
]

if __name__ == "__main__":
    main("cv", STEPS, control=True)
