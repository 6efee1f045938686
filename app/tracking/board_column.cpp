/*
 * Shows the cards of one status as a column and decides whether a dragged card may land there.
 * Enter, move and drop all go through acceptable(), which turns the MIME data into an id, the id
 * into an item, and asks the owner's callback about it. An accepted drop is passed to onDrop_,
 * while refusals are reported to the board; the column does not move cards itself. Its contents
 * are fixed at construction: BoardView builds new columns when the data changes.
 */
#include "tracking/board_column.h"

#include "kit/widgets/unreadable_row.h"
#include "kit/format/count_text.h"
#include "kit/format/labelled.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/item_list_view.h"
#include "platform/text/text.h"
#include "tracking/application_board.h"
#include "tracking/application_vocabulary.h"
#include "tracking/board_card.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tsy::tracking {

namespace {
constexpr int kColumnWidth = 260;
constexpr int kColumnRadius = 14;
constexpr int kHeaderIconSize = 18;
} // namespace

BoardColumn::BoardColumn(cells::Container &container, BoardColumnData column, CanAccept canAccept, OnDrop onDrop,
                         FindItem find, ApplicationBoard *board, QWidget *parent)
    : QFrame(parent), status_(column.status), canAccept_(std::move(canAccept)), onDrop_(std::move(onDrop)),
      find_(std::move(find)), board_(board)
{
    setObjectName(QStringLiteral("BoardColumn:") + status_);
    setFixedWidth(kColumnWidth);
    // Without this Qt sends the column none of the drag events handled below.
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kit::Spacing::item, kit::Spacing::item, kit::Spacing::item, kit::Spacing::item);
    layout->setSpacing(kit::Spacing::item);

    auto *header = new QHBoxLayout;
    header->setSpacing(kit::Spacing::item);
    auto *icon = new kit::IconGlyph(applicationStatusIcon(status_), kHeaderIconSize);
    if (applicationStatusIconMirrored(status_) && layoutDirection() == Qt::RightToLeft)
        icon->setPixmap(icon->pixmap().transformed(QTransform().scale(-1, 1)));
    label_ = kit::styledLabel({}, &kit::TextStyles::titleSmall);
    label_->setObjectName(QStringLiteral("boardColumnLabel"));
    kit::markHeading(label_);
    // Set once: the number stays right because new data comes with a new column.
    count_ = kit::styledLabel(QString::number(column.items.size()), &kit::TextStyles::labelMedium,
                              &kit::ColorScheme::onSurfaceVariant);
    count_->setObjectName(QStringLiteral("boardColumnCount"));
    header->addWidget(icon);
    header->addWidget(label_, 1);
    header->addWidget(count_);
    layout->addLayout(header);

    model_ = new kit::ItemListModel<BoardItem>(this);
    // Either empty_ or list_ is created and the other stays null, so code that uses them tests the
    // pointer first.
    if (column.items.empty()) {
        empty_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
        empty_->setObjectName(QStringLiteral("boardColumnEmpty"));
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setWordWrap(true);
        layout->addWidget(empty_);
        layout->addStretch(1);
    } else {
        std::vector<kit::ItemListModel<BoardItem>::Entry> entries(column.items.begin(), column.items.end());
        // The model is filled before the list gets it, and the language callback below counts its
        // rows.
        model_->reset(std::move(entries));
        list_ = new kit::ItemListView(this);
        list_->setObjectName(QStringLiteral("boardColumnCards"));
        list_->setSpacing(kit::Spacing::item);
        // The cards are the Tab stops; the list around them would be a stop that says nothing.
        list_->setFocusPolicy(Qt::NoFocus);
        QPointer<ApplicationBoard> owner(board);
        // The factory is kept and called later, as rows come into sight. The container is held by
        // reference and has to outlive the list; the board is held by a QPointer, so a card built
        // after the board has gone gets null.
        list_->setModel(model_, [this, &container, owner](int row) -> QWidget * {
            return new BoardCard(container, *model_->item(row), owner);
        });
        layout->addWidget(list_, 1);
    }
    text::onLanguageChanged(this, [this] {
        // An empty status has no label of its own, so the column is named with the text for
        // unreadable items.
        const QString name = status_.isEmpty() ? kit::unreadableItemText() : applicationStatusLabel(text::current(), status_);
        label_->setText(name);
        if (empty_)
            empty_->setText(text::tx("Aucune candidature dans « %1 ». Déplacez une carte ici avec Ctrl+Gauche ou "
                                     "Ctrl+Droite, ou depuis son menu.",
                                     "No application in %1. Move a card here with Ctrl+Left or Ctrl+Right, or from "
                                     "its menu.")
                                .arg(name));
        // The list's spoken name joins status and count, with separate wording for none, one and
        // several: a column of 3 ends in "3 applications".
        if (list_)
            list_->setAccessibleName(name + QStringLiteral(", ")
                                     + kit::countText(model_->rowCount(), {"Aucune candidature", "No applications"},
                                                      {"1 candidature", "1 application"},
                                                      {"%1 candidatures", "%1 applications"}));
        count_->setAccessibleName(kit::labelled({"Candidatures", "Applications"}, count_->text()));
    });
    // paintEvent reads the colours from the current theme, so a repaint is enough to follow a
    // change.
    kit::onThemeChanged(this, [this] { update(); });
}

QList<BoardCard *> BoardColumn::cards() const
{
    QList<BoardCard *> out;
    // An empty column has no list and returns no cards; rows whose widget is not a BoardCard are
    // left out.
    if (list_)
        for (int row : list_->builtRows())
            if (auto *card = qobject_cast<BoardCard *>(list_->rowWidget(row)))
                out << card;
    return out;
}

BoardCard *BoardColumn::cardOf(const QString &savedId)
{
    if (!list_)
        return nullptr;
    // Searches the model rather than the built cards, so an item scrolled out of sight is found
    // too. Scrolling comes before rowWidget because a row out of sight may have no widget yet. The
    // result can still be null if the row is not built at once; BoardView::focusCard then tries
    // again from a zero timer.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (const BoardItem *item = model_->item(row); item && item->id == savedId) {
            list_->scrollToRow(row);
            return qobject_cast<BoardCard *>(list_->rowWidget(row));
        }
    return nullptr;
}

const BoardItem *BoardColumn::acceptable(const QMimeData *data) const
{
    // Null covers three cases: the drag is not a card, the id is unknown to the board, or this
    // column does not take the item. Callers that must tell a refusal from the rest look the id up
    // again. The pointer belongs to whoever supplied find_ and is not to be kept.
    const auto savedId = boardCardFromMime(data);
    if (!savedId)
        return nullptr;
    const BoardItem *item = find_(*savedId);
    return item && canAccept_(*item) ? item : nullptr;
}

void BoardColumn::setHighlighted(bool on)
{
    // Skips the repaint when nothing changes.
    if (on == highlighted_)
        return;
    highlighted_ = on;
    update();
}

void BoardColumn::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptable(event->mimeData())) {
        event->acceptProposedAction();
        setHighlighted(true);
        if (board_)
            board_->leftColumn({});
        return;
    }
    // Qt brings no drop to a column that refused the card: the board remembers where the card
    // is held, so that a drag ending here can say why nothing moved.
    if (const auto savedId = boardCardFromMime(event->mimeData()); savedId && board_)
        if (const BoardItem *item = find_(*savedId))
            board_->heldOverRefusing(*item, this);
    event->ignore();
}

void BoardColumn::dragMoveEvent(QDragMoveEvent *event)
{
    // Asked again at each move, so the answer follows the board's present data and not the one
    // given on entry.
    if (acceptable(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BoardColumn::dragLeaveEvent(QDragLeaveEvent *event)
{
    // Qt ends a drag over a widget with either a leave or a drop, so both handlers take the
    // highlight off.
    setHighlighted(false);
    if (board_)
        board_->leftColumn(status_);
    QFrame::dragLeaveEvent(event);
}

void BoardColumn::dropEvent(QDropEvent *event)
{
    setHighlighted(false);
    const BoardItem *item = acceptable(event->mimeData());
    // Reached when the card was accepted on entry but is no longer so at the drop. The item is
    // looked up anew, because acceptable() gives null for an unknown id as well as for a refusal.
    if (!item) {
        if (const auto savedId = boardCardFromMime(event->mimeData()); savedId && board_)
            if (const BoardItem *refused = find_(*savedId))
                board_->refusedDrop(*refused, status_);
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Kept as the last step: the callback reaches the board, which may replace its columns, so no
    // member is used after it.
    onDrop_(*item);
}

void BoardColumn::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &scheme = kit::currentTheme().scheme;
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), kColumnRadius, kColumnRadius);
    // The panel is filled before the base class paints, so the frame's own drawing stays on top.
    painter.fillPath(panel, highlighted_ ? scheme.primaryContainer : scheme.surfaceContainer);
    QFrame::paintEvent(event);
}

} // namespace tsy::tracking
