"""Road: settings and help, in French.

French chosen in Account & security; the screens of the other roads walked again in French with
no English text of the program's own (engine data aside); the dark theme pictured; a backup made
and restored with the profile's password (a wrong one refused); the technical logs and the personal
data exported as ZIP archives and tested; a support request saved as a draft.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, Words, file_written, main, save_through_dialog, wait_for  # noqa: E402
from roadsteps import PASSWORD, signed_in  # noqa: E402

FILES = "needs the file dialog mended"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
W = Words(SOURCE)
fr = W.fr


def palette(r, command):
    r.keys.key("ctrl+k")
    r.focus_is("text", None)
    r.keys.type(command)
    time.sleep(0.4)
    r.keys.key("Return")


def choose_french(r):
    palette(r, "go to settings")
    r.arrived("Settings")
    r.click("page tab", "Account & security")
    r.see("radio button", "Français")
    mark = r.request_mark()
    r.tab_to("radio button", "Français")
    r.keys.key("space")
    r.see("heading", fr("Settings"))
    r.see("page tab", fr("Account & security"))
    del mark


def no_english(r, where):
    english = W.english_on_screen(r.bus.texts())
    if english:
        raise RoadFailure("%s in French shows English of the program: %s" % (where, "; ".join(english[:8])))


def walk_in_french(r):
    for keys, heading, tabs in (
            ("ctrl+1", re.compile("^Bonjour "), []),
            ("ctrl+2", fr("Search"), [fr("History")]),
            ("ctrl+4", fr("Saved"), [fr("Board"), fr("Calendar")]),
            ("ctrl+6", fr("Monitors"), ["Notifications"]),
            ("ctrl+8", "Sources", [])):
        r.keys.key(keys)
        r.arrived(heading)
        no_english(r, "the page '%s'" % heading if isinstance(heading, str) else heading.pattern)
        for name in tabs:
            r.click("page tab", re.compile("^" + re.escape(name)))
            time.sleep(1.5)
            no_english(r, "the tab '%s'" % name)


def dark_theme(r):
    palette(r, "aller aux paramètres")
    r.see("heading", fr("Settings"))
    r.click("page tab", fr("Account & security"))
    r.tab_to("radio button", fr("Dark"))
    r.keys.key("space")
    time.sleep(1.5)
    path = r.desktop.screenshot("dark-theme")
    mean = subprocess.run(["convert", path, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"],
                          capture_output=True, text=True).stdout
    if not mean or float(mean) > 0.4:
        raise RoadFailure("the dark theme is not dark on the screen (mean brightness %s; see dark-theme.png)" % mean)


def backup_and_restore(r):
    r.click("page tab", fr("Backups"))
    mark = r.request_mark()
    r.tab_to("push button", fr("Back up now"))
    r.keys.key("Return")
    r.received("POST", "/api/v1/backups", since=mark)
    r.see(None, fr("Backup created"))
    r.tab_to("push button", fr("Restore"))
    r.keys.key("Return")
    # The restore asks for the typed word, then the profile's password.
    r.see("push button", fr("Restore"))
    r.keys.type("RESTORE")
    r.tab_to("push button", fr("Restore"))
    r.keys.key("Return")
    r.see("heading", fr("Confirm with your password"))
    mark = r.request_mark()
    r.type_into("password text", fr("Password"), "not-the-password-1", secret=True)
    r.tab_to("push button", fr("Confirm"))
    r.keys.key("Return")
    r.received("POST", re.compile("^/api/v1/backups/[^/]+/restore$"), since=mark)
    r.see("alert", None)
    r.tab_to("push button", fr("Restore"))
    r.keys.key("Return")
    r.see("push button", fr("Restore"))
    r.keys.type("RESTORE")
    r.tab_to("push button", fr("Restore"))
    r.keys.key("Return")
    r.see("heading", fr("Confirm with your password"))
    mark = r.request_mark()
    r.type_into("password text", fr("Password"), PASSWORD, secret=True)
    r.tab_to("push button", fr("Confirm"))
    r.keys.key("Return")
    r.received("POST", re.compile("^/api/v1/backups/[^/]+/restore$"), since=mark)
    r.see(None, fr("Restore complete"), 30)


def zip_tested(path):
    result = subprocess.run(["unzip", "-t", path], capture_output=True, text=True)
    if result.returncode != 0:
        raise RoadFailure("unzip -t refuses %s: %s" % (path, result.stdout[-300:] + result.stderr[-300:]))


def logs_zip(r):
    r.click("page tab", fr("Maintenance"))
    r.see(None, fr("Technical logs"))
    path = os.path.join(r.artefacts, "journaux techniques.zip")
    r.tab_to("push button", fr("Export"))
    r.keys.key("Return")
    save_through_dialog(r, path)
    file_written(path)
    r.see(None, fr("Logs exported"))
    zip_tested(path)


def personal_data_zip(r):
    r.click("page tab", fr("Privacy"))
    path = os.path.join(r.artefacts, "mes données.zip")
    r.tab_to("push button", fr("Export all my data"))
    r.keys.key("Return")
    save_through_dialog(r, path)
    file_written(path)
    zip_tested(path)


def support_draft(r):
    palette(r, "aide")
    r.arrived(fr("Help & services"))
    r.tab_to("push button", fr("New request"))
    r.keys.key("Return")
    r.type_into("text", fr("Subject"), "Question sur l'export")
    r.type_into("text", fr("Describe your request"), "L'export PDF garde-t-il les accents ? Merci.")
    mark = r.request_mark()
    r.tab_to("push button", fr("Save draft"))
    r.keys.key("Return")
    r.received("POST", "/api/v1/support/requests", since=mark)
    r.see(None, re.compile(re.escape(fr("Draft, not sent"))))


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("Settings, Account & security, 'Français' chosen: the screen in French", choose_french),
    ("dashboard, Search and History, Saved with Board and Calendar, Monitors and Notifications, Sources: "
     "no English text of the program", walk_in_french),
    ("the dark theme chosen: the screen is dark (dark-theme.png)", dark_theme),
    ("a backup made; its restore refused with a wrong password, done with the right one", backup_and_restore),
    ("the technical logs exported through the file dialog: unzip -t passes", logs_zip, FILES),
    ("all personal data exported through the file dialog: unzip -t passes", personal_data_zip, FILES),
    ("Help & services: a new request saved as a draft", support_draft),
]

if __name__ == "__main__":
    main("settings", STEPS)
