"""Road: the program's forms in dialogs open whole under a window manager.

openbox maps a dialog at the size it has when it is first shown and keeps it. "Add a provider"
(the AI tab of the settings), "New CV" (My CV & Documents) and the profile's record form (an
experience) each open with every field shown whole, as a reader finds it on the accessibility bus:
no field cut by the dialog's edge or hidden behind a scroll bar. Escape closes each, as Cancel.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, label, main  # noqa: E402
from roadsteps import signed_in  # noqa: E402
from road_ai import to_ai_tab  # noqa: E402
from road_cv import to_cvs  # noqa: E402
from road_profile import to_profile  # noqa: E402

FIELD_ROLES = ("text", "password text", "combo box", "spin button", "check box", "radio button")
WINDOW_ROLES = ("dialog", "frame", "window", "alert")


def dialog_of(r, heading):
    node = r.see("heading", heading)
    for a in r.bus.ancestors(node):
        if a.getRoleName() in WINDOW_ROLES:
            return a
    raise RoadFailure("the heading %r is in no dialog" % heading)


def fields_shown_whole(r, heading, at_least):
    """Every field of the dialog titled `heading` shows whole: its extents are what the scroll areas
    around it and the screen let show."""
    dialog = dialog_of(r, heading)
    fields = [n for n in r.bus.walk(dialog) if n.getRoleName() in FIELD_ROLES]
    if len(fields) < at_least:
        raise RoadFailure("%r shows %d fields, not the %d of its form" % (heading, len(fields), at_least))
    cut = []
    for node in fields:
        e = node.queryComponent().getExtents(r.bus.pyatspi.DESKTOP_COORDS)
        shown = r.bus.visible_part(node)
        if shown is None or shown[2] < e.width - 1 or shown[3] < e.height - 1:
            cut.append("%s (%dx%d, %s shown)" % (label(node), e.width, e.height,
                                                 "nothing" if shown is None else "%dx%d" % shown[2:]))
    if cut:
        d = dialog.queryComponent().getExtents(r.bus.pyatspi.DESKTOP_COORDS)
        raise RoadFailure("%r opened at %dx%d with fields cut off: %s" % (heading, d.width, d.height, "; ".join(cut)))


def close_by_escape(r, heading):
    r.keys.key("Escape")
    r.bus.wait_gone("heading", heading)


def opened(r, button):
    r.tab_to("push button", button)
    r.keys.key("Return")


def add_provider(r):
    to_ai_tab(r)
    opened(r, "Add a provider")
    # The kind, the name, the model, the address and the key.
    fields_shown_whole(r, "Add a provider", 5)
    close_by_escape(r, "Add a provider")


def new_cv(r):
    to_cvs(r)
    opened(r, "New CV")
    # The title, the template, the language and the two sources.
    fields_shown_whole(r, "New CV", 3)
    close_by_escape(r, "New CV")


def record_form(r):
    to_profile(r)
    opened(r, "Add: Experience")
    fields_shown_whole(r, "Experience", 4)
    close_by_escape(r, "Experience")


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("'Add a provider' in the AI tab: every field shows whole", add_provider),
    ("'New CV' on My CV & Documents: every field shows whole", new_cv),
    ("the profile's experience form: every field shows whole", record_form),
]

if __name__ == "__main__":
    main("dialogs", STEPS)
