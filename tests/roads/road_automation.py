"""Road: autonomous mode, from its requirements to the Emergency Stop, then in French.

The profile confirmed and a CV chosen on the overview, a sending account saved from a preset and
tested (the double lets the test pass once told to), the mode switched on after its disclaimer, an
evaluation run, an entry of the journal settled, and the Emergency Stop confirmed; then the screen
read again in French.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import choose_in_combo, main, wait_for, with_control  # noqa: E402
from roadsteps import by_shortcut, choose_french, no_english, signed_in  # noqa: E402

API = "/api/v1"
CV = "CV Data"


def to_automation(r):
    with_control(r).post("automation/seed-cvs", {})
    by_shortcut(r, "ctrl+5", "Automatic Applications", "/automation/status")
    r.see("heading", "Requirements to activate")


def confirm_profile_and_cv(r):
    mark = r.request_mark()
    r.tab_to("push button", "Confirm profile")
    r.keys.key("Return")
    r.received("POST", API + "/automation/validate-profile", since=mark)
    combo = r.see("combo box", "CV used for applications")
    mark = r.request_mark()
    choose_in_combo(r, combo, CV)
    r.received("PUT", API + "/automation/rules", since=mark)
    r.bus.wait_gone("push button", "Confirm profile")


def save_and_test_account(r):
    r.click("page tab", "E-mail account")
    r.see("heading", "Email account (SMTP)")
    r.click("push button", "Gmail")
    r.type_into("text", "Username", "ada@example.org")
    r.type_into("text", "From address", "ada@example.org")
    r.type_into("password text", "Password (or app password)", "app-password-1", secret=True)
    mark = r.request_mark()
    r.tab_to("push button", "Save")
    r.keys.key("Return")
    r.received("PUT", API + "/smtp", since=mark)
    r.see(None, "Account saved")
    with_control(r).post("automation/smtp-test", {"allow": True})
    test = r.see("push button", "Test SMTP connection")
    wait_for(lambda: r.bus.is_enabled(test), 10, "Test to be offered for the account saved", pump=r.bus.pump)
    mark = r.request_mark()
    r.tab_to("push button", "Test SMTP connection")
    r.keys.key("Return")
    r.received("POST", API + "/smtp/test", since=mark)
    r.see(None, "SMTP connection successful!")


def enable(r):
    r.click("page tab", "Overview")
    button = r.see("push button", "Enable autonomous mode")
    wait_for(lambda: r.bus.is_enabled(button), 15, "Enable once the four requirements hold", pump=r.bus.pump)
    r.tab_to("push button", "Enable autonomous mode")
    r.keys.key("Return")
    r.see("heading", "Activate autonomous applications?")
    r.see(None, re.compile("^Tessaryn will send applications"))
    mark = r.request_mark()
    r.tab_to("push button", "I agree and activate")
    r.keys.key("Return")
    r.received("POST", API + "/automation/enable", since=mark)
    r.see(None, "Autonomous mode enabled")
    r.see("heading", "Autonomous mode active")


def run_now(r):
    with_control(r).post("automation/run-duration", {"ms": 1500})
    mark = r.request_mark()
    r.tab_to("push button", "Run evaluation now")
    r.keys.key("Return")
    r.received("POST", API + "/automation/run-now", since=mark)
    r.see(None, "Evaluation finished", seconds=15)
    # The overview is drawn again from the status read after the evaluation.
    r.received("GET", API + "/automation/status", since=mark)
    r.see(None, re.compile("^Actions required: 2"))
    time.sleep(0.5)


def settle_entry(r):
    r.tab_to("push button", re.compile("^Actions required: "))
    r.keys.key("Return")
    r.see("check box", "Actions required only")
    mark = r.request_mark()
    r.click("push button", re.compile("^Not sent 'Chargée de projet"))
    r.received("POST", re.compile("^/api/v1/automation/attempts/[^/]+/resolve$"), since=mark)
    r.see(None, "Updated")
    r.bus.wait_gone("push button", re.compile("^Not sent 'Chargée de projet"))


def emergency_stop(r):
    r.click("push button", "Emergency Stop")
    r.see("heading", "Emergency stop")
    mark = r.request_mark()
    dialog_button = wait_for(lambda: [b for b in r.bus.find_all("push button", "Emergency Stop")
                                      if any(a.getRoleName() == "dialog" for a in r.bus.ancestors(b))],
                             10, "the dialog's Emergency Stop", pump=r.bus.pump)[0]
    r.keys.click(*r.bus.centre(dialog_button))
    r.received("POST", API + "/automation/emergency-stop", since=mark)
    r.see(None, "Autonomous mode stopped")


def in_french(r):
    choose_french(r)
    r.keys.key("ctrl+5")
    r.arrived("Candidatures Automatiques")
    # Back within moments, the page is as it was left, on its journal, said in French.
    r.see("check box", "Actions requises seulement")
    r.see("push button", "Arrêt d'urgence")
    r.click("page tab", "Vue d'ensemble")
    r.see("heading", "Conditions pour activer")
    r.see("heading", "Désactivé")
    time.sleep(1)
    no_english(r, "the automatic applications overview")


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("Ctrl+5: Automatic Applications, its status read from the double", to_automation),
    ("'Confirm profile', then a CV chosen in the drop-down: sent alone", confirm_profile_and_cv),
    ("E-mail account: the Gmail preset, the account saved, then tested once the double allows it", save_and_test_account),
    ("Overview: 'Enable autonomous mode' after its disclaimer; the mode active", enable),
    ("'Run evaluation now': the double evaluates, 'Evaluation finished'", run_now),
    ("the 'Actions required' banner opens the journal; an attempt settled as not sent", settle_entry),
    ("Emergency Stop, confirmed: 'Autonomous mode stopped'", emergency_stop),
    ("in French: the screen says its texts in French, none in English", in_french),
]

if __name__ == "__main__":
    main("automation", STEPS, control=True)
