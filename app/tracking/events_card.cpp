/*
 * Turns the sheet's event records into rows with a tick box and sends ticks and new events to the
 * engine through the sheet's own actions. The constructor fills events_, boxes_ and rows_, which
 * share one index: a row number taken when a box is connected later finds both the box and the
 * event's id. setDone and addEvent leave events_ as it is; they only start a request.
 */
#include "tracking/events_card.h"

#include "engine_connection/engine_client.h"
#include "kit/format/isolate.h"
#include "kit/theme/spacing.h"
#include "kit/format/formatters.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/add_event_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::tracking {

QString EventsCard::detailsText(const text::AppLocalizations &l, const ApplicationEvent &event)
{
    QStringList parts{kit::formatDateTime(l, event.scheduledAt)};
    // Presence is tested, not content: a location or contact that is given but empty is still
    // handed to joinLine.
    if (event.location)
        parts << text::oneLine(*event.location);
    if (event.contactName)
        parts << text::oneLine(*event.contactName);
    return kit::joinLine(parts);
}

EventsCard::EventsCard(SheetContext sheet, kit::ItemReads<ApplicationEvent> entries, QWidget *parent)
    : QFrame(parent), sheet_(std::move(sheet)), events_(kit::readRecords(entries))
{
    setObjectName(QStringLiteral("EventsCard"));
    add_ = kit::makeIconButton(QStringLiteral("addEvent"), kit::icons::add, [] { return text::tx("Ajouter un événement", "Add an event"); });
    connect(add_, &QToolButton::clicked, this, &EventsCard::addEvent);

    // Emptiness is judged on all the reads, failures included, so a list holding only unreadable
    // entries does not count as empty.
    const CardBody body = cardBody(entries.empty(), QStringLiteral("eventsEmpty"), kit::Spacing::field);
    QLabel *empty = body.empty;
    kit::eachRow(body.rows, entries, [&](const ApplicationEvent &event, int row) {
        auto *box = tickBox();
        box->setObjectName(QStringLiteral("eventDone:%1").arg(row));
        // Set before toggled is connected below; the other way round, building a row for a done
        // event would call setDone and send a request.
        box->setChecked(event.done);
        box->setAccessibleName(event.title);
        connect(box, &QCheckBox::toggled, this, [this, row](bool done) { setDone(row, done); });
        auto *line = new kit::ListRow({.title = text::oneLine(event.title),
                                       .subtitle = detailsText(text::current(), event),
                                       .trailing = {box},
                                       .titleStyle = &kit::TextStyles::bodyMedium,
                                       .leadingAlignment = Qt::AlignTop});
        line->subtitleLabel()->setObjectName(QStringLiteral("eventDetails:%1").arg(row));
        body.rows->addWidget(line);
        boxes_.push_back(box);
        rows_.push_back(line);
    });

    auto *card = new kit::SectionCard(
        {.title = text::tx("Événements et contacts", "Events and contacts"), .child = body.widget, .trailing = add_});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    text::onLanguageChanged(this, [this, card, empty] {
        const auto l = text::current();
        card->setTitle(text::tx("Événements et contacts", "Events and contacts"));
        // Null when cardBody made no empty label.
        if (empty)
            empty->setText(text::tx("Aucun événement.", "No events."));
        // Walks rows_ by the size of events_, so an unreadable entry must add to neither. Titles
        // are the events' own texts and need no new language.
        for (std::size_t i = 0; i < events_.size(); ++i)
            rows_[i]->setSubtitle(detailsText(l, events_[i]));
    });
}

QCheckBox *EventsCard::doneBox(int row) const { return row >= 0 && row < int(boxes_.size()) ? boxes_[std::size_t(row)] : nullptr; }

QLabel *EventsCard::detailsLabel(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)]->subtitleLabel() : nullptr;
}

void EventsCard::setDone(int row, bool done)
{
    // The box may be destroyed before the answer comes, so the failure handler holds it weakly.
    QPointer<QCheckBox> box = boxes_[std::size_t(row)];
    auto action = sheet_.action(QStringLiteral("tick an event"), box);
    action.buttons = {box.data()};
    // Puts back the state before the click: a box just ticked has done = true and returns to
    // false.
    action.onFailure = [box, done] {
        if (!box)
            return;
        // Without the blocker, setChecked would emit toggled and setDone would send a second
        // request for the reversed value.
        const QSignalBlocker quiet(box);
        box->setChecked(!done);
    };
    // Holds copies and no this, so the request itself does not need the card to stay alive.
    sheet_.run(std::move(action), [c = sheet_.container, id = sheet_.applicationId, event = events_[std::size_t(row)].id,
                                   done]() -> QCoro::Task<> {
        auto client = engine::requireEngineClientForScreen(*c);
        co_await tracking::updateEventDone(client, id, event, done);
    });
}

void EventsCard::addEvent()
{
    async::spawn(QStringLiteral("add an event"), [this, self = QPointer<EventsCard>(this)]() -> QCoro::Task<> {
        // Lives in the coroutine's frame because askNewEvent gets a pointer to it across the wait.
        std::vector<kit::TypedText> typed;
        const auto event = co_await askNewEvent(this, &typed);
        // self comes first: the card may have gone while the dialog was open, and sheet_ and add_
        // may be used only after this test. No event means there is nothing to send.
        if (!self || !event)
            co_return;
        auto action = sheet_.action(QStringLiteral("add an event"), add_, add_);
        action.sends = typed;
        sheet_.run(std::move(action), [c = sheet_.container, id = sheet_.applicationId, body = *event]() -> QCoro::Task<> {
            auto client = engine::requireEngineClientForScreen(*c);
            co_await tracking::createEvent(client, id, body);
        });
    });
}

} // namespace tsy::tracking
