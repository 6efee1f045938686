// The local preferences: a small typed key-value store kept as one JSON file in
// the data folder. Every write replaces the file atomically and only once every
// byte is written, so a crash or a full disk in the middle of a write never leaves
// half a file behind: the previous file stays as it was.
#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace tsy::kit {

class PreferencesStore {
public:
    // Reads the file now. A missing, unreadable or malformed file gives an empty store;
    // a malformed one is first kept beside it as "<name>.corrupt" (once), so the next
    // write does not lose what it held.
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

    // Called with the reason after every write that failed.
    void setWriteFailedHandler(std::function<void(const QString &reason)> handler) { onWriteFailed_ = std::move(handler); }

private:
    bool save();
    bool fail(const QString &reason);
    void keepCorruptCopy();

    QString filePath_;
    QJsonObject values_;
    std::function<void(const QString &)> onWriteFailed_;
};

} // namespace tsy::kit
