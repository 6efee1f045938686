/*
 * Writes files by replacing the target only at the end, and reads chosen files after checking
 * them, with failures worded for the user. writeFileAtomically runs writeWhole and reports the
 * outcome to RecentFolders; writeFileOrThrow turns the returned reason into a thrown QString.
 * readFileOrThrow opens the file, checks its size, has contentMatchesName judge its first bytes,
 * then reads it. errno means something only right after a call, so writeWhole clears it before
 * opening, writing and committing and passes it straight to fileErrorReason.
 */
#include "kit/dialogs/save_file.h"

#include "kit/dialogs/file_dialog.h"

#include "kit/format/formatters.h"
#include "kit/format/labelled.h"
#include "platform/text/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tsy::kit {

QString fileErrorReason(const QFileDevice &file, int systemError)
{
    // UnspecifiedError counts as no reason here, so that errno gets its turn. If errno is 0 as
    // well, the fixed sentence at the end is used.
    if (file.error() != QFileDevice::NoError && file.error() != QFileDevice::UnspecifiedError)
        return file.errorString();
    if (systemError != 0)
        return QString::fromLocal8Bit(std::strerror(systemError));
    return text::tx("les données n’ont pas toutes été écrites", "not all the data could be written");
}

namespace {

std::optional<QString> writeWhole(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        return text::tx("aucun nom de fichier", "no file name");
    if (info.isDir())
        return path + text::tx(" est un dossier", " is a folder");
    // A folder that cannot be made shows up as a failed open just below.
    QDir().mkpath(info.absolutePath());
    QSaveFile file(path);
    // Unbuffered: each write reaches the system at once, so a failure carries its reason.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fileErrorReason(file, errno);
    // A write may stop short (a disk that fills, a file-size limit) without a reason;
    // writing the rest then fails with the system's. A truncated file is never committed.
    qint64 written = 0;
    // If 60 of 100 bytes are taken, the next round starts at offset 60 and asks for the last 40.
    // Empty input skips the loop and commits an empty file.
    while (written < bytes.size()) {
        errno = 0;
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        // Zero counts as a failure too, as a write that takes nothing would keep the loop going
        // forever.
        if (n <= 0) {
            // The reason is read before cancelWriting, which could change the file's error or
            // errno.
            const QString reason = fileErrorReason(file, errno);
            file.cancelWriting();
            return reason;
        }
        written += n;
    }
    errno = 0;
    if (!file.commit())
        return fileErrorReason(file, errno);
    return std::nullopt;
}

} // namespace

std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // Each outcome is reported, including an early refusal such as an empty path; the second
    // argument is true when the file was written.
    std::optional<QString> failure = writeWhole(path, bytes);
    // The file dialog offers a folder again only once a file chosen there was written.
    RecentFolders::fileWriteEnded(path, !failure);
    return failure;
}

// What is thrown is a plain QString, not a std::exception, so callers must catch it as such.
void writeFileOrThrow(const QString &path, const QByteArray &bytes)
{
    if (const auto failure = writeFileAtomically(path, bytes))
        throw fileWriteFailedText(*failure);
}

bool contentMatchesName(const QString &fileName, const QByteArray &head)
{
    // Only the part after the last dot counts, in lower case: "Report.v2.PDF" is checked as "pdf".
    // A head shorter than the signature does not match.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return head.startsWith("%PDF-");
    // A DOCX is a ZIP package, so it opens with the ZIP signature.
    if (suffix == QLatin1String("docx"))
        return head.startsWith(QByteArrayLiteral("PK\x03\x04"));
    if (suffix == QLatin1String("png"))
        return head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"));
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return head.startsWith(QByteArrayLiteral("\xff\xd8\xff"));
    if (suffix == QLatin1String("txt")) {
        // Text in UTF-16 opens with its byte order mark; any other text has no control
        // character but the white space ones (a program has NUL bytes at once).
        if (head.startsWith(QByteArrayLiteral("\xff\xfe")) || head.startsWith(QByteArrayLiteral("\xfe\xff")))
            return true;
        return std::none_of(head.begin(), head.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v';
        });
    }
    return true;
}

QByteArray readFileOrThrow(const QString &path, FileReadRules rules)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw kit::labelled({"Le fichier n’a pas pu être lu", "The file could not be read"}, file.errorString());
    // A file of exactly maxBytes is accepted. The default limit divides evenly and reads "10 MB";
    // one of 1.5 MB would go through formatByteSize.
    if (file.size() > rules.maxBytes) {
        const qint64 mega = 1024 * 1024;
        const QString limit = rules.maxBytes % mega == 0
                                  ? QString::number(rules.maxBytes / mega) + text::tx(" Mo", " MB")
                                  : formatByteSize(text::current(), rules.maxBytes);
        throw text::tx("Ce fichier dépasse la taille maximale de %1 : choisissez un fichier plus petit.",
                       "This file is larger than the %1 limit: choose a smaller one.")
            .arg(limit);
    }
    // peek leaves the read position at the start, so readAll below still returns these bytes.
    if (rules.matchContent && !contentMatchesName(path, file.peek(4096)))
        throw text::tx("Ce fichier ne correspond pas à son extension « .%1 » : il n’a pas été envoyé.",
                       "This file does not match its extension '.%1': it was not sent.")
            .arg(QFileInfo(path).suffix().toLower());
    QByteArray bytes = file.readAll();
    // readAll signals a failure only by returning less, so the error state has to be asked for.
    if (file.error() != QFileDevice::NoError)
        throw kit::labelled({"Le fichier n’a pas pu être lu", "The file could not be read"}, file.errorString());
    return bytes;
}

QString fileWriteFailedText(const QString &reason)
{
    return kit::labelled({"Le fichier n’a pas pu être écrit", "The file could not be written"}, reason);
}

} // namespace tsy::kit
