"""Road: the host program as the desktop meets it.

Started with `--minimized é 日本` on a desktop without a tray: ui.log's start line names the
version and exactly these three arguments, byte for byte; the window shows anyway, titled
"Tessaryn", with its icon and class; SIGTERM ends it with 0 within 6 s and no engine process
left. Then two starts whose window cannot be made (no display; no such platform plug-in) end
with 1 and say why in ui.log.
"""
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, main, wait_for  # noqa: E402
from roadsteps import quit_by_sigterm  # noqa: E402

VERSION = "2.1.0+1"
ARGUMENTS = ["--minimized", "é", "日本"]
START_LINE = re.compile(rb" INFO app: starting Tessaryn (\S+) with arguments (.*)$")


def ui_log(data_dir):
    path = os.path.join(data_dir, "logs", "ui.log")
    try:
        with open(path, "rb") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def started_minimized(r):
    r.start_program(*ARGUMENTS)
    lines = [m for m in (START_LINE.search(line) for line in ui_log(r.data_dir)) if m]
    if len(lines) != 1:
        raise RoadFailure("ui.log has %d start lines, not one" % len(lines))
    version, listed = lines[0].group(1), lines[0].group(2)
    if version != VERSION.encode():
        raise RoadFailure("the start line names version %r, not %r" % (version, VERSION))
    # The bytes as written: UTF-8, nothing escaped, nothing added or lost.
    expected = json.dumps(ARGUMENTS, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    if listed != expected:
        raise RoadFailure("the start line lists %r, not %r" % (listed, expected))


def x_tool(r, *argv):
    return subprocess.run(list(argv), env=r.desktop.env, capture_output=True, text=True, timeout=20).stdout


def window_with_icon(r):
    # No tray on this desktop: a minimised start still shows the window, or nothing would.
    # Qt's hidden leader window bears the name too: the one that shows is the main window.
    def found():
        tree = x_tool(r, "xwininfo", "-root", "-tree")
        for window in re.findall(r'^\s*(0x[0-9a-f]+) "Tessaryn": \(', tree, re.M):
            if "Map State: IsViewable" in x_tool(r, "xwininfo", "-id", window):
                return window
        return None
    window = wait_for(found, 20, 'a window "Tessaryn" shown in the X server\'s tree')
    # Read as numbers: width, height, then its pixels (the first image is enough; xprop counts
    # a 32-bit item as a long of 8 bytes).
    icon = x_tool(r, "xprop", "-id", window, "-notype", "-len", str(8 * (2 + 256 * 256)), "-f", "_NET_WM_ICON", "32c",
                  "_NET_WM_ICON")
    numbers = [int(n) for n in re.findall(r"\d+", icon.split("=", 1)[1])] if "=" in icon else []
    if len(numbers) < 2 or numbers[0] < 16 or numbers[1] < 16 or len(numbers) < 2 + numbers[0] * numbers[1]:
        raise RoadFailure("the window has no icon (%d numbers): %s" % (len(numbers), icon.strip()[:200]))
    wm_class = x_tool(r, "xprop", "-id", window, "-notype", "WM_CLASS")
    if '"Tessaryn"' not in wm_class:
        raise RoadFailure("the window's class is not the desktop entry's: %s" % wm_class.strip())


def sigterm(r):
    quit_by_sigterm(r, 6)


def failed_start(r, name, change):
    data_dir = os.path.join(r.artefacts, "failed-" + name)
    env = dict(r.desktop.env, TSY_ENGINE_CMD=json.dumps(r.engine_command()), TSY_DATA_DIR=data_dir)
    env.update(change)
    app = r.desktop._start("tessaryn-" + name, [r.program] + ARGUMENTS, env)
    wait_for(lambda: not app.alive(), 20, "the program to end without a window (%s)" % name)
    if app.popen.returncode != 1:
        raise RoadFailure("without a window (%s) the program ended with %s, not 1" % (name, app.popen.returncode))
    text = b"\n".join(ui_log(data_dir)).decode("utf-8", "replace")
    if " SEVERE host: the window cannot be made: " not in text or "exiting with code 1" not in text:
        raise RoadFailure("ui.log does not say that the start failed (%s):\n%s" % (name, text))
    return text


def no_display(r):
    reason = failed_start(r, "no-display", {"DISPLAY": ":65000", "QT_QPA_PLATFORM": "xcb"})
    if ":65000" not in reason:
        raise RoadFailure("ui.log does not name the display it could not reach:\n%s" % reason)


def no_plugin(r):
    reason = failed_start(r, "no-plugin", {"QT_QPA_PLATFORM": "nowhere"})
    if '"nowhere"' not in reason:
        raise RoadFailure("ui.log does not name the missing plug-in:\n%s" % reason)
    if r.engine_pids():
        raise RoadFailure("a start without a window left an engine process")


STEPS = [
    ("started with --minimized é 日本: ui.log names version 2.1.0+1 and exactly the three arguments",
     started_minimized),
    ("no tray: xwininfo finds the window \"Tessaryn\" shown, xprop its icon and class", window_with_icon),
    ("SIGTERM: code 0 within 6 s, the engine told to shut down and gone", sigterm),
    ("no display: code 1, the reason in ui.log", no_display),
    ("no such platform plug-in: code 1, the reason in ui.log, no engine process", no_plugin),
]

if __name__ == "__main__":
    main("host", STEPS)
