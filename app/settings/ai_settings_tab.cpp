/*
 * Builds the AI settings page from two independently watched sources and sends the user's changes
 * back as actions. The settings record reaches build() first and applySettings() afterwards, and
 * the provider list goes through providersChanged() to showProviders(), which ends in
 * showRouting(). Either source can arrive before the other, so the display methods check that
 * their widgets exist and keep what they were given in members for later. The master switch and
 * the task drop-downs are put back to the last known settings before a change is sent, so they do
 * not show a value that was merely asked for. A change of provider order also locks the arrows
 * until it has settled.
 */
#include "settings/ai_settings_tab.h"

#include "ai/ai_provider_card.h"
#include "ai/ai_provider_editor.h"
#include "ai/ai_provider_test_dialog.h"
#include "ai/ai_settings_action.h"
#include "ai/ai_usage_card.h"
#include "kit/format/action_text.h"
#include "kit/a11y/accessibility.h"
#include "kit/a11y/focus_carry.h"
#include "kit/dialogs/dialogs.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "settings/setting_row.h"
#include "settings/settings_tab_layout.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

namespace tsy::settings {

namespace {

// A line after an icon: the four promises, the two notices.
QWidget *aiSettingsIconLine(kit::Icon icon, kit::SchemeRole role, QLabel *label)
{
    // The icon is aligned to the top so that it stays beside the first line when a long label
    // wraps onto several.
    auto *line = new QWidget;
    label->setWordWrap(true);
    kit::layout::Row{kit::layout::Align{new kit::IconGlyph(icon, 18, role), Qt::AlignTop}, kit::layout::Grow{label, 1}}
        .spacing(kit::layout::Gap::item)
        .attachTo(line);
    return line;
}

// Puts `fresh` in the place of what `host` shows, the focus carried over.
void replaceContent(QWidget *host, QWidget *fresh)
{
    // The host holds one widget at rest, at index 0. A host without a layout gets one on first
    // use, as routingRows_ does; providerList_ already has its own from build().
    QLayout *layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins({});
    }
    QWidget *old = layout->count() ? layout->itemAt(0)->widget() : nullptr;
    // Taken while the old content is still in place, because hiding it further down would make it
    // lose the focus that is to be carried over.
    const kit::a11y::FocusCarry carry(old);
    layout->addWidget(fresh);
    // On the first fill there is nothing to take focus from or to remove.
    if (!old)
        return;
    carry.giveTo(fresh);
    // With the old widget out of the layout, the fresh one moves from index 1 to index 0, where
    // the next call will look for it.
    layout->removeWidget(old);
    old->hide();
    // Later: the rows may be made again under a signal of one of their own buttons.
    old->deleteLater();
}

// Starts empty: the language callback in build() gives each of these labels its text.
QLabel *aiSettingsBodyLabel() { return kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface); }

} // namespace

// Connects the tab to its two sources. The page itself does not exist yet when the constructor
// returns from making the view, unless the settings were already there, so no control may be
// assumed here.
AiSettingsTab::AiSettingsTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("AiSettingsTab"));
    // Watched first: the list is at hand when the settings come.
    cells::watch(this, container_, ai::aiProvidersProvider, [this](const auto &value) { providersChanged(value); });
    // The first callback makes the page; the update callback puts later settings into the existing
    // controls, so that a changed setting does not cost the page its rows and focus.
    view_ = new kit::AsyncView(container_, ai::aiSettingsProvider,
                               [this](const ai::AiSettingsRecord &s, QWidget *view) { return build(s, view); },
                               {.update = [this](QWidget *, const ai::AiSettingsRecord &s) { applySettings(s); }});
    kit::layout::Column{kit::layout::Grow{view_, 1}}.attachTo(this);
}

// Asks for the provider list again without clearing the tab: providersChanged() ignores the
// loading state, so the present rows stay until the answer comes.
void AiSettingsTab::refreshInPlace() { container_.invalidate(ai::aiProvidersProvider); }

// The page is made in the view that shows it, where it stays.
QWidget *AiSettingsTab::build(const ai::AiSettingsRecord &settings, QWidget *parent)
{
    using namespace kit::layout;
    // The page's widgets are kept in members because the two sources fill them later, outside this
    // method.
    master_ = new kit::ToggleSwitch;
    master_->setObjectName(QStringLiteral("aiMasterSwitch"));
    auto *masterRow = new SettingRow({.trailing = master_});
    QList<QLabel *> promises;
    auto *promiseColumn = new QWidget;
    auto *promiseLayout = new QVBoxLayout(promiseColumn);
    promiseLayout->setContentsMargins({});
    promiseLayout->setSpacing(kit::Spacing::item);
    // The count has to match the language callback, which addresses promises[0] to promises[3] by
    // index.
    for (int i = 0; i < 4; ++i) {
        promises << aiSettingsBodyLabel();
        promiseLayout->addWidget(aiSettingsIconLine(kit::icons::check, &kit::ColorScheme::primary, promises.last()));
    }
    auto *introBody = new QWidget;
    Column{masterRow, promiseColumn}.spacing(Gap::field).attachTo(introBody);
    kit::SectionCard *intro = settingsSection(introBody);
    intro->setObjectName(QStringLiteral("aiIntroCard"));

    add_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::add);
    add_->setObjectName(QStringLiteral("aiAddProvider"));
    auto *notice = new QFrame;
    notice->setObjectName(QStringLiteral("aiProvidersNotice"));
    // The selector names this one frame. A QLabel is a QFrame too, so a plain QFrame rule would
    // also give the labels inside the notice a background and rounded corners.
    kit::themedStyleSheet(notice, [](const kit::Theme &t) {
        return QStringLiteral("QFrame#aiProvidersNotice { background: %1; border-radius: 12px; }")
            .arg(t.scheme.surfaceContainerHigh.name());
    });
    QLabel *builtinNote = aiSettingsBodyLabel();
    QLabel *chargesNote = aiSettingsBodyLabel();
    Column{aiSettingsIconLine(kit::icons::info, &kit::ColorScheme::primary, builtinNote),
           aiSettingsIconLine(kit::icons::reportProblem, &kit::ColorScheme::error, chargesNote)}
        .spacing(Gap::item)
        .padding(kit::Padding::tile)
        .attachTo(notice);
    noProvider_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
    noProvider_->setObjectName(QStringLiteral("aiNoProvider"));
    providerList_ = new QWidget;
    providerList_->setObjectName(QStringLiteral("aiProviderList"));
    auto *listLayout = new QVBoxLayout(providerList_.data());
    listLayout->setContentsMargins({});
    auto *providersBody = new QWidget;
    Column{notice, noProvider_.data(), providerList_.data()}.spacing(Gap::field).attachTo(providersBody);
    kit::SectionCard *providersCard = settingsSection(providersBody, add_);
    providersCard->setObjectName(QStringLiteral("aiProvidersCard"));

    // Left without rows here; showRouting() fills it and decides whether the card around it is
    // shown.
    routingRows_ = new QWidget;
    routing_ = settingsSection(routingRows_);
    routing_->setObjectName(QStringLiteral("aiRoutingCard"));
    // Gets whatever providers are known at this moment, possibly none; showProviders() hands it
    // the list again at each rebuild.
    usage_ = new ai::AiUsageCard(container_, providers_);

    QWidget *page = settingsTabLayout({intro, providersCard, routing_.data(), usage_.data()}, parent);
    // The click has already flipped the switch, so it is flipped back to the stored state and
    // moves when new settings arrive through applySettings(). setChecked() does not emit clicked,
    // so this cannot call itself. For example, a click on a switch that is off gives wanted =
    // true: the switch returns to off and true is sent.
    connect(master_.data(), &QAbstractButton::clicked, this, [this](bool wanted) {
        master_->setChecked(!wanted);
        ai::runAiSettingsAction(this, container_, {.what = QStringLiteral("switch AI features")},
                                [wanted](auto client) { return ai::updateAiEnabled(client, wanted); });
    });
    connect(add_.data(), &QPushButton::clicked, this, &AiSettingsTab::addProvider);
    // Visible text is set here rather than where the widgets are made, so that a change of
    // language refills the same widgets. The local pointers are captured by copy because the
    // callback outlives this method, and it is tied to the page that owns them.
    text::onLanguageChanged(page, [=, this] {
        const text::AppLocalizations l = text::current();
        intro->setTitle(l.pick("Intelligence artificielle", "Artificial intelligence"));
        masterRow->setTitle(l.pick("Activer les fonctions d'IA", "Turn on AI features"));
        masterRow->setText(l.pick("Désactivées par défaut. Toutes les fonctions marchent sans IA ; l'IA ne fait qu'aider à "
                                  "structurer, résumer, traduire et rédiger.",
                                  "Off by default. Every feature works without AI; AI only helps to structure, summarise, "
                                  "translate and draft."));
        master_->setAccessibleName(masterRow->title());
        promises[0]->setText(l.pick("Les valeurs extraites sont vérifiées dans le texte de l'annonce ; sinon elles sont "
                                    "marquées « Non vérifiable ».",
                                    "Extracted values are checked against the announcement text; otherwise they are marked "
                                    "\"Unverifiable\"."));
        promises[1]->setText(l.pick("Le score de pertinence reste calculé sans IA, de façon explicable.",
                                    "The relevance score is still computed without AI, in an explainable way."));
        promises[2]->setText(l.pick("Les brouillons n'utilisent que votre profil validé ; tout ajout inventé est signalé.",
                                    "Drafts only use your validated profile; any invented addition is flagged."));
        promises[3]->setText(l.pick("Les modèles locaux (Ollama, LM Studio) ne font sortir aucune donnée de l'ordinateur.",
                                    "Local models (Ollama, LM Studio) keep all data on this computer."));
        providersCard->setTitle(l.pick("Fournisseurs et ordre de repli", "Providers and fallback order"));
        providersCard->setSubtitle(l.pick("Les fournisseurs sont essayés dans cet ordre ; en dernier recours, l'application "
                                          "utilise ses règles sans IA.",
                                          "Providers are tried in this order; as a last resort the application uses its "
                                          "rules without AI."));
        add_->setText(l.pick("Ajouter un fournisseur", "Add a provider"));
        builtinNote->setText(l.pick("Fournisseur intégré Tessaryn : géré dans la section IA locale. Vos clés personnelles "
                                    "ci-dessous (BYOK) restent prioritaires et sans quota.",
                                    "Built-in Tessaryn provider: managed in the Local AI section. Your personal keys below "
                                    "(BYOK) remain prioritized and unlimited."));
        chargesNote->setText(l.pick("Attention : l’utilisation de vos propres clés API peut engendrer des coûts facturés "
                                    "directement par les fournisseurs.",
                                    "Notice: using personal API keys may incur charges directly from the respective "
                                    "providers."));
        noProvider_->setText(l.pick("Aucun fournisseur configuré.", "No provider configured."));
        routing_->setTitle(l.pick("Modèle par tâche", "Model per task"));
        routing_->setSubtitle(l.pick("Choisissez un fournisseur précis pour certaines tâches.",
                                     "Pick a specific provider for some tasks."));
        // The drop-downs' texts (the task names, "Automatic") are made again in this language;
        // the first ones are made with the providers, below.
        if (!routingBoxes_.isEmpty())
            showRouting();
    });
    // Stored before showProviders(), whose last step, showRouting(), reads settings_ to select the
    // routed provider in each new drop-down.
    settings_ = settings;
    showProviders();
    applySettings(settings);
    return page;
}

// Puts the settings into the master switch and the drop-downs without sending anything. It relies
// on routingBoxes_[i] belonging to ai::aiTasks()[i], the order in which showRouting() makes them.
void AiSettingsTab::applySettings(const ai::AiSettingsRecord &settings)
{
    // Kept for drop-downs that are made later. The argument may be *settings_ itself, as when
    // showRouting() calls this.
    settings_ = settings;
    if (master_) {
        // Blocked so that showing a stored value is not signalled as a change of the switch.
        const QSignalBlocker blocker(master_.data());
        master_->setChecked(settings.enabled);
    }
    const QStringList tasks = ai::aiTasks();
    // Before the first showRouting() the list of boxes is empty and the loop does nothing.
    for (int i = 0; i < routingBoxes_.size() && i < tasks.size(); ++i) {
        QComboBox *box = routingBoxes_[i];
        if (!box)
            continue;
        const QSignalBlocker blocker(box);
        // A task missing from the routing map is automatic, which is index 0. With providers A and
        // B, a task routed to B selects index 2, and one routed to an id that is not listed gets
        // -1 from findData().
        const auto routed = settings.routing.constFind(tasks[i]);
        // A provider no longer listed selects nothing.
        box->setCurrentIndex(routed == settings.routing.constEnd() ? 0 : box->findData(*routed));
    }
}

void AiSettingsTab::providersChanged(const cells::AsyncValue<kit::ItemReads<ai::AiProviderRecord>> &value)
{
    // While a refetch runs, or when it fails, the previous list stays in use.
    if (value.isLoading())
        return;
    // Any settled answer, good or bad, ends a pending reorder. This comes before showProviders()
    // because the new cards take the state of their arrows from this flag.
    reordering_ = false;
    if (value.hasData()) {
        // providerEntries_ keeps the unreadable entries, for display; providers_ holds just the
        // readable records, and the move, routing and usage code works with those.
        providerEntries_ = value.value();
        providers_ = kit::readRecords(providerEntries_);
        providersFetched_ = true;
        // Clears the error of a failed first read, so that the next rebuild drops the error state
        // with its retry button.
        providersFailure_ = nullptr;
    } else if (value.hasError()) {
        // Once a list has been fetched it counts as known, even if it was empty, and a later
        // failure no longer replaces the rows.
        if (providersFetched_) {
            // The rows already shown stay; the failure is told, not put in their place.
            kit::showErrorSnackbar(this, value.error());
            showProviders(); // the arrows come back
            return;
        }
        // Not "No provider configured.": nothing is known of the providers yet.
        providersFailure_ = value.error();
    }
    showProviders();
}

kit::ToggleSwitch *AiSettingsTab::masterSwitch() const { return master_; }
QPushButton *AiSettingsTab::addButton() const { return add_; }
QLabel *AiSettingsTab::noProviderLabel() const { return noProvider_; }
kit::SectionCard *AiSettingsTab::routingCard() const { return routing_; }
ai::AiUsageCard *AiSettingsTab::usageCard() const { return usage_; }

QList<ai::AiProviderCard *> AiSettingsTab::providerCards() const
{
    // The cards are not direct children of the list: they sit in the rows widget that
    // showProviders() swaps, so the search has to go deeper than one level. Before the page is
    // built the result is empty.
    return providerList_ ? providerList_->findChildren<ai::AiProviderCard *>() : QList<ai::AiProviderCard *>{};
}

// Rebuilds all provider rows from the stored entries, then updates what depends on them: the empty
// label, the usage card and the routing drop-downs. It may be called before the page exists;
// build() calls it again once the list widget is there.
void AiSettingsTab::showProviders()
{
    if (!providerList_)
        return;
    auto *fresh = new QWidget;
    fresh->setObjectName(QStringLiteral("aiProviderRows"));
    auto *column = new QVBoxLayout(fresh);
    column->setContentsMargins({});
    column->setSpacing(kit::Spacing::item);
    if (providersFailure_)
        column->addWidget(new kit::ErrorState(providersFailure_, [this] { container_.invalidate(ai::aiProvidersProvider); }));
    const int count = int(providers_.size());
    // Counts readable providers only, so it indexes providers_ and not providerEntries_. With the
    // entries A, unreadable, B, card A gets 0 and card B gets 1, which equals count - 1 and makes
    // B the last card although it stands in the third row.
    int i = -1;
    for (const auto &entry : providerEntries_) {
        // A provider that could not be read keeps its place in the order, as such.
        if (!kit::recordOf(entry)) {
            column->addWidget(new kit::UnreadableRow(std::get<kit::ItemReadFailure>(entry)));
            continue;
        }
        const ai::AiProviderRecord &p = providers_[std::size_t(++i)];
        // The callbacks hold copies of the id or the record, not references into providers_, which
        // the next fetch replaces. Only onMove keeps a position, and it stays valid because the
        // cards are made again whenever the list changes.
        auto *card = new ai::AiProviderCard(
            p, i == 0, i == count - 1,
            {.onMove = [this, i](int step) { moveAiProvider(i, step); },
             .onToggle =
                 [this, id = p.id](bool wanted) {
                     ai::runAiSettingsAction(this, container_, {.what = QStringLiteral("switch an AI provider")},
                                             [id, wanted](auto client) { return ai::updateAiProviderEnabled(client, id, wanted); });
                 },
             .onTest = [this, p] { ai::testAiProvider(this, container_, p); },
             .onEdit = [this, p] { editProvider(p); },
             .onDelete = [this, p] { deleteProvider(p); }});
        // A rebuild during a pending reorder, such as one started elsewhere than by a new list,
        // must not bring the arrows back early.
        card->setArrowsEnabled(!reordering_);
        column->addWidget(card);
    }
    replaceContent(providerList_, fresh);
    if (noProvider_)
        noProvider_->setVisible(providers_.empty() && !providersFailure_);
    if (usage_)
        usage_->setProviders(providers_);
    showRouting();
}

// Makes one drop-down per AI task from the current providers and language. It runs after each
// provider rebuild and again when the language changes, and restores the selections from settings_
// at the end.
void AiSettingsTab::showRouting()
{
    if (!routing_ || !routingRows_)
        return;
    // Shown only when it was hidden: shown again while the tab is put together, the card
    // would be styled at once, and again as the tab joins its page.
    if (routing_->isHidden() == (providers_.size() >= 2))
        routing_->setVisible(providers_.size() >= 2);
    const text::AppLocalizations l = text::current();
    auto *fresh = new QWidget;
    auto *column = new QVBoxLayout(fresh);
    column->setContentsMargins({});
    column->setSpacing(kit::Spacing::item);
    // Emptied before the loop so that the positions start again at 0 and stay in step with
    // ai::aiTasks().
    routingBoxes_.clear();
    for (const QString &task : ai::aiTasks()) {
        auto *label = kit::styledLabel(ai::aiTaskLabel(l, task), &kit::TextStyles::bodyLarge, &kit::ColorScheme::onSurface);
        auto *box = new QComboBox;
        box->setObjectName(QStringLiteral("aiRouting:") + task);
        // The invalid QVariant marks the automatic choice; the handler below turns it into an
        // empty optional. It has to stay the first item, because applySettings() selects index 0
        // for tasks without a route.
        box->addItem(l.pick("Automatique (ordre de repli)", "Automatic (fallback order)"), QVariant());
        for (const auto &p : providers_)
            box->addItem(kit::entryText(p.displayName), p.id);
        // Named by the task it routes: five of them show "Automatic (fallback order)".
        kit::a11y::nameChoiceBox(box, label->text());
        label->setBuddy(box);
        // The activated signal comes from the user's choice alone, so the setCurrentIndex() calls
        // in applySettings() do not send a route back.
        connect(box, &QComboBox::activated, this, [this, box, task](int index) {
            const QVariant value = box->itemData(index);
            // Read before applySettings() moves the drop-down back to its stored value.
            const std::optional<QString> id = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
            // The drop-down shows the engine's value until the settings are read again.
            if (settings_)
                applySettings(*settings_);
            ai::runAiSettingsAction(this, container_, {.what = QStringLiteral("route an AI task")},
                                    [task, id](auto client) { return ai::updateTaskRouting(client, task, id); });
        });
        column->addLayout(kit::layout::Row{kit::layout::Grow{label, 1}, box}.spacing(kit::layout::Gap::field).build());
        routingBoxes_ << box;
    }
    replaceContent(routingRows_, fresh);
    // The new drop-downs all stand on their first item until this selects the stored routes.
    if (settings_)
        applySettings(*settings_);
}

QComboBox *AiSettingsTab::routingBox(const QString &task) const
{
    // The task's position in ai::aiTasks() is also its position in routingBoxes_. An unknown task
    // gives -1 and so a null result, as does a call before the boxes are made.
    const qsizetype i = ai::aiTasks().indexOf(task);
    return i >= 0 && i < routingBoxes_.size() ? routingBoxes_[i].data() : nullptr;
}

// Sends a new provider order and keeps every arrow disabled until it has settled. The lock is
// released by endReorder() if the action does not start or ends before the order was sent, and
// otherwise by the next answer in providersChanged().
void AiSettingsTab::moveAiProvider(int index, int step)
{
    // One order at a time: a second press would move a provider of the list the first
    // press is replacing.
    if (reordering_)
        return;
    QStringList current;
    for (const auto &p : providers_)
        current << p.id;
    const QStringList ids = ai::movedProviderOrder(providers_, index, step);
    // The move changed nothing, so nothing is sent and the arrows are not locked.
    if (ids == current)
        return;
    reordering_ = true;
    // The focus is moved before the arrows are disabled, since Qt takes the focus away from a
    // widget that becomes disabled. ClickFocus lets the card hold it without becoming a stop for
    // the Tab key.
    for (auto *card : providerCards()) {
        // The pressed arrow is disabled: the row keeps the focus meanwhile.
        if (card->upButton()->hasFocus() || card->downButton()->hasFocus()) {
            card->setFocusPolicy(Qt::ClickFocus);
            card->setFocus(Qt::OtherFocusReason);
        }
        card->setArrowsEnabled(false);
    }
    // Shared by the two callbacks below, which can run after this method has returned: the action
    // sets it and the closing callback reads it.
    auto sent = std::make_shared<bool>(false);
    QPointer<AiSettingsTab> self(this);
    const bool started = ai::runAiSettingsAction(
        this, container_,
        {.what = QStringLiteral("reorder AI providers"),
         .always =
             [self, sent] {
                 // Sent: the arrows come back with the order the engine then holds.
                 if (self && !*sent)
                     self->endReorder();
             }},
        [ids, sent](auto client) -> QCoro::Task<> {
            // The flag is set after the wait, so an exception from the update leaves it false and
            // the closing callback unlocks the arrows.
            co_await ai::updateAiProviderOrder(client, ids);
            *sent = true;
        });
    if (!started)
        endReorder();
}

// Unlocks the existing cards without rebuilding them, for a reorder that brings no new list.
// Calling it twice does no more than calling it once.
void AiSettingsTab::endReorder()
{
    reordering_ = false;
    for (auto *card : providerCards())
        card->setArrowsEnabled(true);
}

void AiSettingsTab::addProvider()
{
    QPointer<AiSettingsTab> self(this);
    async::spawn(QStringLiteral("add an AI provider"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // No provider is passed, which opens the editor for a new one. The tab is the dialog's
        // parent, so a tab destroyed during the wait takes the dialog with it; the guarded pointer
        // is then null and the deletion below is skipped.
        QPointer<ai::AiProviderEditor> dialog = new ai::AiProviderEditor(self->container_, std::nullopt, self);
        co_await async::openAndWait(dialog.data());
        if (dialog)
            dialog->deleteLater();
    });
}

void AiSettingsTab::editProvider(const ai::AiProviderRecord &provider)
{
    QPointer<AiSettingsTab> self(this);
    // The record is copied into the task because the reference may come from a card's callback,
    // and that card can be replaced while the dialog is open.
    async::spawn(QStringLiteral("edit an AI provider"), [self, provider]() -> QCoro::Task<> {
        if (!self)
            co_return;
        QPointer<ai::AiProviderEditor> dialog = new ai::AiProviderEditor(self->container_, provider, self);
        co_await async::openAndWait(dialog.data());
        if (dialog)
            dialog->deleteLater();
    });
}

void AiSettingsTab::deleteProvider(const ai::AiProviderRecord &provider)
{
    QPointer<AiSettingsTab> self(this);
    async::spawn(QStringLiteral("delete an AI provider"), [self, id = provider.id]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const text::AppLocalizations l = text::current();
        const bool confirmed = co_await kit::confirmAction(
            self, l.pick("Supprimer", "Delete"),
            l.pick("Le fournisseur et sa clé (retirée du trousseau du système) seront supprimés.",
                   "The provider and its key (removed from the system keychain) will be deleted."),
            l.pick("Supprimer", "Delete"), {.destructive = true});
        // The tab can be destroyed while the question is open, so it is checked again before its
        // container is used. A refusal ends here with nothing sent.
        if (!self || !confirmed)
            co_return;
        ai::runAiSettingsAction(self, self->container_, {.what = QStringLiteral("delete an AI provider")},
                                [id](auto client) { return ai::deleteAiProvider(client, id); });
    });
}

} // namespace tsy::settings
