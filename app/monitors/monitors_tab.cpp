/*
 * Shows the notice and a scrolling column of monitor cards, and runs the cards' actions against
 * the engine. The view calls buildCards for a first list and fillCards for later ones, which
 * replaces the cards inside the same list widget. Since cards are replaced on a refresh, actions
 * keep a monitor's id and look the card up again when they fire. Switch, run and delete go through
 * runMonitorAction, which names monitorsProvider for invalidation, and the new list comes back
 * through the view.
 */
#include "monitors/monitors_tab.h"

#include "engine_connection/engine_client.h"
#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/display.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/a11y/row_focus.h"
#include "monitors/monitor_card.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::monitors {

MonitorsTab::MonitorsTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("MonitorsTab"));
    auto *notice = new kit::InfoBanner(kit::InfoBanner::InfoTone{}, {});
    notice->setObjectName(QStringLiteral("monitorsNotice"));
    text::onLanguageChanged(notice, [notice] {
        notice->setText(text::tx("Les veilles s'exécutent uniquement lorsque Tessaryn est ouvert (y compris réduit dans la "
                                 "zone de notification).",
                                 "Monitors only run while Tessaryn is open (including minimised to the system tray)."));
    });
    // A new list refills the shown one: a card's control that had the focus keeps it.
    view_ = new kit::AsyncView(
        container, monitorsProvider, [this](const MonitorList &monitors) { return buildCards(monitors); },
        {.isEmpty = [](const MonitorList &monitors) { return monitors.empty(); },
         .emptyState = [] {
             return new kit::EmptyState(kit::icons::search, text::tx("Aucune veille", "No monitors"),
                                        text::tx("Une veille relance une recherche à intervalle régulier et vous signale "
                                                 "les nouveautés.",
                                                 "A monitor reruns a search on a schedule and tells you what is new."));
         },
         .update = [this](QWidget *, const MonitorList &monitors) { fillCards(monitors); }});
    auto *scroll = new QScrollArea;
    // Lets the content follow the width of the scroll area instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself out of the Tab order, so the keyboard goes to the controls
    // inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kit::Padding::page);
    column->setSpacing(kit::Spacing::section);
    column->addWidget(notice);
    column->addWidget(view_);
    // Takes the spare height, so that a short list stays at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

QWidget *MonitorsTab::buildCards(const MonitorList &monitors)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("monitorCards"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::item);
    // Must be set before fillCards, which returns at once while list_ is null and would leave the
    // new list empty.
    list_ = list;
    fillCards(monitors);
    return list;
}

void MonitorsTab::fillCards(const MonitorList &monitors)
{
    if (!list_)
        return;
    // The cast relies on buildCards having given the list a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(list_->layout());
    const auto idOf = [](MonitorCard *c) { return c->monitor().id; };
    // The card's control that had the focus has it again in the new card.
    const kit::RowFocus focus = kit::RowFocus::of(cards(), idOf);
    // The focus has to be recorded before this line, because cards() finds the cards through the
    // layout being emptied here.
    kit::layout::clearLayout(column);
    QWidget *list = list_;
    QPointer<MonitorsTab> self(this);
    cells::Container *container = &container_;
    kit::addRows(column, monitors, [&](const MonitorRecord &monitor) -> QWidget * {
        // The card is found again by its id: the list may have been rebuilt meanwhile.
        const QString id = monitor.id;
        MonitorCard::Actions actions{
            .onToggle = [self, container, id](bool on) {
                if (!self)
                    return;
                // The card may be null when the monitor has left the list; runMonitorAction
                // accepts that. The engine call captures the container and the id, not the tab, so
                // it does not depend on the tab staying alive.
                self->runMonitorAction(self->card(id), QStringLiteral("switch a monitor"),
                                       [container, id, on]() -> QCoro::Task<> {
                                           auto client = engine::requireEngineClientForScreen(*container);
                                           co_await updateMonitorEnabled(client, id, on);
                                       });
            },
            .onViewResults = [self, container, id] {
                // The run is read from the card shown now, not from the record this closure was
                // made with, so a refreshed list opens its latest results. Nothing happens without
                // a card, a last run or a run id.
                MonitorCard *card = self ? self->card(id) : nullptr;
                if (card && card->monitor().lastRun && card->monitor().lastRun->searchRunId)
                    kit::goTo(*container, kit::locations::search(std::nullopt, *card->monitor().lastRun->searchRunId));
            },
            .onRunNow = [self, container, id] {
                if (!self)
                    return;
                self->runMonitorAction(self->card(id), QStringLiteral("run a monitor"),
                                       [container, id]() -> QCoro::Task<> {
                                           auto client = engine::requireEngineClientForScreen(*container);
                                           co_await runMonitorNow(client, id);
                                       },
                                       text::tx("Veille lancée", "Monitor started"));
            },
            .onDelete = [self, id] {
                if (self)
                    self->deleteMonitor(self->card(id));
            }};
        return new MonitorCard(monitor, std::move(actions), list);
    });
    // Runs once the new cards are in the layout. They are matched by monitor id, so a change of
    // order does not move the focus to another monitor.
    focus.restore(cards(), idOf);
}

QList<MonitorCard *> MonitorsTab::cards() const
{
    QList<MonitorCard *> out;
    // No cards are reported while view_ is still null, nor when the view shows something other
    // than this list, such as the empty state. Callers then get an empty list rather than cards
    // that are not on screen.
    if (!list_ || !view_ || view_->content() != list_.data())
        return out;
    // In the list's order; cards on their way out are no longer in the layout.
    for (int i = 0; i < list_->layout()->count(); ++i)
        if (auto *c = qobject_cast<MonitorCard *>(list_->layout()->itemAt(i)->widget()))
            out << c;
    return out;
}

// Searches in layout order and returns null when no card has the id, so callers must check the
// result or pass it to a method that accepts null.
MonitorCard *MonitorsTab::card(const QString &monitorId) const
{
    for (MonitorCard *c : cards())
        if (c->monitor().id == monitorId)
            return c;
    return nullptr;
}

void MonitorsTab::runMonitorAction(MonitorCard *card, QString what, kit::ScreenTask action, std::optional<QString> message)
{
    std::vector<QAbstractButton *> buttons;
    // Without a card there is no button to disable, and the list stays empty.
    if (card)
        for (QAbstractButton *b : card->findChildren<QAbstractButton *>())
            buttons.push_back(b);
    kit::ScreenAction options{.what = std::move(what), .buttons = buttons, .snackbarHost = this,
                              .invalidate = {&monitorsProvider}};
    // The text is copied into the closure, because message ends with this call while the action
    // may finish later.
    if (message)
        options.successText = [shown = *message] { return shown; };
    // With no card the tab itself takes its place, so the engine call still runs after the card
    // has gone.
    kit::runScreenAction(card ? static_cast<QWidget *>(card) : this, container_, std::move(options), std::move(action));
}

void MonitorsTab::deleteMonitor(MonitorCard *card)
{
    if (!card)
        return;
    QPointer<MonitorsTab> self(this);
    cells::Container *container = &container_;
    // The record is copied because the card can be replaced by a refresh while the confirmation is
    // open.
    const MonitorRecord monitor = card->monitor();
    async::spawn(QStringLiteral("delete a monitor"), [self, container, monitor]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const bool confirmed = co_await kit::confirmAction(self, text::tx("Supprimer", "Delete"), monitor.name,
                                                           text::tx("Supprimer", "Delete"), {.destructive = true});
        // The tab is tested again after the wait, since it can be destroyed while the question is
        // on screen.
        if (!confirmed || !self)
            co_return;
        // The card is looked up anew by id, as the one that started the deletion may no longer
        // exist.
        self->runMonitorAction(self->card(monitor.id), QStringLiteral("delete a monitor"),
                               [container, id = monitor.id]() -> QCoro::Task<> {
                                   auto client = engine::requireEngineClientForScreen(*container);
                                   // The namespace is needed: inside this class the plain name
                                   // would find the member function, not the engine call.
                                   co_await monitors::deleteMonitor(client, id);
                               });
    });
}

} // namespace tsy::monitors
