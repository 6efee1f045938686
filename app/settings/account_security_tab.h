// The Account & security tab: display name, account mode, language, theme, auto-lock,
// password, lock and account deletion. It holds nothing of its own: every control
// shows the signed-in account (or, for the theme, the local preference) and follows
// it whenever it changes.
#pragma once

#include "accounts/accounts_api.h"
#include "platform/cells/cells.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QComboBox;
class QPushButton;

namespace tsy::kit {
class SegmentedChoice;
}

namespace tsy::settings {

class SettingRow;

// The auto-lock durations offered, in minutes. A current value outside the usual ones
// is offered too, in its place, so that the drop-down never shows another duration
// than the one in force.
std::vector<int> autoLockChoices(int current);
QString autoLockLabel(int minutes);

class AccountSecurityTab : public QWidget {
    Q_OBJECT
public:
    explicit AccountSecurityTab(cells::Container &container, QWidget *parent = nullptr);

    QWidget *content() const { return content_; } // hidden unless signed in
    SettingRow *profileRow() const { return profileRow_; }
    QPushButton *editNameButton() const { return editName_; }
    SettingRow *modeRow() const { return modeRow_; }
    kit::SegmentedChoice *languageChoice() const { return language_; }
    kit::SegmentedChoice *themeChoice() const { return theme_; }
    QComboBox *autoLockBox() const { return autoLock_; }
    QPushButton *changePasswordButton() const { return changePassword_; }
    QPushButton *lockButton() const { return lock_; }
    QPushButton *deleteButton() const { return delete_; }

    void editDisplayName();
    void lock();
    void openChangePassword();
    void deleteAccount();

private:
    // Puts the account and the local theme into the controls.
    void showCurrent();
    void chooseLanguage(const QString &code);
    void chooseTheme(const QString &mode);
    void chooseAutoLock(int index);
    void update(QString what, QWidget *control, accounts::AccountUpdate change);

    cells::Container &container_;
    QWidget *content_;
    SettingRow *profileRow_;
    QPushButton *editName_;
    SettingRow *modeRow_;
    kit::SegmentedChoice *language_;
    kit::SegmentedChoice *theme_;
    QComboBox *autoLock_;
    QPushButton *changePassword_;
    QPushButton *lock_;
    QPushButton *delete_;
};

// Deletes the account after the typed word "DELETE" and the password; stops, sending
// nothing, when either is cancelled or the tab is gone meanwhile.
QCoro::Task<> confirmDeleteAccount(QWidget *tab, cells::Container *container, QPushButton *button);

} // namespace tsy::settings
