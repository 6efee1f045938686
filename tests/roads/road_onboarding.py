"""Road: the profile's setup, in French.

A new profile whose first read of the setup fails (a 500, a body that is not JSON, no answer): the
error with Retry each time, then the first step. Left
for later; French chosen in the settings; "Resume setup" on My profile brings the setup back at its
first step, in French with no English of the program; an objective of one's own added on step 5,
the summary composed and approved on step 7, and Finish: the welcome said, the dashboard, and My
profile no longer offers to resume.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, main, wait_for, with_control  # noqa: E402
from roadsteps import FAULTS, SILENCE, choose_french, fr, no_english, registered, setup_later  # noqa: E402

API = "/api/v1"


def first_read_fails(r):
    """The setup's first read meets each fault in turn (the next one set before each Retry): the
    error with Retry every time, never the step beside it; the last Retry brings step 1."""
    control = with_control(r)

    def fault(spec):
        control.post("fault", dict(spec, method="GET", path=API + "/profile", count=1))
    registered(r, before_setup=lambda: fault(FAULTS[0][1]), setup_shows=False)
    events = r.bus.mark()
    for n, (name, _) in enumerate(FAULTS):
        retry = r.see("push button", "Retry", SILENCE + 10)
        if n == 0:
            r.announced(re.compile(".+"), events)
        if r.bus.find(None, "Step 1 of 7 — General information and links"):
            raise RoadFailure("the setup shows its first step beside the error of %s" % name)
        following = FAULTS[n + 1][1] if n + 1 < len(FAULTS) else None
        if following:
            fault(following)
        mark = r.request_mark()
        r.keys.click(*r.bus.centre(retry))
        r.received("GET", API + "/profile", since=mark)
        if following:
            # The error shown stays while the read runs: its answer (or the silence) replaces it.
            time.sleep(SILENCE + 2 if following.get("never") else 1.5)
    r.arrived("Set up your profile")
    r.see(None, "Step 1 of 7 — General information and links")


def later(r):
    setup_later(r)
    if any(q.get("path") == API + "/profile/onboarding/complete" for q in r.requests()):
        raise RoadFailure("'Later' told the double the setup was finished")


def resume(r):
    r.click("push button", "Mon profil")
    r.arrived(fr("My profile", "profile_screen"))
    r.click("push button", fr("Resume setup"))
    r.arrived(fr("Set up your profile"))
    r.see(None, "Étape 1 sur 7 — Informations générales et liens")
    no_english(r, "the first step")
    if r.bus.find("push button", fr("Back", "onboarding")):
        raise RoadFailure("the first step offers '%s'" % fr("Back", "onboarding"))


def objective_of_ones_own(r):
    r.tab_to("push button", fr("Continue", "onboarding"))
    for step in range(2, 6):
        r.keys.key("Return")
        r.see(None, re.compile("^Étape %d sur 7 — " % step))
    r.see("heading", fr("Objectives", "objectives_card"))
    mark = r.request_mark()
    r.type_into("text", fr("Other objective…"), "Mentorat")
    r.keys.key("Return")
    r.received("PUT", API + "/profile/objectives", since=mark)
    r.received("GET", API + "/profile", since=mark)
    r.see(None, "Mentorat")
    no_english(r, "the objectives step")


def summary_approved(r):
    r.tab_to("push button", fr("Continue", "onboarding"))
    for step in (6, 7):
        r.keys.key("Return")
        r.see(None, re.compile("^Étape %d sur 7 — " % step))
    r.focus_is("push button", fr("Finish", "onboarding"))
    r.see("heading", re.compile(r"^Profil complété à \d+ %$"))
    mark = r.request_mark()
    r.tab_to("push button", fr("Compose from profile"))
    r.keys.key("Return")
    r.received("POST", API + "/profile/summary/generate", since=mark)
    # The double composes from the profile, which holds no name yet.
    wait_for(lambda: any(t.startswith("Cette personne.") for t in r.bus.texts()), 10,
             "the composed summary in its field", pump=r.bus.pump)
    r.tab_to("push button", fr("Approve this summary"))
    r.keys.key("Return")
    r.received("PUT", API + "/profile/summary", since=mark)
    r.see("push button", fr("Summary approved"))
    no_english(r, "the summary step")


def finish(r):
    mark, heard = r.request_mark(), r.bus.mark()
    r.tab_to("push button", fr("Finish", "onboarding"))
    r.keys.key("Return")
    r.received("POST", API + "/profile/onboarding/complete", since=mark)
    r.announced(re.compile("^" + re.escape(fr("Profile saved. Welcome!")) + "$"), heard)
    r.arrived(re.compile("^Bonjour Ada"))


def no_resume(r):
    r.click("push button", "Mon profil")
    r.arrived(fr("My profile", "profile_screen"))
    r.see("heading", fr("Profile summary"))
    if r.bus.find("push button", fr("Resume setup")):
        raise RoadFailure("My profile still offers '%s' after Finish" % fr("Resume setup"))


STEPS = [
    ("a new profile; the setup's first read meets a 500, a body that is not JSON and no answer: the error "
     "with Retry each time; the last Retry: step 1", first_read_fails),
    ("'Later': the dashboard, the double not told the setup is finished", later),
    ("Settings, Account & security, 'Français' chosen", choose_french),
    ("My profile, 'Reprendre la configuration': the setup at step 1 in French, no 'Retour', no English", resume),
    ("'Continuer' to step 5: an objective of one's own typed and Enter: sent, the profile read again, its chip",
     objective_of_ones_own),
    ("'Continuer' to step 7: the completeness, the focus on 'Terminer'; the summary composed, then approved",
     summary_approved),
    ("'Terminer': the double told, the welcome said in French, the dashboard", finish),
    ("My profile no longer offers to resume the setup", no_resume),
]

if __name__ == "__main__":
    main("onboarding", STEPS, control=True)
