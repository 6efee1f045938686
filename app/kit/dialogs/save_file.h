// Files the user saves are written whole or not at all: the bytes go to a temporary
// file beside the target, which replaces it only once every byte is on disk.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tsy::kit {

// Writes `bytes` to `path` (making its folder when missing); nothing on success, else
// the reason it failed (the path is then left as it was).
std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes);

// The same for an action: throws fileWriteFailedText of the reason (a text the error
// snackbar shows as it is) when the file could not be written.
void writeFileOrThrow(const QString &path, const QByteArray &bytes);

// "The file could not be written: <reason>" in the active language.
QString fileWriteFailedText(const QString &reason);

} // namespace tsy::kit
