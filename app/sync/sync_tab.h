// The Sync tab of the settings screen: the online account panel while this device is not
// linked; once it is, the status card and either the pairing card or the cards of a paired
// device (its devices, the conflicts while there are any, the account's security).
#pragma once

#include "platform/cells/cells.h"

#include <QWidget>

namespace tsy::kit {
class AsyncView;
}

namespace tsy::sync {

struct SyncStatus;

class SyncTab : public QWidget {
    Q_OBJECT
public:
    explicit SyncTab(cells::Container &container, QWidget *parent = nullptr);
    kit::AsyncView *view() const { return view_; }

private:
    QWidget *build(const SyncStatus &status);
    cells::Container &container_;
    kit::AsyncView *view_;
};

} // namespace tsy::sync
