// The Board tab of the saved screen: the applications as columns by status, in the
// engine's order. A card is dragged to another column to move its application; a column
// accepts it only when the engine's transition table lists that column's status as a move
// from the card's status. The move (its date picker for "submitted", then the POST) starts
// once the drag has ended, never inside the drop event. A card let go over a column that
// refuses it says where it may go instead. The keyboard moves a focused card too: its menu
// ("Move to…", the context-menu key or Shift+F10) lists the columns that take it, and
// Ctrl+Left / Ctrl+Right move it to the nearest such column that way; both go the drop's way.
#pragma once

#include "kit/widgets/item_list_model.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"
#include "tracking/saved_lists_api.h"

#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMimeData;
class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

namespace tsy::kit {
class AsyncView;
class ClampedText;
class ItemListView;
} // namespace tsy::kit

namespace tsy::tracking {

// The drag's data: the saved opportunity's id under the board's own type.
inline const QString kBoardCardMimeType = QStringLiteral("application/x-tessaryn-board-card");
QMimeData *boardCardMimeData(const BoardItem &item);
std::optional<QString> boardCardFromMime(const QMimeData *data);

class ApplicationBoard;

// What the board says when `item` is let go over the column of `columnStatus`, which refuses
// it: the statuses the card may move to by the board's table (in the status order), or that
// it may move nowhere from its status.
QString refusedMoveText(const text::AppLocalizations &l, const ApplicationBoardData &board, const BoardItem &item,
                        const QString &columnStatus);

// One card: the title on at most three lines and the deadline. A click opens the sheet;
// a card with an application id is dragged at once with the pointer, or moved with the keys.
class BoardCard : public QFrame {
    Q_OBJECT
public:
    BoardCard(cells::Container &container, BoardItem item, ApplicationBoard *board, QWidget *parent = nullptr);
    const BoardItem &item() const { return item_; }
    bool draggable() const { return !item_.applicationId.isEmpty(); }
    void open();
    // Drawn faded while the pointer carries its copy.
    void setLeftBehind(bool leftBehind);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void startDrag();

    cells::Container &container_;
    BoardItem item_;
    QPointer<ApplicationBoard> board_;
    kit::ClampedText *title_;
    QLabel *deadline_;
    QPoint pressedAt_;
    bool pressed_ = false;
};

// One column: its header (icon, label, count), its cards or, empty, what it holds and how a
// card comes there. The cards scroll inside the column, and only those in sight are built;
// the cards are the Tab stops, not the list that holds them.
class BoardColumn : public QFrame {
    Q_OBJECT
public:
    using CanAccept = std::function<bool(const BoardItem &)>;
    using OnDrop = std::function<void(const BoardItem &)>;
    using FindItem = std::function<const BoardItem *(const QString &savedId)>;

    BoardColumn(cells::Container &container, BoardColumnData column, CanAccept canAccept, OnDrop onDrop, FindItem find,
                ApplicationBoard *board, QWidget *parent = nullptr);

    const QString &status() const { return status_; }
    bool highlighted() const { return highlighted_; }
    int itemCount() const { return model_->rowCount(); }
    // The cards built now (those in sight), in order.
    QList<BoardCard *> cards() const;
    kit::ItemListView *list() const { return list_; }
    QLabel *countLabel() const { return count_; }
    QLabel *emptyLabel() const { return empty_; }
    // The built card of `savedId`, scrolled into sight; null when the column does not hold it.
    BoardCard *cardOf(const QString &savedId);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const BoardItem *acceptable(const QMimeData *data) const;
    void setHighlighted(bool on);

    QString status_;
    CanAccept canAccept_;
    OnDrop onDrop_;
    FindItem find_;
    QPointer<ApplicationBoard> board_;
    kit::ItemListModel<BoardItem> *model_;
    kit::ItemListView *list_ = nullptr;
    QLabel *label_;
    QLabel *count_;
    QLabel *empty_ = nullptr;
    bool highlighted_ = false;
};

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
