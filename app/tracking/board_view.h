// The loaded application board: its columns side by side.
#pragma once

#include "platform/cells/cells.h"
#include "tracking/saved_lists_api.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;

namespace tsy::tracking {

class ApplicationBoard;
class BoardCard;
class BoardColumn;

// The loaded board: the columns side by side under a horizontal scroll bar that stays.
class BoardView : public QWidget {
    Q_OBJECT
public:
    BoardView(cells::Container &container, ApplicationBoard *board, const ApplicationBoardData &data,
              QWidget *parent = nullptr);
    void setData(const ApplicationBoardData &data);
    const ApplicationBoardData &data() const { return data_; }
    QList<BoardColumn *> columns() const { return columns_; }
    BoardColumn *column(const QString &status) const;
    QScrollArea *scrollArea() const { return scroll_; }
    // The statuses of the columns that take `item`, in the board's order.
    QStringList acceptingColumns(const BoardItem &item) const;
    // The card of `savedId` wherever it is now, scrolled into sight; null when none.
    BoardCard *cardOf(const QString &savedId) const;

private:
    // Gives the focus to the card of `savedId` and shows it; false when it is not built.
    bool focusCard(const QString &savedId) const;

    cells::Container &container_;
    QPointer<ApplicationBoard> board_;
    ApplicationBoardData data_;
    QScrollArea *scroll_;
    QHBoxLayout *row_;
    QList<BoardColumn *> columns_;
};

} // namespace tsy::tracking
