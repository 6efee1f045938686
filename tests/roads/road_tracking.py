"""Road: from a search result to a submitted application.

A result opened with Enter, its detail, Save, "View tracking"; on the tracking sheet the status
moved (a submission asks its date), a tag, a checklist item, a note and an event; a file attached
through the file dialog and a copy saved back; a draft from the built-in template edited, saved as a
version and exported as DOCX and PDF; the packet and "I have submitted"; Back by Alt+Left from each
pushed page.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, choose_menu_item, file_written, main, save_through_dialog, wait_for  # noqa: E402
from roadsteps import analyse, first_result, save_and_track, signed_in, to_search  # noqa: E402


def move_status(r):
    for status in ("To review", "Preparing"):
        mark = r.request_mark()
        r.tab_to("push button", status)
        r.keys.key("Return")
        r.received("POST", re.compile("^/api/v1/applications/[^/]+/(status|transitions?|move)"), since=mark)
        # The current status is words on the card, no button: nothing happens on a press.
        r.see("label", re.compile("^" + status + "$"))
        # The history says the status too: the card's is the one described as current.
        wait_for(lambda: any((n.description or "") == "Current status" for n in r.bus.find_all("label", status)), 10,
                 "'%s' as the current status" % status, pump=r.bus.pump)
    r.tab_to("push button", "Submitted")
    r.keys.key("Return")
    r.see("label", re.compile("Submission date|Date of submission"))
    mark = r.request_mark()
    r.tab_to("push button", re.compile("^(Confirm|Save|OK)$"))
    r.keys.key("Return")
    r.received("POST", re.compile("^/api/v1/applications/[^/]+/"), since=mark)


def tag_checklist_note_event(r):
    mark = r.request_mark()
    r.tab_to("push button", "Add a tag")
    r.keys.key("Return")
    r.see("heading", "Add a tag")
    r.focus_is("text", "Add a tag")
    r.keys.type("urgent")
    # The prompt is a text box of several lines: Save is its button.
    r.tab_to("push button", "Save")
    r.keys.key("Return")
    r.see("push button", re.compile("urgent"))
    r.received("PUT", re.compile("^/api/v1/saved/[^/]+/tags$"), since=mark)

    mark = r.request_mark()
    r.tab_to("push button", "Add an item")
    r.keys.key("Return")
    r.see("heading", "Add an item")
    r.focus_is("text", None)
    r.keys.type("Certified transcript")
    r.tab_to("push button", re.compile("^(Save|Add)$"))
    r.keys.key("Return")
    r.see("check box", "Certified transcript")
    r.received(None, re.compile("checklist"), since=mark)

    mark = r.request_mark()
    r.type_into("text", "Write a note…", "Called the programme office: answer in May.")
    r.tab_to("push button", "Add a note")
    r.keys.key("Return")
    r.received("POST", re.compile("^/api/v1/saved/[^/]+/notes$"), since=mark)
    r.see(None, re.compile("Called the programme office"))

    mark = r.request_mark()
    r.tab_to("push button", "Add an event")
    r.keys.key("Return")
    r.see("heading", "Add an event")
    r.focus_is("text", "Title")
    r.keys.type("Interview with the jury")
    r.tab_to("push button", "Save")
    r.keys.key("Return")
    r.received("POST", re.compile("events$"), since=mark)
    r.see(None, re.compile("Interview with the jury"))


def attach_and_copy(r):
    source = os.path.join(r.artefacts, "relevé de notes.txt")
    with open(source, "w", encoding="utf-8") as f:
        f.write("Relevé de notes — année 2026\n")
    mark = r.request_mark()
    r.tab_to("push button", "Attach a file")
    r.keys.key("Return")
    save_through_dialog(r, source)
    # The label proposed from the file's name is kept.
    r.see("heading", "Document label")
    r.focus_is("text", "Document label")
    r.tab_to("push button", "Save")
    r.keys.key("Return")
    r.received("POST", re.compile("documents$"), since=mark)
    r.see(None, re.compile("relevé de notes", re.I))
    copy = os.path.join(r.artefacts, "copie du relevé.txt")
    r.tab_to("push button", re.compile("^Save a copy of '"))
    r.keys.key("Return")
    save_through_dialog(r, copy)
    file_written(copy)
    if open(copy, "rb").read() != open(source, "rb").read():
        raise RoadFailure("the saved copy differs from the attached file")


def draft(r):
    r.tab_to("push button", "Create a draft")
    mark = r.request_mark()
    r.keys.key("Return")
    choose_menu_item(r, "Cover letter")
    # With AI set up the program asks how to write it; without, the built-in template writes it.
    shown = wait_for(lambda: r.bus.find("push button", "Built-in template") or r.bus.find("text", "Draft text"),
                     20, "the draft or the choice of how to write it", pump=r.bus.pump)
    if shown.getRoleName() == "push button":
        r.tab_to("push button", "Built-in template")
        r.keys.key("Return")
    r.received("POST", re.compile("^/api/v1/saved/[^/]+/generated$"), since=mark)
    r.see("text", "Draft text")
    r.type_into("text", "Draft text", "Madame, Monsieur, je présente ma candidature à ce programme.")
    mark = r.request_mark()
    r.tab_to("push button", "Save a version")
    r.keys.key("Return")
    r.received("POST", re.compile("/versions$"), since=mark)
    r.see("label", "Version saved")


def export_draft(r, fmt):
    path = os.path.join(r.artefacts, "lettre de candidature." + fmt)
    # The editor offers each format as a button of its own.
    r.tab_to("push button", fmt.upper())
    r.keys.key("Return")
    save_through_dialog(r, path)
    file_written(path)
    return path


def export_docx(r):
    import docx
    text = "\n".join(p.text for p in docx.Document(export_draft(r, "docx")).paragraphs)
    if "présente ma candidature" not in text:
        raise RoadFailure("the DOCX holds not the saved version: %r" % text[:200])


def export_pdf(r):
    path = export_draft(r, "pdf")
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True).stdout
    if "présente" not in text:
        raise RoadFailure("the PDF lacks the saved text with its accents: %r" % text[:200])


def close_draft(r):
    r.tab_to("push button", "Close")
    r.keys.key("Return")
    r.see("heading", "Generated documents")


def packet(r):
    mark = r.request_mark()
    r.tab_to("push button", "Prepare the packet")
    r.keys.key("Return")
    r.received("POST", "/api/v1/applications/packet", since=mark)
    r.arrived("Assisted Application Packet")
    r.tab_to("push button", "I have submitted")
    r.keys.key("Return")
    r.see("heading", "Confirm the submission")
    mark = r.request_mark()
    r.tab_to("push button", "Confirm")
    r.keys.key("Return")
    r.received("POST", re.compile("^/api/v1/tracking/applications/[^/]+/status$"), since=mark)
    r.see(None, "Application marked as submitted")


def back_by_keys(r):
    # Each page is known by what only it shows: the packet's heading, the sheet's Notes, the
    # detail's Overview.
    r.keys.key("alt+Left")
    r.bus.wait_gone("heading", "Assisted Application Packet", 10)
    r.arrived(r.title, first=("push button", "Prepare the packet"))
    r.see("heading", "Notes")
    r.keys.key("alt+Left")
    r.bus.wait_gone("heading", "Notes", 10)
    # The listing is saved by now: its first control is the one that opened the sheet.
    r.arrived(r.title, first=("push button", re.compile("^(View tracking|Save|Saved)$")))
    r.see("heading", "Overview")
    r.keys.key("alt+Left")
    r.bus.wait_gone("heading", "Overview", 10)
    r.arrived("Search")


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("Ctrl+K to Search", to_search),
    ("a sentence analysed", analyse),
    ("the run to its end, Tab to the first result, Enter: its detail, the focus on 'Save'", first_result),
    ("Save (the double saves it), 'View tracking': the sheet, the focus on its first control", save_and_track),
    ("status To review, Preparing, then Submitted, which asks its date", move_status),
    ("a tag, a checklist item, a note and an event added by keyboard", tag_checklist_note_event),
    ("a file attached through the file dialog, 'Save a copy' of it: the same bytes", attach_and_copy),
    ("'Create a draft', a cover letter from the built-in template, edited, saved as a version", draft),
    ("the version exported as DOCX through the file dialog, read by python-docx", export_docx),
    ("the version exported as PDF through the file dialog, its accents kept", export_pdf),
    ("the draft closed", close_draft),
    ("the packet, 'I have submitted', confirmed: the double records it", packet),
    ("Alt+Left from the packet, the sheet and the detail: each page again, focused", back_by_keys),
]

if __name__ == "__main__":
    main("tracking", STEPS)
