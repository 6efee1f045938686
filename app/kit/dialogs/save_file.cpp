#include "kit/dialogs/save_file.h"

#include "kit/format/labelled.h"
#include "platform/text/text.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tsy::kit {

std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        return QStringLiteral("no file name");
    if (info.isDir())
        return path + QStringLiteral(" is a folder");
    QDir().mkpath(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write (a full disk) must not commit a truncated file.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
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
