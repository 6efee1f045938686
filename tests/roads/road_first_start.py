"""Road: the first start of the program, as a person meets it.

The welcome page, a profile created, the recovery phrase confirmed, the profile's setup walked
(the general information filled, every step continued, Finish) and the dashboard; locked with Ctrl+L and unlocked; quit by closing the window and, started again, by
SIGTERM, with no engine process left either time.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, main, wait_for  # noqa: E402
from roadsteps import quit_by_sigterm  # noqa: E402

PASSWORD = "Qv7#Zebra!Kite9x"


def welcome(r):
    r.start_program()
    r.arrived("Welcome", first=("push button", "Create a profile"))
    r.received("GET", "/api/v1/auth/profiles")


def open_registration(r):
    r.keys.key("Return")
    r.arrived("Create your local profile", first=("text", "Display name"))


def fill_registration(r):
    r.type_into("text", "Display name", "Ada Lovelace")
    r.type_into("text", "E-mail address", "ada@example.org")
    r.type_into("password text", "Password", PASSWORD, secret=True)
    r.type_into("password text", "Confirm password", PASSWORD, secret=True)
    r.tab_to("check box", re.compile("^I accept the terms"))
    r.keys.key("space")
    wait_for(lambda: r.bus.is_checked(r.bus.focused()), 5, "the terms box checked", pump=r.bus.pump)


def create(r):
    mark = r.request_mark()
    r.tab_to("push button", "Create an account")
    r.keys.key("Return")
    r.received("POST", "/api/v1/auth/register", since=mark)
    r.arrived("Your recovery phrase")
    words = r.bus.find_all("list item", re.compile(r"^\d+\. \S+$"))
    if len(words) != 12:
        raise RoadFailure("the recovery phrase shows %d words, not 12" % len(words))


def confirm_phrase(r):
    # Continue is offered only once the person says the phrase is stored.
    if r.bus.is_enabled(r.see("push button", "Continue")):
        raise RoadFailure("'Continue' is enabled before the phrase is confirmed")
    r.tab_to("check box", re.compile("^I have stored my recovery phrase"))
    r.keys.key("space")
    r.tab_to("push button", "Continue")
    r.keys.key("Return")


def setup_first_step(r):
    r.arrived("Set up your profile", first=("push button", "Import a CV"))
    r.received("GET", "/api/v1/profile")
    r.see(None, "Step 1 of 7 — General information and links")
    if r.bus.find("push button", "Back"):
        raise RoadFailure("the first step offers 'Back'")


def fill_general(r):
    r.tab_to("push button", re.compile("^Edit"))
    r.keys.key("Return")
    r.focus_is("text", re.compile("^Full name"))
    r.keys.type("Ada Lovelace")
    r.type_into("text", re.compile("^City"), "Douala")
    mark = r.request_mark()
    r.tab_to("push button", "Save")
    r.keys.key("Return")
    r.received("PUT", "/api/v1/profile/general", since=mark)
    r.received("GET", "/api/v1/profile", since=mark)
    r.see("label", "Douala")
    r.focus_is("push button", re.compile("^Edit"))


def continue_to_last(r):
    r.tab_to("push button", "Continue")
    for step in range(2, 8):
        r.keys.key("Return")
        r.see(None, re.compile("^Step %d of 7 — " % step))
    r.focus_is("push button", "Finish")
    r.see("heading", "Summary")
    r.see("heading", re.compile(r"^Profile \d+% complete$"))
    if r.bus.is_enabled(r.see("push button", "Skip")):
        raise RoadFailure("'Skip' is enabled on the last step")


def finish(r):
    mark, heard = r.request_mark(), r.bus.mark()
    r.keys.key("Return")
    r.received("POST", "/api/v1/profile/onboarding/complete", since=mark)
    r.announced(re.compile("^Profile saved. Welcome!$"), heard)
    r.received("GET", "/api/v1/dashboard", since=mark)


def dashboard(r):
    # What changed in this version is told once, over the dashboard.
    r.see("heading", re.compile("^What's new in version"))
    r.focus_is("push button", "Got it")
    r.keys.key("Return")
    r.bus.wait_gone("heading", re.compile("^What's new in version"))
    r.arrived("Hello Ada")
    r.see("heading", "Upcoming deadlines")


def lock(r):
    mark = r.request_mark()
    r.keys.key("ctrl+l")
    r.received("POST", re.compile("^/api/v1/auth/(lock|logout)$"), since=mark)
    r.arrived(re.compile("^Profile locked"), first=("password text", "Password"))


def unlock(r):
    mark = r.request_mark()
    r.type_into("password text", "Password", PASSWORD, secret=True)
    r.keys.key("Return")
    r.received("POST", re.compile("^/api/v1/auth/(unlock|login)$"), since=mark)
    r.arrived("Hello Ada")


def quit_by_window(r):
    r.keys.key("alt+F4")
    code = r.wait_program_gone(20)
    if code != 0:
        raise RoadFailure("the program ended with %s after its window was closed" % code)
    r.received("POST", "/api/v1/system/shutdown")


def start_again(r):
    r.start_program()
    r.see("heading", re.compile("^(Welcome|Choose your profile|Profile locked|Sign in)"), 40)


STEPS = [
    ("the welcome page, the focus on 'Create a profile'; the double was asked for the profiles", welcome),
    ("Enter: the registration form, the focus on 'Display name'", open_registration),
    ("name, e-mail, password twice typed, the terms accepted (no password character on the bus)",
     fill_registration),
    ("'Create an account': the double registers; the 12 words of the recovery phrase show", create),
    ("'Continue' disabled until the box is checked; box checked, 'Continue'", confirm_phrase),
    ("the profile's setup at 'Step 1 of 7', the focus on 'Import a CV', no 'Back'; the profile read", setup_first_step),
    ("step 1: the general information edited (name, city) and saved; the card shows it, the focus back on Edit",
     fill_general),
    ("'Continue' six times to 'Step 7 of 7 — Summary': the completeness, 'Skip' disabled, the focus on 'Finish'",
     continue_to_last),
    ("'Finish': the double told, 'Profile saved. Welcome!' said, the dashboard read", finish),
    ("the dashboard: What's new once, 'Got it', then 'Hello Ada'", dashboard),
    ("Ctrl+L: the profile locked, the focus on the password", lock),
    ("the password and Enter: unlocked, the dashboard again", unlock),
    ("the window closed (Alt+F4): the program and the engine end, the double was told to shut down",
     quit_by_window),
    ("started again: its first page", start_again),
    ("SIGTERM: the program and the engine end", quit_by_sigterm),
]

if __name__ == "__main__":
    main("first_start", STEPS)
