// The signed-in account at the foot of the sidebar; a click opens the account menu.
#pragma once

#include <functional>

#include "accounts/auth_state.h"

#include <QAbstractButton>

namespace tsy::shell {

class AccountBadge : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccountBadge(QWidget *parent = nullptr);
    void setAccount(const accounts::Account &account);
    void setCollapsed(bool collapsed);
    const accounts::Account &account() const { return account_; }
    // "Synced" or "Local mode"; while a lock or a sign-out runs, what it is doing.
    QString statusLine() const;
    // Shown in place of the status line (and announced) while an action on the session runs.
    void setBusyText(std::function<QString()> busyText);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    accounts::Account account_;
    bool collapsed_ = false;
    std::function<QString()> busyText_;
};

// The first character of the name, upper case; "?" for an empty name.
QString avatarInitial(const QString &displayName);

} // namespace tsy::shell
