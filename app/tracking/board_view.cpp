#include "tracking/board_view.h"

#include "kit/theme/spacing.h"
#include "tracking/application_board.h"
#include "tracking/board_card.h"
#include "tracking/board_column.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tsy::tracking {

BoardView::BoardView(cells::Container &container, ApplicationBoard *board, const ApplicationBoardData &data,
                     QWidget *parent)
    : QWidget(parent), container_(container), board_(board)
{
    setObjectName(QStringLiteral("BoardView"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("boardScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("boardContent"));
    row_ = new QHBoxLayout(content);
    row_->setContentsMargins(kit::Spacing::page, kit::Spacing::page, kit::Spacing::page, kit::Spacing::page);
    row_->setSpacing(kit::Spacing::field);
    row_->setAlignment(Qt::AlignLeft);
    scroll_->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    setData(data);
}

void BoardView::setData(const ApplicationBoardData &data)
{
    // A card that has the focus keeps it, wherever the new board puts it (its new column after
    // a move): given to the new card before the old one goes, it never falls to the sidebar.
    // The window's focus, not the application's: the window may be inactive for the moment
    // (a menu just closed, the user elsewhere), and gets it back on its return.
    QString focusedId;
    for (QWidget *w = window()->focusWidget(); w && isAncestorOf(w); w = w->parentWidget())
        if (auto *card = qobject_cast<BoardCard *>(w)) {
            focusedId = card->item().id;
            break;
        }
    data_ = data;
    // The scroll position stays: only the columns are made again.
    const QList<BoardColumn *> old = std::exchange(columns_, {});
    for (const BoardColumnData &columnData : data_.columns) {
        const QString status = columnData.status;
        auto *column = new BoardColumn(
            container_, columnData, [this, status](const BoardItem &item) { return data_.accepts(item, status); },
            [this, status](const BoardItem &item) {
                if (board_)
                    board_->dropped(item, status);
            },
            [this](const QString &savedId) { return data_.find(savedId); }, board_, scroll_->widget());
        columns_ << column;
        row_->addWidget(column);
    }
    if (!focusedId.isEmpty()) {
        // Laid out now, so that the card's column builds the rows in sight.
        for (BoardColumn *column : columns_)
            column->show();
        row_->activate();
        if (!focusCard(focusedId))
            QTimer::singleShot(0, this, [this, focusedId] { focusCard(focusedId); });
    }
    for (BoardColumn *column : old)
        delete column;
}

BoardCard *BoardView::cardOf(const QString &savedId) const
{
    for (BoardColumn *column : columns_)
        if (BoardCard *card = column->cardOf(savedId))
            return card;
    return nullptr;
}

bool BoardView::focusCard(const QString &savedId) const
{
    BoardCard *card = cardOf(savedId);
    if (!card)
        return false;
    card->setFocus(Qt::OtherFocusReason);
    scroll_->ensureWidgetVisible(card, 0, 0);
    return true;
}

QStringList BoardView::acceptingColumns(const BoardItem &item) const
{
    QStringList out;
    for (const BoardColumnData &column : data_.columns)
        if (data_.accepts(item, column.status))
            out << column.status;
    return out;
}

BoardColumn *BoardView::column(const QString &status) const
{
    for (BoardColumn *column : columns_)
        if (column->status() == status)
            return column;
    return nullptr;
}

} // namespace tsy::tracking
