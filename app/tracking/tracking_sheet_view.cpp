/*
 * Shows a saved opportunity with its application and sends the user's changes to the engine.
 * saved_ and application_ are replaced in setRecords only: an action never writes them itself, and
 * the page changes when new records come in and are compared with the previous ones. Cards are
 * made from those two fields, so the fields have to be current before a card is made. Work that
 * waits for a dialog or the engine holds widgets through QPointer, because a card can be replaced
 * or the page closed in the meantime.
 */
#include "tracking/tracking_sheet_view.h"

#include "kit/a11y/focus_carry.h"

#include "engine_connection/engine_client.h"
#include "kit/format/labelled.h"
#include "kit/theme/spacing.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/pickers.h"
#include "kit/widgets/buttons.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/frames.h"
#include "kit/widgets/icon_button.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/application_vocabulary.h"
#include "tracking/checklist_card.h"
#include "tracking/documents_card.h"
#include "tracking/drafts_card.h"
#include "tracking/events_card.h"
#include "tracking/history_card.h"
#include "tracking/notes_card.h"
#include "tracking/recruiter_contact_card.h"
#include "kit/pageparts/sheet_blocks.h"
#include "tracking/status_card.h"
#include "tracking/tracking_card.h"

#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::tracking {

namespace {

// Puts `fresh` where `old` stands; the focus goes to the same control in the new card (a
// ticked box, the chosen priority, the tag in a removed one's place), so that a change read
// back from the engine leaves it where the user was. The new card takes it before the old one
// hides, which would hand it to the next control of the window.
template <class Card>
void replaceCard(Card *&old, Card *fresh)
{
    const kit::a11y::FocusCarry carry(old);
    // replaceWidget also looks in nested layouts by default, makes the layout's parent adopt
    // `fresh`, and returns the item that held `old`. That item belongs to the caller, hence the
    // delete; it does not delete `old` itself, and a null result is harmless.
    if (QLayout *layout = old->parentWidget() ? old->parentWidget()->layout() : nullptr)
        delete layout->replaceWidget(old, fresh);
    carry.giveTo(fresh);
    // Hidden now because deleteLater leaves it in the window until the event loop runs.
    old->hide();
    old->deleteLater();
    // `old` is a reference to the view's own field, so its accessor returns the new card from here
    // on.
    old = fresh;
}

// Opens a location on top of the current page. An empty optional means there is nowhere to go and
// does nothing.
void pushLocation(cells::Container &container, std::optional<QString> location)
{
    if (!location)
        return;
    auto *router = kit::routerOf(container);
    // The router is watched rather than held, so the coroutine ends quietly if it is gone by the
    // time the push is due.
    async::spawn(QStringLiteral("open ") + *location, [router = QPointer<router::Router>(router), to = *location]() -> QCoro::Task<> {
        if (!router)
            co_return;
        co_await router->push(to);
    });
}

// Made outside the coroutines: g++ 12 mishandles braced initializers inside one.
kit::DatePickRequest submissionDayRequest()
{
    kit::DatePickRequest request;
    request.first = QDate(2000, 1, 1);
    // Read at each call, so a sheet left open past midnight offers the new day as its last one.
    request.last = QDate::currentDate();
    request.helpText = text::tx("Date de soumission", "Submission date");
    return request;
}

kit::ConfirmOptions destructive()
{
    kit::ConfirmOptions options;
    options.destructive = true;
    return options;
}

// The item is gone afterwards: nothing of it is fetched again, the page leaves.
kit::ScreenAction stopAction(cells::Container &container, QAbstractButton *button, QWidget *sheet)
{
    kit::ScreenAction action{.what = QStringLiteral("stop tracking"), .buttons = {button}, .snackbarHost = sheet};
    // Captures the container by plain pointer and not the sheet, so the container has to outlive
    // the action.
    action.onSuccess = [c = &container] { kit::goTo(*c, kit::locations::saved()); };
    return action;
}

// Sets `archived` alone and leaves the other fields of the change at their defaults.
// toggleArchived calls it from inside its coroutine, which keeps the building of the change out of
// the coroutine body.
SavedItemChange archivedChange(bool archived)
{
    SavedItemChange change;
    change.archived = archived;
    return change;
}

} // namespace

// The initializer list sets the container and both records first, because context() and the card
// factories called in the body read them.
TrackingSheetView::TrackingSheetView(cells::Container &container, TrackedOpportunity saved, ApplicationRecord application,
                                     QWidget *parent)
    : QWidget(parent), container_(container), saved_(std::move(saved)), application_(std::move(application))
{
    setObjectName(QStringLiteral("TrackingSheetView"));
    packet_ = kit::makeButton(kit::ButtonWeight::primary);
    packet_->setObjectName(QStringLiteral("preparePacket"));
    kit::setButtonIcon(packet_, kit::icons::assignment);
    open_ = kit::makeButton(kit::ButtonWeight::secondary);
    open_->setObjectName(QStringLiteral("openOpportunity"));
    kit::setButtonIcon(open_, kit::icons::openInNew);
    more_ = kit::makeIconButton(QStringLiteral("moreActions"), kit::icons::moreVert, [] { return text::tx("Plus d'actions", "More actions"); });
    more_->setScale(kit::IconButton::Scale::regular);
    more_->setPopupMode(QToolButton::InstantPopup);
    // As tall as the buttons beside it, so that reading order starts at "Prepare the packet".
    more_->setFixedHeight(packet_->sizeHint().height());
    // The tool button does not take ownership in setMenu; the parent given here is what ties the
    // menu's life to the button. The two actions start without text, as applyTexts chooses their
    // labels.
    auto *menu = new QMenu(more_);
    archive_ = menu->addAction(QString());
    stop_ = menu->addAction(QString());
    more_->setMenu(menu);
    // The id is read from saved_ at the click, not when the connection is made, so it follows
    // setRecords. The same goes for the opportunity below.
    connect(packet_, &QPushButton::clicked, this, [this] { pushLocation(container_, kit::locations::packet(saved_.id)); });
    connect(open_, &QPushButton::clicked, this,
            [this] { pushLocation(container_, kit::locations::opportunity(saved_.opportunityId)); });
    connect(archive_, &QAction::triggered, this, &TrackingSheetView::toggleArchived);
    connect(stop_, &QAction::triggered, this, &TrackingSheetView::stopTracking);

    status_ = makeStatusCard();
    blocks_ = new kit::SheetBlocks;
    const SheetContext sheet = context();
    checklist_ = new ChecklistCard(sheet, application_.checklist);
    documents_ = new DocumentsCard(sheet, application_.documents);
    drafts_ = new GeneratedDraftsCard(container_, this, saved_.id);
    blocks_->left()->addWidget(checklist_);
    blocks_->left()->addWidget(documents_);
    blocks_->left()->addWidget(drafts_);
    blocks_->left()->addStretch(1);
    tracking_ = makeTrackingCard();
    contact_ = new RecruiterContactCard(sheet, application_);
    events_ = new EventsCard(sheet, application_.events);
    notes_ = new NotesCard(sheet);
    history_ = new HistoryCard(application_.history, application_.reminders);
    // The casts give the braced list a single element type, without which the loop would not
    // compile. The order here is the order down the right block.
    for (QWidget *card : {static_cast<QWidget *>(tracking_), static_cast<QWidget *>(contact_), static_cast<QWidget *>(events_),
                          static_cast<QWidget *>(notes_), static_cast<QWidget *>(history_)})
        blocks_->right()->addWidget(card);
    blocks_->right()->addStretch(1);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::section);
    column->addWidget(status_);
    column->addWidget(blocks_);

    scaffold_ = new kit::PageScaffold({.title = text::oneLine(saved_.title),
                                       .subtitle = text::oneLine(saved_.organizationName.value_or(QString())),
                                       .body = body,
                                       .actions = {packet_, open_, more_}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);
    // Registered once the buttons and menu actions exist, since applyTexts uses all of them.
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

QWidget *TrackingSheetView::draftsSlot() const { return drafts_; }

// Gives the cards and actions the container, the sheet and the two ids, read anew at each call.
// The contact and notes cards get one in the constructor only; TrackingSheet makes a new view when
// the application id changes, so the application id they were given stays the right one.
SheetContext TrackingSheetView::context() const
{
    return SheetContext{&container_, const_cast<TrackingSheetView *>(this), saved_.id, application_.id};
}

void TrackingSheetView::applyTexts()
{
    packet_->setText(text::tx("Préparer le dossier", "Prepare the packet"));
    open_->setText(text::tx("Ouvrir la fiche", "Open the sheet"));
    // Uses the same lookup as the click handler, so the button is disabled exactly when
    // pushLocation would have nowhere to go.
    open_->setEnabled(kit::locations::opportunity(saved_.opportunityId).has_value());
    // The label names what the click will do, the opposite of the current state: an archived item
    // shows "Unarchive".
    archive_->setText(saved_.archived ? text::tx("Désarchiver", "Unarchive") : text::tx("Archiver", "Archive"));
    stop_->setText(text::tx("Ne plus suivre", "Stop tracking"));
}

// Used by the constructor and by setRecords, so that a replacement card is wired to
// changeApplicationStatus just like the first one.
StatusCard *TrackingSheetView::makeStatusCard()
{
    return new StatusCard(application_.status, application_.allowedTransitions,
                          [this](const QString &code) { changeApplicationStatus(code); });
}

TrackingCard *TrackingSheetView::makeTrackingCard()
{
    return new TrackingCard(container_, this, saved_,
                            [this](SavedItemChange change, QWidget *control, std::vector<kit::TypedText> sends) {
                                changeSavedItem(std::move(change), control, std::move(sends));
                            });
}

// Takes new records and replaces only the cards whose part of the data differs. The old records
// are copied first, because the card factories read the fields and need the new values there.
// TrackingSheet::updateSaved passes this view's own application() back in; application_ is then
// assigned to itself and none of the application comparisons finds a difference.
void TrackingSheetView::setRecords(const TrackedOpportunity &saved, const ApplicationRecord &application)
{
    const TrackedOpportunity before = saved_;
    const ApplicationRecord was = application_;
    saved_ = saved;
    application_ = application;
    scaffold_->setTitle(text::oneLine(saved_.title));
    scaffold_->setSubtitle(text::oneLine(saved_.organizationName.value_or(QString())));
    applyTexts();
    const SheetContext sheet = context();
    // If only the checklist and the history differ, for example, checklist_ and history_ are
    // replaced and every other card keeps its widget. The allowed transitions count too, as the
    // status card is made from both.
    if (was.status != application_.status || was.allowedTransitions != application_.allowedTransitions)
        replaceCard(status_, makeStatusCard());
    // The tracking card gets the whole saved record, so the whole record is compared and not
    // single fields. The drafts card has no branch here: it was given only the saved id.
    if (!(before == saved_))
        replaceCard(tracking_, makeTrackingCard());
    if (was.checklist != application_.checklist)
        replaceCard(checklist_, new ChecklistCard(sheet, application_.checklist));
    if (was.documents != application_.documents)
        replaceCard(documents_, new DocumentsCard(sheet, application_.documents));
    if (was.events != application_.events)
        replaceCard(events_, new EventsCard(sheet, application_.events));
    if (was.history != application_.history || was.reminders != application_.reminders)
        replaceCard(history_, new HistoryCard(application_.history, application_.reminders));
}

// Moves the application to `code`. Only "submitted" asks for a day first; every other code leaves
// submittedOn empty and goes straight to the engine.
void TrackingSheetView::changeApplicationStatus(const QString &code)
{
    QPointer<StatusCard> card = status_;
    // One move at a time: no second picker, no second call, until this one has ended.
    card->setMovesEnabled(false);
    const SheetContext sheet = context();
    async::spawn(QStringLiteral("move the application"), [this, self = QPointer<TrackingSheetView>(this), card, code,
                                                          sheet]() -> QCoro::Task<> {
        std::optional<QDate> submittedOn;
        if (code == QLatin1String("submitted")) {
            const auto day = co_await kit::pickDate(this, submissionDayRequest());
            // Leaving the picker without a day abandons the move. No action has started yet that
            // would enable the moves again, so it is done here.
            if (!self || !day) {
                if (card)
                    card->setMovesEnabled(true);
                co_return;
            }
            submittedOn = *day;
        }
        // The card is gone when the page closed or setRecords replaced it during the picker.
        // `code` was then chosen among transitions that may no longer be allowed, so the move is
        // dropped.
        if (!card)
            co_return;
        auto action = sheet.action(QStringLiteral("move the application"), card);
        // The language is read when the message is built, not when the action is prepared.
        action.message = [code] {
            return kit::labelled({"Statut mis à jour", "Status updated"}, applicationStatusLabel(text::current(), code));
        };
        // Needed above all after a failure, when no new record comes to replace the card and its
        // moves would stay disabled. After a success the card may already be gone, hence the
        // check.
        action.always = [card] {
            if (card)
                card->setMovesEnabled(true);
        };
        // The call captures values and the container but no widget, so it does not depend on the
        // sheet staying open.
        sheet.run(std::move(action), [c = sheet.container, id = sheet.applicationId, code, submittedOn]() -> QCoro::Task<> {
            auto client = engine::requireEngineClientForScreen(*c);
            co_await tracking::updateApplicationStatus(client, id, code, submittedOn);
        });
    });
}

void TrackingSheetView::changeSavedItem(SavedItemChange change, QWidget *control, std::vector<kit::TypedText> sends)
{
    auto action = context().action(QStringLiteral("change the tracking"), control);
    action.sends = std::move(sends);
    QPointer<TrackingCard> card = tracking_;
    // If the card has been replaced meanwhile, the new one was made from the stored record and has
    // nothing to put back.
    action.onFailure = [card] {
        if (card)
            card->showStored();
    };
    context().run(std::move(action), [c = &container_, id = saved_.id, change]() -> QCoro::Task<> {
        auto client = engine::requireEngineClientForScreen(*c);
        co_await tracking::updateSavedItem(client, id, change);
    });
}

void TrackingSheetView::toggleArchived()
{
    // A menu action is no widget, so the button that opens the menu stands for it as the busy
    // control.
    auto action = context().action(QStringLiteral("archive or unarchive"), more_);
    action.buttons = {more_};
    // The target is fixed at the click: with saved_.archived false the change sends true, which
    // matches the "Archive" label shown then.
    context().run(std::move(action), [c = &container_, id = saved_.id, archive = !saved_.archived]() -> QCoro::Task<> {
        auto client = engine::requireEngineClientForScreen(*c);
        co_await tracking::updateSavedItem(client, id, archivedChange(archive));
    });
}

void TrackingSheetView::stopTracking()
{
    async::spawn(QStringLiteral("stop tracking"), [this, self = QPointer<TrackingSheetView>(this)]() -> QCoro::Task<> {
        const bool confirmed = co_await kit::confirmAction(
            this, text::tx("Supprimer", "Delete"),
            text::tx("Les notes, documents et l'historique de cette candidature seront supprimés.",
                     "This application's notes, documents and history will be deleted."),
            text::tx("Ne plus suivre", "Stop tracking"), destructive());
        // The page can close while the dialog waits. `this` is used below, which is allowed only
        // after this check.
        if (!self || !confirmed)
            co_return;
        // Runs with the action from stopAction instead of one from context(), because success has
        // to lead away from the page and not back to its records.
        kit::runScreenAction(more_, container_, stopAction(container_, more_, this), [c = &container_, id = saved_.id]() -> QCoro::Task<> {
            auto client = engine::requireEngineClientForScreen(*c);
            co_await tracking::deleteSavedItem(client, id);
        });
    });
}

} // namespace tsy::tracking
