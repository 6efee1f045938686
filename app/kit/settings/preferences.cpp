/*
 * Loads one JSON object from disk in the constructor, then answers typed reads from memory. A
 * change goes into the in-memory object first, then save() rewrites the whole file, and a failure
 * passes through fail() to the log and the registered handler. The file is not read again after
 * construction, so an edit made to it by hand while the store lives is replaced by the next write.
 */
#include "kit/settings/preferences.h"

#include "kit/dialogs/save_file.h"

#include "platform/logging/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace tsy::kit {
namespace {
const log::Logger preferencesLog(QStringLiteral("settings"));
}

PreferencesStore::PreferencesStore(QString filePath) : filePath_(std::move(filePath))
{
    QFile file(filePath_);
    // A first start has no file yet, so this case leaves the store empty without a warning.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        preferencesLog.warning(QStringLiteral("preferences unreadable: ") + file.errorString());
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // A file holding [1] parses without error but is no object, so the reason reads "the top
        // level is an array".
        const QString what = error.error != QJsonParseError::NoError
                                 ? error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset)
                                 : QStringLiteral("the top level is ") +
                                       (doc.isArray() ? QStringLiteral("an array") : QStringLiteral("not an object"));
        preferencesLog.warning(QStringLiteral("preferences malformed (") + what + QStringLiteral("), starting from defaults"));
        keepCorruptCopy();
        return;
    }
    values_ = doc.object();
}

void PreferencesStore::keepCorruptCopy()
{
    const QString copy = filePath_ + QStringLiteral(".corrupt");
    // The first copy wins, and QFile::copy would refuse to overwrite it in any case.
    if (QFileInfo::exists(copy)) {
        preferencesLog.warning(QStringLiteral("an earlier malformed copy is kept at ") + copy);
        return;
    }
    if (QFile::copy(filePath_, copy))
        preferencesLog.warning(QStringLiteral("the malformed preferences are kept at ") + copy);
    else
        preferencesLog.warning(QStringLiteral("the malformed preferences could not be kept at ") + copy);
}

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    // A missing key gives an undefined value, which fails the type test just as a number would. A
    // stored empty string passes it and is returned.
    const QJsonValue v = values_.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    const QJsonValue v = values_.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

bool PreferencesStore::setString(const QString &key, const QString &value)
{
    values_.insert(key, value);
    return save();
}

bool PreferencesStore::setBool(const QString &key, bool value)
{
    values_.insert(key, value);
    return save();
}

bool PreferencesStore::remove(const QString &key)
{
    values_.remove(key);
    return save();
}

bool PreferencesStore::fail(const QString &reason)
{
    // The result is false on every path, so save() can return this call directly.
    preferencesLog.warning(QStringLiteral("preferences not saved: ") + reason);
    if (onWriteFailed_)
        onWriteFailed_(reason);
    return false;
}

bool PreferencesStore::save()
{
    if (const auto failure = writeFileAtomically(filePath_, QJsonDocument(values_).toJson(QJsonDocument::Indented)))
        return fail(*failure);
    return true;
}

} // namespace tsy::kit
