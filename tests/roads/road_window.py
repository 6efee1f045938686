"""Road: the first window on a small screen, at 100 % and at 150 %.

On a 1280 × 800 screen the program's first window, with the frame the window manager adds (title
bar and borders, _NET_FRAME_EXTENTS), lies wholly inside the work area (_NET_WORKAREA), at
QT_SCALE_FACTOR 1 and 1.5; at 150 % its minimum size (960 × 640, 1440 × 960 device pixels) is more
than the screen has, and yields. The window still takes most of the screen. Each start ends by
SIGTERM with 0.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, main, wait_for  # noqa: E402
from roadsteps import quit_by_sigterm  # noqa: E402

SCREEN = (1280, 800)


def x_tool(r, *argv):
    return subprocess.run(list(argv), env=r.desktop.env, capture_output=True, text=True, timeout=20).stdout


def numbers(text):
    return [int(n) for n in re.findall(r"-?\d+", text.split("=", 1)[1])] if "=" in text else []


def work_area(r):
    area = numbers(x_tool(r, "xprop", "-root", "-notype", "_NET_WORKAREA"))
    return tuple(area[:4]) if len(area) >= 4 else (0, 0) + SCREEN


def framed_window(r):
    """The program's shown window as the window manager framed it: (x, y, width, height) of the
    frame in device pixels, once the frame's extents are set and the place stays the same."""
    last = [None]

    def settled():
        shown = x_tool(r, "xdotool", "search", "--onlyvisible", "--pid", str(r.app.pid)).split()
        if not shown:
            return None
        window = shown[0]
        extents = numbers(x_tool(r, "xprop", "-id", window, "-notype", "_NET_FRAME_EXTENTS"))
        info = x_tool(r, "xwininfo", "-id", window)
        fields = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+)", info, re.M))
        if len(extents) != 4 or len(fields) != 4:
            return None
        left, right, top, bottom = extents
        frame = (int(fields["Absolute upper-left X"]) - left, int(fields["Absolute upper-left Y"]) - top,
                 int(fields["Width"]) + left + right, int(fields["Height"]) + top + bottom)
        # The same twice in a row: the window manager is done placing it.
        same, last[0] = last[0] == frame, frame
        return (frame, extents) if same else None
    return wait_for(settled, 30, "the program's window framed and placed by the window manager", interval=0.3)


def fits(scale):
    def step(r):
        r.data_dir = os.path.join(r.artefacts, "data-%s" % scale)
        r.start_program(env_extra={"QT_SCALE_FACTOR": scale})
        (x, y, width, height), extents = framed_window(r)
        ax, ay, aw, ah = work_area(r)
        r.desktop.screenshot("window-at-%s" % scale)
        if x < ax or y < ay or x + width > ax + aw or y + height > ay + ah:
            raise RoadFailure("at scale %s the window's frame %dx%d+%d+%d (its extents %s) runs out of the work area "
                              "%dx%d+%d+%d" % (scale, width, height, x, y, extents, aw, ah, ax, ay))
        # Made to fit, not made small: it takes most of the room there is.
        if width < aw * 3 // 4 or height < ah * 3 // 4:
            raise RoadFailure("at scale %s the window's frame is only %dx%d of the work area's %dx%d"
                              % (scale, width, height, aw, ah))
        quit_by_sigterm(r, 10)
    return step


STEPS = [
    ("1280 × 800 at 100 %: the framed window inside the work area", fits("1")),
    ("1280 × 800 at 150 %: the framed window inside the work area, its minimum size yielding", fits("1.5")),
]

if __name__ == "__main__":
    main("window", STEPS, screen=SCREEN)
