// The two cards of a linked device: its sync status (with Sync now and the unlink), and,
// until it is paired, the code another device approves it with.
#pragma once

#include "platform/cells/cells.h"
#include "sync/sync_api.h"

#include "kit/pageparts/frames.h"

class QLabel;
class QPushButton;

namespace tsy::sync {

// "No pending change", "1 change waiting to be sent", "7 changes waiting to be sent".
QString pendingChangesText(std::int64_t count);

class SyncStatusCard : public QWidget {
    Q_OBJECT
public:
    SyncStatusCard(cells::Container &container, SyncStatus status, QWidget *parent = nullptr);
    QPushButton *syncNowButton() const { return syncNow_; }
    QPushButton *unlinkButton() const { return unlink_; }
    QLabel *serverLine() const { return server_; }
    QLabel *lastSyncLine() const { return lastSync_; }
    QLabel *pendingLine() const { return pending_; }
    kit::SectionCard *card() const { return card_; }

private:
    void unlinkDevice();
    cells::Container &container_;
    SyncStatus status_;
    kit::SectionCard *card_;
    QPushButton *syncNow_;
    QPushButton *unlink_;
    QLabel *server_;
    QLabel *lastSync_;
    QLabel *pending_;
};

class PairingCard : public QWidget {
    Q_OBJECT
public:
    PairingCard(cells::Container &container, SyncStatus status, QWidget *parent = nullptr);
    QLabel *codeLabel() const { return code_; }
    QPushButton *copyButton() const { return copy_; }
    QPushButton *checkButton() const { return check_; }
    kit::SectionCard *card() const { return card_; }

private:
    QString codeText_;
    kit::SectionCard *card_;
    QLabel *code_;
    QPushButton *copy_;
    QPushButton *check_;
};

} // namespace tsy::sync
