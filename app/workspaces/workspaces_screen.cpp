/*
 * Shows the workspaces as a flow of cards with an archived filter, and runs the creation of a new
 * one. The chip sets archived_, and showList then replaces the list view with one bound to the
 * provider for that flag. Creation passes through createWorkspace, which reads the templates, then
 * askNewWorkspace, which waits for the dialog and starts the request; success opens the new
 * workspace's page. asking_ is held from the click until the dialog closes, so that one such flow
 * runs at a time.
 */
#include "workspaces/workspaces_screen.h"

#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/theme.h"
#include "kit/widgets/card.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/clamped_text.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "workspaces/workspace_action.h"
#include "workspaces/workspace_dialogs.h"
#include "workspaces/workspaces_api.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::workspaces {

namespace {

// A workspace's card: a press, Enter or Space opens it.
class WorkspaceCard : public kit::Card {
public:
    WorkspaceCard(cells::Container &container, const WorkspaceSummary &w)
    {
        using namespace kit::layout;
        setObjectName(QStringLiteral("workspaceCard"));
        setFixedWidth(320);
        const text::AppLocalizations l = text::current();
        auto *icon = new kit::IconGlyph(w.archived ? kit::icons::archive : kit::icons::folder, 22);
        icon->setObjectName(w.archived ? QStringLiteral("archivedIcon") : QStringLiteral("folderIcon"));
        // Two lines at most, however long the name: the card's name reads it whole.
        auto *name = new kit::ClampedText(w.name, 2, kit::textStylesOf().titleMedium,
                                          [] { return kit::currentTheme().scheme.onSurface; });
        name->setObjectName(QStringLiteral("workspaceName"));
        auto *counts = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        text::setPlainText(counts, workspaceCountsText(l, w));
        auto *updated = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
        text::setPlainText(updated, kit::formatDate(l, w.updatedAt));
        Column{Row{icon, Grow{name, 1}}.spacing(Gap::item), counts, updated}.spacing(Gap::item).padding({16, 16, 16, 16}).attachTo(this);
        setAccessibleName(w.name);
        setAccessibleDescription(workspaceCountsText(l, w));
        // The id is copied because the handler runs long after this constructor's w may be gone;
        // the container is held by reference and must outlive the card.
        setOnActivate([&container, id = w.id] { kit::pushOver(container, kit::locations::workspace(id)); });
    }
};

QWidget *cardsOf(cells::Container &container, const kit::ItemReads<WorkspaceSummary> &list)
{
    auto *holder = new QWidget;
    // With 12 pixels between items, three cards need 320 + 12 + 320 + 12 + 320 = 984 pixels, so a
    // narrower page wraps the third to the next line.
    auto *flow = new kit::FlowLayout(holder, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto &entry : list) {
        // A null record means that the entry holds a failure, which is what makes the std::get in
        // the other branch valid. The failure keeps its place in the order, and the remaining
        // cards are still shown.
        if (const WorkspaceSummary *w = kit::recordOf(entry)) {
            flow->addWidget(new WorkspaceCard(container, *w));
        } else {
            auto *row = new kit::UnreadableRow(std::get<kit::ItemReadFailure>(entry));
            row->setFixedWidth(320); // as wide as a card, in the flow of cards
            flow->addWidget(row);
        }
    }
    return holder;
}

} // namespace

WorkspacesScreen::WorkspacesScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("WorkspacesScreen"));
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);
    chip_ = new kit::Chip(kit::Chip::Kind::filter);
    chip_->setObjectName(QStringLiteral("archivedChip"));
    new_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::add);
    new_->setObjectName(QStringLiteral("newWorkspace"));
    auto *body = new QWidget;
    // This column stays empty until showList puts the list view in it, so it must exist before the
    // first call at the end of the constructor.
    body_ = kit::layout::Column{}.attachTo(body);
    page_ = new kit::PageScaffold({.body = body, .actions = {chip_, new_}});
    kit::layout::Column{page_}.attachTo(this);
    connect(chip_, &QAbstractButton::toggled, this, [this](bool on) {
        // The flag is set first because showList reads it to choose the provider.
        archived_ = on;
        showList();
    });
    connect(new_, &QPushButton::clicked, this, &WorkspacesScreen::createWorkspace);
    // These texts are set nowhere else in the class, so a new fixed label belongs in this callback
    // too.
    text::onLanguageChanged(this, [this] {
        page_->setTitle(text::tx("Espaces", "Workspaces"));
        page_->setSubtitle(text::tx("Organisez vos recherches par projet", "Organise your searches by project"));
        chip_->setLabel(text::tx("Archivées", "Archived"));
        new_->setText(text::tx("Nouvel espace", "New workspace"));
    });
    showList();
}

void WorkspacesScreen::showList()
{
    // Deleting the old view also takes it out of body_'s layout, so the new one never sits beside
    // it. On the first call list_ is null and the delete does nothing.
    delete list_;
    cells::Container *c = &container_;
    // The view is bound to one value of the flag for its whole life, hence a new view at each
    // toggle. Failures count as entries: a list of one unreadable workspace is not empty and shows
    // its row instead of the empty state.
    list_ = new kit::AsyncView(
        container_, workspacesProvider(archived_), [c](const kit::ItemReads<WorkspaceSummary> &list) { return cardsOf(*c, list); },
        {.isEmpty = [](const kit::ItemReads<WorkspaceSummary> &list) { return list.empty(); },
         .emptyState = [] {
             return new kit::EmptyState(kit::icons::workspaces, text::tx("Aucun espace de travail", "No workspaces"),
                                        text::tx("Un espace regroupe des recherches, des opportunités et des notes autour d'un projet.",
                                                 "A workspace groups searches, opportunities and notes around a project."));
         },
         .onRetry = [c] { invalidateWorkspaceLists(*c); }});
    body_->addWidget(list_);
}

void WorkspacesScreen::createWorkspace()
{
    // A second click while the templates load or the dialog is open ends here, before it can
    // invalidate the templates again.
    if (asking_)
        return;
    asking_ = true;
    // Read anew each time: the templates may have changed since the last use.
    container_.invalidate(workspaceTemplatesProvider);
    whenSettled<kit::ItemReads<WorkspaceTemplate>>(this, container_, workspaceTemplatesProvider,
                                                [this](const cells::AsyncValue<kit::ItemReads<WorkspaceTemplate>> &value) {
                                                    if (value.hasError()) {
                                                        // The flow ends here without a dialog, so the flag
                                                        // has to be cleared or the button would do nothing
                                                        // from then on.
                                                        asking_ = false;
                                                        kit::showErrorSnackbar(this, value.error());
                                                        return;
                                                    }
                                                    askNewWorkspace(value.value());
                                                });
}

void WorkspacesScreen::askNewWorkspace(kit::ItemReads<WorkspaceTemplate> templates)
{
    // The screen may be destroyed while the dialog is awaited, so it is held by a guarded pointer
    // and tested after the wait. The container is a plain pointer and has to outlive the whole
    // flow.
    QPointer<WorkspacesScreen> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("create a workspace"), [self, container, templates]() -> QCoro::Task<> {
        QPointer<NewWorkspaceDialog> dialog = new NewWorkspaceDialog(templates, self);
        const int result = co_await async::openAndWait(dialog);
        std::optional<QString> name, code;
        std::vector<kit::TypedText> typedTexts;
        // The dialog may itself be gone after the wait, whatever the result says. When it is gone
        // or was cancelled, name stays unset, which the test further down takes as the end of the
        // flow.
        if (dialog && result == QDialog::Accepted) {
            name = dialog->name();
            code = dialog->templateCode();
            // The typed texts are gathered while the dialog still exists, since it is deleted just
            // below and the action needs them afterwards.
            typedTexts = kit::typedTexts({dialog.data()});
        }
        delete dialog.data();
        if (!self)
            co_return;
        // Cleared for an accepted and a cancelled dialog alike, and before the request starts: the
        // button works again while a creation is still under way.
        self->asking_ = false;
        if (!name || name->isEmpty())
            co_return;
        const QString typed = *name;
        // Shared by the two closures below: the task writes the new id into it, and onSuccess
        // reads it to build the location.
        auto created = std::make_shared<QString>();
        // Both closures capture the container and values but not the screen, so neither touches a
        // screen destroyed in the meantime.
        kit::runScreenAction(self, *container,
                             {.what = QStringLiteral("create a workspace"),
                              .onSuccess = [container, created] { kit::pushOver(*container, kit::locations::workspace(*created)); },
                              .sends = typedTexts},
                             [container, typed, code, created]() -> QCoro::Task<> {
                                 auto client = engine::requireEngineClientForScreen(*container);
                                 *created = co_await workspaces::createWorkspace(client, typed, code);
                                 // Reached only when the creation returned: if it throws, the
                                 // lists keep what they have.
                                 invalidateWorkspaceLists(*container);
                             });
    });
}

} // namespace tsy::workspaces
