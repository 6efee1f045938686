// The sync server of the double, in memory: online accounts (a password, a verified
// address, two-factor codes), this device's link to one of them and its pairing, the
// account's devices and the conflicts a test sets. Codes sent by e-mail or shown by an
// authenticator app are read by tests through controls, never through the API. Kept across
// restarts (store_files.cpp), the passwords as SHA-256 digests; the answers a control set are not.
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <map>
#include <optional>
#include <vector>

namespace tsy::enginedouble {

class SyncDouble {
public:
    struct Account {
        QString password;
        bool verified = false;
        QString emailCode;            // the last code sent to confirm the address
        QString resetCode;            // the last password-reset code; empty when none was asked
        bool totpEnabled = false;
        QString totpSecret;           // the secret handed out by the last setup
        std::int64_t bytesUsed = 512;
        std::int64_t quotaBytes = 1048576;
        QByteArray passwordDigest; // an account read back from the file knows only this
        bool passwordIs(const QString &text) const;
    };

    // The code an authenticator app shows for this secret.
    static QString totpCodeFor(const QString &secret);

    std::map<QString, Account> accounts; // by e-mail address
    bool linked = false;
    bool paired = false;
    QString email;
    QString serverUrl;
    std::optional<QString> lastPullAt;
    std::int64_t pendingChanges = 0;
    QString deviceCode = QStringLiteral("4821 9034 1177");
    boost::json::array devices;   // the account's devices but this one
    boost::json::array conflicts; // as a control set them
    // When set, GET /sync/status answers this object as it is.
    std::optional<boost::json::object> statusAnswer;
    // When set, GET /sync/account answers this object as it is.
    std::optional<boost::json::object> accountAnswer;
    // The pairing codes of the pending devices, by device id.
    std::map<QString, QString> pairingCodes;

    const Account *linkedAccount() const;
    Account *linkedAccount();
    boost::json::object status() const;
    boost::json::array deviceItems() const;
    // Adds a device waiting for approval with this pairing code; gives its id.
    QString addPendingDevice(const QString &name, const QString &platform, const QString &code);
    // Forgets the link of this device.
    void unlink();

    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot);

private:
    int nextDevice_ = 1;
};

} // namespace tsy::enginedouble
