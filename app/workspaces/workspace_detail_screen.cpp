/*
 * Shows one workspace with its opportunities, searches and notes, and runs the actions on it.
 * build makes the lasting widgets, and fill copies each new detail into the fields and makes the
 * rows again from it. refreshHeader and showSharing then derive labels and visibility from the
 * fields, so they can run after any change of data, selection or language. Apart from the
 * selection, which lives only here, actions do not touch the fields: they call the engine and
 * leave the new state to arrive through fill.
 */
#include "workspaces/workspace_detail_screen.h"

#include "engine_connection/engine_client.h"
#include "kit/format/action_text.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/expandable_text.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/unreadable_row.h"
#include "opportunities/compare_opportunities_dialog.h"
#include "opportunities/opportunity_card.h"
#include "organisations/organisations_api.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "search/search_run_controller.h"
#include "workspaces/workspace_action.h"
#include "workspaces/workspace_dialogs.h"
#include "workspaces/workspaces_api.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::workspaces {

namespace {

// Deletes the widgets at once, not through deleteLater, so it must not run inside a signal sent by
// one of them. An item without a widget, such as a stretch, gives a null pointer, which delete
// accepts.
void clearLayout(QBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QLabel *emptyLine(const QString &text)
{
    auto *label = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

WorkspaceDetailScreen::WorkspaceDetailScreen(cells::Container &container, QString id, QWidget *parent)
    : QWidget(parent), container_(container), id_(std::move(id))
{
    setObjectName(QStringLiteral("WorkspaceDetailScreen"));
    setProperty("tsyPage", true);
    // A plain QWidget subclass paints the background of its style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The update callback ignores the widget it is handed, because fill reaches everything through
    // the fields that build has set.
    view_ = new kit::AsyncView(container_, workspaceDetailProvider(id_), [this](const WorkspaceDetail &d) { return build(d); },
                               {.update = [this](QWidget *, const WorkspaceDetail &d) { fill(d); }});
    kit::layout::Column{view_}.attachTo(this);
}

// Makes the widgets that stay while the data changes, then calls fill for the first data. The
// three lists start empty, and the menu actions get their labels further down.
QWidget *WorkspaceDetailScreen::build(const WorkspaceDetail &detail)
{
    using namespace kit::layout;
    search_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::search);
    search_->setObjectName(QStringLiteral("searchInWorkspace"));
    compare_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::compareArrows);
    compare_->setObjectName(QStringLiteral("compareOpportunities"));
    menu_ = new kit::IconButton(kit::icons::moreVert, [] { return text::tx("Plus d'actions", "More actions"); });
    menu_->setObjectName(QStringLiteral("workspaceMenu"));
    menu_->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(menu_);
    share_ = menu->addAction(QString());
    archive_ = menu->addAction(QString());
    delete_ = menu->addAction(QString());
    menu_->setMenu(menu);
    connect(search_, &QPushButton::clicked, this, &WorkspaceDetailScreen::searchInWorkspace);
    connect(compare_, &QPushButton::clicked, this, &WorkspaceDetailScreen::compareSelected);
    connect(share_, &QAction::triggered, this, &WorkspaceDetailScreen::shareWithOrganisation);
    connect(archive_, &QAction::triggered, this, &WorkspaceDetailScreen::toggleArchived);
    connect(delete_, &QAction::triggered, this, &WorkspaceDetailScreen::deleteThisWorkspace);

    // Returns the widget that goes into a card and hands its layout back through the pointer. fill
    // keeps that layout to empty and refill a list while the card around it stays.
    const auto section = [](QBoxLayout **layout) {
        auto *holder = new QWidget;
        *layout = Column{}.spacing(Gap::item).attachTo(holder);
        return holder;
    };
    QBoxLayout *opportunities = nullptr, *queries = nullptr, *notes = nullptr;
    auto *opportunityList = section(&opportunities);
    auto *queryList = section(&queries);
    auto *noteList = section(&notes);
    opportunities_ = opportunities;
    queries_ = queries;
    notes_ = notes;
    // Stands beside the list of notes and not in it, so clearing the list in fill leaves a
    // half-written note alone.
    note_ = new kit::MultiLineField([] { return text::tx("Nouvelle note", "New note"); }, 2, 5);
    note_->setObjectName(QStringLiteral("workspaceNote"));
    addNote_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::noteAdd);
    addNote_->setObjectName(QStringLiteral("addWorkspaceNote"));
    connect(addNote_, &QPushButton::clicked, this, &WorkspaceDetailScreen::addNote);
    auto *opportunitiesCard = new kit::SectionCard({.title = text::tx("Opportunités", "Opportunities"), .child = opportunityList});
    auto *queriesCard = new kit::SectionCard({.title = text::tx("Recherches", "Searches"), .child = queryList});
    auto *noteBody = new QWidget;
    Column{note_.data(), Align{addNote_.data(), Qt::AlignRight}, noteList}.spacing(Gap::item).attachTo(noteBody);
    auto *notesCard = new kit::SectionCard({.title = QStringLiteral("Notes"), .child = noteBody});
    shared_ = new QWidget;
    shared_->setObjectName(QStringLiteral("workspaceShared"));
    sharedText_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
    sharedText_->setObjectName(QStringLiteral("workspaceSharedWith"));
    sharedText_->setWordWrap(true);
    Row{new kit::IconGlyph(kit::icons::groupWork, 20), Grow{sharedText_.data(), 1}}.spacing(Gap::item).attachTo(shared_);
    auto *body = new QWidget;
    Column{shared_.data(), opportunitiesCard, queriesCard, notesCard, Stretch{}}.spacing(Gap::section).attachTo(body);
    page_ = new kit::PageScaffold({.title = detail.name, .body = body, .actions = {search_.data(), menu_.data()}});
    // Compare stays in view below the page however far the list of opportunities scrolls.
    selectionBar_ = new QFrame;
    selectionBar_->setObjectName(QStringLiteral("workspaceSelectionBar"));
    selectionBar_->setAttribute(Qt::WA_StyledBackground, true);
    kit::themedStyleSheet(selectionBar_, [](const kit::Theme &t) {
        // The object name limits the rule to the bar. A rule for QFrame alone would also match the
        // label inside, since QLabel is a QFrame, and would draw the top border there too.
        return QStringLiteral("QFrame#workspaceSelectionBar { background: %1; border: none; border-top: 1px solid %2; }")
            .arg(t.scheme.surfaceContainer.name(), t.scheme.outlineVariant.name());
    });
    selectionText_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    selectionText_->setObjectName(QStringLiteral("workspaceSelectionText"));
    Row{Grow{selectionText_.data(), 1}, compare_.data()}.spacing(Gap::field).padding(kit::Padding::tile).attachTo(selectionBar_);
    auto *screen = new QWidget;
    Column{Grow{page_.data(), 1}, selectionBar_.data()}.attachTo(screen);
    // Tied to page_, because the callback uses widgets that belong to this page. The labels of
    // compare_ and archive_ are not set here directly: they depend on the selection and the
    // archived state, which refreshHeader knows.
    text::onLanguageChanged(page_, [this] {
        search_->setText(text::tx("Rechercher dans cet espace", "Search in this workspace"));
        note_->edit()->setPlaceholderText(text::tx("Écrire une note…", "Write a note…"));
        addNote_->setText(text::tx("Ajouter une note", "Add a note"));
        share_->setText(text::tx("Partager avec une organisation", "Share with an organisation"));
        delete_->setText(text::tx("Supprimer", "Delete"));
        refreshHeader();
        showSharing();
    });
    // Has to come last, since fill uses the page, the three layouts and the header widgets without
    // creating them.
    fill(detail);
    return screen;
}

// Puts a detail on the page, the first one as well as each later one. The order matters: the
// fields first, then the selection cut down to what is still there, then the rows, which read the
// selection, and the header at the end.
void WorkspaceDetailScreen::fill(const WorkspaceDetail &detail)
{
    const text::AppLocalizations l = text::current();
    // `detail` is only a reference for the length of this call, and searchInWorkspace needs the
    // suggested filters at a later click, so a copy is kept.
    detail_ = std::make_shared<WorkspaceDetail>(detail);
    name_ = detail.name;
    archived_ = detail.archived;
    hasFilters_ = detail.suggestedFilters.has_value();
    organisationId_ = detail.organisationId;
    // A workspace that is not shared needs no names, so the listener is dropped. Clearing the flag
    // with it lets a later share start a new one.
    if (!organisationId_) {
        organisations_.reset();
        watchingOrganisations_ = false;
    } else if (!watchingOrganisations_) {
        // The flag keeps one listener however often fill runs. A workspace moved from one
        // organisation to another keeps the same one, as the list holds the names of all the
        // organisations read and not just one.
        watchingOrganisations_ = true;
        // The list holds the names; a device not paired has none, and the line says no name.
        organisations_ = container_.listen(
            organisations::organisationsProvider,
            [this](const cells::AsyncValue<kit::ItemReads<organisations::Organisation>> &value) {
                // While there is no settled list, the names already read stay in place, so a
                // reload does not blank the organisation's name.
                if (const auto *list = organisations::settledOrNull(value)) {
                    organisationNames_.clear();
                    for (const auto &o : kit::readRecords(*list))
                        organisationNames_.insert(o.id, o.name);
                }
                showSharing();
            },
            true);
    }
    showSharing();
    page_->setTitle(detail.name);
    page_->setSubtitle(detail.description.value_or(QString()));
    // Only the ids still in the workspace stay selected.
    QStringList present;
    for (const auto &o : kit::readRecords(detail.opportunities))
        if (o.id)
            present << *o.id;
    // With a, b and c ticked and b no longer in the workspace, a and c stay ticked. This has to
    // precede the cards below, each of which takes its tick from selection_.
    selection_.removeIf([&](const QString &id) { return !present.contains(id); });

    clearLayout(opportunities_);
    kit::eachRow(opportunities_, detail.opportunities, [&](const opportunities::OpportunitySummary &o, int) {
        // An opportunity without an id gives an empty string here. Its remove button is then
        // disabled and select ignores its tick, so it can be opened but neither removed nor
        // compared.
        const QString oid = o.id.value_or(QString());
        auto *remove = new kit::IconButton(kit::icons::removeCircleOutline, [title = o.title] {
            return text::tx("Retirer « %1 » de l'espace", "Remove '%1' from the workspace").arg(title);
        });
        remove->setObjectName(QStringLiteral("removeFromWorkspace"));
        remove->setToolTip(text::plainToolTip(text::tx("Retirer de l'espace", "Remove from workspace")));
        remove->setEnabled(!oid.isEmpty());
        const QString id = id_;
        // The click does not take the card away itself. runWorkspaceAction has the workspace read
        // again after a success, and fill then makes the list without it; after a failure the card
        // simply stays.
        connect(remove, &QAbstractButton::clicked, this, [this, id, oid] {
            runWorkspaceAction(this, container_, id, [id, oid](auto client) { return deleteWorkspaceOpportunity(client, id, oid); });
        });
        cells::Container *c = &container_;
        auto *card = new opportunities::OpportunityCard(
            container_, o,
            {.onOpen = [c, o] { opportunities::openOpportunity(*c, o); },
             .trailing = remove,
             .selected = selection_.contains(oid),
             .onSelectChanged = [this, oid](bool on) { select(oid, on); }});
        card->setObjectName(QStringLiteral("workspaceOpportunity"));
        opportunities_->addWidget(card);
    });
    if (detail.opportunities.empty())
        opportunities_->addWidget(emptyLine(l.pick("Aucune opportunité dans cet espace.", "No opportunities in this workspace.")));

    clearLayout(queries_);
    kit::eachRow(queries_, detail.queries, [&](const WorkspaceQuery &q, int) {
        auto *again = new kit::IconButton(kit::icons::replay, [title = workspaceQueryTitle(q)] {
            return text::tx("Relancer « %1 »", "Run '%1' again").arg(title);
        });
        again->setObjectName(QStringLiteral("rerunQuery"));
        again->setToolTip(text::plainToolTip(text::tx("Relancer", "Run again")));
        const QString queryId = q.id;
        cells::Container *c = &container_;
        // Captures the container and the query's id but not the screen, because the click leads to
        // another page and the run goes on after it.
        connect(again, &QAbstractButton::clicked, this, [c, queryId] {
            auto search = search::searchRunOf(*c);
            async::spawn(QStringLiteral("run a saved search again"), [search, queryId]() -> QCoro::Task<> {
                co_await search->rerunSavedQuery(queryId);
            });
            // Does not wait for the run: the search page opens while the query is still being
            // repeated.
            kit::goTo(*c, kit::locations::search());
        });
        auto *row = new kit::ListRow({.leading = new kit::IconGlyph(kit::icons::search, 22),
                                      .title = workspaceQueryTitle(q),
                                      .subtitle = kit::formatDateTime(l, q.createdAt),
                                      .trailing = {again}});
        row->setObjectName(QStringLiteral("workspaceQuery"));
        queries_->addWidget(row);
    });
    if (detail.queries.empty())
        queries_->addWidget(emptyLine(l.pick("Aucune recherche enregistrée dans cet espace.", "No searches saved in this workspace.")));

    clearLayout(notes_);
    kit::eachRow(notes_, detail.notes, [&](const WorkspaceNote &n, int) {
        auto *remove = new kit::IconButton(kit::icons::remove, [] { return text::tx("Supprimer la note", "Delete the note"); });
        remove->setObjectName(QStringLiteral("deleteNote"));
        remove->setToolTip(text::plainToolTip(text::tx("Supprimer", "Delete")));
        const QString id = id_, noteId = n.id;
        // Works like the removal of an opportunity: the row goes when the workspace has been read
        // again.
        connect(remove, &QAbstractButton::clicked, this, [this, id, noteId] {
            runWorkspaceAction(this, container_, id, [id, noteId](auto client) { return deleteWorkspaceNote(client, id, noteId); });
        });
        // The body on a few lines with "Show more", however long the note.
        auto *body = new kit::ExpandableText(n.body);
        body->setObjectName(QStringLiteral("workspaceNoteBody"));
        auto *row = new kit::ListRow({.subtitle = kit::formatDateTime(l, n.createdAt),
                                      .trailing = {remove},
                                      .body = body});
        // The row is given no title, and a hidden widget takes no room in a layout, so the date
        // and the body move up.
        row->titleWidget()->hide();
        row->setObjectName(QStringLiteral("workspaceNoteRow"));
        notes_->addWidget(row);
    });
    // The filters, the archived state and the selection may all have changed above, and the header
    // depends on each of them.
    refreshHeader();
}

// Sets all that depends on the selection, the filters and the archived state. It is called from
// fill, from select and on a language change, and returns when no page has been built.
void WorkspaceDetailScreen::refreshHeader()
{
    if (!page_)
        return;
    const text::AppLocalizations l = text::current();
    search_->setVisible(hasFilters_);
    const auto n = selection_.size();
    // With 1 ticked the bar shows a hint and no button, with 3 the button reads "Compare (3)", and
    // with 5 the button goes and the bar says that 4 is the most. compareSelected checks the same
    // limits, so the two have to change together.
    compare_->setVisible(n >= 2 && n <= 4);
    compare_->setText(kit::actionText(l.pick("Comparer (", "Compare (") + QString::number(n) + QStringLiteral(")")));
    selectionBar_->setVisible(n > 0);
    const QString count = QString::number(n);
    // A count of 0 reaches the last branch, but its text is not seen because the bar is hidden
    // then.
    if (n == 1)
        selectionText_->setText(l.pick("1 opportunité cochée : cochez-en de 2 à 4 pour les comparer.",
                                       "1 opportunity ticked: tick 2 to 4 to compare them."));
    else if (n > 4)
        selectionText_->setText(l.pick("%1 opportunités cochées : comparez-en 4 au plus.", "%1 opportunities ticked: compare 4 at most.")
                                    .arg(count));
    else
        selectionText_->setText(l.pick("%1 opportunités cochées", "%1 opportunities ticked").arg(count));
    archive_->setText(archived_ ? l.pick("Désarchiver", "Unarchive") : l.pick("Archiver", "Archive"));
}

// Shows or hides the line about sharing. The listener on the organisations calls this whenever
// their list changes, which can be at a time when there is no page, hence the first check.
void WorkspaceDetailScreen::showSharing()
{
    if (!shared_)
        return;
    shared_->setVisible(organisationId_.has_value());
    if (!organisationId_)
        return;
    const text::AppLocalizations l = text::current();
    // An id that is not in the map gives an empty name. The line then says only that the workspace
    // is shared, until the list brings the name and this runs again.
    const QString name = organisationNames_.value(*organisationId_);
    text::setPlainText(sharedText_, name.isEmpty() ? l.pick("Partagé avec une organisation", "Shared with an organisation")
                                                   : l.pick("Partagé avec ", "Shared with ") + name);
}

void WorkspaceDetailScreen::select(const QString &id, bool on)
{
    if (id.isEmpty())
        return;
    // Removing first keeps each id in the list once, even if the same tick is reported twice. The
    // list is in the order of ticking: ticking b again in a, b, c gives a, c, b.
    selection_.removeAll(id);
    if (on)
        selection_ << id;
    refreshHeader();
}

void WorkspaceDetailScreen::searchInWorkspace()
{
    // The button is hidden without suggested filters; this check keeps the dereference below valid
    // in any case.
    if (!detail_ || !detail_->suggestedFilters)
        return;
    auto search = search::searchRunOf(container_);
    // The reset has to come before the filters are set, or it would take them away again.
    search->resetSearch();
    search->setSearchFilters(workspaceSearchFilters(*detail_));
    // Without "q": a query would be interpreted anew and replace the filters just set.
    kit::goTo(container_, kit::locations::search());
}

void WorkspaceDetailScreen::compareSelected()
{
    // The same range that refreshHeader uses to show the button: 2, 3 or 4 opportunities.
    if (selection_.size() < 2 || selection_.size() > 4)
        return;
    // The window is the parent, not this screen, so the dialog does not go with the screen if the
    // page changes under it.
    QPointer<opportunities::CompareOpportunitiesDialog> dialog =
        new opportunities::CompareOpportunitiesDialog(container_, selection_, window());
    async::spawn(QStringLiteral("compare opportunities"), [dialog]() -> QCoro::Task<> {
        co_await async::openAndWait(dialog);
        // If the window was destroyed during the wait it took the dialog with it; the pointer is
        // null then and the delete does nothing.
        delete dialog.data();
    });
}

void WorkspaceDetailScreen::addNote()
{
    // Trimmed before the check, so a note of nothing but spaces or line breaks counts as empty and
    // is not sent.
    const QString body = note_->text().trimmed();
    if (body.isEmpty())
        return;
    const QString id = id_;
    // Watched, because the screen and its field may be gone by the time the engine answers.
    QPointer<kit::MultiLineField> field = note_;
    runWorkspaceAction(
        this, container_, id, [id, body](auto client) { return createWorkspaceNote(client, id, body); },
        // Emptied only once the engine has the note: a failure keeps what was typed.
        [field] {
            if (field)
                field->edit()->clear();
        },
        kit::typedTexts({note_}));
}

void WorkspaceDetailScreen::toggleArchived()
{
    const QString id = id_;
    // The new state is worked out at the click and captured by value. archived_ keeps its old
    // value until the workspace has been read again, so after a failure the menu still offers the
    // same action.
    const bool archived = !archived_;
    runWorkspaceAction(this, container_, id, [id, archived](auto client) { return updateWorkspaceArchived(client, id, archived); });
}

void WorkspaceDetailScreen::deleteThisWorkspace()
{
    QPointer<WorkspaceDetailScreen> self(this);
    // Copied out of the screen, because the coroutine goes on after the dialog, when the fields
    // may no longer exist.
    const QString name = name_, id = id_;
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("delete a workspace"), [self, name, id, container]() -> QCoro::Task<> {
        const QString title = text::tx("Supprimer", "Delete");
        const kit::ConfirmOptions options{.destructive = true};
        const bool confirmed = co_await kit::confirmAction(self, title, name, title, options);
        // Checks both that the user agreed and that the screen is still there to act as host of
        // the action.
        if (!confirmed || !self)
            co_return;
        // Does not go through runWorkspaceAction, which would have the detail of the deleted
        // workspace read again. Success leads to the list of workspaces instead.
        kit::runScreenAction(self, *container,
                             {.what = QStringLiteral("delete a workspace"),
                              .onSuccess = [container] { kit::goTo(*container, kit::locations::workspaces()); }},
                             [container, id]() -> QCoro::Task<> {
                                 auto client = engine::requireEngineClientForScreen(*container);
                                 co_await deleteWorkspace(client, id);
                                 // Reached only when the delete has succeeded, so that the list
                                 // the user is sent to no longer holds the workspace.
                                 invalidateWorkspaceLists(*container);
                             });
    });
}

// Runs in three steps: wait for the list of organisations, let the user choose in a dialog, then
// send the choice. Every way out that still has a screen asks for a new read of the workspace,
// either by calling `over` directly or through the action's `always`.
void WorkspaceDetailScreen::shareWithOrganisation()
{
    const QString id = id_;
    const std::optional<QString> current = organisationId_;
    cells::Container *container = &container_;
    QPointer<WorkspaceDetailScreen> self(this);
    // Whatever the outcome, the workspace is read again once the share is over.
    const auto over = [container, id] { container->invalidate(workspaceDetailProvider(id)); };
    // The list may still be loading at the click, so the dialog waits for it. The callback runs
    // once at most, so a later change of the list does not open a second dialog.
    whenSettled<kit::ItemReads<organisations::Organisation>>(
        this, container_, organisations::organisationsProvider,
        [self, container, id, current, over](const cells::AsyncValue<kit::ItemReads<organisations::Organisation>> &value) {
            if (!self)
                return;
            // Errors are dealt with before value() is used, as the lines below need a list that
            // was really read.
            if (value.hasError()) {
                kit::showErrorSnackbar(self, value.error());
                return over();
            }
            if (value.value().empty()) {
                kit::showErrorSnackbar(self, text::tx("Aucune organisation : créez-en une ou rejoignez-en une d'abord.",
                                                      "No organisation: create or join one first."));
                return over();
            }
            // Copied, because `value` is a reference that need not outlast this callback, while
            // the coroutine uses the list across the wait for the dialog.
            const auto list = value.value();
            async::spawn(QStringLiteral("share a workspace"), [self, container, id, current, over, list]() -> QCoro::Task<> {
                QPointer<ShareWorkspaceDialog> dialog = new ShareWorkspaceDialog(list, current, self);
                co_await async::openAndWait(dialog);
                // Stays empty if the dialog is destroyed during the wait, which then counts as
                // leaving it without a choice.
                std::optional<QString> chosen;
                if (dialog)
                    chosen = dialog->chosen();
                delete dialog.data();
                if (!self || !chosen) {
                    // No action runs on this path, so nothing else would call `over`.
                    over();
                    co_return;
                }
                // Three answers are told apart: no value has already returned above, an empty
                // string means no organisation and makes the workspace personal again, and any
                // other string is the id of the organisation to share with.
                const std::optional<QString> organisation = chosen->isEmpty() ? std::nullopt : std::optional(*chosen);
                kit::runScreenAction(self, *container,
                                     {.what = QStringLiteral("share a workspace"),
                                      .successText = [organisation] {
                                          return organisation ? text::tx("Partagé. Les membres le recevront à la prochaine "
                                                                         "synchronisation.",
                                                                         "Shared. Members receive it with the next sync.")
                                                              : text::tx("L'élément est redevenu personnel.",
                                                                         "The item is personal again.");
                                      },
                                      .always = over},
                                     kit::withEngineClient(*container, [id, organisation](auto client) {
                                         return organisations::shareWithOrganisation(client, QStringLiteral("workspace"), id,
                                                                                     organisation);
                                     }));
            });
        });
}

} // namespace tsy::workspaces
