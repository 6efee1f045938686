"""Steps several roads share: a fresh profile made as a person makes it, up to the profile's setup
or on to the dashboard; the program ended by SIGTERM; the command palette; French chosen and the
screen read for English; a search analysed and its first result opened and tracked; the faults the
double is told to make. A road takes its shared steps from here, never from another road."""
import os
import re
import signal
import time

from roadlib import RoadFailure, Words, wait_for

PASSWORD = "Qv7#Zebra!Kite9x"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SENTENCE = "master's scholarship in public health for 2027"
QUERY_FIELD = "Natural-language search, in French or English"
PALETTE_FIELD = "Search for a command or a page"
# A first read's faults, in the order the roads make them.
FAULTS = [
    ("a 500", {"status": 500, "code": "internal_error", "detail": "the engine failed"}),
    ("a body that is not JSON", {"status": 200, "raw_body": "<html>Service Unavailable</html>"}),
    ("no answer", {"never": True}),
]
# The engine's silence is told as an error within this many seconds.
SILENCE = 25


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


def palette(r, command, field=PALETTE_FIELD):
    """The command palette (Ctrl+K): the command typed, Enter. `field` is the name of its text
    field, None on a screen in French."""
    r.keys.key("ctrl+k")
    r.focus_is("text", field)
    r.keys.type(command)
    time.sleep(0.4)
    r.keys.key("Return")


_words = []


def words():
    """The program's texts in both languages, read from the sources once per road."""
    if not _words:
        _words.append(Words(SOURCE))
    return _words[0]


def fr(english, where=""):
    """The French of `english`, from the source whose path holds `where` when it has several."""
    return words().fr(english, where)


def choose_segment(r, choices, choice):
    """A segmented choice is one Tab stop: Tab to it, arrows to the choice, Space chooses."""
    r.tab_to("radio button", re.compile("^(%s)$" % "|".join(re.escape(c) for c in choices)))
    for key in ["Left"] * len(choices) + ["Right"] * len(choices):
        if _named(r.bus.focused(), choice):
            break
        r.keys.key(key)
        time.sleep(0.2)
    else:
        raise RoadFailure("the arrows never reached '%s'" % choice)
    r.keys.key("space")


def _named(node, name):
    try:
        return node is not None and node.name == name
    except Exception:
        return False


def choose_french(r):
    """Settings, Account & security, 'Français' chosen: the settings in French."""
    palette(r, "go to settings")
    r.arrived("Settings")
    r.click("page tab", "Account & security")
    r.see("radio button", "Français")
    choose_segment(r, ("Français", "English"), "Français")
    r.see("heading", fr("Settings", "settings_screen"))
    r.see("page tab", fr("Account & security", "settings_screen"))


def no_english(r, where):
    """The screen shows no English text of the program's own (engine data aside)."""
    english = words().english_on_screen(r.bus.texts())
    if english:
        raise RoadFailure("%s in French shows English of the program: %s" % (where, "; ".join(english[:8])))


def to_search(r):
    """Ctrl+K, 'go to search', Enter: the Search page, its suggestions read."""
    r.keys.key("ctrl+k")
    r.focus_is("text", PALETTE_FIELD)
    r.keys.type("go to search")
    wait_for(lambda: r.bus.is_selected(r.see("list item", "Go to: Search")), 10, "'Go to: Search' selected",
             pump=r.bus.pump)
    r.keys.key("Return")
    r.arrived("Search")
    r.received("GET", "/api/v1/search/suggestions")


def analyse(r):
    """The sentence and Enter: the double interprets it; the criteria show as chips."""
    mark = r.request_mark()
    r.type_into("text", QUERY_FIELD, SENTENCE)
    r.keys.key("Return")
    r.received("POST", "/api/v1/search/interpret", since=mark)
    r.see("heading", "Search criteria")
    for chip in ("Scholarships", "public", "health", "Master's degree"):
        r.see("push button", chip)


def first_result(r):
    """The run to its end, Tab to the first result, Enter: its detail, the focus on 'Save'; the
    result's title kept in `r.title`."""
    r.tab_to("push button", "Start search")
    r.keys.key("Return")
    r.see("heading", re.compile("^Search (complete|partly complete)$"), 40)
    for _ in range(60):
        f = r.bus.focused()
        if f is not None and f.getRoleName() == "frame" and f.name:
            break
        r.keys.key("Tab")
        time.sleep(0.15)
    else:
        raise RoadFailure("Tab reached no result card")
    r.title = f.name
    mark = r.request_mark()
    r.keys.key("Return")
    r.received("GET", re.compile("^/api/v1/opportunities/[^/]+$"), since=mark)
    r.arrived(r.title, first=("push button", "Save"))
    r.see("heading", "Overview")


def save_and_track(r):
    """On the detail, the focus on 'Save': Enter saves it, 'View tracking' opens its sheet."""
    mark = r.request_mark()
    r.keys.key("Return")
    r.received("POST", "/api/v1/saved", since=mark)
    r.see("push button", "View tracking")
    r.tab_to("push button", "View tracking")
    r.keys.key("Return")
    r.arrived(r.title, first=("push button", "Prepare the packet"))
    r.see("heading", "Checklist")
    r.see("heading", "Notes")


def to_profile(r):
    """The sidebar's 'My profile': the profile read from the double, its skills section shown."""
    mark = r.request_mark()
    r.click("push button", "My profile")
    r.arrived("My profile")
    r.received("GET", "/api/v1/profile", since=mark)
    r.see("heading", "Skills and languages")


def by_shortcut(r, keys, page, path):
    """The sidebar destination of the shortcut `keys`: the page titled `page` arrives and reads
    `path` (below /api/v1) from the double."""
    mark = r.request_mark()
    r.keys.key(keys)
    r.arrived(page)
    r.received("GET", "/api/v1" + path, since=mark)


def to_cvs(r):
    """Ctrl+3: My CV & Documents, its list read from the double."""
    by_shortcut(r, "ctrl+3", "My CV & Documents", "/cv/documents")


def to_ai_tab(r):
    """The palette to the settings, then their AI tab: its settings read, no provider yet."""
    palette(r, "go to settings")
    r.arrived("Settings")
    mark = r.request_mark()
    r.click("page tab", "AI")
    r.see("heading", "Providers and fallback order")
    r.received("GET", "/api/v1/ai/settings", since=mark)
    r.see("label", "No provider configured.")
