/*
 * A mouse drop, a menu choice and a keyboard step all take one path: dropped() stores the move in
 * pending_, startPending() takes it out once no drag runs, and moveBoardItem() asks for a date if
 * needed and runs the request. dragging_ holds a stored move back, so a drag that is never
 * reported as ended would block later moves too. refusedOver_ remembers the column that last
 * refused the card, which lets dragEnded() explain a refusal that brought no drop. The texts and
 * the keyboard search read the board data shown at that moment, so they do nothing while no board
 * is loaded.
 */
#include "tracking/application_board.h"

#include "engine_connection/engine_client.h"
#include "kit/format/action_text.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/pickers.h"
#include "kit/pageparts/async_view.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/application_vocabulary.h"
#include "tracking/sheet_action.h"
#include "tracking/tracking_api.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tsy::tracking {

// Picks one of three texts by how much is known: no status, a status with no way out, or a status
// with other targets. With a table row A → {B, C}, a card of status A held over D gives “cannot
// move from A to D. Allowed: B, C”, each shown by its label.
QString refusedMoveText(const text::AppLocalizations &l, const ApplicationBoardData &board, const BoardItem &item,
                        const QString &columnStatus)
{
    const QString target = applicationStatusLabel(l, columnStatus);
    // Stays empty without a status; the two texts that use it come after the check that returns in
    // that case.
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
    // Covers both a status that has no row in the table and one whose row is empty.
    if (allowed.isEmpty())
        return l.pick("Cette candidature ne peut pas passer à « %1 » : aucun changement n'est possible depuis « %2 ».",
                      "This application cannot move to “%1”: no move is allowed from “%2”.")
            .arg(target, from);
    // One arg() call with all three values fills the places in a single pass, so a “%” sequence
    // inside a label is not taken for a place to fill.
    return l.pick("Cette candidature ne peut pas passer de « %1 » à « %2 ». Possibles : %3.",
                  "This application cannot move from “%1” to “%2”. Allowed: %3.")
        .arg(from, target, allowed.join(QStringLiteral(", ")));
}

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
    // The content may also be a loading or error widget, so callers must handle null.
    return view_->shown() == kit::AsyncView::Shown::Data ? qobject_cast<BoardView *>(view_->content()) : nullptr;
}

void ApplicationBoard::dropped(const BoardItem &item, const QString &status)
{
    refusedOver_.reset();
    // There is room for one move: a later drop before this one starts replaces it. The item and
    // status are copies, so the move does not depend on the card widget surviving until then.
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

// Called after any drop event of the same drag, so pending_ already tells whether a column took
// the card. An accepted move wins over a remembered refusal.
void ApplicationBoard::dragEnded()
{
    dragging_ = false;
    // Let go over the column that last refused it. (Qt sends a column that refused the enter
    // no leave: where the pointer is now tells whether the card was still over it.)
    const std::optional<RefusedHold> refused = std::exchange(refusedOver_, std::nullopt);
    // The column is a QPointer because the board may have rebuilt its columns during the drag;
    // without the column there is no place to test the pointer against.
    if (refused && refused->column && !pending_) {
        // The cursor position is global while rect() starts at the column's own (0, 0), so it is
        // mapped before the test.
        const QPoint at = refused->column->mapFromGlobal(QCursor::pos());
        if (refused->column->rect().contains(at))
            refusedDrop(refused->item, refused->column->status());
    }
    // Scheduled even when nothing is pending; startPending() then returns at once. The delay lets
    // the drag's own call stack unwind before a dialog can open.
    QTimer::singleShot(0, this, [this] { startPending(); });
}

void ApplicationBoard::heldOverRefusing(const BoardItem &item, BoardColumn *column)
{
    // Each refusing column overwrites the one before, so the last one held over is the one
    // explained.
    refusedOver_ = RefusedHold{item, column};
}

void ApplicationBoard::leftColumn(const QString &status)
{
    // A leave clears the memory only if it names the remembered column. When a card goes from A to
    // B, both refusing, and B's enter comes before A's leave, the late leave of A must not erase
    // B. An empty status, or a column that no longer exists, clears it in any case.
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
    // The order of the checks matters: the later texts dereference the status, and the last one
    // dereferences toLeft. A caller may leave toLeft out only when the status is unknown or the
    // accepting list is empty.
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
    // A copy, since the card can be replaced while the menu is open and the actions still need its
    // values.
    const BoardItem item = card->item();
    const QStringList accepting = view->acceptingColumns(item);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("boardMoveMenu"));
    // The menu deletes itself on closing, which also turns the QPointer menu_ null.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = text::tx("Déplacer vers…", "Move to…");
    menu->setTitle(title);
    menu->setAccessibleName(title);
    for (const QString &status : accepting) {
        QAction *action = menu->addAction(kit::actionText(applicationStatusLabel(text::current(), status)));
        // The drop's way: the date picker for "submitted", then the POST.
        connect(action, &QAction::triggered, this, [this, item, status] { dropped(item, status); });
    }
    // A disabled line explains the empty list. It also guarantees at least one action, which
    // constFirst() below needs.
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
    // Stays -1 when no column holds the item, for example after a refetch took it away; the search
    // is then skipped and the message shown.
    int from = -1;
    for (int i = 0; i < int(columns.size()) && from < 0; ++i)
        for (const auto &entry : columns[std::size_t(i)].items)
            if (const auto *held = std::get_if<BoardItem>(&entry); held && held->id == item.id)
                from = i;
    if (from >= 0) {
        // Walks outward from the card's column and stops at the first one that accepts. With five
        // columns and the card in column 1, moving toward the end tries 2, 3, 4, and moving toward
        // the start tries only 0.
        const int step = towardEnd ? 1 : -1;
        for (int i = from + step; i >= 0 && i < int(columns.size()); i += step)
            if (accepting.contains(columns[std::size_t(i)].status)) {
                dropped(item, columns[std::size_t(i)].status);
                return;
            }
    }
    // Turns board order into a screen side. Left to right, towardEnd true gives true == false, so
    // “right”; in a right-to-left layout the same move gives true == true, so “left”.
    kit::showMessageSnackbar(this, noMoveText(text::current(), item, accepting,
                                              towardEnd == (layoutDirection() == Qt::RightToLeft)));
}

void ApplicationBoard::startPending()
{
    // Both dropped() and dragEnded() can schedule this call for one move. Whichever comes second
    // finds pending_ empty, so the request is not sent twice.
    if (dragging_ || !pending_)
        return;
    PendingMove move = std::move(*pending_);
    pending_.reset();
    moveBoardItem(std::move(move.item), std::move(move.status));
}

void ApplicationBoard::moveBoardItem(BoardItem item, QString status)
{
    // Without an application id there is nothing to address the request to; the move ends without
    // a message.
    if (item.applicationId.isEmpty())
        return;
    QPointer<ApplicationBoard> self(this);
    async::spawn(QStringLiteral("move an application on the board"), [self, item, status]() -> QCoro::Task<> {
        // Stays empty for every status but “submitted” and is passed on like that.
        std::optional<QDate> submittedOn;
        if (status == QLatin1String("submitted")) {
            auto picked = kit::pickDate(self, {.first = QDate(2000, 1, 1),
                                               .last = QDate::currentDate(),
                                               .helpText = text::tx("Date de soumission", "Submission date")});
            submittedOn = co_await std::move(picked);
            // The board can be destroyed while the picker is open, so self is tested before
            // anything else is touched.
            if (!self || !submittedOn)
                co_return; // dismissed: the card stays where it was
        }
        if (!self)
            co_return;
        // The request below captures this reference and copies of the values, not the board, so it
        // does not read the board after it may have gone. The container must outlive the request.
        cells::Container &container = self->container_;
        kit::ScreenAction action{.what = QStringLiteral("move an application on the board"),
                                 .invalidate = trackedListCells(),
                                 .successText = [status] {
                                     return text::tx("Déplacé vers %1", "Moved to %1")
                                         .arg(applicationStatusLabel(text::current(), status));
                                 }};
        // A sheet of this application opened later shows the move too.
        action.invalidate.push_back(&savedItemProvider(item.id));
        // The two sheet cells use different keys: the saved item's id above, the application's id
        // here.
        action.invalidate.push_back(&applicationProvider(item.applicationId));
        kit::runScreenAction(self, container, std::move(action),
                             [&container, applicationId = item.applicationId, status, submittedOn]() -> QCoro::Task<> {
                                 auto client = engine::requireEngineClientForScreen(container);
                                 co_await tracking::updateApplicationStatus(client, applicationId, status, submittedOn);
                             });
    });
}

} // namespace tsy::tracking
