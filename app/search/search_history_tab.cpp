/*
 * Shows the past searches as a scrolling list of cards and carries out the actions on them. The
 * tab watches searchHistoryProvider through an AsyncView, and buildList turns each value into
 * rows, a clear button and a closing line. A row only emits signals. The tab answers them either
 * through its two callbacks, to view results or run again, or by spawning a coroutine to compare,
 * save or clear. The save and clear coroutines change the engine's data and then invalidate the
 * provider, so the list is rebuilt from fresh data and never patched in place.
 */
#include "search/search_history_tab.h"

#include "engine_connection/engine_client.h"
#include "kit/widgets/buttons.h"
#include "kit/widgets/icon_button.h"
#include "search/run_comparison_dialog.h"

#include "kit/format/isolate.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/text_entry_dialog.h"
#include "kit/format/count_text.h"
#include "kit/format/formatters.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::search {

namespace {


const char *kRowVariant = "card";

} // namespace

QString historyResultCount(const text::AppLocalizations &l, std::int64_t count)
{
    return kit::countText(l, count, {"Aucun résultat", "No results"}, {"1 résultat", "1 result"},
                          {"%1 résultats", "%1 results"});
}

// A saved name wins over the sentence that was typed; with neither, the title is an empty string.
QString historyEntryTitle(const SearchHistoryEntry &entry)
{
    return entry.savedName ? *entry.savedName : entry.rawText.value_or(QString());
}

QString historyEntrySubtitle(const text::AppLocalizations &l, const SearchHistoryEntry &entry)
{
    // The sentence appears here only when a saved name has taken its place in the title, so it
    // isn't shown twice. A search saved as "Ponts" with 12 results gives the sentence, the date
    // and "12 results"; an unnamed one gives only the date and the count.
    QStringList pieces;
    if (entry.savedName)
        pieces << entry.rawText.value_or(QString());
    pieces << kit::formatDateTime(l, entry.lastRunAt);
    // A run without a known count shows the no-value text, which differs from a count of 0 ("No
    // results"). An entry that never ran gets no count piece at all.
    if (entry.hasLastRun)
        pieces << (entry.resultsCount ? historyResultCount(l, *entry.resultsCount) : kit::noValueText());
    return kit::joinLine(pieces);
}

SearchHistoryRow::SearchHistoryRow(SearchHistoryEntry entry, QWidget *parent) : QFrame(parent), entry_(std::move(entry))
{
    setObjectName(QStringLiteral("SearchHistoryRow"));
    setProperty(kit::kVariant, kRowVariant);
    auto *icon = new kit::IconGlyph(entry_.isSaved ? kit::icons::bookmark : kit::icons::history, 24, &kit::ColorScheme::primary);
    // Set once and left out of the language callback below, because it holds the user's own words,
    // which are not translated.
    title_ = kit::styledLabel(text::oneLine(historyEntryTitle(entry_)), &kit::TextStyles::titleMedium);
    title_->setWordWrap(true);
    subtitle_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
    subtitle_->setWordWrap(true);
    auto *actions = new QWidget;
    auto *flow = new kit::FlowLayout(actions, 4, 4);
    if (entry_.hasLastRun) {
        view_ = new kit::IconButton(kit::icons::visibility, QString(), actions);
        connect(view_, &QToolButton::clicked, this, &SearchHistoryRow::viewResults);
        flow->addWidget(view_);
    }
    // A comparison needs two runs, so both flags are tested. When either is false, compare_ stays
    // null.
    if (entry_.hasLastRun && entry_.hasPreviousRun) {
        compare_ = new kit::IconButton(kit::icons::compareArrows, QString(), actions);
        connect(compare_, &QToolButton::clicked, this, &SearchHistoryRow::compare);
        flow->addWidget(compare_);
    }
    again_ = new kit::IconButton(kit::icons::replay, QString(), actions);
    connect(again_, &QToolButton::clicked, this, &SearchHistoryRow::runAgain);
    flow->addWidget(again_);
    // One button and one signal serve both directions, chosen by isSaved. The row doesn't flip its
    // own icon after a click; the new state comes with the row built from the reread history.
    save_ = new kit::IconButton(entry_.isSaved ? kit::icons::clear : kit::icons::bookmarkBorder, QString(), actions);
    save_->setObjectName(QStringLiteral("toggleSaved"));
    connect(save_, &QToolButton::clicked, this, &SearchHistoryRow::toggleSaved);
    flow->addWidget(save_);

    using namespace kit::layout;
    auto *texts = new QWidget;
    Column{title_, subtitle_}.spacing(Gap::hairline).attachTo(texts);
    Row{Align{icon, Qt::AlignTop}, Grow{texts, 1}, actions}
        .spacing(Gap::field)
        .padding(kit::Padding::card)
        .attachTo(this);

    // The subtitle and the buttons are created without text and get it only here. The date and
    // count are formatted again too, since they depend on the language.
    text::onLanguageChanged(this, [this] {
        const auto l = text::current();
        text::setPlainText(subtitle_, text::oneLine(historyEntrySubtitle(l, entry_)));
        // Every entry has the same buttons: the tooltip is the bare action, the name also says
        // which search.
        const QString what = text::oneLine(historyEntryTitle(entry_));
        // Skips the buttons this entry lacks, as view_ and compare_ may be null. For the title
        // "ponts", the last button gets the tooltip "Run again" and the accessible name "Run
        // 'ponts' again".
        auto name = [&what](QToolButton *b, const QString &t, const char *frNamed, const char *enNamed) {
            if (b) {
                b->setToolTip(text::plainToolTip(t));
                b->setAccessibleName(text::tx(frNamed, enNamed).arg(what));
            }
        };
        name(view_, l.pick("Voir les résultats", "View results"), "Voir les résultats de « %1 »", "View the results of '%1'");
        name(compare_, l.pick("Comparer avec l'exécution précédente", "Compare with the previous run"),
             "Comparer « %1 » avec l'exécution précédente", "Compare '%1' with the previous run");
        name(again_, l.pick("Relancer", "Run again"), "Relancer « %1 »", "Run '%1' again");
        if (entry_.isSaved)
            name(save_, l.pick("Ne plus enregistrer", "Stop saving"), "Ne plus enregistrer « %1 »", "Stop saving '%1'");
        else
            name(save_, l.pick("Enregistrer la recherche", "Save search"), "Enregistrer la recherche « %1 »", "Save the search '%1'");
    });
}

SearchHistoryTab::SearchHistoryTab(cells::Container &container, std::function<void(QString)> onViewResults,
                                   std::function<void(QString)> onRunAgain, QWidget *parent)
    : QWidget(parent), container_(container), onViewResults_(std::move(onViewResults)), onRunAgain_(std::move(onRunAgain))
{
    setObjectName(QStringLiteral("SearchHistoryTab"));
    using Entries = SearchHistory;
    view_ = new kit::AsyncView(
        container, searchHistoryProvider, [this](const Entries &entries) { return buildList(entries); },
        kit::AsyncView::Options<Entries>{
            .isEmpty = [](const Entries &entries) { return entries.empty(); },
            .emptyState = [] { return new kit::EmptyState(kit::icons::history, text::tx("Aucune recherche pour le moment.", "No searches yet.")); },
        });
    kit::layout::Column{view_}.attachTo(this);
}

// The cast holds because the constructor assigns view_ only once, with an AsyncView; the header
// keeps the plain QWidget type.
QWidget *SearchHistoryTab::content() const { return static_cast<kit::AsyncView *>(view_)->content(); }

QList<SearchHistoryRow *> SearchHistoryTab::rows() const
{
    // Rows are looked up in the widget tree on each call, not kept in a list, so no pointer to a
    // row of a replaced list can linger here.
    QWidget *shown = content();
    return shown ? shown->findChildren<SearchHistoryRow *>() : QList<SearchHistoryRow *>{};
}

QPushButton *SearchHistoryTab::clearButton() const
{
    QWidget *shown = content();
    return shown ? shown->findChild<QPushButton *>(QStringLiteral("clearHistory")) : nullptr;
}

QWidget *SearchHistoryTab::buildList(const SearchHistory &entries)
{
    auto *list = new QWidget;
    list->setProperty("tsyPage", true);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(kit::Padding::page);
    column->setSpacing(kit::Spacing::item);
    auto *clear = kit::makeButton(kit::ButtonWeight::text, kit::icons::deleteSweep);
    clear->setObjectName(QStringLiteral("clearHistory"));
    column->addWidget(clear, 0, Qt::AlignRight);
    // A pointer that the handlers below copy, since they run long after this function has
    // returned. The coroutines use it even once the tab is gone, so the container must outlive
    // them.
    cells::Container *container = &container_;
    connect(clear, &QPushButton::clicked, this, [this, container] {
        async::spawn(QStringLiteral("clear the search history"),
                     [self = QPointer<QWidget>(this), container]() -> QCoro::Task<> {
                         if (self)
                             co_await confirmClearHistory(self.data(), container);
                     });
    });
    kit::addRows(column, entries, [&](const SearchHistoryEntry &entry) -> QWidget * {
        auto *row = new SearchHistoryRow(entry);
        // Viewing takes the id of the last run, while running again takes the id of the search
        // itself; the two must not be swapped.
        connect(row, &SearchHistoryRow::viewResults, this, [this, id = entry.lastRunId] { onViewResults_(id); });
        connect(row, &SearchHistoryRow::runAgain, this, [this, id = entry.id] { onRunAgain_(id); });
        // The older run goes first, so the differences read from the previous run to the last one.
        connect(row, &SearchHistoryRow::compare, this, [this, container, a = entry.previousRunId, b = entry.lastRunId] {
            async::spawn(QStringLiteral("compare two runs"), [self = QPointer<QWidget>(this), container, a, b]() -> QCoro::Task<> {
                if (self)
                    co_await showRunComparison(self.data(), container, a, b);
            });
        });
        // Copies the whole entry, because the coroutine needs its id, its saved state and its
        // sentence after this list may have been replaced.
        connect(row, &SearchHistoryRow::toggleSaved, this, [this, container, entry] {
            async::spawn(QStringLiteral("save a search"), [self = QPointer<QWidget>(this), container, entry]() -> QCoro::Task<> {
                if (self)
                    co_await toggleSavedSearch(self.data(), container, entry);
            });
        });
        return row;
    });
    auto *closing = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    closing->setObjectName(QStringLiteral("historyClosingLine"));
    closing->setWordWrap(true);
    column->addWidget(closing);
    column->addStretch(1);
    // Tied to the list, the parent of both captured widgets, and not to the tab, which outlives
    // each list it builds.
    text::onLanguageChanged(list, [clear, closing] {
        clear->setText(text::tx("Effacer l'historique", "Clear history"));
        closing->setText(text::tx("Enregistrez une recherche pour la relancer plus tard ou en faire une veille.",
                                  "Save a search to rerun it later or turn it into a monitor."));
    });
    return kit::scrollArea(list);
}

QCoro::Task<> toggleSavedSearch(QWidget *tab, cells::Container *container, SearchHistoryEntry entry)
{
    QPointer<QWidget> self(tab);
    // Stays empty for an entry already saved, and that empty name is what tells updateSavedQuery
    // to stop saving.
    std::optional<QString> name;
    if (!entry.isSaved) {
        auto asked = askSearchName(tab, entry.rawText.value_or(QString()));
        name = co_await std::move(asked);
        // The tab can be destroyed while the question is open. A cancelled name must also end
        // here: passed on, it would be the request to stop saving.
        if (!self || !name)
            co_return;
    }
    try {
        // Kept inside the try so that failing to get a client is reported like a failed request.
        auto client = engine::requireEngineClientForScreen(*container);
        co_await search::updateSavedQuery(client, entry.id, name);
    } catch (...) {
        if (self)
            kit::showErrorSnackbar(self.data(), std::current_exception());
        // Leaves before the invalidation, so after a failure the list stays as it was.
        co_return;
    }
    // Reached even if the tab died during the request, as the provider belongs to the container
    // and other readers need the new state.
    container->invalidate(searchHistoryProvider);
}

QCoro::Task<std::optional<QString>> askSearchName(QWidget *parent, QString initialText)
{
    kit::TextEntryOptions options{.title = text::tx("Enregistrer la recherche", "Save search"),
                                  .initialText = initialText,
                                  .keep = {.name = QStringLiteral("searchName")}};
    auto asked = kit::askText(parent, std::move(options));
    std::optional<QString> name = co_await std::move(asked);
    // A blank name counts as a cancel: "   " gives nothing, while " Ponts " gives "Ponts".
    if (!name || name->trimmed().isEmpty())
        co_return std::nullopt;
    co_return name->trimmed();
}

QCoro::Task<> confirmClearHistory(QWidget *tab, cells::Container *container)
{
    QPointer<QWidget> self(tab);
    auto asked = kit::confirmAction(tab, text::tx("Effacer l'historique", "Clear history"),
                                    text::tx("Les recherches non enregistrées seront supprimées. Les recherches "
                                             "enregistrées sont conservées.",
                                             "Unsaved searches will be deleted. Saved searches are kept."),
                                    text::tx("Supprimer", "Delete"), {.destructive = true});
    // The tab isn't tested after this wait: once confirmed, the deletion goes ahead without it,
    // and only the error snackbar needs it alive.
    const bool confirmed = co_await std::move(asked);
    if (!confirmed)
        co_return;
    try {
        auto client = engine::requireEngineClientForScreen(*container);
        co_await search::deleteHistory(client);
    } catch (...) {
        // Told, unlike a silent failure that would leave the user believing it was done.
        if (self)
            kit::showErrorSnackbar(self.data(), std::current_exception());
        co_return;
    }
    container->invalidate(searchHistoryProvider);
}

} // namespace tsy::search
