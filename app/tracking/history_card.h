// The application's history of status changes, and the reminders the engine has scheduled.
#pragma once

#include "platform/text/text.h"
#include "tracking/tracking_api.h"

#include <QFrame>

#include <vector>

class QLabel;

namespace tsy::tracking {

class HistoryCard : public QFrame {
    Q_OBJECT
public:
    HistoryCard(kit::ItemReads<HistoryEntry> history, kit::ItemReads<Reminder> reminders, QWidget *parent = nullptr);

    // "<changed_at> · <note>": the note's part only when there is one (an empty one still
    // adds the separator).
    static QString entryDetails(const text::AppLocalizations &l, const HistoryEntry &entry);
    // "<remind_at> · J-<offset_days> · <status>", each part empty when missing.
    static QString reminderText(const text::AppLocalizations &l, const Reminder &reminder);

    QList<QLabel *> statusLabels() const { return statusLabels_; }
    QList<QLabel *> reminderLines() const { return reminderLines_; }

private:
    std::vector<HistoryEntry> history_;
    std::vector<Reminder> reminders_;
    QList<QLabel *> statusLabels_;
    QList<QLabel *> detailLabels_;
    QList<QLabel *> reminderLines_;
};

} // namespace tsy::tracking
