// The Board tab of the saved screen: the applications as columns by status, in the
// engine's order. A card is dragged to another column to move its application; a column
// accepts it only when the engine's transition table lists that column's status as a move
// from the card's status. The move (its date picker for "submitted", then the POST) starts
// once the drag has ended, never inside the drop event. A card let go over a column that
// refuses it says where it may go instead. The keyboard moves a focused card too: its menu
// ("Move to…", the context-menu key or Shift+F10) lists the columns that take it, and
// Ctrl+Left / Ctrl+Right move it to the nearest such column that way; both go the drop's way.
#pragma once

#include "platform/cells/cells.h"
#include "platform/text/text.h"
#include "tracking/board_card.h"
#include "tracking/board_column.h"
#include "tracking/board_view.h"
#include "tracking/saved_lists_api.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tsy::kit {
class AsyncView;
} // namespace tsy::kit

namespace tsy::tracking {

// What the board says when `item` is let go over the column of `columnStatus`, which refuses
// it: the statuses the card may move to by the board's table (in the status order), or that
// it may move nowhere from its status.
QString refusedMoveText(const text::AppLocalizations &l, const ApplicationBoardData &board, const BoardItem &item,
                        const QString &columnStatus);

class ApplicationBoard : public QWidget {
    Q_OBJECT
public:
    explicit ApplicationBoard(cells::Container &container, QWidget *parent = nullptr);

    kit::AsyncView *asyncView() const { return view_; }
    // The loaded board; null while loading or after a failure.
    BoardView *boardView() const;

    // Drops `item` on the column of `status`: the move starts once the drag has ended.
    void dropped(const BoardItem &item, const QString &status);
    // The pointer's drag began or ended (a card of this board).
    void dragStarted();
    void dragEnded();
    // The card is held over `column`, which refuses it (a drag that ends there tells why), or
    // it came to a column that takes it ("") or left the column of `status`.
    void heldOverRefusing(const BoardItem &item, BoardColumn *column);
    void leftColumn(const QString &status);
    // The card was let go over the column of `status`, which refuses it: the message says
    // which moves the card allows.
    void refusedDrop(const BoardItem &item, const QString &status);
    // The move itself: the date picker for "submitted", then the POST; on success the board
    // and the saved lists are fetched again and the move is said, on failure the error snackbar.
    void moveBoardItem(BoardItem item, QString status);

    // The keyboard's moves of a focused card, which take the drop's way. The menu lists the
    // columns that take it (or says that none does); `towardEnd` picks the nearest column that
    // takes it after the card's own in the board's order (before it when false).
    void openMoveMenu(BoardCard *card);
    void moveToward(const BoardItem &item, bool towardEnd);
    // The menu opened last, while it lives.
    QMenu *moveMenu() const { return menu_; }

private:
    struct PendingMove {
        BoardItem item;
        QString status;
    };
    void startPending();

    cells::Container &container_;
    kit::AsyncView *view_;
    std::optional<PendingMove> pending_;
    struct RefusedHold {
        BoardItem item;
        QPointer<BoardColumn> column;
    };
    std::optional<RefusedHold> refusedOver_;
    bool dragging_ = false;
    QPointer<QMenu> menu_;
};

} // namespace tsy::tracking
