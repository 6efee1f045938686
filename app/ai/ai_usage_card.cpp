/*
 * Shows usage rows in a stack whose current page is the loading state, the error, the empty label
 * or the table. The constructor builds the two lasting pages and watches aiUsageProvider; show()
 * sorts what arrives into rows, error or loading, and showRows() fills the table from rows_ and
 * providers_. Refresh and Retry only invalidate the cell, so their result comes back through the
 * same watch. A language change or a new provider list redraws the stored rows without a fetch.
 */
#include "ai/ai_usage_card.h"

#include "kit/dialogs/dialogs.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>

namespace tsy::ai {

AiUsageCard::AiUsageCard(cells::Container &container, std::vector<AiProviderRecord> providers, QWidget *parent)
    // A title now, in the active language later: a card made without one has no header.
    : kit::SectionCard({.title = QStringLiteral(" "),
                        .child = new QStackedWidget,
                        .trailing = kit::makeIconButton(QStringLiteral("aiUsageRefresh"), kit::icons::refresh,
                                                        [] { return text::tx("Actualiser", "Refresh"); })},
                       parent),
      container_(container), providers_(std::move(providers))
{
    setObjectName(QStringLiteral("aiUsageCard"));
    // The stack and the button were created inside the base class's arguments, so they are looked
    // up as children before the code below uses them.
    stack_ = findChild<QStackedWidget *>();
    refresh_ = findChild<kit::IconButton *>(QStringLiteral("aiUsageRefresh"));
    empty_ = new QLabel;
    empty_->setObjectName(QStringLiteral("aiUsageEmpty"));
    empty_->setTextFormat(Qt::PlainText);
    table_ = new QTableWidget(0, 6);
    table_->setObjectName(QStringLiteral("aiUsageTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    // One Tab stop: Tab moves on past the table, the arrows move from cell to cell inside it.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    stack_->addWidget(empty_);
    stack_->addWidget(table_);
    connect(refresh_, &QAbstractButton::clicked, this, [this] { container_.invalidate(aiUsageProvider); });
    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("Consommation", "Usage"));
        setSubtitle(text::tx("30 derniers jours, par fournisseur. Les jetons sont ceux déclarés par le fournisseur.",
                             "Last 30 days, per provider. Tokens are those reported by the provider."));
        empty_->setText(text::tx("Aucun appel pour l'instant.", "No calls yet."));
        table_->setHorizontalHeaderLabels({text::tx("Jour", "Day"), text::tx("Fournisseur", "Provider"),
                                           text::tx("Appels", "Calls"), text::tx("Erreurs", "Errors"),
                                           QStringLiteral("Cache"), text::tx("Jetons", "Tokens")});
        table_->setAccessibleName(title());
        // The provider names and the unreadable-row text are written in the language current at
        // the time of filling, so the rows are filled again.
        showRows();
    });
    // Comes after the pages are built, because show() uses the stack, the table and the empty
    // label.
    cells::watch(this, container_, aiUsageProvider, [this](const auto &value) { show(value); });
}

QString AiUsageCard::title() const { return titleLabel() ? titleLabel()->text() : QString(); }

void AiUsageCard::setProviders(std::vector<AiProviderRecord> providers)
{
    providers_ = std::move(providers);
    showRows();
}

// Settled data is tested first, then a settled error. A value that is still loading, even one
// carrying older data or an older error, falls through to the last step, which changes nothing
// once there are rows.
void AiUsageCard::show(const cells::AsyncValue<kit::ItemReads<AiUsageRow>> &value)
{
    if (value.hasData() && !value.isLoading()) {
        rows_ = value.value();
        showRows();
        return;
    }
    if (value.hasError() && !value.isLoading()) {
        if (rows_) {
            // The rows already shown stay; the failure is told, not put in their place.
            kit::showErrorSnackbar(this, value.error());
            return;
        }
        showError(value.error());
        return;
    }
    // One loading page at most, and only before the first rows; loading_ stays set until
    // showRows() has it deleted.
    if (!rows_ && !loading_) {
        loading_ = new kit::LoadingState;
        stack_->addWidget(loading_);
        stack_->setCurrentWidget(loading_);
    }
}

// Reached only while there are no rows. The previous error page goes through deleteLater() because
// its own Retry handler may still be running further up the call stack.
void AiUsageCard::showError(std::exception_ptr error)
{
    if (error_)
        error_->deleteLater();
    error_ = new kit::ErrorState(error, [this] { container_.invalidate(aiUsageProvider); });
    stack_->addWidget(error_);
    stack_->setCurrentWidget(error_);
}

// Before the first successful fetch this returns at once, so a language or provider change leaves
// the loading or error page in place.
void AiUsageCard::showRows()
{
    if (!rows_)
        return;
    // The QPointer becomes null when the page is really deleted; a second deleteLater() before
    // then has no further effect.
    if (loading_)
        loading_->deleteLater();
    if (error_)
        error_->deleteLater();
    const auto l = text::current();
    // Spans survive a change of the row count, so without this a row that was unreadable last time
    // would stay merged although it now holds a record.
    table_->clearSpans();
    table_->setRowCount(int(rows_->size()));
    for (int r = 0; r < int(rows_->size()); ++r) {
        const AiUsageRow *read = kit::recordOf(rows_->at(std::size_t(r)));
        if (!read) {
            // A day the engine sent but that could not be read keeps its line, across the columns.
            auto *item = new QTableWidgetItem(kit::unreadableItemText());
            item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("unreadableRow"));
            table_->setItem(r, 0, item);
            // Covers all six columns, including any items an earlier fill left in columns 1 to 5.
            table_->setSpan(r, 0, 1, table_->columnCount());
            continue;
        }
        const AiUsageRow &row = *read;
        // Same order as the header labels set in the constructor; a new column has to be added in
        // both places and in the table's column count.
        const QStringList cells{row.day, aiUsageProviderText(l, row, providers_), QString::number(row.calls),
                                QString::number(row.errors), QString::number(row.cacheHits), QString::number(row.tokens)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // Columns 0 and 1 are the day and the provider; 2 to 5 are counts, aligned right so
            // their digits line up.
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
    }
    // The cast gives both branches one pointer type. A list holding only unreadable rows is not
    // empty, so it shows the table.
    stack_->setCurrentWidget(rows_->empty() ? static_cast<QWidget *>(empty_) : table_);
}

} // namespace tsy::ai
