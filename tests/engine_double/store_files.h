// Keeps what a person builds up with the double across its restarts, in a folder of its own:
// the profiles (auth.json: the secrets as digests, no session), their settings (settings.json),
// the saved items with their applications, notes, checklists, events and documents
// (tracking.json) and the drafts (drafts.json). Each file is read when the double starts and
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
