// The account's devices, on a paired device: approve a new one with the code it shows, or
// revoke one. The card reads syncDevicesProvider; every action runs as a sync action.
#pragma once

#include "platform/cells/cells.h"
#include "sync/sync_api.h"

#include <QWidget>

#include <exception>
#include <vector>

class QVBoxLayout;

namespace tsy::kit {
class ListRow;
class SectionCard;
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

} // namespace tsy::sync
