/*
 * Shows one organisation and runs the actions on it. A watch on the organisations list finds the
 * entry with this id and passes it to showOrganisation, which derives the user's rights and
 * rebuilds the body when they change. The body holds async views that call memberRows and
 * auditRows with their data. Changing a role, removing a member and leaving go through
 * runOrganisationAction, which refreshes the providers; inviting runs its own coroutine. The
 * coroutines outlive the click that starts them, so they hold the screen in a QPointer and test it
 * after waiting.
 */
#include "organisations/organisation_detail_screen.h"

#include "engine_connection/engine_client.h"
#include "kit/a11y/accessibility.h"
#include "kit/dialogs/dialogs.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/unreadable_row.h"
#include "organisations/organisation_action.h"
#include "organisations/organisation_dialogs.h"
#include "organisations/organisations_api.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::organisations {

namespace {
// A function rather than a constant, so the language is read at each use. It serves as the
// button's tooltip and as both the title and the confirming label of the question.
QString removeText() { return text::tx("Retirer de l'organisation", "Remove from the organisation"); }
} // namespace

OrganisationDetailScreen::OrganisationDetailScreen(cells::Container &container, QString id, QWidget *parent)
    : QWidget(parent), container_(container), id_(std::move(id))
{
    setObjectName(QStringLiteral("OrganisationDetailScreen"));
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);
    invite_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::add);
    invite_->setObjectName(QStringLiteral("inviteToOrganisation"));
    leave_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::cancel);
    leave_->setObjectName(QStringLiteral("leaveOrganisation"));
    // Empty at first; buildBody puts the sections into its layout, so they can be replaced while
    // the page frame and its buttons stay.
    auto *body = new QWidget;
    body_ = kit::layout::Column{}.attachTo(body);
    page_ = new kit::PageScaffold({.title = text::tx("Organisations", "Organisations"), .body = body, .actions = {invite_, leave_}});
    kit::layout::Column{page_}.attachTo(this);
    connect(invite_, &QPushButton::clicked, this, &OrganisationDetailScreen::inviteFlow);
    connect(leave_, &QPushButton::clicked, this, &OrganisationDetailScreen::leaveFlow);
    text::onLanguageChanged(this, [this] {
        invite_->setText(text::tx("Inviter", "Invite"));
        leave_->setText(text::tx("Quitter", "Leave"));
    });
    // The result stays null while there is no settled list, and when no readable entry has this
    // id. The pointer refers into the watched value, so it is used within this callback and not
    // kept.
    cells::watch(this, container_, organisationsProvider, [this](const cells::AsyncValue<kit::ItemReads<Organisation>> &value) {
        const Organisation *found = nullptr;
        if (const auto *list = settledOrNull(value))
            for (const auto &entry : *list)
                if (const Organisation *o = kit::recordOf(entry); o && o->id == id_) {
                    found = o;
                    break;
                }
        showOrganisation(found);
    });
}

void OrganisationDetailScreen::showOrganisation(const Organisation *organisation)
{
    // An unknown organisation counts as a viewer's, so management controls stay hidden until the
    // role is known.
    role_ = organisation ? organisation->role : QStringLiteral("viewer");
    const bool manages = managesOrganisation(role_);
    const text::AppLocalizations l = text::current();
    page_->setTitle(organisation ? organisation->name : l.pick("Organisations", "Organisations"));
    page_->setSubtitle(organisation ? roleLabel(l, role_) : QString());
    invite_->setVisible(manages);
    // A change that leaves the rights alone, such as a new name, updates the heading without
    // rebuilding the rows. built_ is needed because manages_ starts out false: a first call for a
    // viewer would otherwise match it and leave the page without a body.
    if (built_ && manages == manages_)
        return;
    // Set before buildBody, which reads it to decide on the activity log, as memberRows does for
    // the row controls.
    manages_ = manages;
    built_ = true;
    buildBody();
}

void OrganisationDetailScreen::buildBody()
{
    // Null on the first build, where delete does nothing. Later it destroys the old sections with
    // their views, and Qt takes the widget out of the body's layout.
    delete sections_;
    sections_ = new QWidget;
    auto *column = kit::layout::Column{}.spacing(kit::layout::Gap::page).attachTo(sections_);
    // The callback runs when the view has members to show, possibly long after this method
    // returns, so it captures the screen and not locals.
    members_ = new kit::AsyncView(container_, organisationMembersProvider(id_),
                                  [this](const kit::ItemReads<OrganisationMember> &m) { return memberRows(m); });
    column->addWidget(new kit::SectionCard(
        {.title = text::tx("Membres", "Members"),
         .subtitle = text::tx("Comparez l'empreinte de clé d'un membre avec celle affichée chez lui pour vérifier qu'aucun "
                              "intermédiaire ne s'est glissé.",
                              "Compare a member's key fingerprint with the one shown on their side to make sure nobody "
                              "stepped in between."),
         .child = members_}));
    audit_ = nullptr;
    // The view on the activity provider is created for managers alone; for others audit_ stays
    // null.
    if (manages_) {
        audit_ = new kit::AsyncView(container_, organisationAuditProvider(id_),
                                    [this](const kit::ItemReads<AuditEvent> &events) { return auditRows(events); });
        column->addWidget(new kit::SectionCard({.title = text::tx("Journal d'activité", "Activity log"), .child = audit_}));
    }
    column->addStretch();
    body_->addWidget(sections_);
}

// Builds a new list on each call. With manage rights a row ends in a role box and a remove button,
// otherwise in the role as plain text.
QWidget *OrganisationDetailScreen::memberRows(const kit::ItemReads<OrganisationMember> &members)
{
    auto *list = new QWidget;
    auto *column = kit::layout::Column{}.spacing(kit::layout::Gap::item).attachTo(list);
    const text::AppLocalizations l = text::current();
    kit::eachRow(column, members, [&](const OrganisationMember &member, int) {
        std::vector<QWidget *> trailing;
        if (manages_) {
            auto *roles = new QComboBox;
            roles->setObjectName(QStringLiteral("memberRole"));
            // The label is what the user reads and the code is the item's data, so selecting and
            // sending a role do not depend on the language.
            for (const kit::CodeLabel &role : kRoles)
                roles->addItem(l.pick(role.fr, role.en), QString::fromLatin1(role.code));
            // A role the table does not know shows no choice rather than a wrong one.
            roles->setCurrentIndex(roles->findData(member.role));
            kit::a11y::nameChoiceBox(roles, l.pick("Rôle de %1", "Role of %1").arg(member.email));
            // Copied because the member reference ends with this call, while the handlers below
            // run on later clicks.
            const QString accountId = member.accountId, held = member.role;
            // Only the user's choice sends the role: setting it from the data above does not.
            connect(roles, &QComboBox::activated, this, [this, roles, accountId, held](int index) {
                const QString id = id_, role = roles->itemData(index).toString();
                // The rows can be rebuilt while the request is under way, which destroys the box;
                // the guarded pointer then turns null.
                QPointer<QComboBox> box(roles);
                runOrganisationAction(this, container_, id_, {.what = QStringLiteral("change a member's role")},
                                      [id, accountId, role, box, held](auto client) -> QCoro::Task<> {
                                          try {
                                              co_await updateMemberRole(client, id, accountId, role);
                                          } catch (...) {
                                              // Refused: the role the engine holds is shown again.
                                              if (box)
                                                  box->setCurrentIndex(box->findData(held));
                                              // Passed on so that runOrganisationAction still sees
                                              // a failure, shows the error and refreshes nothing.
                                              // Moving the box back does not emit activated, so a
                                              // refused change from viewer to editor returns to
                                              // viewer without a second request.
                                              throw;
                                          }
                                      });
            });
            auto *remove = new kit::IconButton(kit::icons::removeCircleOutline, [email = member.email] {
                return text::tx("Retirer %1 de l'organisation", "Remove %1 from the organisation").arg(email);
            });
            remove->setObjectName(QStringLiteral("removeMember"));
            remove->setToolTip(removeText());
            const QString email = member.email;
            connect(remove, &QAbstractButton::clicked, this, [this, accountId, email] {
                // The question can stay open while the screen is closed, so the coroutine holds a
                // guarded pointer instead of the captured this.
                QPointer<OrganisationDetailScreen> self(this);
                async::spawn(QStringLiteral("remove a member"), [self, accountId, email]() -> QCoro::Task<> {
                    const QString title = removeText();
                    // As a named local it is not a temporary argument of the co_await, a case
                    // inviteFlow has a note on.
                    const kit::ConfirmOptions options{.destructive = true};
                    const bool confirmed = co_await kit::confirmAction(self, title, email, title, options);
                    // Dismissing the question or losing the screen ends the flow before anything
                    // is sent.
                    if (!confirmed || !self)
                        co_return;
                    const QString id = self->id_;
                    // No success message is given; the refreshed member list shows the result.
                    runOrganisationAction(self, self->container_, id, {.what = QStringLiteral("remove a member")},
                                          [id, accountId](auto client) { return removeOrganisationMember(client, id, accountId); });
                });
            });
            // The role box must come first, because the title label below takes the first trailing
            // widget as its buddy.
            trailing = {roles, remove};
        } else {
            trailing = {text::plainLabel(roleLabel(l, member.role))};
        }
        // A lock marks a member with a current key, an hourglass one without.
        auto *row = new kit::ListRow({.leading = new kit::IconGlyph(member.hasCurrentKey ? kit::icons::lock : kit::icons::hourglass, 22),
                                      .title = member.email,
                                      .subtitle = memberSubtitle(l, member),
                                      .trailing = trailing});
        row->setObjectName(QStringLiteral("memberRow"));
        // Readers on Linux name a drop-down by its choice: the member's address labels it.
        if (manages_ && row->titleLabel())
            row->titleLabel()->setBuddy(trailing.front());
        column->addWidget(row);
    });
    return list;
}

QWidget *OrganisationDetailScreen::auditRows(const kit::ItemReads<AuditEvent> &events)
{
    auto *list = new QWidget;
    auto *column = kit::layout::Column{}.spacing(kit::layout::Gap::dense).attachTo(list);
    const text::AppLocalizations l = text::current();
    // Keeps at most kAuditRows entries from the front. Taking the smaller count first keeps the
    // end iterator in range when there are fewer events. Unreadable entries count towards the
    // limit, as the cut is made before the rows are built.
    const kit::ItemReads<AuditEvent> shown(events.begin(), events.begin() + qsizetype(std::min(events.size(), kAuditRows)));
    kit::eachRow(column, shown, [&](const AuditEvent &event, int) {
        auto *row = new kit::ListRow({.title = auditActionLabel(l, event.action),
                                      .subtitle = auditSubtitle(l, event),
                                      .clamped = true});
        row->setObjectName(QStringLiteral("auditRow"));
        column->addWidget(row);
    });
    return list;
}

// Asks for an address and a role, creates the invitation, then shows it. Closing the screen during
// the form stops the flow; closing it during the request lets the request finish but shows
// nothing.
void OrganisationDetailScreen::inviteFlow()
{
    QPointer<OrganisationDetailScreen> self(this);
    // The container and the id are held apart from the screen, because the request may still need
    // them after the screen is gone. The container must outlive the coroutine.
    cells::Container *container = &container_;
    const QString id = id_;
    async::spawn(QStringLiteral("invite to an organisation"), [self, container, id]() -> QCoro::Task<> {
        // Leaves out the first entry of kRoles, so the order of that table decides which role
        // cannot be offered here.
        std::vector<kit::CodeLabel> roles(kRoles.begin() + 1, kRoles.end());
        // Named: GCC 12 destroys a temporary argument of a co_await twice.
        OrganisationFormDialog::Options options{
            .title = [] { return text::tx("Inviter", "Invite"); },
            .fieldLabel = [] { return text::tx("Adresse e-mail (facultatif)", "E-mail address (optional)"); },
            .hint = [] { return text::tx("Sans adresse, un code à transmettre vous-même est créé.",
                                         "Without an address, you get a code to pass on yourself."); },
            .choiceLabel = [] { return text::tx("Rôle", "Role"); },
            .choices = roles,
            .choice = QStringLiteral("editor"),
            .confirmLabel = [] { return text::tx("Inviter", "Invite"); },
            .keep = {.name = QStringLiteral("inviteEmail")}};
        const auto form = co_await askOrganisationForm(self, std::move(options));
        // An empty form means the dialog was dismissed.
        if (!self || !form)
            co_return;
        const QString email = form->text;
        // Declared outside the try block because it is used after it. The catch returns, so the
        // value is set wherever it is dereferenced below.
        std::optional<OrganisationInvite> invite;
        try {
            // Fetched inside the try block, so a missing engine ends in the same error snackbar as
            // a refused request.
            auto client = engine::requireEngineClientForScreen(*container);
            // An empty field becomes no address at all, which asks for a code the user passes on.
            const std::optional<QString> address = email.isEmpty() ? std::nullopt : std::optional(email);
            const QString role = form->choice;
            invite = co_await createOrganisationInvite(client, id, address, role);
            // Reached after the invitation was created, so a failed attempt does not mark the
            // typed address as sent. It comes before the screen is tested, and so also runs when
            // the screen has closed meanwhile.
            kit::textsSent(*container->read(kit::unsentTextsProvider), form->typed);
        } catch (...) {
            if (self)
                kit::showErrorSnackbar(self, std::current_exception());
            co_return;
        }
        if (!self)
            co_return;
        const OrganisationInvite shown = *invite;
        co_await showInvitationReady(self, shown, email);
        // Creating an invitation adds no member yet, so the activity log alone is read again, once
        // showInvitationReady has finished.
        if (self)
            self->container_.invalidate(organisationAuditProvider(id));
    });
}

// Asks first, then leaves through runOrganisationAction, which reports the outcome.
void OrganisationDetailScreen::leaveFlow()
{
    QPointer<OrganisationDetailScreen> self(this);
    async::spawn(QStringLiteral("leave an organisation"), [self]() -> QCoro::Task<> {
        const QString title = text::tx("Quitter", "Leave"),
                      message = text::tx("Vous gardez une copie personnelle des espaces et opportunités partagés. Les autres "
                                         "membres ne verront plus vos modifications.",
                                         "You keep a personal copy of the shared workspaces and opportunities. Other members "
                                         "will no longer see your changes.");
        const bool confirmed = co_await kit::confirmAction(self, title, message, title);
        if (!confirmed || !self)
            co_return;
        const QString id = self->id_;
        // Taken as a pointer so that the navigation callback below captures the container and does
        // not have to go through the screen.
        cells::Container *container = &self->container_;
        runOrganisationAction(self, self->container_, id,
                              {.what = QStringLiteral("leave an organisation"),
                               .message = [] { return text::tx("Vous avez quitté l'organisation.", "You left the organisation."); },
                               // Back to the list whether the call succeeded or not.
                               .always = [container] { kit::goTo(*container, kit::locations::organisations()); }},
                              [id](auto client) { return leaveOrganisation(client, id); });
    });
}

} // namespace tsy::organisations
