// Keeps what a person builds up with the double across its restarts, in a folder of its own:
// the profiles (auth.json: the secrets as digests, no session), their settings (settings.json),
// the saved items with their applications, notes, checklists, events and documents
// (tracking.json), the drafts (drafts.json), and, each under its profile's id, the profile's
// content (profile.json), CVs with their versions (cvs.json), AI settings and providers (ai.json,
// with the computer's local models), automation mode, rules, journal and sending account
// (automation.json) and workspaces (workspaces.json); the sync server's accounts with this
// device's link and devices (sync.json) and the organisations (orgs.json). Each file is read when the double starts and
// written again, whole and atomically, before an answer to a request other than GET goes out
// whenever its store differs from what the file holds; so a double killed right after an answer
// keeps what that answer told.
#pragma once

#include <QString>

namespace tsy::enginedouble {

class EngineDouble;

// Reads the folder's files into the double's stores (making the folder when it is missing) and
// writes them from then on. A file that cannot be read is set aside as "<name>.unreadable" and its
// store starts empty. False, with the reason in `error`, when the folder cannot be made.
bool keepStoresIn(EngineDouble &d, const QString &folder, QString *error = nullptr);

} // namespace tsy::enginedouble
