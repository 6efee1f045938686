"""Road: what a person built is still there after the program and its engine start again.

A profile made by keyboard; through the double's controls, the profile's city and occupation, two
CVs, an AI provider, a workspace and an automation keyword. The program quits (SIGTERM, the double
told to shut down), starts again on the same data folders, and the person signs in again: the
profile page, My CV, the AI tab of the settings, the workspaces and the automation criteria show
each of them.

Drives the double's /__control through its --control-token; the double keeps its stores in the
--data-dir that Road(control=True) gives it.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import main, wait_for, with_control  # noqa: E402
from roadsteps import PASSWORD, open_listed_profile, palette, quit_by_sigterm, signed_in  # noqa: E402

CITY = "Kribi"
OCCUPATION = "Engine analyst"
PROVIDER = "Kept provider"
WORKSPACE = "Kept workspace"
KEYWORD = "kept-keyword"


def fill_through_controls(r):
    control = with_control(r)
    control.post("profile/replace", {"profile": {
        "general": {"full_name": "Ada Lovelace", "city": CITY, "current_occupation": OCCUPATION},
        "skills": [], "languages": [], "links": [], "preferred_locations": [], "organization": None,
        "projects": [], "certifications": [], "experiences": [], "education": [],
        "objectives": {"items": [], "custom": []}, "onboarding_completed": False}})
    control.post("automation/seed-cvs", {})
    control.post("ai/seed", {"provider": {"kind": "mistral", "display_name": PROVIDER, "model": "mistral-small",
                                          "enabled": True, "key_required": True, "has_key": True}})
    control.post("workspaces/add", {"name": WORKSPACE})
    control.post("automation/rules", {"criteria": {"keywords": [KEYWORD]}})


def start_again(r):
    """The program started on the same folders: its first page, then the profile's password."""
    r.start_program()
    r.see("heading", re.compile("^(Welcome|Choose your profile|Profile locked|Sign in)"), 40)
    if r.bus.find("list item", "Ada Lovelace"):
        open_listed_profile(r)
    else:
        r.type_into("password text", "Password", PASSWORD, secret=True)
        r.keys.key("Return")
    r.arrived("Hello Ada", 40)


def profile_kept(r):
    r.click("push button", "My profile")
    r.arrived("My profile")
    r.see("label", CITY)
    r.see("label", OCCUPATION)


def cvs_kept(r):
    r.keys.key("ctrl+3")
    r.arrived("My CV & Documents")
    r.see(None, "CV Data")
    r.see(None, "CV Développeuse C++")


def provider_kept(r):
    palette(r, "go to settings")
    r.arrived("Settings")
    r.click("page tab", "AI")
    r.see("heading", "Providers and fallback order")
    r.see(None, PROVIDER)


def workspace_kept(r):
    r.keys.key("ctrl+7")
    r.arrived("Workspaces")
    r.see(None, WORKSPACE)


def rule_kept(r):
    r.keys.key("ctrl+5")
    r.arrived("Automatic Applications")
    r.click("page tab", "Criteria and limits")
    field = r.see("text", "Keywords (comma-separated)")
    wait_for(lambda: KEYWORD in (r.bus.text_of(field) or ""), 15, "the kept keyword in its field", pump=r.bus.pump)


STEPS = [
    ("a profile made by keyboard, up to the dashboard", signed_in),
    ("through the double's controls: the profile's city and occupation, two CVs, an AI provider, a workspace, "
     "an automation keyword", fill_through_controls),
    ("SIGTERM: the program and the engine end", quit_by_sigterm),
    ("started again on the same folders: the profile picked, its password, the dashboard", start_again),
    ("My profile: the city and the occupation", profile_kept),
    ("My CV: both CVs", cvs_kept),
    ("Settings, AI: the provider", provider_kept),
    ("Workspaces: the workspace", workspace_kept),
    ("Automatic applications, criteria: the keyword in its field", rule_kept),
    ("SIGTERM: the program and the engine end", quit_by_sigterm),
]

if __name__ == "__main__":
    main("double_restart", STEPS, control=True)
