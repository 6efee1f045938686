"""Road: the Sync tab, from an online account made on the double's sync server to its deletion.

An account created and its address confirmed with the code the server sent (read through the
double's control), which links this device; its pairing approved from elsewhere; a new device
approved with its code; a conflict settled; two-factor codes turned on with the code of the
secret shown, then off; the account deleted with its password, and the panel shows again, in
French once the language is changed.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import main, with_control  # noqa: E402
from roadsteps import choose_french, fr, palette, press, signed_in  # noqa: E402

API = "/api/v1/sync"
SERVER = "https://sync.example"
EMAIL = "ada@sync.example"
ONLINE_PASSWORD = "online pass 7"


def sync_tab(r):
    palette(r, "go to settings")
    r.see("heading", "Settings")
    mark = r.request_mark()
    r.click("page tab", "Sync")
    r.received("GET", API + "/status", since=mark)
    r.see("heading", "Sign in and link this device")


def create_account(r):
    press(r, "push button", "Create an online account")
    r.see("heading", "Create an online account")
    r.type_into("text", "Server address", SERVER)
    r.type_into("text", "E-mail address", EMAIL)
    r.type_into("password text", "Online account password", ONLINE_PASSWORD, secret=True)
    mark = r.request_mark()
    press(r, "push button", "Create an online account")
    r.received("POST", API + "/account/register", since=mark)
    r.see("heading", "Confirm the e-mail address")


def verify_and_link(r):
    code = with_control(r).answer("sync/codes", {"email": EMAIL})["email_code"]
    r.type_into("text", "Code received by e-mail", code)
    mark = r.request_mark()
    press(r, "push button", "Confirm and link this device")
    r.received("POST", API + "/account/verify", since=mark)
    r.received("POST", API + "/account/link", since=mark)
    r.see("heading", "Pairing pending")
    # The code itself reaches the reader, and it can be copied.
    r.see("label", re.compile(r"^Pairing code: \d{4} \d{4} \d{4}$"))
    r.see("push button", "Copy the pairing code")


def pair(r):
    with_control(r).post("sync/pair", {})
    mark = r.request_mark()
    press(r, "push button", "Check pairing")
    r.received("POST", API + "/run", since=mark)
    r.see("heading", "Devices")
    r.see("heading", "Online account security")


def approve_device(r):
    with_control(r).answer("sync/pending-device", {"name": "Phone", "platform": "android", "code": "314 159"})
    mark = r.request_mark()
    press(r, "push button", "Sync now")
    r.received("GET", API + "/devices", since=mark)
    press(r, "push button", "Approve 'Phone'")
    r.see("heading", re.compile("^Approve .Phone.$"))
    r.focus_is("text", "Pairing code")
    r.keys.type("314 159")
    mark = r.request_mark()
    press(r, "push button", "Approve")
    r.received("POST", re.compile("^" + API + "/devices/device(%20| )1/approve$"), since=mark)
    r.see(None, "Device approved.")


def resolve_conflict(r):
    with_control(r).post("sync/conflicts", {"items": [
        {"id": 1, "kind": "note", "local": {"field": "body", "value": "mine"}, "remote": {"value": "theirs"}}]})
    mark = r.request_mark()
    press(r, "push button", "Sync now")
    r.received("GET", API + "/conflicts", since=mark)
    r.see("heading", "Conflicts to resolve")
    mark = r.request_mark()
    press(r, "push button", "Take the other version: note · body")
    r.received("POST", API + "/conflicts/1/resolve", since=mark)


def two_factor(r, on):
    switch = re.compile("^Two-factor authentication")
    r.tab_to(None, switch)
    mark = r.request_mark()
    r.keys.key("space")
    if on:
        r.received("POST", API + "/account/totp/setup", since=mark)
    r.see("heading", "Two-factor authentication (TOTP)")
    code = with_control(r).answer("sync/codes", {"email": EMAIL})["totp_code"]
    r.focus_is("text", "6-digit code")
    r.keys.type(code)
    press(r, "push button", "Turn on" if on else "Continue")
    r.received("POST", API + ("/account/totp/enable" if on else "/account/totp/disable"), since=mark)
    r.received("GET", API + "/account", since=mark)
    if on:
        r.see(None, "Two-factor authentication on.")
    r.bus.wait_gone("heading", "Two-factor authentication (TOTP)")


def delete_account(r):
    press(r, "push button", "Delete the online account")
    r.see("heading", "Delete the online account")
    r.type_into("password text", "Online account password", ONLINE_PASSWORD, secret=True)
    mark = r.request_mark()
    press(r, "push button", "Continue")
    r.received("POST", API + "/account/delete", since=mark)
    r.see(None, "Online account deleted. This device is back to local mode.")
    r.see("heading", "Sign in and link this device")


def panel_in_french(r):
    choose_french(r)
    r.click("page tab", fr("Sync", "settings_screen"))
    r.see("heading", fr("Sign in and link this device", "online_account_panel"))
    r.see("push button", fr("Create an online account", "online_account_panel"))


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("Settings, the Sync tab: the online account panel", sync_tab),
    ("'Create an online account': the address, e-mail and password sent; the address to confirm", create_account),
    ("the code the server sent typed: confirmed and linked; the pairing code shows", verify_and_link),
    ("paired from another device, 'Check pairing': the devices and the account's security", pair),
    ("a new device waits: 'Approve' with its code; 'Device approved.'", approve_device),
    ("a conflict arrives: the other version taken", resolve_conflict),
    ("two-factor codes on with the code of the secret shown", lambda r: two_factor(r, True)),
    ("two-factor codes off with a fresh code", lambda r: two_factor(r, False)),
    ("the online account deleted with its password: the panel again", delete_account),
    ("in French, the panel says so", panel_in_french),
]

if __name__ == "__main__":
    main("sync", STEPS, control=True)
