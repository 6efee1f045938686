// Where the application stands and where it may go: a chip with the current status, an
// arrow, and one button per move the engine allows (known statuses in their order, then
// the others as received). The card holds no table of moves of its own.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPushButton;

namespace tsy::kit {
class Chip;
}

namespace tsy::tracking {

class StatusCard : public QFrame {
    Q_OBJECT
public:
    StatusCard(QString status, QStringList allowedTransitions, std::function<void(const QString &)> onMove,
               QWidget *parent = nullptr);

    // The codes offered as moves, in the order shown.
    QStringList moves() const { return moves_; }
    QPushButton *moveButton(const QString &code) const;
    kit::Chip *currentChip() const { return chip_; }
    // Off while a move (its picker, then its call) runs.
    void setMovesEnabled(bool enabled);

private:
    QString status_;
    QStringList moves_;
    kit::Chip *chip_;
    QList<QPushButton *> buttons_;
    QPointer<QPushButton> parkedFrom_; // the move button that had the focus while moves are off
};

} // namespace tsy::tracking
