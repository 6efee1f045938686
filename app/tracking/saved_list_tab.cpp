/*
 * Shows the tracked opportunities under a row of filters. Every change of a filter ends in
 * setFilter(), which stores the new filter, brings the boxes in line with it and has showResults()
 * build a view on the matching cell of savedListProvider. Typed text takes a detour through a
 * single-shot timer first. filter_ is the one source of truth: when the boxes are refilled, for a
 * new language or new tags, their selection is restored from it. The loaded items go into a
 * SavedListView, whose model feeds a card builder.
 */
#include "tracking/saved_list_tab.h"

#include "kit/format/action_text.h"
#include "kit/format/labelled.h"
#include "kit/a11y/accessibility.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/item_list_view.h"
#include "kit/widgets/unreadable_row.h"
#include "opportunities/opportunity_card.h"
#include "platform/text/text.h"
#include "tracking/application_vocabulary.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QStandardItemModel>

namespace tsy::tracking {

namespace {

constexpr int kQueryWidth = 280;
constexpr int kStatusIconSize = 16;

// A drop-down with its label above it; the label names it for screen readers too.
QWidget *labelledBox(QLabel *label, QComboBox *box)
{
    auto *item = new QWidget;
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::hairline);
    label->setBuddy(box);
    column->addWidget(label);
    column->addWidget(box);
    return item;
}

// Selects the entry whose data is `value`, the first ("All …") for none.
void selectValue(QComboBox *box, const std::optional<QString> &value)
{
    // findData() gives -1 for a value that is not in the box, and the first entry is then
    // selected. That changes only what the box shows, not the filter. setCurrentIndex() does not
    // emit activated, so calling this never starts another filter change.
    const int at = value ? box->findData(*value) : 0;
    box->setCurrentIndex(at < 0 ? 0 : at);
}

// The "All …" entries are added without data, so their QVariant is invalid and they come back as
// no value. Every entry that stands for a real choice must therefore carry its code as data.
std::optional<QString> chosenValue(QComboBox *box, int index)
{
    const QVariant data = box->itemData(index);
    return data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt;
}

} // namespace

// Builds the widget from a copy of what it needs, so it does not follow later changes of the item.
// Either part may be missing; with neither, the result is an empty widget, not null.
QWidget *savedRowTrailing(const SavedListItem &item)
{
    auto *trailing = new QWidget;
    trailing->setObjectName(QStringLiteral("savedRowTrailing"));
    auto *column = new QVBoxLayout(trailing);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::dense);
    // A saved item without an application has no status: no chip rather than an empty one.
    kit::Chip *chip = nullptr;
    if (!item.status.isEmpty()) {
        chip = new kit::Chip(kit::Chip::Kind::action);
        chip->setObjectName(QStringLiteral("savedRowStatus"));
        chip->setLeadingIcon(applicationStatusIcon(item.status));
        // It shows the status; the card itself opens the sheet.
        chip->setFocusPolicy(Qt::NoFocus);
        column->addWidget(chip, 0, Qt::AlignRight);
    }
    QLabel *progress = nullptr;
    // There is a text only when both counts are known, for example "3/5".
    if (const auto text = checklistProgressText(item)) {
        progress = kit::styledLabel(*text, &kit::TextStyles::labelSmall, &kit::ColorScheme::onSurfaceVariant);
        progress->setObjectName(QStringLiteral("savedRowProgress"));
        column->addWidget(progress, 0, Qt::AlignRight);
    }
    // The chip gets its label only here. The pointers stay valid because both widgets are children
    // of trailing, to which the handler is tied, and each is null when its part was left out. The
    // bare "3/5" says little when read aloud, so its accessible name adds what it counts.
    text::onLanguageChanged(trailing, [chip, progress, status = item.status] {
        if (chip)
            chip->setLabel(applicationStatusLabel(text::current(), status));
        if (progress)
            progress->setAccessibleName(kit::labelled({"Liste de contrôle", "Checklist"}, progress->text()));
    });
    return trailing;
}

// --- the list

SavedListView::SavedListView(cells::Container &container, const SavedList &items, QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SavedListView"));
    model_ = new kit::ItemListModel<SavedListItem>(this);
    view_ = new kit::ItemListView(this);
    view_->setObjectName(QStringLiteral("savedList"));
    // The list takes the focus as a whole: readers need its name.
    text::onLanguageChanged(view_, [view = view_] {
        view->setAccessibleName(text::tx("Opportunités suivies", "Tracked opportunities"));
    });
    view_->setSpacing(kit::Spacing::field);
    // Called with a row number to make the card of that row. The click handler keeps a copy of the
    // id rather than the item pointer, so it does not depend on the model still holding the same
    // items when the card is clicked.
    view_->setModel(model_, [this](int row) -> QWidget * {
        const SavedListItem *item = model_->item(row);
        auto *card = new opportunities::OpportunityCard(
            container_, item->opportunity,
            {.onOpen = [this, id = item->id] { kit::pushOver(container_, kit::locations::savedItem(id)); },
             .trailing = savedRowTrailing(*item)});
        return card;
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Comes after the view has its model, so the first items take the same path as later ones.
    setItems(items);
}

// Replaces the whole content of the model. showResults() also passes this method on as the way to
// update a list that is already built.
void SavedListView::setItems(const SavedList &items) { model_->reset(items); }

// --- the tab

SavedListTab::SavedListTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SavedListTab"));

    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("savedFilters"));
    auto *flow = new kit::FlowLayout(row, kit::Spacing::field, kit::Spacing::item);
    flow->setContentsMargins(0, 0, 0, 0);

    query_ = new QLineEdit;
    query_->setObjectName(QStringLiteral("savedQuery"));
    query_->setFixedWidth(kQueryWidth);
    query_->setClearButtonEnabled(true);
    // Added with an empty icon: the handler below draws it in the colour of the current theme and
    // again when the theme changes.
    auto *searchIcon = query_->addAction(QIcon(), QLineEdit::LeadingPosition);
    kit::a11y::showOnlyIcon(query_, searchIcon);
    kit::onThemeChanged(query_, [searchIcon] {
        searchIcon->setIcon(kit::glyphIcon(kit::icons::search, 18, kit::currentTheme().scheme.onSurfaceVariant));
    });

    statusLabel_ = kit::styledLabel({}, &kit::TextStyles::labelMedium, &kit::ColorScheme::onSurfaceVariant);
    status_ = new QComboBox;
    status_->setObjectName(QStringLiteral("savedStatus"));
    priorityLabel_ = kit::styledLabel({}, &kit::TextStyles::labelMedium, &kit::ColorScheme::onSurfaceVariant);
    priority_ = new QComboBox;
    priority_->setObjectName(QStringLiteral("savedPriority"));
    tagLabel_ = kit::styledLabel({}, &kit::TextStyles::labelMedium, &kit::ColorScheme::onSurfaceVariant);
    tag_ = new QComboBox;
    tag_->setObjectName(QStringLiteral("savedTag"));
    archived_ = new kit::Chip(kit::Chip::Kind::filter);
    archived_->setObjectName(QStringLiteral("savedArchived"));

    auto *statusItem = labelledBox(statusLabel_, status_);
    auto *priorityItem = labelledBox(priorityLabel_, priority_);
    tagItem_ = labelledBox(tagLabel_, tag_);
    // Hidden until fillTags() finds at least one tag.
    tagItem_->setVisible(false);
    // The order here is both the order on screen and the order filterItems() reports.
    items_ = {query_, statusItem, priorityItem, tagItem_, archived_};
    for (QWidget *item : items_)
        flow->addWidget(item);

    resultsSlot_ = new QVBoxLayout;
    resultsSlot_->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(kit::Spacing::section);
    layout->addWidget(row);
    layout->addLayout(resultsSlot_, 1);

    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    // Starts from filter_ as it is when the timer fires, not when the typing began. If the user
    // types "dev" and picks a status before the pause is over, the status is applied at once with
    // the old query, and the timeout then adds "dev" and keeps the status.
    connect(debounce_, &QTimer::timeout, this, [this] { setFilter(filter_.copyWith({.query = pendingQuery_})); });
    connect(query_, &QLineEdit::textEdited, this, &SavedListTab::queryEdited);
    // An empty optional in a change means "leave as it is", so choosing "All statuses" has to be
    // said separately: value is then empty and clearStatus true, which makes copyWith() drop the
    // status. Priority and tag work the same way.
    connect(status_, &QComboBox::activated, this, [this](int index) {
        const auto value = chosenValue(status_, index);
        setFilter(filter_.copyWith({.status = value, .clearStatus = !value}));
    });
    connect(priority_, &QComboBox::activated, this, [this](int index) {
        const auto value = chosenValue(priority_, index);
        setFilter(filter_.copyWith({.priority = value, .clearPriority = !value}));
    });
    connect(tag_, &QComboBox::activated, this, [this](int index) {
        const auto value = chosenValue(tag_, index);
        setFilter(filter_.copyWith({.tag = value, .clearTag = !value}));
    });
    // Unlike activated, toggled also fires when setFilter() calls setChecked(). By then filter_
    // already holds the new state, so the comparison ends the round trip there.
    connect(archived_, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != filter_.archived)
            setFilter(filter_.copyWith({.archived = on}));
    });

    text::onLanguageChanged(this, [this] { applyTexts(); });
    // The tags only decide whether the Tag drop-down shows: not loaded or failed, no tags.
    cells::watch(this, container_, tagsProvider, [this](const cells::AsyncValue<kit::ItemReads<TagEntry>> &value) {
        // A value that comes together with an error counts as no tags as well, which hides the
        // drop-down.
        fillTags(value.hasValue() && !value.hasError() ? value.value() : kit::ItemReads<TagEntry>{});
    });
    // Called directly because setFilter() returns early for a filter equal to the current one, and
    // so would never build the first view for the initial filter.
    showResults();
}

// Asks isHidden() and not isVisible(): a widget whose window is not shown yet is not visible,
// although nobody has hidden it.
QList<QWidget *> SavedListTab::filterItems() const
{
    QList<QWidget *> out;
    for (QWidget *item : items_)
        if (!item->isHidden())
            out << item;
    return out;
}

SavedListView *SavedListTab::listView() const
{
    return results_ && results_->shown() == kit::AsyncView::Shown::Data ? qobject_cast<SavedListView *>(results_->content())
                                                                           : nullptr;
}

void SavedListTab::queryEdited(const QString &text)
{
    // Only the last text of a burst of typing is asked for.
    pendingQuery_ = text;
    // Starting a running timer restarts it, so the delay counts from the last keystroke. With 300
    // ms, keystrokes at 0, 100 and 200 ms lead to one timeout, at about 500 ms.
    debounce_->start(container_.read(savedListDebounceProvider));
}

// The common path for all filter changes, from the controls or from a caller. An equal filter does
// nothing, so the current results view stays as it is.
void SavedListTab::setFilter(SavedListFilter filter)
{
    if (filter == filter_)
        return;
    // Must be stored before the controls are set: the handler of the archived chip compares
    // against it, and would otherwise start a second change from inside this one.
    filter_ = std::move(filter);
    selectValue(status_, filter_.status);
    selectValue(priority_, filter_.priority);
    selectValue(tag_, filter_.tag);
    archived_->setChecked(filter_.archived);
    showResults();
}

void SavedListTab::showResults()
{
    // The old view is deleted at once, so the slot never holds two. Deleting null, as on the first
    // call, does nothing. Since the deletion is immediate, a handler running inside the old view
    // must not change the filter directly.
    delete results_.data();
    // The view is tied to the cell of the filter as it is now, which is why a new filter needs a
    // new view.
    results_ = new kit::AsyncView(
        container_, savedListProvider(filter_),
        [this](const SavedList &items) -> QWidget * { return new SavedListView(container_, items); },
        kit::AsyncView::Options<SavedList>{
            .isEmpty = [](const SavedList &items) { return items.empty(); },
            .emptyState =
                [this] {
                    auto *search = new QPushButton(text::tx("Recherche", "Search"));
                    search->setObjectName(QStringLiteral("savedEmptySearch"));
                    search->setIcon(kit::glyphIcon(kit::icons::search, 18, kit::currentTheme().scheme.primary));
                    connect(search, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::search()); });
                    return new kit::EmptyState(
                        kit::icons::inbox, text::tx("Aucune opportunité suivie", "No tracked opportunities"),
                        text::tx("Sauvegardez des opportunités depuis les résultats de recherche pour les suivre ici.",
                                 "Save opportunities from search results to track them here."),
                        search);
                },
            .update = kit::AsyncView::updateWith(&SavedListView::setItems)});
    results_->setObjectName(QStringLiteral("savedResults"));
    resultsSlot_->addWidget(results_);
}

// Runs again whenever the watched tags change and rebuilds the box from nothing, so the selection
// has to be restored from the filter at the end.
void SavedListTab::fillTags(const kit::ItemReads<TagEntry> &tags)
{
    tag_->clear();
    tag_->addItem(text::tx("Toutes étiquettes", "All tags"));
    for (const auto &entry : tags) {
        if (const TagEntry *tag = kit::recordOf(entry)) {
            // The name is also the entry's data: chosenValue() reads it back as the filter value
            // and selectValue() finds the entry by it.
            tag_->addItem(kit::entryText(tag->name), tag->name);
            continue;
        }
        // A tag that could not be read is there, but cannot be chosen.
        kit::addUnreadableEntry(tag_);
    }
    selectValue(tag_, filter_.tag);
    // Unreadable tags count too: a single one is enough to show the drop-down.
    tagItem_->setVisible(!tags.empty());
}

// Sets all texts that depend on the language. The status and priority boxes are emptied and filled
// again, because each of their entries is translated.
void SavedListTab::applyTexts()
{
    const auto l = text::current();
    query_->setPlaceholderText(text::tx("Filtrer par titre ou organisme", "Filter by title or organisation"));
    query_->setAccessibleName(query_->placeholderText());
    statusLabel_->setText(text::tx("Statut", "Status"));
    status_->setAccessibleName(statusLabel_->text());
    // Clearing loses the selection, so selectValue() follows once the box is full. The "All" entry
    // has to come first and without data, as selectValue() falls back to index 0 and chosenValue()
    // reads missing data as no choice.
    status_->clear();
    status_->addItem(text::tx("Tous statuts", "All statuses"));
    for (const QString &code : applicationStatusOrder)
        status_->addItem(applicationStatusLabel(l, code), code);
    selectValue(status_, filter_.status);
    priorityLabel_->setText(text::tx("Priorité", "Priority"));
    priority_->setAccessibleName(priorityLabel_->text());
    priority_->clear();
    priority_->addItem(text::tx("Toutes priorités", "All priorities"));
    // The codes are the filter values and stay the same in each language; only the labels change.
    for (const char *code : {"high", "medium", "low"})
        priority_->addItem(priorityLabel(l, QString::fromLatin1(code)), QString::fromLatin1(code));
    selectValue(priority_, filter_.priority);
    tagLabel_->setText(text::tx("Étiquette", "Tag"));
    tag_->setAccessibleName(tagLabel_->text());
    // Tag names are not translated, so only the first entry needs a new text. The box has no
    // entries at all until fillTags() has run.
    if (tag_->count() > 0)
        tag_->setItemText(0, text::tx("Toutes étiquettes", "All tags"));
    archived_->setLabel(text::tx("Archivées", "Archived"));
}

} // namespace tsy::tracking
