#include "kit/settings/preferences.h"

#include "platform/logging/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace tsy::kit {
namespace {
const log::Logger logger(QStringLiteral("settings"));
}

PreferencesStore::PreferencesStore(QString filePath) : filePath_(std::move(filePath))
{
    QFile file(filePath_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        logger.warning(QStringLiteral("preferences unreadable: ") + file.errorString());
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        logger.warning(QStringLiteral("preferences malformed, starting from defaults: ") + error.errorString());
        return;
    }
    values_ = doc.object();
}

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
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

bool PreferencesStore::save()
{
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        logger.warning(QStringLiteral("preferences not saved: ") + file.errorString());
        return false;
    }
    file.write(QJsonDocument(values_).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        logger.warning(QStringLiteral("preferences not saved: ") + file.errorString());
        return false;
    }
    return true;
}

} // namespace tsy::kit
