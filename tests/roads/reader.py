"""A listener that treats the program as a screen reader does, run beside every road.

It hears every event of the accessibility bus and asks each event's source at once for its name,
role, parent and children; after each burst of "showing" events (a page put in place) it walks the
program's whole tree, as a reader does on a page change. It never presses anything. What it asked
and how often an object was already gone when asked goes to the log given as its argument, one
summary line a second; SIGTERM ends it.

    python3 reader.py LOG [APPLICATION-NAME]
"""
import os
import signal
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

# A walk starts once the showing events have paused this long: a reader waits for the page to settle
# about as briefly, and its walk then meets the page while the program is still swapping parts of it.
BURST_PAUSE_MS = int(os.environ.get("TSY_READER_PAUSE_MS", "30"))
# The walk goes no deeper than a reader's (a very long list is read as it scrolls).
MAX_NODES = 4000

log_path = sys.argv[1]
application_name = sys.argv[2] if len(sys.argv) > 2 else "Tessaryn"
counts = {"events": 0, "asked": 0, "gone": 0, "walks": 0, "walked": 0, "walk_errors": 0}
pending_walk = [None]
log_file = open(log_path, "a", buffering=1)


def note(text):
    log_file.write("%.2f %s\n" % (time.monotonic(), text))


def ask(node):
    """What a reader asks of an object it hears about: name, role, parent, children."""
    counts["asked"] += 1
    try:
        node.name
        node.description
        node.getRoleName()
        node.getState()
        node.getIndexInParent()
        node.getAttributes()
        for relation in node.getRelationSet():
            for i in range(relation.getNTargets()):
                relation.getTarget(i)
        try:
            text = node.queryText()
            text.getText(0, min(text.characterCount, 500))
            text.caretOffset
        except NotImplementedError:
            pass  # not every object has a text
        node.parent
        for i in range(min(node.childCount, 200)):
            child = node.getChildAtIndex(i)
            if child is not None:
                child.name
                child.getRoleName()
        return True
    except Exception:
        counts["gone"] += 1
        return False


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        try:
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name == application_name:
                return a
        except Exception:
            continue
    return None


def walk():
    pending_walk[0] = None
    root = application()
    if root is None:
        return False
    counts["walks"] += 1
    stack = [root]
    seen = 0
    while stack and seen < MAX_NODES:
        node = stack.pop()
        seen += 1
        try:
            node.name
            node.getRoleName()
            node.getState()
            n = node.childCount
            for i in range(n):
                child = node.getChildAtIndex(i)
                if child is not None:
                    stack.append(child)
        except Exception:
            counts["walk_errors"] += 1
            continue
        try:
            if node is not root:
                node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except Exception:
            pass  # not every object has a place on the screen
    counts["walked"] += seen
    return False


def on_event(event):
    counts["events"] += 1
    source = event.source
    if source is not None:
        ask(source)
    if event.type.startswith("object:state-changed:showing") or event.type.startswith("object:children-changed"):
        if BURST_PAUSE_MS == 0:
            # Walked as soon as the burst begins: the walk meets the page while it changes.
            if pending_walk[0] is None:
                pending_walk[0] = GLib.idle_add(walk)
            return
        if pending_walk[0] is not None:
            GLib.source_remove(pending_walk[0])
        pending_walk[0] = GLib.timeout_add(BURST_PAUSE_MS, walk)


def on_key(event):
    """Readers hear every key before the program does (it waits for their answer); never consumed."""
    counts["keys"] = counts.get("keys", 0) + 1
    return False


def summary():
    note(" ".join("%s=%d" % kv for kv in sorted(counts.items())))
    return True


def stop(*_):
    summary()
    note("stopped")
    try:
        pyatspi.Registry.stop()
    except Exception:
        pass
    os._exit(0)


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)
for kind in ("object:", "window:", "focus:"):
    try:
        pyatspi.Registry.registerEventListener(on_event, kind)
    except Exception as e:
        note("cannot listen to %s: %s" % (kind, e))
try:
    pyatspi.Registry.registerKeystrokeListener(on_key, mask=pyatspi.allModifiers(),
                                               kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT))
except Exception as e:
    note("cannot listen to keys: %s" % e)
GLib.timeout_add(1000, summary)
note("listening")
pyatspi.Registry.start()
