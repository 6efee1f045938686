// The online account's security, on a paired device: the storage used on the server,
// two-factor codes (TOTP) and the account's deletion. The card reads onlineAccountProvider;
// every action runs as a sync action.
#pragma once

#include "platform/cells/cells.h"
#include "sync/sync_api.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tsy::kit {
class SectionCard;
class ToggleSwitch;
} // namespace tsy::kit

namespace tsy::sync {

class AccountSecurityCard : public QWidget {
    Q_OBJECT
public:
    explicit AccountSecurityCard(cells::Container &container, QWidget *parent = nullptr);
    kit::SectionCard *card() const { return card_; }
    QLabel *storageLine() const { return storage_; }
    kit::ToggleSwitch *totpSwitch() const { return switch_; }
    QPushButton *deleteButton() const { return delete_; }
    QWidget *errorPanel() const { return error_; }

private:
    void show(const cells::AsyncValue<OnlineAccount> &value);
    void turnOn();
    void turnOff();
    void deleteAccount();
    cells::Container &container_;
    kit::SectionCard *card_;
    QLabel *storage_;
    kit::ToggleSwitch *switch_;
    QPushButton *delete_;
    QWidget *error_ = nullptr;
    QVBoxLayout *errorBox_;
    std::optional<OnlineAccount> account_;
};

} // namespace tsy::sync
