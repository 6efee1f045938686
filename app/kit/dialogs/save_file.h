// Files the user saves are written whole or not at all: the bytes go to a temporary
// file beside the target, which replaces it only once every byte is on disk.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFileDevice;

namespace tsy::kit {

// Writes `bytes` to `path` (making its folder when missing); nothing on success, else
// the system's reason it failed ("No space left on device"; the path is then left as it was).
std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes);

// The same for an action: throws fileWriteFailedText of the reason (a text the error
// snackbar shows as it is) when the file could not be written.
void writeFileOrThrow(const QString &path, const QByteArray &bytes);

// "The file could not be written: <reason>" in the active language.
QString fileWriteFailedText(const QString &reason);

// The reason the last operation on `file` failed: its own text, or, where Qt recorded
// none (a write that stopped short leaves its "Unknown error"), the system's text of
// `systemError` (errno just after the failure).
QString fileErrorReason(const QFileDevice &file, int systemError);

} // namespace tsy::kit
