"""Steps several roads share: a fresh profile made as a person makes it, up to the profile's setup
or on to the dashboard; the program ended by SIGTERM."""
import os
import re
import signal
import time

from roadlib import RoadFailure, wait_for

PASSWORD = "Qv7#Zebra!Kite9x"


def signed_in(r, name="Ada Lovelace", email="ada@example.org"):
    """Starts the program on a fresh data folder and creates a profile by keyboard; ends on the dashboard."""
    registered(r, name, email)
    setup_later(r, name)
    wait_for(lambda: r.bus.find("push button", "Dashboard"), 10, "the sidebar", pump=r.bus.pump)


def setup_later(r, name="Ada Lovelace"):
    """'Later' on the profile's setup: the dashboard, once What's new was told."""
    r.tab_to("push button", "Later")
    r.keys.key("Return")
    r.see("heading", re.compile("^What's new in version"))
    r.focus_is("push button", "Got it")
    r.keys.key("Return")
    r.bus.wait_gone("heading", re.compile("^What's new in version"))
    r.arrived("Hello " + name.split()[0])


def registered(r, name="Ada Lovelace", email="ada@example.org", before_setup=None, setup_shows=True):
    """Starts the program on a fresh data folder and creates a profile by keyboard; ends on the first
    step of the profile's setup. `before_setup` runs just before the last key that leads there;
    without `setup_shows` the road does not wait for its first step."""
    r.start_program()
    r.arrived("Welcome", first=("push button", "Create a profile"))
    r.keys.key("Return")
    r.arrived("Create your local profile", first=("text", "Display name"))
    r.type_into("text", "Display name", name)
    r.type_into("text", "E-mail address", email)
    r.type_into("password text", "Password", PASSWORD, secret=True)
    r.type_into("password text", "Confirm password", PASSWORD, secret=True)
    r.tab_to("check box", re.compile("^I accept the terms"))
    r.keys.key("space")
    r.tab_to("push button", "Create an account")
    r.keys.key("Return")
    r.arrived("Your recovery phrase")
    r.tab_to("check box", re.compile("^I have stored my recovery phrase"))
    r.keys.key("space")
    r.tab_to("push button", "Continue")
    if before_setup:
        before_setup()
    r.keys.key("Return")
    if setup_shows:
        r.arrived("Set up your profile", first=("push button", "Import a CV"))


def open_listed_profile(r, name="Ada Lovelace"):
    """On the page that lists the profiles: Tab to the list, whose current row Enter opens, then
    the profile's password asked for."""
    r.see("list item", name)
    for _ in range(12):
        f = r.bus.focused()
        if f is not None and (r.bus.matches(f, "list", "Profiles") or r.bus.matches(f, "list item", name)):
            break
        r.keys.key("Tab")
        time.sleep(0.15)
    else:
        raise RoadFailure("Tab never reached the list of profiles")
    r.keys.key("Return")
    r.see("password text", "Password", 20)
    r.type_into("password text", "Password", PASSWORD, secret=True)
    r.keys.key("Return")


def quit_by_sigterm(r, seconds=20):
    """SIGTERM: the program ends with 0 within `seconds`, the double told to shut down, no engine left."""
    mark = r.request_mark()
    os.kill(r.app.pid, signal.SIGTERM)
    code = r.wait_program_gone(seconds)
    if code != 0:
        raise RoadFailure("the program ended with %s after SIGTERM" % code)
    r.received("POST", "/api/v1/system/shutdown", since=mark)


def press(r, role, name):
    """Tab to the control and press Enter, as a keyboard user does."""
    r.tab_to(role, name)
    r.keys.key("Return")


def palette(r, command):
    """The command palette (Ctrl+K): the command typed, Enter."""
    r.keys.key("ctrl+k")
    r.focus_is("text", "Search for a command or a page")
    r.keys.type(command)
    time.sleep(0.4)
    r.keys.key("Return")
