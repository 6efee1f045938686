// The cards of a paired device: its account's devices (approve a new one with the code it
// shows, revoke one), the conflicts to resolve, and the online account's security (storage,
// two-factor codes, deletion). Each reads its own cell; every action runs as a sync action.
#pragma once

#include "platform/cells/cells.h"
#include "sync/sync_api.h"

#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tsy::kit {
class ListRow;
class SectionCard;
class ToggleSwitch;
} // namespace tsy::kit

namespace tsy::sync {

// "paired · 02/01/2026 03:04", "waiting for approval", "revoked · —".
QString deviceSubtitle(const SyncDevice &device);

class SyncDevicesCard : public QWidget {
    Q_OBJECT
public:
    explicit SyncDevicesCard(cells::Container &container, QWidget *parent = nullptr);
    kit::SectionCard *card() const { return card_; }
    // The rows of the devices shown now, in the order received (an unreadable device's row
    // is not one of them).
    std::vector<kit::ListRow *> rows() const;

private:
    void show(const kit::ItemReads<SyncDevice> &devices);
    void approve(SyncDevice device);
    void revoke(SyncDevice device);
    cells::Container &container_;
    kit::SectionCard *card_;
    QVBoxLayout *list_;
    kit::ItemReads<SyncDevice> devices_;
    std::exception_ptr failure_; // the list's read failed: said after it
};

class SyncConflictsCard : public QWidget {
    Q_OBJECT
public:
    explicit SyncConflictsCard(cells::Container &container, QWidget *parent = nullptr);
    kit::SectionCard *card() const { return card_; }

private:
    void show(const kit::ItemReads<SyncConflict> &conflicts);
    void resolve(std::optional<std::int64_t> id, QString choice, QPushButton *button);
    cells::Container &container_;
    kit::SectionCard *card_;
    QVBoxLayout *list_;
    kit::ItemReads<SyncConflict> conflicts_;
    std::exception_ptr failure_;
};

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
