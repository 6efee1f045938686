/*
 * Shows the organisations page in a state chosen from the sync status, and runs the flows that
 * create or join an organisation. The constructor builds a lasting frame and watches the status;
 * showState then swaps the content inside the frame and shows the two buttons only when the device
 * is linked and paired. In that state an AsyncView on organisationsProvider draws the cards. Each
 * flow is a coroutine that asks for a form, stops when there is nothing to send, and hands the
 * engine call to kit::runScreenAction; invalidating the provider then has the list read again.
 */
#include "organisations/organisations_screen.h"

#include "kit/widgets/card.h"
#include "kit/a11y/focus_carry.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/organisation_types.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/theme.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/unreadable_row.h"
#include "organisations/organisation_dialogs.h"
#include "organisations/organisations_api.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "sync/sync_api.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::organisations {

namespace {

QWidget *organisationCard(cells::Container &container, const Organisation &organisation)
{
    auto *frame = new QFrame;
    kit::markCard(frame);
    frame->setObjectName(QStringLiteral("organisationCard"));
    // The chevron points towards the end of the reading direction, left in a right-to-left layout.
    // The direction is tested once, when the card is built.
    auto *chevron = new kit::IconGlyph(QApplication::isRightToLeft() ? kit::icons::chevronLeft : kit::icons::chevronRight, 20);
    cells::Container *c = &container;
    // The click handler runs long after this function has returned, so it takes a copy of the id
    // and not a reference into the list. The container is held by pointer and must outlive the
    // card.
    const QString id = organisation.id;
    auto *row = new kit::ListRow({.leading = new kit::IconGlyph(kit::icons::groupWork, 24),
                                  .title = organisation.name,
                                  .subtitle = organisationSubtitle(text::current(), organisation),
                                  .trailing = {chevron},
                                  .onActivate = [c, id] { kit::pushOver(*c, kit::locations::organisation(id)); },
                                  .padding = {16, 12, 16, 12}});
    row->setObjectName(QStringLiteral("organisationRow"));
    kit::layout::Column{row}.attachTo(frame);
    return frame;
}

QWidget *organisationList(cells::Container &container, const kit::ItemReads<Organisation> &list)
{
    auto *column = new QWidget;
    auto *layout = kit::layout::Column{}.spacing(kit::layout::Gap::item).attachTo(column);
    kit::addRows(layout, list, [&](const Organisation &organisation) { return organisationCard(container, organisation); });
    // The stretch takes the spare height, which keeps a short list at the top instead of spreading
    // its cards over the page.
    layout->addStretch();
    return column;
}

} // namespace

OrganisationsScreen::OrganisationsScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("OrganisationsScreen"));
    setProperty("tsyPage", true);
    // Qt paints a style sheet background on a QWidget subclass only when this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    join_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::addLink);
    join_->setObjectName(QStringLiteral("joinOrganisation"));
    create_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::add);
    create_->setObjectName(QStringLiteral("createOrganisation"));
    // The holder lasts as long as the page, while the content inside it is replaced. It needs its
    // layout from the start, because showState adds each new content to that layout.
    holder_ = new QWidget;
    kit::layout::Column{}.attachTo(holder_);
    page_ = new kit::PageScaffold({.body = holder_, .actions = {join_, create_}});
    kit::layout::Column{page_}.attachTo(this);
    connect(join_, &QPushButton::clicked, this, &OrganisationsScreen::joinOrganisationFlow);
    connect(create_, &QPushButton::clicked, this, &OrganisationsScreen::createOrganisationFlow);
    text::onLanguageChanged(this, [this] {
        page_->setTitle(text::tx("Organisations", "Organisations"));
        page_->setSubtitle(text::tx("Espaces et opportunités partagés, chiffrés avec une clé commune",
                                    "Shared workspaces and opportunities, encrypted with a group key"));
        join_->setText(text::tx("Rejoindre", "Join"));
        create_->setText(text::tx("Créer une organisation", "Create an organisation"));
    });
    // The watch comes after the buttons and the holder are built, since its callback leads to
    // showState, which uses them all.
    cells::watch(this, container_, sync::syncStatusProvider, [this](const cells::AsyncValue<sync::SyncStatus> &value) {
        // Until the status is first read the page waits rather than saying sync is required.
        if (!value.hasValue() && !value.hasError()) {
            showState(State::waiting);
            return;
        }
        const auto *status = settledOrNull(value);
        // A status that could not be read says nothing of the device: an error with Retry,
        // never "link this device first" to a device that is linked.
        if (!status && value.hasError()) {
            // The failure is stored before showState is called, because the error content is built
            // from it there.
            statusFailure_ = value.error();
            state_ = State::none; // a new failure shows its own text
            showState(State::statusUnread);
            return;
        }
        // Both flags are needed: linked but not paired still gives syncRequired. A status read
        // again with the same outcome leads to the same state, and showState then leaves the page
        // as it is.
        showState(status && status->linked && status->paired ? State::ready : State::syncRequired);
    });
}

void OrganisationsScreen::refreshInPlace()
{
    // Invalidating the status is enough to refresh the list too, because organisationsProvider
    // watches it and builds again.
    container_.invalidate(sync::syncStatusProvider);
}

void OrganisationsScreen::showState(State state)
{
    // An unchanged state keeps the current content, so a repeated status does not tear down a list
    // on display. A caller that needs the same state rebuilt has to reset state_ first, as the
    // status watch does for a new failure.
    if (state == state_)
        return;
    state_ = state;
    const bool ready = state == State::ready;
    // The focus stays where it was, or goes to the first control when its own went away.
    const kit::a11y::FocusCarry carry(this);
    // The focus carry above has to exist before this point, since hiding a button or deleting the
    // content can take the focus away.
    join_->setVisible(ready);
    create_->setVisible(ready);
    // Each branch below assigns a new content_, so the deleted pointer is not used again.
    delete content_;
    if (state == State::waiting) {
        content_ = new kit::LoadingState;
    } else if (state == State::statusUnread) {
        cells::Container *c = &container_;
        // Retry only invalidates the status. The watch set up in the constructor receives the new
        // value and chooses the next state.
        content_ = new kit::ErrorState(statusFailure_, [c] { c->invalidate(sync::syncStatusProvider); });
    } else if (ready) {
        cells::Container *c = &container_;
        // The view follows the list's cell by itself: later changes to the list are drawn inside
        // it without another call to showState.
        list_ = new kit::AsyncView(
            container_, organisationsProvider,
            [c](const kit::ItemReads<Organisation> &list) { return organisationList(*c, list); },
            {.isEmpty = [](const kit::ItemReads<Organisation> &list) { return list.empty(); },
             .emptyState = [] {
                 return new kit::EmptyState(kit::icons::groupWork, text::tx("Aucune organisation", "No organisation"),
                                            text::tx("Créez une organisation ou rejoignez-en une avec un code d'invitation.",
                                                     "Create an organisation or join one with an invitation code."));
             }});
        content_ = list_;
    } else {
        syncSettings_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::sync);
        syncSettings_->setObjectName(QStringLiteral("openSyncSettings"));
        syncSettings_->setText(text::tx("Ouvrir les réglages de synchronisation", "Open sync settings"));
        cells::Container *c = &container_;
        connect(syncSettings_, &QPushButton::clicked, this, [c] { kit::goTo(*c, kit::locations::settings(4)); });
        content_ = new kit::EmptyState(kit::icons::cloudOff, text::tx("Synchronisation requise", "Sync required"),
                                       text::tx("Les organisations passent par un serveur de synchronisation chiffré de bout "
                                                "en bout. Liez d'abord cet appareil.",
                                                "Organisations go through an end-to-end encrypted sync server. Link this "
                                                "device first."),
                                       syncSettings_);
    }
    holder_->layout()->addWidget(content_);
    // The focus is handed over last, when the new content is already in the page and can receive
    // it.
    if (carry.held())
        carry.giveTo(this);
}

void OrganisationsScreen::createOrganisationFlow()
{
    // The dialog can stay open while the page is destroyed, so the page is held by a QPointer and
    // tested after the wait. The container is captured separately, to be reachable without going
    // through the page.
    QPointer<OrganisationsScreen> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("create an organisation"), [self, container]() -> QCoro::Task<> {
        // The options own their choices, so the table is copied into a vector. The initial code
        // "association" must be one of its codes for the drop-down to show a selection.
        std::vector<kit::CodeLabel> types(kit::organisationTypes.begin(), kit::organisationTypes.end());
        // Named: GCC 12 destroys a temporary argument of a co_await twice.
        OrganisationFormDialog::Options options{
            .title = [] { return text::tx("Créer une organisation", "Create an organisation"); },
            .fieldLabel = [] { return text::tx("Nom de l'organisation", "Organisation name"); },
            .choiceLabel = [] { return text::tx("Type d'organisation", "Organisation type"); },
            .choices = types,
            .choice = QStringLiteral("association"),
            .confirmLabel = [] { return text::tx("Créer une organisation", "Create an organisation"); },
            .keep = {.name = QStringLiteral("organisationName")}};
        const auto form = co_await askOrganisationForm(self, std::move(options));
        // There is nothing to do when the page is gone, the dialog was cancelled or the name is
        // empty. The form trims its text, so a name of three spaces ends here as well.
        if (!self || !form || form->text.isEmpty())
            co_return;
        // The action is started and not awaited, so it can outlast this coroutine and its form.
        // The name and type are therefore copied into the lambda.
        const QString name = form->text, type = form->choice;
        kit::runScreenAction(self, *container,
                             {.what = QStringLiteral("create an organisation"), .invalidate = {&organisationsProvider},
                              .sends = form->typed},
                             kit::withEngineClient(*container, [name, type](auto client) { return createOrganisation(client, name, type); }));
    });
}

void OrganisationsScreen::joinOrganisationFlow()
{
    QPointer<OrganisationsScreen> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("join an organisation"), [self, container]() -> QCoro::Task<> {
        OrganisationFormDialog::Options options{.title = [] { return text::tx("Rejoindre", "Join"); },
                                                .fieldLabel = [] { return text::tx("Code d'invitation", "Invitation code"); },
                                                .confirmLabel = [] { return text::tx("Rejoindre", "Join"); },
                                                // An invitation code is never kept beyond its field.
                                                .keep = kit::notKept};
        // This form has no drop-down, so only its text is used and its choice stays empty.
        const auto form = co_await askOrganisationForm(self, std::move(options));
        if (!self || !form || form->text.isEmpty())
            co_return;
        const QString token = form->text;
        // Unlike the create flow, the options name no provider to invalidate: the coroutine below
        // does that itself, at a point where a failed sync cannot prevent it. The typed code is
        // not passed on through .sends either.
        kit::runScreenAction(
            self, *container,
            {.what = QStringLiteral("join an organisation"),
             .successText = [] {
                 return text::tx("Organisation rejointe. Les éléments partagés arrivent à la prochaine synchronisation.",
                                 "Organisation joined. Shared items arrive with the next sync.");
             }},
            kit::withEngineClient(*container, [token, container](std::shared_ptr<engine::EngineClient> client) -> QCoro::Task<> {
                // If joining fails, the exception leaves the coroutine here: no sync is started
                // and the list is not read again.
                co_await joinOrganisation(client, token);
                // Joined: the list shows the organisation whatever the sync then answers, and a
                // failed sync says its own error.
                std::exception_ptr syncFailure;
                // The exception is held back instead of being let through, because the list must
                // be invalidated whether the sync succeeds or fails.
                try {
                    co_await sync::runSyncNow(client);
                } catch (...) {
                    syncFailure = std::current_exception();
                }
                container->invalidate(organisationsProvider);
                // An empty exception_ptr tests false, so a successful sync ends the action
                // normally. Otherwise the saved error is thrown on to the action, although the
                // organisation has been joined.
                if (syncFailure)
                    std::rethrow_exception(syncFailure);
            }));
    });
}

} // namespace tsy::organisations
