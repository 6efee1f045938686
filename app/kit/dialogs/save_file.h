// Files the user saves are written whole or not at all: the bytes go to a temporary
// file beside the target, which replaces it only once every byte is on disk. Files the user
// chooses to send are read only once their size, and what they begin with, allow it.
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

// The most the screens send of one chosen file ("up to 10 MB").
inline constexpr qint64 kChosenFileLimit = 10 * 1024 * 1024;

// What a chosen file must be before it is read. With `matchContent`, a file named as a
// PDF, DOCX, TXT, PNG or JPG must begin as one does (a program renamed .pdf is refused);
// other names are not looked into.
struct FileReadRules {
    qint64 maxBytes = kChosenFileLimit;
    bool matchContent = true;
};

// Reads the file at `path` whole for an action. Throws a text the error snackbar shows as it
// is when it cannot be opened, when it is larger than `rules.maxBytes` (the limit in the
// text; checked before a byte is read) or when its first bytes do not match its name.
QByteArray readFileOrThrow(const QString &path, FileReadRules rules = {});

// Whether `head`, the first bytes of a file, begins as a file named `fileName` should; true
// for a name whose kind is not looked into.
bool contentMatchesName(const QString &fileName, const QByteArray &head);

// The reason the last operation on `file` failed: its own text, or, where Qt recorded
// none (a write that stopped short leaves its "Unknown error"), the system's text of
// `systemError` (errno just after the failure).
QString fileErrorReason(const QFileDevice &file, int systemError);

} // namespace tsy::kit
