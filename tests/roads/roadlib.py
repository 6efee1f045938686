"""Drives the built tessaryn program as a person and a screen reader do.

A road starts its own X server (Xvfb) with a window manager (openbox), a private D-Bus session
bus with the AT-SPI bus, a notification server (dunst) and the program with a fresh data folder;
the program starts the engine double itself. Keys and pointer go through the X server (xdotool);
what the road reads comes from the accessibility bus (pyatspi). Nothing inside the program is
replaced or hooked.

Run with Debian's /usr/bin/python3 (pyatspi, icalendar and docx are Debian packages).
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

# Every wait is multiplied by this factor (a loaded machine needs longer).
PATIENCE = float(os.environ.get("TSY_ROAD_PATIENCE", "1"))

# The X server's one screen: what lies outside it no pointer reaches.
SCREEN = (1280, 900)
REQUIRED_TOOLS = ["Xvfb", "openbox", "dunst", "dunstctl", "dbus-daemon", "xdotool", "xwd", "convert"]
BUS_LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]
READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reader.py")


class RoadFailure(Exception):
    pass


class RoadStopped(RoadFailure):
    """The road's time is up or it was told to stop: no step may take this for its own failure."""


class MachineUnfit(RoadFailure):
    """The machine lacks what a road needs (no X server, no bus): the road fails saying so."""


def log(message):
    sys.stdout.write("[%7.2f] %s\n" % (time.monotonic() - _STARTED, message))
    sys.stdout.flush()


_STARTED = time.monotonic()
# When the whole road must have ended: checked at every wait and key, since a signal's exception
# raised inside a bus callback would be swallowed there.
_DEADLINE = [None]


# The program under test, once started: its death by a signal fails the road at the next wait.
_PROGRAM = [None]


def program_death():
    """What killed the program, if a signal did (a crash, an abort), else None."""
    p = _PROGRAM[0]
    if p is None or p.popen.poll() is None or p.popen.returncode >= 0:
        return None
    number = -p.popen.returncode
    try:
        name = signal.Signals(number).name
    except ValueError:
        name = "signal %d" % number
    return "the program died of %s" % name


def check_deadline():
    if _DEADLINE[0] is not None and time.monotonic() > _DEADLINE[0]:
        _DEADLINE[0] = None  # said once; the clean-up may wait as it needs
        raise RoadStopped("the road ran out of time")
    death = program_death()
    if death:
        _PROGRAM[0] = None  # said once
        raise RoadFailure(death)


class Process:
    """A process started by the road, in a process group of its own, ended by its id."""

    def __init__(self, name, argv, env, artefacts, stdin=None, pass_fds=()):
        self.name = name
        out = open(os.path.join(artefacts, name + ".log"), "ab")
        self.popen = subprocess.Popen(argv, env=env, stdout=out, stderr=subprocess.STDOUT,
                                      stdin=stdin if stdin is not None else subprocess.DEVNULL,
                                      start_new_session=True, pass_fds=pass_fds)
        out.close()
        self.pid = self.popen.pid

    def alive(self):
        return self.popen.poll() is None

    def stop(self, grace=3.0):
        """SIGTERM to the process and the group it leads, SIGKILL after the grace."""
        for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 2.0)):
            if self.popen.poll() is not None:
                break
            try:
                os.killpg(self.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.popen.wait(wait)
            except subprocess.TimeoutExpired:
                pass
        # What it started in its group and left behind goes with it.
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        if self.popen.poll() is None:
            self.popen.wait(2)


def pids_with_argument(executable, argument):
    """Ids of running processes of `executable` whose arguments hold `argument`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0].decode(errors="replace")) == os.path.basename(executable) \
                and any(argument.encode() in a for a in args):
            # A zombie has left already.
            try:
                with open("/proc/%s/stat" % entry) as f:
                    if f.read().split(")")[-1].split()[0] == "Z":
                        continue
            except OSError:
                continue
            found.append(int(entry))
    return found


class Desktop:
    """X server, window manager, session bus, AT-SPI bus and notification server of one road."""

    def __init__(self, artefacts, screen=None):
        self.artefacts = artefacts
        self.screen = screen or SCREEN
        self.processes = []
        self.env = None
        self.reader = None

    def check_machine(self):
        missing = [t for t in REQUIRED_TOOLS if shutil.which(t) is None]
        launcher = next((l for l in BUS_LAUNCHERS if os.access(l, os.X_OK)), None)
        if launcher is None:
            missing.append("at-spi-bus-launcher (at-spi2-core)")
        if missing:
            raise MachineUnfit("this machine lacks what the road needs: " + ", ".join(missing)
                               + " (scripts/install-deps.sh installs them)")
        self.launcher = launcher

    def _start(self, name, argv, env, **kw):
        p = Process(name, argv, env, self.artefacts, **kw)
        self.processes.append(p)
        return p

    def start(self):
        global SCREEN
        self.check_machine()
        # The pointer's and the reader's bounds are this screen's.
        SCREEN = self.screen
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY",
                            "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "XAUTHORITY")}
        runtime = os.path.join(self.artefacts, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env["XDG_RUNTIME_DIR"] = runtime
        env["HOME"] = os.path.join(self.artefacts, "home")
        os.makedirs(env["HOME"], exist_ok=True)
        env["XDG_CONFIG_HOME"] = os.path.join(env["HOME"], ".config")
        env["NO_AT_BRIDGE"] = "0"

        # The X server picks a free display and writes its number on the pipe.
        read_fd, write_fd = os.pipe()
        self._start("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % self.screen,
                             "-nolisten", "tcp", "-noreset"], env, pass_fds=(write_fd,))
        os.close(write_fd)
        number = self._read_line(read_fd, 20, "the X server (Xvfb) gave no display number")
        env["DISPLAY"] = ":" + number
        self.display = env["DISPLAY"]

        # The private session bus; at-spi2-core's launcher starts the accessibility bus on it.
        read_fd, write_fd = os.pipe()
        self._start("session-bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--print-address=%d" % write_fd], env, pass_fds=(write_fd,))
        os.close(write_fd)
        env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(read_fd, 20, "the session bus (dbus-daemon) gave no address")
        self._start("at-spi-bus", [self.launcher, "--launch-immediately"], env)
        self._start("openbox", ["openbox", "--sm-disable"], env)
        dunstrc = os.path.join(self.artefacts, "dunstrc")
        with open(dunstrc, "w") as f:
            # Markup as a full notification server reads it: the program must escape its body.
            f.write("[global]\nmarkup = full\nhistory_length = 50\nshow_indicators = no\n"
                    "mouse_left_click = do_action, close_current\n"
                    "[urgency_low]\ntimeout = 0\n[urgency_normal]\ntimeout = 0\n[urgency_critical]\ntimeout = 0\n")
        self._start("dunst", ["dunst", "-config", dunstrc], env)
        self.env = env
        if os.environ.get("TSY_ROAD_READER", "1") != "0":
            # A screen reader listens on every road: it asks about every object it hears of and walks
            # the tree after each page change, as Orca does, so the program meets such a client always.
            self.reader = self._start("reader", [sys.executable, READER, os.path.join(self.artefacts, "reader.log")],
                                      env)
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        wait_for(lambda: self._bus_has("org.a11y.Bus") and self._bus_has("org.freedesktop.Notifications"),
                 30, "the accessibility bus and the notification server on the session bus")
        log("desktop up on %s" % self.display)

    def _bus_has(self, name):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                           env=self.env_or_os(), capture_output=True, text=True)
        return "boolean true" in r.stdout

    def env_or_os(self):
        return self.env if self.env else os.environ

    @staticmethod
    def _read_line(fd, seconds, what):
        import select
        deadline = time.monotonic() + seconds * PATIENCE
        data = b""
        while b"\n" not in data:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                os.close(fd)
                raise MachineUnfit(what)
            chunk = os.read(fd, 256)
            if not chunk:
                os.close(fd)
                raise MachineUnfit(what)
            data += chunk
        os.close(fd)
        return data.decode().strip()

    def screenshot(self, name):
        if not self.env:
            return None
        path = os.path.join(self.artefacts, name + ".png")
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True, timeout=20)
        if xwd.returncode == 0:
            subprocess.run(["convert", "xwd:-", path], input=xwd.stdout, env=self.env, timeout=30,
                           capture_output=True)
        return path

    def notifications_shown(self):
        """How many notifications the server shows now."""
        r = subprocess.run(["dunstctl", "count", "displayed"], env=self.env, capture_output=True, text=True, timeout=10)
        return int(r.stdout.strip() or 0) if r.returncode == 0 else 0

    def notifications(self):
        """The notification server's history (shown and dismissed), newest first."""
        r = subprocess.run(["dunstctl", "history"], env=self.env, capture_output=True, text=True, timeout=10)
        if r.returncode != 0:
            return []
        items = json.loads(r.stdout).get("data", [[]])[0]
        return [{k: v.get("data") for k, v in item.items()} for item in items]

    def click_notification(self):
        """A click on the notification that shows (dunst's window), as a person's."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Dunst"], env=self.env,
                               capture_output=True, text=True, timeout=10).stdout.split()
        if not found:
            raise RoadFailure("no notification shows on the screen")
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[-1]], env=self.env,
                                  capture_output=True, text=True, timeout=10).stdout
        g = dict(line.split("=", 1) for line in geometry.split())
        Keyboard(self.env).click(int(g["X"]) + int(g["WIDTH"]) // 2, int(g["Y"]) + int(g["HEIGHT"]) // 2)

    def stop(self):
        for p in reversed(self.processes):
            try:
                p.stop()
            except Exception as e:  # keep ending the others
                log("could not end %s (%d): %s" % (p.name, p.pid, e))
        self.processes = []


def wait_for(predicate, seconds, what, interval=0.2, pump=None):
    """Polls until predicate() returns something true; fails naming `what` after `seconds`."""
    deadline = time.monotonic() + seconds * PATIENCE
    last_error = None
    while True:
        check_deadline()
        if pump:
            pump()
        try:
            value = predicate()
            if value:
                return value
        except RoadFailure:
            raise
        except Exception as e:  # a node that went away while read: try again
            last_error = e
        if time.monotonic() >= deadline:
            raise RoadFailure("waited %.0f s for %s%s" % (seconds * PATIENCE, what,
                                                           " (last error: %s)" % last_error if last_error else ""))
        time.sleep(interval)


class Bus:
    """What a screen reader reads: the program's tree and events on the accessibility bus."""

    def __init__(self, artefacts):
        self.artefacts = artefacts
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import GLib
        import pyatspi
        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.events = []  # (time, type, role, name, detail, text)
        self.last_focus = None
        self._listener = pyatspi.Registry.registerEventListener
        for kind in ("object:state-changed:focused", "object:text-changed", "object:state-changed:showing",
                     "window:create", "object:announcement"):
            try:
                pyatspi.Registry.registerEventListener(self._on_event, kind)
            except Exception as e:
                log("cannot listen to %s: %s" % (kind, e))

    def _on_event(self, event):
        try:
            source = event.source
            role = source.getRoleName() if source else ""
            name = source.name if source else ""
        except Exception:
            role, name = "?", "?"
        text = event.any_data if isinstance(event.any_data, str) else ""
        if event.type.startswith("object:state-changed:focused") and event.detail1:
            self.last_focus = event.source
        if event.type.startswith("object:state-changed") and not event.detail1:
            return  # losing a state is no news for a reader
        if event.type.startswith("object:state-changed:showing") and role not in ANNOUNCING_ROLES:
            return  # only what a reader says out of turn
        self.events.append((round(time.monotonic() - _STARTED, 2), str(event.type), role, name or "", text))

    def pump(self):
        while self.context.iteration(False):
            pass

    def mark(self):
        self.pump()
        return len(self.events)

    def events_since(self, mark, kind=None):
        self.pump()
        return [e for e in self.events[mark:] if kind is None or e[1].startswith(kind)]

    def write_events(self):
        self.pump()
        with open(os.path.join(self.artefacts, "bus-events.txt"), "w") as f:
            for e in self.events:
                f.write("%s\t%s\t%s\t%r\t%r\n" % e)

    # The tree
    def application(self, name="Tessaryn"):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name == name:
                return a
        return None

    def walk(self, root=None, showing=True):
        """Every node below root (the program) that shows, depth first."""
        pyatspi = self.pyatspi
        root = root or self.application()
        if root is None:
            return
        stack = [root]
        while stack:
            node = stack.pop()
            try:
                state = node.getState()
                if showing and node is not root and not state.contains(pyatspi.STATE_SHOWING) \
                        and node.getRoleName() not in POPUP_ROLES:
                    continue
                yield node
                children = [node.getChildAtIndex(i) for i in range(node.childCount)]
            except Exception:
                continue
            stack.extend(c for c in reversed(children) if c is not None)

    @staticmethod
    def matches(node, role, name):
        try:
            if role and node.getRoleName() != role:
                return False
            if name is None:
                return True
            n = node.name or ""
            if isinstance(name, re.Pattern):
                return bool(name.search(n))
            return n == name
        except Exception:
            return False

    def find_all(self, role=None, name=None, root=None):
        return [n for n in self.walk(root) if self.matches(n, role, name)]

    def find(self, role=None, name=None, root=None):
        for n in self.walk(root):
            if self.matches(n, role, name):
                return n
        return None

    def wait(self, role, name, seconds=20, root=None, what=None):
        return wait_for(lambda: self.find(role, name, root), seconds,
                        what or "%s %s" % (role or "node", describe(name)), pump=self.pump)

    def wait_gone(self, role, name, seconds=20, what=None):
        wait_for(lambda: self.find(role, name) is None, seconds,
                 what or "%s %s to go" % (role or "node", describe(name)), pump=self.pump)

    def focused(self):
        """The object that last took the focus (as a reader follows it), else the first focused one."""
        self.pump()
        try:
            if self.last_focus is not None and self.last_focus.getState().contains(self.pyatspi.STATE_FOCUSED):
                return self.last_focus
        except Exception:
            pass
        for n in self.walk():
            try:
                if n.getState().contains(self.pyatspi.STATE_FOCUSED) and n.getRoleName() not in ("frame", "application"):
                    return n
            except Exception:
                pass
        return None

    def ancestors(self, node):
        out = []
        try:
            p = node.parent
            while p is not None and p.getRoleName() != "application":
                out.append(p)
                p = p.parent
        except Exception:
            pass
        return out

    def text_of(self, node):
        try:
            t = node.queryText()
            return t.getText(0, t.characterCount)
        except Exception:
            return node.name or ""

    def texts(self, root=None):
        """Every visible name, description and text under root."""
        out = []
        for n in self.walk(root):
            try:
                for t in (n.name, self.text_of(n)):
                    if t:
                        out.append(t)
            except Exception:
                pass
        return out

    def centre(self, node):
        c = node.queryComponent()
        e = c.getExtents(self.pyatspi.DESKTOP_COORDS)
        if e.width <= 0 or e.height <= 0:
            raise RoadFailure("%s has no place on the screen" % label(node))
        return e.x + e.width // 2, e.y + e.height // 2

    def visible_part(self, node):
        """The part of node's extents that shows: clipped by the containers around it (a scroll
        area's viewport hides what is scrolled away) and by the screen; None when nothing shows."""
        e = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        left, top, right, bottom = e.x, e.y, e.x + e.width, e.y + e.height
        for a in self.ancestors(node):
            try:
                if a.getRoleName() not in CLIPPING_ROLES:
                    continue
                c = a.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
            except Exception:
                continue
            if c.width <= 0 or c.height <= 0:
                continue  # a container that reports no place clips nothing
            left, top = max(left, c.x), max(top, c.y)
            right, bottom = min(right, c.x + c.width), min(bottom, c.y + c.height)
        left, top = max(left, 0), max(top, 0)
        right, bottom = min(right, SCREEN[0]), min(bottom, SCREEN[1])
        if right <= left or bottom <= top:
            return None
        return left, top, right - left, bottom - top

    def visible_centre(self, node):
        """Where a person points at node: the middle of the part of it that shows."""
        part = self.visible_part(node)
        if part is None:
            raise RoadFailure("%s shows nowhere on the screen (scrolled out of sight)" % label(node))
        return part[0] + part[2] // 2, part[1] + part[3] // 2

    def is_checked(self, node):
        return node.getState().contains(self.pyatspi.STATE_CHECKED)

    def is_selected(self, node):
        return node.getState().contains(self.pyatspi.STATE_SELECTED)

    def is_enabled(self, node):
        return node.getState().contains(self.pyatspi.STATE_ENABLED)

    def unnamed_focusables(self, root=None):
        """Controls a reader would reach by Tab and announce as nothing."""
        pyatspi = self.pyatspi
        bad = []
        for n in self.walk(root):
            try:
                s = n.getState()
                if not s.contains(pyatspi.STATE_FOCUSABLE) or not s.contains(pyatspi.STATE_ENABLED):
                    continue
                role = n.getRoleName()
                if role in ("frame", "application", "filler", "panel", "scroll pane", "viewport", "page tab list",
                            "layered pane", "internal frame", "dialog", "window"):
                    continue
                if re.search(r"<[a-zA-Z][^>]*>", n.description or ""):
                    bad.append("%s '%s' whose description is markup (%r)" % (role, n.name, n.description[:60]))
                    continue
                if (n.name or "").strip() or (n.description or "").strip():
                    continue
                if role in ("text", "entry", "password text", "spin button", "combo box") and self._labelled(n):
                    continue
                bad.append("%s in %s" % (role, " < ".join(label(a) for a in self.ancestors(n)[:3])))
            except Exception:
                continue
        return bad

    def _labelled(self, node):
        try:
            for r in node.getRelationSet():
                if r.getRelationType() == self.pyatspi.RELATION_LABELLED_BY and r.getNTargets():
                    return True
        except Exception:
            pass
        return False


def describe(name):
    return "/%s/" % name.pattern if isinstance(name, re.Pattern) else "'%s'" % name


def label(node):
    try:
        return "%s '%s'" % (node.getRoleName(), node.name)
    except Exception:
        return "(gone)"


class Keyboard:
    """Keys and pointer through the X server, as a person's."""

    def __init__(self, env):
        self.env = env

    def _run(self, *args):
        check_deadline()
        r = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            raise RoadFailure("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))

    def key(self, *keys):
        for k in keys:
            self._run("key", "--clearmodifiers", "--delay", "60", k)
            time.sleep(0.08)

    def type(self, text):
        # A character outside the keyboard map is typed through a key xdotool maps for it: slower.
        self._run("type", "--clearmodifiers", "--delay", "25" if text.isascii() else "90", text)
        time.sleep(0.1)

    @staticmethod
    def on_screen(x, y):
        # A point off the screen is no place a person can point at; xdotool would clamp it to
        # the edge without a word.
        if not (0 <= x < SCREEN[0] and 0 <= y < SCREEN[1]):
            raise RoadFailure("the pointer cannot go to (%d, %d): off the %dx%d screen" % ((x, y) + SCREEN))

    def move(self, x, y, sync=False):
        self.on_screen(x, y)
        # After "--" a negative coordinate is no option.
        self._run(*(["mousemove"] + (["--sync"] if sync else []) + ["--", str(x), str(y)]))

    def click(self, x, y, button=1):
        self.move(x, y, sync=True)
        time.sleep(0.1)
        self._run("click", str(button))

    def drag(self, start, end):
        """Press, a first short move that starts the drag, then the way to `end` at a hand's pace."""
        self.on_screen(*end)  # both ends on the screen before the button goes down
        self.move(*start, sync=True)
        time.sleep(0.2)
        self._run("mousedown", "1")
        try:
            time.sleep(0.3)
            for dx in (4, 12, 24):
                self.move(start[0] + dx, start[1] + dx // 2)
                time.sleep(0.15)
            time.sleep(0.4)
            steps = 15
            for i in range(1, steps + 1):
                x = start[0] + 24 + (end[0] - start[0] - 24) * i // steps
                y = start[1] + 12 + (end[1] - start[1] - 12) * i // steps
                self.move(x, y)
                time.sleep(0.08)
            time.sleep(0.5)
        finally:
            # Never a button left held for the steps after.
            self._run("mouseup", "1")
        time.sleep(0.3)

    def wheel(self, x, y, button, turns=1):
        """The wheel turned over (x, y): button 4 up, 5 down, 6 left, 7 right."""
        self.move(x, y, sync=True)
        self._run("click", "--repeat", str(turns), "--delay", "40", str(button))

class Road:
    """One road: its desktop, the program and the table of steps it walks."""

    def __init__(self, name, argv=None, timeout=None, double_args=(), control=False, screen=None):
        import argparse
        parser = argparse.ArgumentParser(description="road " + name)
        parser.add_argument("--program", required=True, help="the built tessaryn program")
        parser.add_argument("--double", required=True, help="the built engine double")
        parser.add_argument("--artefacts", required=True, help="folder for screenshots, logs and the data folder")
        parser.add_argument("--part", default="1/1", help="N/M: the road's N-th share of its table, of M")
        args = parser.parse_args(argv)
        self.part = tuple(int(x) for x in args.part.split("/"))
        self.name = name
        self.program = os.path.abspath(args.program)
        self.double = os.path.abspath(args.double)
        self.artefacts = os.path.abspath(args.artefacts)
        self.timeout = timeout or int(os.environ.get("TSY_ROAD_TIMEOUT", "300"))
        self.double_args = list(double_args)
        # Roads that drive the double's faults reach its /__control with a token of their own.
        if control and double_supports(self.double, "--control-token"):
            self.double_args += ["--control-token", CONTROL_TOKEN]
        # Profiles and saved items outlive a restart of the double.
        if control and double_supports(self.double, "--data-dir"):
            self.double_args += ["--data-dir", os.path.join(self.artefacts, "engine-data")]
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        self.data_dir = os.path.join(self.artefacts, "data")
        self.request_log = os.path.join(self.artefacts, "requests.jsonl")
        self.desktop = Desktop(self.artefacts, screen)
        self.bus = None
        self.keys = None
        self.app = None
        self.current_step = None
        self.access_failures = []

    # Processes
    def engine_command(self):
        return [self.double, "--request-log", self.request_log] + self.double_args

    def start_program(self, *arguments, language="en_US.UTF-8", env_extra=None):
        env = dict(self.desktop.env)
        env.pop("LC_ALL", None)
        env.pop("LANGUAGE", None)
        env.update(TSY_ENGINE_CMD=json.dumps(self.engine_command()), TSY_DATA_DIR=self.data_dir,
                   QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   LANG=language)
        env.update(env_extra or {})
        self.app = self.desktop._start("tessaryn", [self.program] + list(arguments), env)
        _PROGRAM[0] = self.app
        wait_for(lambda: self.bus.application() is not None, 60, "the program on the accessibility bus",
                 pump=self.bus.pump)
        wait_for(lambda: self.bus.find("frame"), 30, "the program's window", pump=self.bus.pump)
        self.activate_window()
        return self.app

    def activate_window(self, seconds=30):
        """The window manager gives the program's shown window the keyboard. Asked again until it
        holds: a request that reaches the window manager before it manages the new window is
        dropped, and waiting on that one request would wait for ever on a loaded machine."""
        def x(*argv):
            return subprocess.run(["xdotool"] + list(argv), env=self.desktop.env, capture_output=True,
                                  text=True, timeout=10).stdout.split()

        def active():
            shown = x("search", "--onlyvisible", "--pid", str(self.app.pid))
            if not shown:
                return False
            if x("getactivewindow") and x("getactivewindow")[0] in shown:
                return True
            x("windowactivate", shown[0])
            return False
        wait_for(active, seconds, "the program's window to be shown and given the keyboard", interval=0.3)

    def engine_pids(self):
        return pids_with_argument(self.double, self.request_log)

    def wait_program_gone(self, seconds=15):
        wait_for(lambda: self.app.popen.poll() is not None, seconds, "the program to end")
        wait_for(lambda: not self.engine_pids(), 10, "the engine process to end with the program")
        return self.app.popen.returncode

    # The double's request log
    def requests(self):
        try:
            with open(self.request_log) as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def request_mark(self):
        return len(self.requests())

    def received(self, method, path, since=0, seconds=15):
        """The double received `method path` (path a string or a compiled pattern) after `since`."""
        def hit():
            for r in self.requests()[since:]:
                p = r.get("path", "")
                if method in (None, r.get("method")) and (path.search(p) if isinstance(path, re.Pattern) else p == path):
                    return r
            return None
        return wait_for(hit, seconds, "the double to receive %s %s" % (method or "a request", describe(path)),
                        pump=self.bus.pump)

    # Seeing and doing
    def see(self, role, name, seconds=20):
        return self.bus.wait(role, name, seconds)

    def click(self, role, name, seconds=20):
        node = self.see(role, name, seconds)
        wait_for(lambda: self.bus.is_enabled(node), seconds, "%s to be enabled" % label(node), pump=self.bus.pump)
        self.keys.click(*self.bus.centre(node))
        return node

    def focus_is(self, role, name, seconds=10):
        return wait_for(lambda: (lambda f: f if f is not None and Bus.matches(f, role, name) else None)(self.bus.focused()),
                        seconds, "the focus on %s %s (it is on %s)" % (role, describe(name), label(self.bus.focused())),
                        pump=self.bus.pump)

    def tab_to(self, role, name, limit=150, backwards=False):
        """Tab (Shift+Tab when `backwards`) until the focus is on role/name, as a keyboard user
        would; fails once Tab has gone round the window's whole chain without reaching it."""
        seen, places = [], []
        for _ in range(limit):
            f = self.bus.focused()
            if f is not None and Bus.matches(f, role, name):
                return f
            seen.append(label(f))
            # Round the chain: the first three stops come again (each known by its place too).
            if f is not None:
                places.append((label(f), self.place_of(f)))
            if len(places) > 6 and places[-3:] == places[:3]:
                break
            self.keys.key("shift+Tab" if backwards else "Tab")
            time.sleep(0.1)
        raise RoadFailure("Tab never reached %s %s (it went by: %s)" % (role, describe(name), ", ".join(seen[:40])))

    def type_into(self, role, name, text, secret=False):
        """Moves to the field by Tab and types, as a person would."""
        self.tab_to(role, name)
        self.keys.key("ctrl+a")
        mark = self.bus.mark()
        self.keys.type(text)
        if secret:
            self.check_secret_not_heard(text, mark)

    def check_secret_not_heard(self, secret, mark):
        """While a password is typed, nothing on the bus carries any of its characters."""
        time.sleep(0.5)
        leaks = [e for e in self.bus.events_since(mark, "object:text-changed")
                 if e[2] == "password text" or (e[4] and e[4] in secret)]
        if leaks:
            self.access_failure("typed password characters on the bus: %s" %
                                "; ".join("%s '%s' sent %r" % (e[2], e[3], e[4]) for e in leaks[:5]))

    # Access checks made on every page a road visits
    def arrived(self, heading, seconds=25, first=None):
        """The page titled `heading` shows; the focus is on its first control (or heading), never in the
        sidebar; no focusable object is unnamed."""
        self.see("heading", heading, seconds)
        time.sleep(0.3)

        def focus_in_page():
            f = self.bus.focused()
            if f is None:
                return None
            if first is not None:
                return f if Bus.matches(f, *first) else None
            return f if not self.in_sidebar(f) else None
        try:
            wait_for(focus_in_page, 8, "the focus on the page's first control", pump=self.bus.pump)
        except RoadStopped:
            raise
        except RoadFailure:
            self.access_failure("on %s the focus is on %s%s" % (describe(heading), label(self.bus.focused()),
                                                                " (in the sidebar)" if self.in_sidebar(self.bus.focused()) else ""))
        unnamed = self.bus.unnamed_focusables()
        if unnamed:
            self.access_failure("on %s focusable objects a reader cannot name: %s" % (describe(heading), "; ".join(unnamed[:8])))

    def place_of(self, node):
        try:
            e = node.queryComponent().getExtents(self.bus.pyatspi.DESKTOP_COORDS)
            return (e.x, e.y, e.width, e.height)
        except Exception:
            return None

    def recover(self):
        """After a step that waits for a mend elsewhere: a file dialog or a menu it left open is
        closed, and a window left without focus is clicked into (on the page's heading), as a person
        would, so that the next steps start from the page."""
        for _ in range(2):
            focus = self.bus.focused()
            if self.open_file_dialog() is not None or (focus is not None and focus.getRoleName() == "menu item"):
                self.keys.key("Escape")
                time.sleep(0.5)
        if self.bus.focused() is None:
            heading = self.bus.find("heading", None, self.bus.find("frame"))
            log("no focus left in the window: the window activated and clicked into")
            self.activate_window(20)
            if heading is not None:
                self.keys.click(*self.bus.centre(heading))
            time.sleep(0.5)
            self.keys.key("Tab")
            time.sleep(0.3)

    def open_file_dialog(self):
        """The platform's file dialog, when one is open."""
        for n in self.bus.walk():
            if n.getRoleName() in ("dialog", "file chooser") and self.bus.find("push button", re.compile(
                    "^&?(Save|Open|Enregistrer|Ouvrir)$"), n) is not None and self.bus.find("text", None, n) is not None:
                return n
        return None

    def in_sidebar(self, node):
        """A destination of the frame's sidebar (a button among the thirteen)."""
        try:
            if node is None or (node.name or "") not in SIDEBAR_ITEMS:
                return False
            parent = node.parent
            siblings = [parent.getChildAtIndex(i) for i in range(parent.childCount)]
            return sum(1 for c in siblings if c is not None and (c.name or "") in SIDEBAR_ITEMS) >= 8
        except Exception:
            return False

    def access_failure(self, message):
        log("ACCESS: " + message)
        self.access_failures.append("%s: %s" % (self.current_step, message))

    def announced(self, pattern, since, seconds=8):
        """A reader was told `pattern` out of turn: an alert or notification shows with it."""
        def heard():
            for e in self.bus.events_since(since):
                if e[2] in ("alert", "notification", "status bar") and (pattern.search(e[3]) or pattern.search(e[4])):
                    return e
            for n in self.bus.walk():
                if n.getRoleName() in ("alert", "notification") and pattern.search(" ".join(self.bus.texts(n))):
                    return n
            return None
        try:
            return wait_for(heard, seconds, "an announcement of /%s/" % pattern.pattern, pump=self.bus.pump)
        except RoadStopped:
            raise
        except RoadFailure as e:
            self.access_failure(str(e))
            return None

    # Running the table
    def run(self, steps):
        """steps: a list of (what the person does and sees, function(road)[, what it waits for]).
        Returns the exit code."""
        failed = None
        signal.signal(signal.SIGALRM, self._timed_out)
        signal.signal(signal.SIGTERM, self._timed_out)
        signal.alarm(int(self.timeout * PATIENCE) + 5)
        started = time.monotonic()
        _DEADLINE[0] = started + self.timeout * PATIENCE
        try:
            self.desktop.start()
            self.bus = Bus(self.artefacts)
            self.keys = Keyboard(self.desktop.env)
            waiting = []
            for number, step in enumerate(steps, 1):
                what, action = step[0], step[1]
                self.current_step = "step %d (%s)" % (number, what)
                log("%s" % self.current_step)
                if len(step) < 3:
                    action(self)
                    continue
                # A step that waits for a mend elsewhere: its failure is named and the road goes on,
                # so the steps after it still run; the road fails at its end.
                try:
                    action(self)
                except RoadStopped:
                    raise
                except RoadFailure as e:
                    log("FAILED (%s): %s" % (step[2], e))
                    self._leave_artefacts("step%d" % number)
                    waiting.append("%s failed (%s): %s" % (self.current_step, step[2], e))
                    self.recover()
            self.current_step = "the end of the road"
            death = program_death()
            problems = ([death] if death else []) + waiting + ["access: " + a for a in self.access_failures]
            if problems:
                raise RoadFailure("\n  ".join([""] + problems))
        except MachineUnfit as e:
            failed = "the machine cannot run this road: %s" % e
        except RoadFailure as e:
            failed = "%s failed: %s" % (self.current_step, e)
        except BaseException as e:
            failed = "%s failed: %s\n%s" % (self.current_step, e, traceback.format_exc())
        finally:
            signal.alarm(0)
            _DEADLINE[0] = None
            if failed:
                self._leave_artefacts()
            if self.bus:
                self.bus.write_events()
            _PROGRAM[0] = None
            if self.desktop.reader is not None and not self.desktop.reader.alive():
                log("the screen reader's listener ended early (%s): see reader.log" % self.desktop.reader.popen.returncode)
            self.desktop.stop()
            for pid in self.engine_pids():
                log("an engine process (%d) outlived the program: ending it" % pid)
                os.kill(pid, signal.SIGKILL)
                failed = failed or "an engine process outlived the road"
        elapsed = time.monotonic() - started
        if failed:
            log("ROAD %s FAILED after %.1f s: %s" % (self.name, elapsed, failed))
            log("artefacts: %s" % self.artefacts)
            return 1
        log("ROAD %s passed in %.1f s" % (self.name, elapsed))
        return 0

    def _timed_out(self, signum, frame):
        raise RoadStopped("the road ran out of time (%d s)" % int(self.timeout * PATIENCE)
                          if signum == signal.SIGALRM else "the road was told to stop (signal %d)" % signum)

    def _leave_artefacts(self, name="failure"):
        try:
            self.desktop.screenshot(name)
        except Exception as e:
            log("no screenshot: %s" % e)
        try:
            with open(os.path.join(self.artefacts, name + "-tree.txt"), "w") as f:
                for n in (self.bus.walk() if self.bus else []):
                    depth = len(self.bus.ancestors(n))
                    f.write("%s%s\n" % ("  " * depth, label(n)))
        except Exception as e:
            log("no tree: %s" % e)
        for root, _, files in os.walk(self.data_dir):
            for f in files:
                if f.startswith("ui.log") or f.startswith("engine-process.log"):
                    shutil.copy(os.path.join(root, f), os.path.join(self.artefacts, f))
        log("left: failure.png, failure-tree.txt, ui.log, requests.jsonl, bus-events.txt in %s" % self.artefacts)


# Containers whose extents clip what they hold (a scroll area's viewport is a filler).
CLIPPING_ROLES = ("filler", "panel", "scroll pane", "viewport", "frame", "dialog", "layered pane", "list",
                  "table", "tree", "tree table")
# Qt reports an open popup menu and its items without the showing state.
POPUP_ROLES = ("menu", "popup menu", "menu item", "window")
ANNOUNCING_ROLES = ("alert", "notification", "status bar")
# The sidebar's destinations in both languages.
SIDEBAR_ITEMS = {
    "Dashboard", "Search", "My CV", "Saved", "Auto applications", "Monitors", "Workspaces", "Sources",
    "Organisations", "My profile", "Local AI", "Help & services", "Settings",
    "Tableau de bord", "Recherche", "Sauvegardées", "Candidatures auto", "Veilles", "Espaces", "Mon profil",
    "IA locale", "Aide & services", "Paramètres",
}


def main(name, steps, **kw):
    """Runs the road; `steps` is its table, or a function of the road that gives it."""
    road = Road(name, **kw)
    sys.exit(road.run(steps(road) if callable(steps) else steps))


def double_supports(double, option):
    """Whether the engine double has this option (some roads need options not every build has)."""
    r = subprocess.run([double, "--help"], capture_output=True, text=True, timeout=20,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    return option in r.stdout


class DoubleControl:
    """The /__control routes of the double the program started, reached with the control token."""

    def __init__(self, road, token):
        self.road = road
        self.token = token

    def port(self):
        for r in self.road.requests():
            host = r.get("headers", {}).get("host", "")
            if host.startswith("127.0.0.1:"):
                port = host.split(":")[1]
        return port

    def post(self, action, body):
        import urllib.request
        request = urllib.request.Request("http://127.0.0.1:%s/__control/%s" % (self.port(), action),
                                         data=json.dumps(body).encode(), method="POST",
                                         headers={"X-Engine-Token": self.token, "Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.status
        except Exception as e:
            raise RoadFailure("the double's control %s refused %s: %s" % (action, body, e))

    def answer(self, action, body):
        """What the control answers, read as JSON (the codes the double's sync server sent)."""
        import urllib.request
        request = urllib.request.Request("http://127.0.0.1:%s/__control/%s" % (self.port(), action),
                                         data=json.dumps(body).encode(), method="POST",
                                         headers={"X-Engine-Token": self.token, "Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return json.loads(answer.read() or b"{}")
        except Exception as e:
            raise RoadFailure("the double's control %s refused %s: %s" % (action, body, e))


CONTROL_TOKEN = "road-control-token"


def with_control(road):
    """The double's control, which needs the double's --control-token; fails saying so without it."""
    if "--control-token" not in road.double_args:
        raise RoadFailure("this step drives the double's /__control and needs its --control-token option, "
                          "which this build of the double lacks")
    return DoubleControl(road, CONTROL_TOKEN)


def save_through_dialog(r, path, seconds=20):
    """The platform's file dialog as a person uses it: the path typed into its name field, Enter."""
    dialog = wait_for(r.open_file_dialog, seconds, "the file dialog", pump=r.bus.pump)
    name = dialog.name

    def name_field():
        f = r.bus.focused()
        return f if f is not None and f.getRoleName() in ("text", "entry", "combo box") and \
            any(a.getRoleName() in ("dialog", "file chooser") and a.name == name for a in r.bus.ancestors(f)) else None
    # It opens with the focus in its file name field.
    field = wait_for(name_field, 10, "the focus in the file dialog's name field", pump=r.bus.pump)
    for attempt in range(2):
        r.keys.key("ctrl+a")
        r.keys.type(path)
        try:
            wait_for(lambda: r.bus.text_of(field) == path, 5, "the typed path in the name field", pump=r.bus.pump)
            break
        except RoadStopped:
            raise
        except RoadFailure:
            # A character the keyboard map lacks can be lost on a busy X server: typed again.
            if attempt:
                raise RoadFailure("the name field holds %r, not the typed %r" % (r.bus.text_of(field), path))
    r.keys.key("Return")
    wait_for(lambda: r.bus.find("dialog", name) is None, 10, "the file dialog to close", pump=r.bus.pump)
    return dialog


def file_written(path, seconds=20):
    wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, seconds, "the file %s to be written" % path)
    return path


def choose_in_combo(r, combo, entry, limit=12):
    """A drop-down moved by arrow keys until it shows `entry` (each move is the person's choice)."""
    r.keys.click(*r.bus.centre(combo))
    time.sleep(0.4)
    # The click opened the list: the arrows move in it, Enter chooses.
    for key in ["Home"] + ["Down"] * limit:
        r.keys.key(key)
        time.sleep(0.15)
        f = r.bus.focused()
        if f is not None and (f.name or "") == entry:
            r.keys.key("Return")
            return
    raise RoadFailure("the drop-down %s has no entry '%s'" % (label(combo), entry))


def choose_menu_item(r, name, limit=12):
    """In an open menu, Down until the item `name` has the focus, then Enter. (Qt lists an open
    menu's items on the bus only through their focus events.)"""
    for _ in range(limit):
        r.keys.key("Down")
        time.sleep(0.2)
        f = r.bus.focused()
        if f is not None and Bus.matches(f, "menu item", name):
            r.keys.key("Return")
            return
    raise RoadFailure("the open menu has no item %s" % describe(name))


def program_texts(source_root):
    """The program's own (French, English) text pairs, as written at their place of use."""
    literal = r'"((?:[^"\\]|\\.)*)"'
    pattern = re.compile(r'\b(?:tx|pick)\(\s*' + literal + r'\s*,\s*' + literal + r'\s*\)')
    pairs = set()
    for folder, _, files in os.walk(os.path.join(source_root, "app")):
        for name in files:
            if name.endswith(".cpp") or name.endswith(".h"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    for fr, en in pattern.findall(f.read()):
                        decode = lambda t: t.replace('\\"', '"').replace("\\n", "\n").replace("\\\\", "\\")
                        pairs.add((decode(fr), decode(en), os.path.join(folder, name)))
    return pairs


class Words:
    """French for the program's English, and the English of it that a French screen must not show."""

    def __init__(self, source_root):
        self.pairs = program_texts(source_root)
        french = {fr for fr, _, _ in self.pairs}
        # Words the same in both languages ("Sources", "Notifications") are no sign of English.
        self.english_only = {en for fr, en, _ in self.pairs if en != fr and en not in french and len(en) > 2}

    def fr(self, english, where=""):
        """The French of `english`, as written in a source whose path holds `where` when it has several."""
        found = sorted({fr for fr, en, path in self.pairs if en == english and where in path})
        if not found:
            raise RoadFailure("the program has no French for %r" % english)
        if len(found) > 1:
            raise RoadFailure("the program has several French for %r (%s): name its source" % (english, found))
        return found[0]

    def english_on_screen(self, texts):
        return sorted({t for t in texts if t in self.english_only})
