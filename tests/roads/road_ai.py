"""Road: the AI a person sets up, from the settings to the local models.

In the AI tab of the settings, a provider added with an API key (the key typed into a secret field,
then found in no file the program writes and in no line of the double's request log), its connection
tested, one of the models it lists picked, and a second provider moved up the fallback order. On the
local AI page, a model downloaded and followed to its end, put in use, and another deleted; the page
read once more in French.

Drives the double's /__control (the test's answer, a second provider) through its --control-token.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roadlib import RoadFailure, choose_menu_item, main, wait_for, with_control  # noqa: E402
from roadsteps import choose_french, no_english, signed_in, to_ai_tab  # noqa: E402

API = "/api/v1"
KEY = "sk-test-7f3a"
MODEL = "llama3.2:3b"


def add_provider(r):
    r.tab_to("push button", "Add a provider")
    r.keys.key("Return")
    r.see("heading", "Add a provider")
    r.type_into("text", "Model", "mistral-small")
    r.type_into("password text", "API key", KEY, secret=True)
    mark = r.request_mark()
    r.tab_to("push button", "Save")
    r.keys.key("Return")
    r.received("POST", API + "/ai/providers", since=mark)
    r.bus.wait_gone("heading", "Add a provider")
    r.see(None, 'Provider added. Use "Test" to check the connection.')


def key_nowhere(r):
    """The key went in the request's body only: no file of the data folder holds it, nor the
    double's log of requests (which keeps the bodies' sizes)."""
    wait_for(lambda: os.path.exists(os.path.join(r.data_dir)), 5, "the data folder")
    found = []
    for folder, _, files in os.walk(r.data_dir):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                if KEY.encode() in f.read():
                    found.append(path)
    with open(r.request_log, "rb") as f:
        if KEY.encode() in f.read():
            found.append(r.request_log)
    if found:
        raise RoadFailure("the API key was written to %s" % ", ".join(found))
    if not any("ui.log" in names for _, _, names in os.walk(r.data_dir)):
        raise RoadFailure("no ui.log in the data folder to look into")


def test_and_pick(r):
    control = with_control(r)
    control.post("ai/test-answer", {"id": "prov-1", "answer": {"ok": True, "model_listed": False,
                                                              "models": ["mistral-large", "mistral-small"]}})
    # A second provider, which the list read after the model change brings.
    control.post("ai/seed", {"provider": {"id": "second", "kind": "groq", "display_name": "Groq backup", "model": "llama",
                                          "enabled": True, "key_required": True, "has_key": True}})
    r.click("push button", "Actions for 'Mistral AI'")
    mark = r.request_mark()
    choose_menu_item(r, "Test")
    r.received("POST", API + "/ai/providers/prov-1/test", since=mark)
    r.see("heading", "Connection successful")
    r.see("label", "2 models available")
    r.see("label", 'The model "mistral-small" is not in the list: pick one below.')
    mark = r.request_mark()
    r.click("push button", "mistral-large")
    r.received("PATCH", API + "/ai/providers/prov-1", since=mark)
    r.bus.wait_gone("heading", "Connection successful")
    r.see(None, re.compile("^Mistral AI · mistral-large · online service · tested on "))


def reorder(r):
    r.see("heading", "Model per task")
    mark = r.request_mark()
    r.click("push button", "Move 'Groq backup' up the fallback order")
    r.received("PUT", API + "/ai/providers/order", since=mark)
    r.received("GET", API + "/ai/providers", since=mark)
    wait_for(lambda: not r.bus.is_enabled(r.bus.find("push button", "Move 'Groq backup' up the fallback order")),
             10, "the first provider's up arrow off", pump=r.bus.pump)
    r.desktop.screenshot("ai-settings-tab")


def to_local_ai(r):
    mark = r.request_mark()
    r.click("push button", "Local AI")
    r.arrived("Local AI & Models")
    r.received("GET", API + "/ai/local/status", since=mark)
    r.received("GET", API + "/ai/builtin", since=mark)
    r.see("heading", "Recommended model catalog")


def download(r):
    r.tab_to("push button", "Download '%s'" % MODEL)
    r.keys.key("Return")
    r.see("heading", "Download " + MODEL)
    r.see("label", "Do you want to download this model (~4.7 GB)? License: MIT.")
    mark = r.request_mark()
    r.click("push button", "Download")
    r.received("POST", API + "/ai/local/pull", since=mark)
    # The Download pressed gave way to Cancel, which holds the focus meanwhile.
    r.focus_is("push button", "Cancel the download of '%s'" % MODEL)
    r.see("label", re.compile(r"^\d+ %$"))
    r.desktop.screenshot("local-ai-download")
    r.received("GET", re.compile("^" + API + "/ai/local/jobs/[^/]+$"), since=mark)
    r.see(None, "Model %s was successfully installed." % MODEL, seconds=20)
    r.see(None, "Already installed")


def select_model(r):
    mark = r.request_mark()
    # The choice is one Tab stop, at the model in use; the arrow moves to the next and chooses it.
    r.tab_to("radio button", "qwen2.5:7b")
    r.keys.key("Down")
    r.received("PUT", API + "/ai/local/selected", since=mark)
    r.received("GET", API + "/ai/local/status", since=mark)
    r.received("GET", API + "/ai/builtin", since=mark)


def delete_model(r):
    r.tab_to("push button", "Delete 'qwen2.5:7b'")
    r.keys.key("Return")
    r.see("heading", "Delete model qwen2.5:7b?")
    mark = r.request_mark()
    r.click("push button", "Delete")
    r.received("DELETE", API + "/ai/local/models/qwen2.5:7b", since=mark)
    r.bus.wait_gone("radio button", "qwen2.5:7b")


def in_french(r):
    choose_french(r)
    r.click("push button", "IA locale")
    r.arrived("IA locale & Modèles")
    r.see("heading", "Catalogue des modèles recommandés")
    no_english(r, "the local AI page")


STEPS = [
    ("signed in on a fresh profile", signed_in),
    ("the palette to the settings, the AI tab: read from the double, no provider yet", to_ai_tab),
    ("'Add a provider': a model and an API key typed as a secret, Save: the double has it", add_provider),
    ("the key is in no file of the data folder (ui.log included) and not in the request log", key_nowhere),
    ("the row's menu, 'Test': the models it lists; one picked becomes the provider's", test_and_pick),
    ("the second provider moved up: the whole order sent, the list read again", reorder),
    ("the sidebar to Local AI: the built-in AI and the runtime read", to_local_ai),
    ("'Download', confirmed with its size and licence: the progress, then its end said once", download),
    ("the new model's radio: put in use, the status and the built-in AI read again", select_model),
    ("another model's Delete, confirmed: the double deletes it", delete_model),
    ("in French: the local AI page shows no English of the program", in_french),
]

if __name__ == "__main__":
    main("ai", STEPS, control=True)
