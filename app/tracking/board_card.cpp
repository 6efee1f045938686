/*
 * Shows one saved opportunity on the board and turns mouse and key input into opening, dragging or
 * moving it. A left press is remembered in pressed_ and pressedAt_, then becomes either a drag,
 * once the pointer has gone far enough, or a click on release. The drag carries the item's id as
 * MIME data, which the column reads back with boardCardFromMime. Moves are left to the board,
 * reached through a pointer that may be null. Title and deadline are placed by hand, so
 * heightForWidth, sizeHint and resizeEvent have to agree on margins and gap.
 */
#include "tracking/board_card.h"

#include "kit/format/formatters.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/push_over.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/clamped_text.h"
#include "platform/text/text.h"
#include "tracking/application_board.h"
#include "tracking/application_vocabulary.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>

namespace tsy::tracking {

namespace {
constexpr int kDragCopyWidth = 240;
constexpr qreal kLeftBehindOpacity = 0.4;
} // namespace

QMimeData *boardCardMimeData(const BoardItem &item)
{
    auto *data = new QMimeData;
    data->setData(kBoardCardMimeType, item.id.toUtf8());
    return data;
}

std::optional<QString> boardCardFromMime(const QMimeData *data)
{
    // Nothing comes back for null data or a drag of another type, so a column can tell a foreign
    // drag from a card.
    if (!data || !data->hasFormat(kBoardCardMimeType))
        return std::nullopt;
    return QString::fromUtf8(data->data(kBoardCardMimeType));
}

BoardCard::BoardCard(cells::Container &container, BoardItem item, ApplicationBoard *board, QWidget *parent)
    : kit::Card(parent), container_(container), item_(std::move(item)), board_(board)
{
    setObjectName(QStringLiteral("BoardCard"));
    if (draggable())
        setCursor(Qt::OpenHandCursor);
    setOnActivate([this] { open(); });
    // The title over the deadline, placed by the card itself: a layout would ask the title
    // for its width on one line, shaping every new title once more than its lines need.
    title_ = new kit::ClampedText(item_.title, 3, kit::textStylesOf().titleSmall,
                                  [] { return kit::currentTheme().scheme.onSurface; }, this);
    deadline_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
    deadline_->setObjectName(QStringLiteral("boardCardDeadline"));
    text::onLanguageChanged(this, [this] {
        // The date is set before the accessible name, which reads it back from the label.
        deadline_->setText(kit::formatDate(text::current(), item_.deadlineOn));
        setAccessibleName(item_.title + QStringLiteral(", ") + deadline_->text());
        if (draggable())
            setAccessibleDescription(text::tx("Ctrl+Gauche ou Ctrl+Droite pour la déplacer, Maj+F10 pour le menu",
                                              "Ctrl+Left or Ctrl+Right to move it, Shift+F10 for its menu"));
    });
}

namespace {
// Padding inside the frame's own contents margins; measuring and placing share it, or the text
// would be cut or float.
const QMargins kInside(kit::Spacing::field, kit::Spacing::field, kit::Spacing::field, kit::Spacing::field);
} // namespace

int BoardCard::heightForWidth(int width) const
{
    const QMargins m = contentsMargins() + kInside;
    // Kept at 1 or more, so a card narrower than its margins still asks the title for a valid
    // width.
    const int inner = std::max(1, width - m.left() - m.right());
    return m.top() + m.bottom() + title_->heightForWidth(inner) + kit::Spacing::dense + deadline_->sizeHint().height();
}

QSize BoardCard::sizeHint() const
{
    const QMargins m = contentsMargins() + kInside;
    // The wider of the two texts sets the width, and the height is then worked out for that same
    // width.
    const int inner = std::max(title_->sizeHint().width(), deadline_->sizeHint().width());
    return QSize(inner + m.left() + m.right(), heightForWidth(inner + m.left() + m.right()));
}

void BoardCard::resizeEvent(QResizeEvent *event)
{
    kit::Card::resizeEvent(event);
    const QRect inner = contentsRect().marginsRemoved(kInside);
    const int titleHeight = title_->heightForWidth(std::max(1, inner.width()));
    title_->setGeometry(inner.left(), inner.top(), inner.width(), titleHeight);
    deadline_->setGeometry(inner.left(), inner.top() + titleHeight + kit::Spacing::dense, inner.width(),
                           deadline_->sizeHint().height());
}

void BoardCard::setLeftBehind(bool leftBehind)
{
    if (!leftBehind) {
        // Qt deletes the installed effect here, so a new one is made for the next drag.
        setGraphicsEffect(nullptr);
        return;
    }
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(kLeftBehindOpacity);
    setGraphicsEffect(fade);
}

void BoardCard::open() { kit::pushOver(container_, kit::locations::savedItem(item_.id)); }

void BoardCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressedAt_ = event->position().toPoint();
    }
    kit::Card::mousePressEvent(event);
}

void BoardCard::mouseMoveEvent(QMouseEvent *event)
{
    // Below the platform's drag distance the press stays a possible click, so a slightly shaky
    // hand still opens the card.
    if (pressed_ && draggable() && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag: startDrag blocks until the drop, and the card may be gone when
        // it returns, so nothing is touched after it.
        pressed_ = false;
        startDrag();
        return;
    }
    kit::Card::mouseMoveEvent(event);
}

void BoardCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Worked out before pressed_ is cleared; a release outside the card or after a drag does not
    // count as a click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) {
        activate();
        return;
    }
    // Not the card's own click: the release of a drag, or of a press that began elsewhere.
    QFrame::mouseReleaseEvent(event);
}

void BoardCard::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is dropped because macOS sets it on arrow keys too, which would make the
    // exact comparison with Ctrl fail.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The second argument is true for a step forward in the board's order. Left to right, Right
    // gives true == true, forward; right to left, Right gives true == false, backward, and Left
    // gives false == false, forward.
    if (board_ && modifiers == Qt::ControlModifier && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        // Left and right as the user sees them: right to left, the board's order runs leftwards.
        board_->moveToward(item_, (event->key() == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight));
        return;
    }
    if (board_ && (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier))) {
        board_->openMoveMenu(this);
        return;
    }
    kit::Card::keyPressEvent(event);
}

void BoardCard::contextMenuEvent(QContextMenuEvent *event)
{
    if (board_)
        board_->openMoveMenu(this);
    // Accepted even without a board, so the event does not travel on to the parent widget.
    event->accept();
}

void BoardCard::startDrag()
{
    // drag->exec runs a nested event loop, in which the board may rebuild its columns and delete
    // this card. Both pointers are locals for that reason: after exec, board_ itself could no
    // longer be read.
    QPointer<BoardCard> self(this);
    QPointer<ApplicationBoard> board = board_;
    // The pointer carries a copy of the card 240 wide, raised; the card left behind fades.
    const QPixmap shot = grab();
    const qreal ratio = shot.devicePixelRatio();
    // The grabbed pixmap counts device pixels. At ratio 2 a card 200 wide gives 400 pixels; the
    // copy is scaled to 480 and, with the ratio set, shows 240 wide.
    const int logicalWidth = int(shot.width() / ratio);
    QPixmap copy = shot.scaledToWidth(int(kDragCopyWidth * ratio), Qt::SmoothTransformation);
    copy.setDevicePixelRatio(ratio);
    auto *drag = new QDrag(this);
    drag->setMimeData(boardCardMimeData(item_));
    drag->setPixmap(copy);
    // The press point is scaled with the copy, so the pointer holds the same spot: on a card 200
    // wide, a press at x = 50 becomes 50 * 240 / 200 = 60.
    drag->setHotSpot(pressedAt_ * (logicalWidth > 0 ? qreal(kDragCopyWidth) / logicalWidth : 1.0));
    setLeftBehind(true);
    if (board)
        board->dragStarted();
    // Qt runs the pointer's drag to its end here; the move waits until it has.
    drag->exec(Qt::MoveAction);
    if (self)
        self->setLeftBehind(false);
    if (board)
        board->dragEnded();
}

} // namespace tsy::tracking
