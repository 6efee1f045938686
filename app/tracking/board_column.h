// A column of the application board: the cards of one status, and where a dragged card
// lands when the column takes it.
#pragma once

#include "kit/widgets/item_list_model.h"
#include "platform/cells/cells.h"
#include "tracking/saved_lists_api.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>

class QLabel;
class QMimeData;

namespace tsy::kit {
class ItemListView;
} // namespace tsy::kit

namespace tsy::tracking {

class ApplicationBoard;
class BoardCard;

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

} // namespace tsy::tracking
