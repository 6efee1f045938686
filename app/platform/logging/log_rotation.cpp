/*
 * Renames numbered files to make room for a new log and keeps one append handle open for writing.
 * The size is checked when the file is opened and again after each line, so a file can end past
 * its cap by part of its last line. When reopening fails the writer stays closed, and later lines
 * are dropped until open() succeeds.
 */
#include "platform/logging/log_rotation.h"

#include <QFileInfo>

namespace tsy::log {

bool rotateIfFull(const QString &path, RotationLimits limits)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() < limits.maxBytes)
        return false;
    const auto aside = [&path](int n) { return path + QLatin1Char('.') + QString::number(n); };
    QFile::remove(aside(limits.keptFiles));
    // Counts down, since QFile::rename refuses a name that is taken: with 3 kept, ".2" becomes
    // ".3" first, then ".1" becomes ".2".
    for (int n = limits.keptFiles - 1; n >= 1; --n)
        QFile::rename(aside(n), aside(n + 1));
    if (limits.keptFiles >= 1)
        return QFile::rename(path, aside(1));
    return QFile::remove(path);
}

RotatingLogFile::RotatingLogFile(QString path, RotationLimits limits) : path_(std::move(path)), limits_(limits) {}

bool RotatingLogFile::open()
{
    rotateIfFull(path_, limits_);
    auto file = std::make_unique<QFile>(path_);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        error_ = file->errorString();
        return false;
    }
    file_ = std::move(file);
    return true;
}

QString RotatingLogFile::errorString() const { return file_ ? file_->errorString() : error_; }

void RotatingLogFile::writeLine(const QByteArray &line, bool flushNow)
{
    if (!isOpen())
        return;
    file_->write(line);
    file_->write("\n", 1);
    if (flushNow)
        file_->flush();
    if (file_->pos() >= limits_.maxBytes) { // pos(), not size(): size() would flush every line
        file_->close();
        open();
    }
}

void RotatingLogFile::flush()
{
    if (isOpen())
        file_->flush();
}

void RotatingLogFile::close()
{
    if (!file_)
        return;
    file_->flush();
    file_->close();
    file_.reset();
}

} // namespace tsy::log
