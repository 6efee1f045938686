// The card of one journal entry: what happened, why, and, for an attempt left to the user,
// the packet and the three ways to settle it. Its buttons stay off while its settling is on
// its way (even in a card drawn anew meanwhile), so a second press sends nothing twice.
#pragma once

#include "automation/automation_api.h"
#include "platform/cells/cells.h"

#include <QFrame>
#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

class QAbstractButton;
class QPushButton;

namespace tsy::automation {

// The attempts whose settling is being sent, shared by the cards of one tab.
using SettlingIds = std::shared_ptr<QSet<QString>>;

class JournalEntryCard : public QFrame {
    Q_OBJECT
public:
    JournalEntryCard(cells::Container &container, JournalEntry entry, SettlingIds settling, QWidget *host,
                     QWidget *parent = nullptr);

    const JournalEntry &entry() const { return entry_; }
    // The packet button (when there is one) and the three resolution buttons, in order.
    const std::vector<QPushButton *> &buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setSettling(bool settling);
    cells::Container &container_;
    JournalEntry entry_;
    SettlingIds settling_;
    QPointer<QWidget> host_;
    std::vector<QPushButton *> buttons_;
};

// POST the resolution of the attempt, then the journal and the status read again, "Updated".
// Runs for `card`; its buttons are off meanwhile.
// `settling` holds the id while the request is on its way, whatever becomes of the card.
void resolveAttempt(QWidget *card, QWidget *host, cells::Container &container, QString id, QString resolution,
                    std::vector<QAbstractButton *> buttons, SettlingIds settling);

} // namespace tsy::automation
