// The signed-in account at the foot of the sidebar; a click opens the account menu.
#pragma once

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
    // "Synced" or "Local mode".
    QString statusLine() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    accounts::Account account_;
    bool collapsed_ = false;
};

// The first character of the name, upper case; "?" for an empty name.
QString avatarInitial(const QString &displayName);

} // namespace tsy::shell
