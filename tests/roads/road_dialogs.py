"""Road: the program's forms in dialogs open whole under a window manager.

openbox maps a dialog at the size it has when it is first shown and keeps it. "Add a provider"
(the AI tab of the settings), "New CV" (My CV & Documents) and the profile's record form (an
experience) each open with every field shown whole, as a reader finds it on the accessibility bus:
no field cut by the dialog's edge or hidden behind a scroll bar. Escape closes each, as Cancel.
"""
import os
import time
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, label, main, wait_for  # noqa: E402
from roadsteps import signed_in, to_ai_tab, to_cvs, to_profile  # noqa: E402

FIELD_ROLES = ("text", "password text", "combo box", "spin button", "check box", "radio button")


def dialog_of(r, heading):
    """The dialog titled `heading`, its title read as a heading in it (the page behind may have a
    heading of the same name)."""
    dialog = r.bus.wait("dialog", heading)
    r.bus.wait("heading", heading, root=dialog, what="the heading %r in its dialog" % heading)
    return dialog


def fields_shown_whole(r, heading, at_least):
    """Every field of the dialog titled `heading` shows whole: its extents are what the scroll areas
    around it and the screen let show."""
    dialog = dialog_of(r, heading)
    # The bus learns a new window's children a moment after the window itself.
    def all_fields():
        found = [n for n in r.bus.walk(dialog) if n.getRoleName() in FIELD_ROLES]
        return found if len(found) >= at_least else None

    fields = wait_for(all_fields, 10, "the %d fields of %r" % (at_least, heading), pump=r.bus.pump)

    def cut_fields():
        cut = []
        for node in fields:
            e = node.queryComponent().getExtents(r.bus.pyatspi.DESKTOP_COORDS)
            shown = r.bus.visible_part(node)
            if shown is None or shown[2] < e.width - 1 or shown[3] < e.height - 1:
                cut.append("%s (%dx%d, %s shown)" % (label(node), e.width, e.height,
                                                     "nothing" if shown is None else "%dx%d" % shown[2:]))
        return cut

    # What a person sees once the dialog has settled: fields that take their lines once styled
    # grow it in the moment after it maps.
    deadline = time.monotonic() + 3
    cut = cut_fields()
    while cut and time.monotonic() < deadline:
        r.bus.pump()
        time.sleep(0.2)
        cut = cut_fields()
    if cut:
        d = dialog.queryComponent().getExtents(r.bus.pyatspi.DESKTOP_COORDS)
        raise RoadFailure("%r opened at %dx%d with fields cut off: %s" % (heading, d.width, d.height, "; ".join(cut)))


def close_by_escape(r, heading):
    r.keys.key("Escape")
    r.bus.wait_gone("dialog", heading)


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
