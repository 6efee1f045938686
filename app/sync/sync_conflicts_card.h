// The conflicts to resolve, on a paired device: for each item changed on two devices, keep
// this device's version or take the other one. The card reads syncConflictsProvider; every
// choice runs as a sync action.
#pragma once

#include "platform/cells/cells.h"
#include "sync/sync_api.h"

#include <QWidget>

#include <cstdint>
#include <exception>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tsy::kit {
class SectionCard;
}

namespace tsy::sync {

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
    std::exception_ptr failure_; // the list's read failed: said after it
};

} // namespace tsy::sync
