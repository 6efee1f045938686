#include "automation/automation_journal_tab.h"

#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/widgets/item_list_view.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/text/text.h"

#include <QLabel>

namespace tsy::automation {

JournalEntryList::JournalEntryList(cells::Container &container, SettlingIds settling, QWidget *host, QWidget *parent)
    : QWidget(parent), container_(container), settling_(std::move(settling)), host_(host)
{
    setObjectName(QStringLiteral("journalList"));
    view_ = new kit::ItemListView;
    view_->setObjectName(QStringLiteral("journalEntries"));
    view_->setSpacing(kit::Spacing::field);
    view_->setContentMargins({16, 16, 16, 16});
    // The view's own sheet makes its background transparent and nothing else: the cards'
    // labels keep their palette instead of each parsing a sheet of its own.
    view_->setProperty(kit::kSheetSparesLabels, true);
    view_->setModel(&model_, [this](int row) -> QWidget * {
        // Made in the view's viewport, where it is shown: a card made apart and moved there
        // afterwards has the style of every one of its widgets worked out a second time.
        return new JournalEntryCard(container_, *model_.item(row), settling_, host_ ? host_.data() : this,
                                    view_->viewport());
    });
    kit::layout::Column{kit::layout::Grow{view_, 1}}.attachTo(this);
    text::onLanguageChanged(this, [this] {
        view_->setAccessibleName(text::tx("Entrées du journal", "Journal entries"));
        // The cards say their stages and reasons in the language they were made in.
        if (model_.rowCount() > 0)
            model_.reset(model_.entries());
    });
}

void JournalEntryList::setEntries(const kit::ItemReads<JournalEntry> &entries) { model_.reset(entries); }

AutomationJournalTab::AutomationJournalTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("AutomationJournalTab"));
    filter_ = new kit::ToggleSwitch;
    filter_->setObjectName(QStringLiteral("actionsOnly"));
    filterLabel_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    slot_ = new QWidget;
    kit::layout::Column{}.attachTo(slot_);
    using namespace kit::layout;
    Column{Row{filter_, filterLabel_, Stretch{}}.spacing(Gap::item).padding({16, 12, 16, 0}), Grow{slot_, 1}}.attachTo(this);
    connect(filter_, &QAbstractButton::toggled, this, &AutomationJournalTab::setActionsOnly);
    text::onLanguageChanged(this, [this] {
        filterLabel_->setText(text::tx("Actions requises seulement", "Actions required only"));
        filter_->setAccessibleName(filterLabel_->text());
    });
    showJournal();
}

void AutomationJournalTab::setActionsOnly(bool on)
{
    if (on == actionsOnly_)
        return;
    actionsOnly_ = on;
    if (filter_->isChecked() != on)
        filter_->setChecked(on);
    showJournal();
}

void AutomationJournalTab::showJournal()
{
    // The list of the other flag goes with its watcher: the cell of this flag is watched alone.
    if (view_) {
        view_->hide();
        view_->deleteLater();
    }
    const auto &cell = automationJournalProvider(actionsOnly_);
    QPointer<AutomationJournalTab> self(this);
    view_ = new kit::AsyncView(
        container_, cell,
        [this](const kit::ItemReads<JournalEntry> &entries) -> QWidget * {
            auto *list = new JournalEntryList(container_, settling_, this);
            list->setEntries(entries);
            return list;
        },
        {.isEmpty = [](const kit::ItemReads<JournalEntry> &entries) { return entries.empty(); },
         .emptyState = [] {
             return new kit::EmptyState(kit::icons::inbox, text::tx("Rien à afficher pour le moment.", "Nothing to show yet."));
         },
         .update = kit::AsyncView::updateWith(&JournalEntryList::setEntries)});
    view_->setObjectName(actionsOnly_ ? QStringLiteral("journalActionsOnly") : QStringLiteral("journalAll"));
    slot_->layout()->addWidget(view_);
}

} // namespace tsy::automation
