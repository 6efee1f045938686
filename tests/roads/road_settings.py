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
from roadlib import RoadFailure, file_written, main, save_through_dialog  # noqa: E402
from roadsteps import PASSWORD, choose_french, choose_segment, fr, no_english, palette, signed_in  # noqa: E402

def walk_in_french(r):
    for keys, heading, tabs in (
            ("ctrl+1", re.compile("^Bonjour "), []),
            ("ctrl+2", fr("Search", "search_screen"), [fr("History", "search_screen")]),
            ("ctrl+4", fr("Saved", "saved_screen"), [fr("Board", "saved_screen"), fr("Calendar", "saved_screen")]),
            ("ctrl+6", fr("Monitors", "monitors_screen"), ["Notifications"]),
            ("ctrl+8", "Sources", [])):
        r.keys.key(keys)
        r.arrived(heading)
        no_english(r, "the page '%s'" % heading if isinstance(heading, str) else heading.pattern)
        for name in tabs:
            r.click("page tab", re.compile("^" + re.escape(name)))
            time.sleep(1.5)
            no_english(r, "the tab '%s'" % name)


def dark_theme(r):
    palette(r, "param", field=None)
    r.see("heading", fr("Settings", "settings_screen"))
    r.click("page tab", fr("Account & security", "settings_screen"))
    choose_segment(r, (fr("System", "account_security"), fr("Light", "account_security"), fr("Dark", "account_security")),
                   fr("Dark", "account_security"))
    time.sleep(1.5)
    path = r.desktop.screenshot("dark-theme")
    mean = subprocess.run(["convert", path, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"],
                          capture_output=True, text=True).stdout
    if not mean or float(mean) > 0.4:
        raise RoadFailure("the dark theme is not dark on the screen (mean brightness %s; see dark-theme.png)" % mean)


def make_backup(r):
    r.click("page tab", fr("Backups", "settings_screen"))
    mark = r.request_mark()
    r.tab_to("push button", fr("Back up now"))
    r.keys.key("Return")
    r.received("POST", "/api/v1/backups", since=mark)
    r.see(None, fr("Backup created"))


def restore_with(r, password):
    """'Restore' on the newest backup: the typed word, then the profile's password."""
    r.tab_to("push button", fr("Restore", "backups_tab"))
    r.keys.key("Return")
    r.see("heading", fr("Restore", "backups_tab"))
    r.focus_is("text", None)
    r.keys.type("RESTORE")
    r.tab_to("push button", fr("Restore", "backups_tab"))
    r.keys.key("Return")
    r.see("heading", fr("Confirm with your password"))
    mark = r.request_mark()
    r.type_into("password text", fr("Password", "password_confirm"), password, secret=True)
    r.tab_to("push button", fr("Confirm", "password_confirm"))
    r.keys.key("Return")
    r.received("POST", re.compile("^/api/v1/backups/[^/]+/restore$"), since=mark)


def restore_refused(r):
    events = r.bus.mark()
    restore_with(r, "not-the-password-1")
    r.announced(re.compile(".+"), events)
    time.sleep(1)
    if r.bus.find(None, fr("Restore complete")):
        raise RoadFailure("a restore with a wrong password was carried out")


def restore_done(r):
    restore_with(r, PASSWORD)
    r.see(None, fr("Restore complete"), 30)


def zip_tested(path):
    result = subprocess.run(["unzip", "-t", path], capture_output=True, text=True)
    if result.returncode != 0:
        raise RoadFailure("unzip -t refuses %s: %s" % (path, result.stdout[-300:] + result.stderr[-300:]))


def logs_zip(r):
    r.click("page tab", fr("Maintenance", "settings_screen"))
    r.see(None, fr("Technical logs"))
    path = os.path.join(r.artefacts, "journaux techniques.zip")
    # The tool's button is named by its row.
    r.tab_to("push button", fr("Technical logs"))
    r.keys.key("Return")
    save_through_dialog(r, path)
    file_written(path)
    r.see(None, fr("Logs exported"))
    zip_tested(path)


def personal_data_zip(r):
    r.click("page tab", fr("Privacy", "settings_screen"))
    path = os.path.join(r.artefacts, "mes données.zip")
    r.tab_to("push button", fr("Export all my data"))
    r.keys.key("Return")
    save_through_dialog(r, path)
    file_written(path)
    zip_tested(path)


def support_draft(r):
    palette(r, "aide", field=None)
    r.arrived(fr("Help & services", "help_screen"))
    r.see("heading", fr("New request"))
    r.type_into("text", fr("Your name"), "Ada Lovelace")
    r.type_into("text", fr("Contact e-mail"), "ada@example.org")
    r.type_into("text", fr("Subject", "support_request"), "Question sur l'export")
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
    ("Backups: 'Back up now': the double makes one", make_backup),
    ("its restore with a wrong password: refused and said", restore_refused),
    ("its restore with the profile's password: done", restore_done),
    ("the technical logs exported through the file dialog: unzip -t passes", logs_zip),
    ("all personal data exported through the file dialog: unzip -t passes", personal_data_zip),
    ("Help & services: a new request saved as a draft", support_draft),
]

if __name__ == "__main__":
    main("settings", STEPS)
