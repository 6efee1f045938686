// The local preferences: a small typed key-value store kept as one JSON file in
// the data folder. Every write replaces the file atomically, so a crash in the
// middle of a write never leaves half a file behind.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tsy::kit {

class PreferencesStore {
public:
    // Reads the file now. A missing, unreadable or malformed file gives an empty store.
    explicit PreferencesStore(QString filePath);

    const QString &filePath() const { return filePath_; }

    // Each key is read on its own: a value of another type counts as absent.
    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;

    // Store the value and rewrite the file. False (and a WARNING on the "settings"
    // logger) when the file could not be written; the value stays in memory.
    bool setString(const QString &key, const QString &value);
    bool setBool(const QString &key, bool value);
    bool remove(const QString &key);

private:
    bool save();

    QString filePath_;
    QJsonObject values_;
};

} // namespace tsy::kit
