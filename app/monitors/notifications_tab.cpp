/*
 * Shows the notifications provider through an async view and turns presses into engine calls. The
 * first list builds the scroll area, the button and the rows; a later list goes to fillRows, which
 * swaps the rows inside the same widget. Both actions change the read state through the engine and
 * name the provider for invalidation, so no row is edited in place. list_ ties these steps
 * together: it is set while the list is built and turns null once that widget is destroyed.
 */
#include "monitors/notifications_tab.h"

#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/widgets/buttons.h"
#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/a11y/row_focus.h"
#include "monitors/notification_row.h"
#include "platform/async/async.h"
#include "platform/router/router.h"
#include "platform/text/text.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::monitors {

// The container is kept by reference and used again on each action, so it must outlive the tab.
NotificationsTab::NotificationsTab(cells::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("NotificationsTab"));
    view_ = new kit::AsyncView(
        container, notificationsProvider, [this](const NotificationList &items) { return buildList(items); },
        {.isEmpty = [](const NotificationList &items) { return items.empty(); },
         .emptyState = [] { return new kit::EmptyState(kit::icons::notificationsNone,
                                                       text::tx("Aucune notification", "No notifications")); },
         // A new list refills the shown one, so the row or button that had the focus keeps it.
         .update = [this](QWidget *, const NotificationList &items) { fillRows(items); }});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

QWidget *NotificationsTab::buildList(const NotificationList &items)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("notificationsList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(kit::Padding::page);
    column->setSpacing(kit::Spacing::item);
    auto *markAll = kit::makeButton(kit::ButtonWeight::text, list);
    markAll->setObjectName(QStringLiteral("markAllRead"));
    kit::onThemeChanged(markAll, [markAll] {
        markAll->setIcon(kit::glyphIcon(kit::icons::doneAll, 18, kit::currentTheme().scheme.primary));
    });
    text::onLanguageChanged(markAll, [markAll] { markAll->setText(text::tx("Tout marquer comme lu", "Mark all as read")); });
    connect(markAll, &QPushButton::clicked, this, &NotificationsTab::markAllNotificationsRead);
    column->addWidget(markAll, 0, Qt::AlignRight);
    // The stretch takes the spare height, which keeps a short list at the top. With the button at
    // index 0, it also closes the range where fillRows inserts its rows, from index 1.
    column->addStretch(1);
    // Set before fillRows, which returns at once while list_ is null; the other way round, the
    // first list would show no rows.
    list_ = list;
    fillRows(items);
    scroll->setWidget(list);
    return scroll;
}

void NotificationsTab::fillRows(const NotificationList &items)
{
    if (!list_)
        return;
    auto *column = static_cast<QVBoxLayout *>(list_->layout());
    // Rows are matched by notification id because each refill makes new widgets. The focus is read
    // before the loop below, since hiding a focused row takes its focus away.
    const auto idOf = [](NotificationRow *r) { return r->item().id; };
    // The row that had the focus has it again as its new row.
    const kit::RowFocus focus = kit::RowFocus::of(rows(), idOf);
    // Direct children are enough, as the parts inside a row go with it. The button is a direct
    // child too and stays because it is neither kind of row.
    for (QWidget *old : list_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<NotificationRow *>(old) && !qobject_cast<kit::UnreadableRow *>(old))
            continue;
        // Leaving the layout takes effect at once, while deleteLater waits for the event loop. By
        // the time the focus is restored, rows() therefore finds the new rows only.
        column->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // Between Mark all as read and the closing stretch.
    kit::addRows(column, items, [this](const NotificationItem &item) -> QWidget * {
        auto *row = new NotificationRow(item, list_);
        // The handler holds its own copy of the item, so a press does not depend on the list
        // passed to fillRows.
        connect(row, &NotificationRow::opened, this, [this, item] { openNotification(item); });
        return row;
    }, 1);
    focus.restore(rows(), idOf);
}

QPushButton *NotificationsTab::markAllButton() const { return findChild<QPushButton *>(QStringLiteral("markAllRead")); }

QList<NotificationRow *> NotificationsTab::rows() const
{
    // In the list's order; rows on their way out are no longer in the layout.
    QList<NotificationRow *> out;
    if (!list_)
        return out;
    // The layout also holds the button and the stretch. The stretch has no widget, and the cast
    // gives null for it as for the button and the unreadable rows, so the result can be shorter
    // than the provider's list.
    for (int i = 0; i < list_->layout()->count(); ++i)
        if (auto *row = qobject_cast<NotificationRow *>(list_->layout()->itemAt(i)->widget()))
            out << row;
    return out;
}

void NotificationsTab::markAllNotificationsRead()
{
    // The task captures the container and not the tab, so it touches no member of a tab closed
    // while the call is pending.
    cells::Container *container = &container_;
    kit::runScreenAction(this, container_,
                         {.what = QStringLiteral("mark all notifications read"), .invalidate = {&notificationsProvider}},
                         [container]() -> QCoro::Task<> {
                             auto client = engine::requireEngineClientForScreen(*container);
                             co_await updateNotificationsRead(client, std::nullopt);
                         });
}

void NotificationsTab::openNotification(NotificationItem item)
{
    cells::Container *container = &container_;
    QPointer<NotificationsTab> self(this);
    // Nothing is opened when marking it read failed: the snackbar says why.
    kit::runScreenAction(this, container_,
                         {.what = QStringLiteral("open a notification"),
                          .invalidate = {&notificationsProvider},
                          .onSuccess = [self, container, target = item.target] {
                              // The tab may be gone when the call returns. A notification without
                              // a target is still marked read, but leads nowhere.
                              if (!self || !target)
                                  return;
                              if (target->how == NotificationTarget::How::go) {
                                  kit::goTo(*container, target->location);
                                  return;
                              }
                              kit::pushOver(*container, target->location);
                          }},
                         [container, id = item.idValue]() -> QCoro::Task<> {
                             auto client = engine::requireEngineClientForScreen(*container);
                             co_await updateNotificationsRead(client, id);
                         });
}

} // namespace tsy::monitors
