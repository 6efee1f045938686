#include "tracking/application_board.h"

#include "kit/format/labelled.h"
#include "kit/actions/action_text.h"
#include "kit/format/count_text.h"
#include "kit/a11y/accessibility.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/pickers.h"
#include "kit/format/formatters.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/icons.h"
#include "kit/pageparts/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/clamped_text.h"
#include "kit/widgets/item_list_view.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/application_vocabulary.h"
#include "tracking/sheet_action.h"
#include "tracking/tracking_api.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tsy::tracking {

namespace {
constexpr int kColumnWidth = 260;
constexpr int kColumnRadius = 14;
constexpr int kDragCopyWidth = 240;
constexpr int kHeaderIconSize = 18;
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
    if (!data || !data->hasFormat(kBoardCardMimeType))
        return std::nullopt;
    return QString::fromUtf8(data->data(kBoardCardMimeType));
}

// --- the card

BoardCard::BoardCard(cells::Container &container, BoardItem item, ApplicationBoard *board, QWidget *parent)
    : QFrame(parent), container_(container), item_(std::move(item)), board_(board)
{
    setObjectName(QStringLiteral("BoardCard"));
    setProperty(kit::kVariant, "card");
    setFocusPolicy(Qt::StrongFocus);
    setCursor(draggable() ? Qt::OpenHandCursor : Qt::PointingHandCursor);
    kit::a11y::setKind(this, kit::a11y::Kind::button);
    kit::a11y::setPressAction(this, [this] { open(); });
    title_ = new kit::ClampedText(item_.title, 3, kit::textStylesOf().titleSmall,
                                  [] { return kit::currentTheme().scheme.onSurface; });
    deadline_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    deadline_->setObjectName(QStringLiteral("boardCardDeadline"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kit::Spacing::field, kit::Spacing::field, kit::Spacing::field, kit::Spacing::field);
    column->setSpacing(kit::Spacing::dense);
    column->addWidget(title_);
    column->addWidget(deadline_);
    text::onLanguageChanged(this, [this] {
        deadline_->setText(kit::formatDate(text::current(), item_.deadlineOn));
        setAccessibleName(item_.title + QStringLiteral(", ") + deadline_->text());
        if (draggable())
            setAccessibleDescription(text::tx("Ctrl+Gauche ou Ctrl+Droite pour la déplacer, Maj+F10 pour le menu",
                                              "Ctrl+Left or Ctrl+Right to move it, Shift+F10 for its menu"));
    });
}

int BoardCard::heightForWidth(int width) const
{
    const QMargins m = contentsMargins() + layout()->contentsMargins();
    const int inner = std::max(1, width - m.left() - m.right());
    return m.top() + m.bottom() + title_->heightForWidth(inner) + layout()->spacing() + deadline_->sizeHint().height();
}

void BoardCard::setLeftBehind(bool leftBehind)
{
    if (!leftBehind) {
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
    QFrame::mousePressEvent(event);
}

void BoardCard::mouseMoveEvent(QMouseEvent *event)
{
    if (pressed_ && draggable() && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        pressed_ = false;
        startDrag();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void BoardCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) {
        open();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void BoardCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (board_ && modifiers == Qt::ControlModifier && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        // Left and right as the user sees them: right to left, the board's order runs leftwards.
        board_->moveToward(item_, (event->key() == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight));
        return;
    }
    if (board_ && (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier))) {
        board_->openMoveMenu(this);
        return;
    }
    QFrame::keyPressEvent(event);
}

void BoardCard::contextMenuEvent(QContextMenuEvent *event)
{
    if (board_)
        board_->openMoveMenu(this);
    event->accept();
}

void BoardCard::startDrag()
{
    QPointer<BoardCard> self(this);
    QPointer<ApplicationBoard> board = board_;
    // The pointer carries a copy of the card 240 wide, raised; the card left behind fades.
    const QPixmap shot = grab();
    const qreal ratio = shot.devicePixelRatio();
    const int logicalWidth = int(shot.width() / ratio);
    QPixmap copy = shot.scaledToWidth(int(kDragCopyWidth * ratio), Qt::SmoothTransformation);
    copy.setDevicePixelRatio(ratio);
    auto *drag = new QDrag(this);
    drag->setMimeData(boardCardMimeData(item_));
    drag->setPixmap(copy);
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

QString refusedMoveText(const text::AppLocalizations &l, const ApplicationBoardData &board, const BoardItem &item,
                        const QString &columnStatus)
{
    const QString target = applicationStatusLabel(l, columnStatus);
    const QString from = item.status ? applicationStatusLabel(l, *item.status) : QString();
    QStringList allowed;
    if (item.status)
        if (const auto moves = board.transitions.find(*item.status); moves != board.transitions.end())
            for (const QString &code : orderedTransitions(moves->second))
                allowed << applicationStatusLabel(l, code);
    if (!item.status || item.status->isEmpty())
        return l.pick("Cette candidature ne peut pas passer à « %1 » : son statut n'est pas connu.",
                      "This application cannot move to “%1”: its status is not known.")
            .arg(target);
    if (allowed.isEmpty())
        return l.pick("Cette candidature ne peut pas passer à « %1 » : aucun changement n'est possible depuis « %2 ».",
                      "This application cannot move to “%1”: no move is allowed from “%2”.")
            .arg(target, from);
    return l.pick("Cette candidature ne peut pas passer de « %1 » à « %2 ». Possibles : %3.",
                  "This application cannot move from “%1” to “%2”. Allowed: %3.")
        .arg(from, target, allowed.join(QStringLiteral(", ")));
}

// --- the column

BoardColumn::BoardColumn(cells::Container &container, BoardColumnData column, CanAccept canAccept, OnDrop onDrop,
                         FindItem find, ApplicationBoard *board, QWidget *parent)
    : QFrame(parent), status_(column.status), canAccept_(std::move(canAccept)), onDrop_(std::move(onDrop)),
      find_(std::move(find)), board_(board)
{
    setObjectName(QStringLiteral("BoardColumn:") + status_);
    setFixedWidth(kColumnWidth);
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
    count_ = kit::styledLabel(QString::number(column.items.size()), &kit::TextStyles::labelMedium,
                              &kit::ColorScheme::onSurfaceVariant);
    count_->setObjectName(QStringLiteral("boardColumnCount"));
    header->addWidget(icon);
    header->addWidget(label_, 1);
    header->addWidget(count_);
    layout->addLayout(header);

    model_ = new kit::ItemListModel<BoardItem>(this);
    if (column.items.empty()) {
        empty_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
        empty_->setObjectName(QStringLiteral("boardColumnEmpty"));
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setWordWrap(true);
        layout->addWidget(empty_);
        layout->addStretch(1);
    } else {
        std::vector<kit::ItemListModel<BoardItem>::Entry> entries(column.items.begin(), column.items.end());
        model_->reset(std::move(entries));
        list_ = new kit::ItemListView;
        list_->setObjectName(QStringLiteral("boardColumnCards"));
        list_->setSpacing(kit::Spacing::item);
        // The cards are the Tab stops; the list around them would be a stop that says nothing.
        list_->setFocusPolicy(Qt::NoFocus);
        QPointer<ApplicationBoard> owner(board);
        list_->setModel(model_, [this, &container, owner](int row) -> QWidget * {
            return new BoardCard(container, *model_->item(row), owner);
        });
        layout->addWidget(list_, 1);
    }
    text::onLanguageChanged(this, [this] {
        const QString name = applicationStatusLabel(text::current(), status_);
        label_->setText(name);
        if (empty_)
            empty_->setText(text::tx("Aucune candidature dans « %1 ». Déplacez une carte ici avec Ctrl+Gauche ou "
                                     "Ctrl+Droite, ou depuis son menu.",
                                     "No application in %1. Move a card here with Ctrl+Left or Ctrl+Right, or from "
                                     "its menu.")
                                .arg(name));
        if (list_)
            list_->setAccessibleName(name + QStringLiteral(", ")
                                     + kit::countText(model_->rowCount(), {"Aucune candidature", "No applications"},
                                                      {"1 candidature", "1 application"},
                                                      {"%1 candidatures", "%1 applications"}));
        count_->setAccessibleName(kit::labelled({"Candidatures", "Applications"}, count_->text()));
    });
    kit::onThemeChanged(this, [this] { update(); });
}

QList<BoardCard *> BoardColumn::cards() const
{
    QList<BoardCard *> out;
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
    for (int row = 0; row < model_->rowCount(); ++row)
        if (const BoardItem *item = model_->item(row); item && item->id == savedId) {
            list_->scrollToRow(row);
            return qobject_cast<BoardCard *>(list_->rowWidget(row));
        }
    return nullptr;
}

const BoardItem *BoardColumn::acceptable(const QMimeData *data) const
{
    const auto savedId = boardCardFromMime(data);
    if (!savedId)
        return nullptr;
    const BoardItem *item = find_(*savedId);
    return item && canAccept_(*item) ? item : nullptr;
}

void BoardColumn::setHighlighted(bool on)
{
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
    if (acceptable(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BoardColumn::dragLeaveEvent(QDragLeaveEvent *event)
{
    setHighlighted(false);
    if (board_)
        board_->leftColumn(status_);
    QFrame::dragLeaveEvent(event);
}

void BoardColumn::dropEvent(QDropEvent *event)
{
    setHighlighted(false);
    const BoardItem *item = acceptable(event->mimeData());
    if (!item) {
        if (const auto savedId = boardCardFromMime(event->mimeData()); savedId && board_)
            if (const BoardItem *refused = find_(*savedId))
                board_->refusedDrop(*refused, status_);
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    onDrop_(*item);
}

void BoardColumn::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &scheme = kit::currentTheme().scheme;
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), kColumnRadius, kColumnRadius);
    painter.fillPath(panel, highlighted_ ? scheme.primaryContainer : scheme.surfaceContainer);
    QFrame::paintEvent(event);
}

// --- the loaded board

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
            [this](const QString &savedId) { return data_.find(savedId); }, board_);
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

// --- the tab

ApplicationBoard::ApplicationBoard(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("ApplicationBoard"));
    // No empty state: a board without columns is an empty board.
    view_ = new kit::AsyncView(
        container_, applicationBoardProvider,
        [this](const ApplicationBoardData &data) -> QWidget * { return new BoardView(container_, this, data); },
        kit::AsyncView::Options<ApplicationBoardData>{.update = kit::AsyncView::updateWith(&BoardView::setData)});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

BoardView *ApplicationBoard::boardView() const
{
    return view_->shown() == kit::AsyncView::Shown::Data ? qobject_cast<BoardView *>(view_->content()) : nullptr;
}

void ApplicationBoard::dropped(const BoardItem &item, const QString &status)
{
    refusedOver_.reset();
    pending_ = PendingMove{item, status};
    // Inside the drop event the drag still runs: the picker and the POST wait for its end.
    if (!dragging_)
        QTimer::singleShot(0, this, [this] { startPending(); });
}

void ApplicationBoard::dragStarted()
{
    dragging_ = true;
    refusedOver_.reset();
}

void ApplicationBoard::dragEnded()
{
    dragging_ = false;
    // Let go over the column that last refused it. (Qt sends a column that refused the enter
    // no leave: where the pointer is now tells whether the card was still over it.)
    const std::optional<RefusedHold> refused = std::exchange(refusedOver_, std::nullopt);
    if (refused && refused->column && !pending_) {
        const QPoint at = refused->column->mapFromGlobal(QCursor::pos());
        if (refused->column->rect().contains(at))
            refusedDrop(refused->item, refused->column->status());
    }
    QTimer::singleShot(0, this, [this] { startPending(); });
}

void ApplicationBoard::heldOverRefusing(const BoardItem &item, BoardColumn *column)
{
    refusedOver_ = RefusedHold{item, column};
}

void ApplicationBoard::leftColumn(const QString &status)
{
    if (refusedOver_ && (status.isEmpty() || !refusedOver_->column || refusedOver_->column->status() == status))
        refusedOver_.reset();
}

void ApplicationBoard::refusedDrop(const BoardItem &item, const QString &status)
{
    refusedOver_.reset();
    const BoardView *view = boardView();
    if (!view)
        return;
    kit::showMessageSnackbar(this, refusedMoveText(text::current(), view->data(), item, status));
}

namespace {

// What the keyboard is told when the card it moves may go nowhere, or nowhere that way.
QString noMoveText(const text::AppLocalizations &l, const BoardItem &item, const QStringList &accepting,
                   std::optional<bool> toLeft = std::nullopt)
{
    if (!item.status || item.status->isEmpty())
        return l.pick("Cette candidature ne peut pas être déplacée : son statut n'est pas connu.",
                      "This application cannot move: its status is not known.");
    if (accepting.isEmpty())
        return l.pick("Aucun changement n'est possible depuis « %1 ».", "No move is allowed from “%1”.")
            .arg(applicationStatusLabel(l, *item.status));
    QStringList labels;
    for (const QString &status : accepting)
        labels << applicationStatusLabel(l, status);
    const QString allowed = labels.join(QStringLiteral(", "));
    return *toLeft ? l.pick("Aucune colonne à gauche n'accepte cette candidature. Possibles : %1.",
                            "No column to the left takes this application. Allowed: %1.")
                         .arg(allowed)
                   : l.pick("Aucune colonne à droite n'accepte cette candidature. Possibles : %1.",
                            "No column to the right takes this application. Allowed: %1.")
                         .arg(allowed);
}

} // namespace

void ApplicationBoard::openMoveMenu(BoardCard *card)
{
    const BoardView *view = boardView();
    if (!view || !card)
        return;
    if (menu_)
        menu_->close();
    const BoardItem item = card->item();
    const QStringList accepting = view->acceptingColumns(item);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("boardMoveMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = text::tx("Déplacer vers…", "Move to…");
    menu->setTitle(title);
    menu->setAccessibleName(title);
    for (const QString &status : accepting) {
        QAction *action = menu->addAction(kit::actionText(applicationStatusLabel(text::current(), status)));
        // The drop's way: the date picker for "submitted", then the POST.
        connect(action, &QAction::triggered, this, [this, item, status] { dropped(item, status); });
    }
    if (accepting.isEmpty())
        menu->addAction(noMoveText(text::current(), item, accepting))->setEnabled(false);
    menu_ = menu;
    menu->popup(card->mapToGlobal(QPoint(0, card->height())));
    // Opened from the keyboard, the first item has the focus.
    menu->setActiveAction(menu->actions().constFirst());
}

void ApplicationBoard::moveToward(const BoardItem &item, bool towardEnd)
{
    const BoardView *view = boardView();
    if (!view)
        return;
    const auto &columns = view->data().columns;
    const QStringList accepting = view->acceptingColumns(item);
    int from = -1;
    for (int i = 0; i < int(columns.size()) && from < 0; ++i)
        for (const auto &entry : columns[std::size_t(i)].items)
            if (const auto *held = std::get_if<BoardItem>(&entry); held && held->id == item.id)
                from = i;
    if (from >= 0) {
        const int step = towardEnd ? 1 : -1;
        for (int i = from + step; i >= 0 && i < int(columns.size()); i += step)
            if (accepting.contains(columns[std::size_t(i)].status)) {
                dropped(item, columns[std::size_t(i)].status);
                return;
            }
    }
    kit::showMessageSnackbar(this, noMoveText(text::current(), item, accepting,
                                              towardEnd == (layoutDirection() == Qt::RightToLeft)));
}

void ApplicationBoard::startPending()
{
    if (dragging_ || !pending_)
        return;
    PendingMove move = std::move(*pending_);
    pending_.reset();
    moveBoardItem(std::move(move.item), std::move(move.status));
}

void ApplicationBoard::moveBoardItem(BoardItem item, QString status)
{
    if (item.applicationId.isEmpty())
        return;
    QPointer<ApplicationBoard> self(this);
    async::spawn(QStringLiteral("move an application on the board"), [self, item, status]() -> QCoro::Task<> {
        std::optional<QDate> submittedOn;
        if (status == QLatin1String("submitted")) {
            auto picked = kit::pickDate(self, {.first = QDate(2000, 1, 1),
                                               .last = QDate::currentDate(),
                                               .helpText = text::tx("Date de soumission", "Submission date")});
            submittedOn = co_await std::move(picked);
            if (!self || !submittedOn)
                co_return; // dismissed: the card stays where it was
        }
        if (!self)
            co_return;
        cells::Container &container = self->container_;
        kit::ScreenAction action{.what = QStringLiteral("move an application on the board"),
                                 .invalidate = trackedListCells(),
                                 .successText = [status] {
                                     return text::tx("Déplacé vers %1", "Moved to %1")
                                         .arg(applicationStatusLabel(text::current(), status));
                                 }};
        // A sheet of this application opened later shows the move too.
        action.invalidate.push_back(&savedItemProvider(item.id));
        action.invalidate.push_back(&applicationProvider(item.applicationId));
        kit::runScreenAction(self, container, std::move(action),
                             [&container, applicationId = item.applicationId, status, submittedOn]() -> QCoro::Task<> {
                                 auto service = trackingServiceFor(container);
                                 co_await service->changeApplicationStatus(applicationId, status, submittedOn);
                             });
    });
}

} // namespace tsy::tracking
