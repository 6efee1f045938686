#include "kit/dialogs/save_file.h"

#include "kit/format/labelled.h"
#include "platform/text/text.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace tsy::kit {

QString fileErrorReason(const QFileDevice &file, int systemError)
{
    if (file.error() != QFileDevice::NoError && file.error() != QFileDevice::UnspecifiedError)
        return file.errorString();
    if (systemError != 0)
        return QString::fromLocal8Bit(std::strerror(systemError));
    return text::tx("les données n’ont pas toutes été écrites", "not all the data could be written");
}

std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        return text::tx("aucun nom de fichier", "no file name");
    if (info.isDir())
        return path + text::tx(" est un dossier", " is a folder");
    QDir().mkpath(info.absolutePath());
    QSaveFile file(path);
    // Unbuffered: each write reaches the system at once, so a failure carries its reason.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fileErrorReason(file, errno);
    // A write may stop short (a disk that fills, a file-size limit) without a reason;
    // writing the rest then fails with the system's. A truncated file is never committed.
    qint64 written = 0;
    while (written < bytes.size()) {
        errno = 0;
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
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

void writeFileOrThrow(const QString &path, const QByteArray &bytes)
{
    if (const auto failure = writeFileAtomically(path, bytes))
        throw fileWriteFailedText(*failure);
}

QString fileWriteFailedText(const QString &reason)
{
    return kit::labelled({"Le fichier n’a pas pu être écrit", "The file could not be written"}, reason);
}

} // namespace tsy::kit
