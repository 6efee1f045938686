/*
 * Fetches the chosen opportunities and compares them in a table, one row per criterion and one
 * column per opportunity. The dialog shows one content at a time, which present replaces: loading,
 * then an error with Retry or the table. Each load takes a new generation number, and only the
 * newest may change the content. The table fits its row and header heights to the wrapped texts,
 * in one delayed pass for many requests. The accessors at the end count the headers as row 0 and
 * column 0, and answer only while the table is shown.
 */
#include "opportunities/compare_opportunities_dialog.h"

#include "opportunities/opportunity_labels.h"

#include "kit/format/formatters.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/theme/theme.h"
#include "platform/async/async.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tsy::opportunities {

namespace {
constexpr int kMaxWidth = 1100;
constexpr int kMaxHeight = 700;
constexpr int kLabelColumnWidth = 160;
const QString kDash = QStringLiteral("—");

// Only an absent value becomes a dash; an empty string stays empty.
QString orDash(const std::optional<QString> &value) { return value ? *value : kDash; }

// Years of experience as the detail page says them: "3 years", "2.5 years".
QString experienceYearsText(const text::AppLocalizations &l, double years)
{
    // The order of the tests protects the cast: the number must be finite, whole and below a
    // million before it becomes an integer. 3.0 goes to yearsText as 3; 2.5 is written as a number
    // followed by the unit.
    if (std::isfinite(years) && years == std::trunc(years) && std::abs(years) < 1e6)
        return kit::yearsText(l, std::int64_t(years));
    return kit::formatNumber(l, years) + l.pick(" ans", " years");
}
} // namespace

// The seven values follow the order of the labels in table(). A criterion added, removed or moved
// here needs the same change there, or the values stand beside the wrong name.
QStringList CompareOpportunitiesDialog::columnValues(const text::AppLocalizations &l, const CompareItem &item)
{
    QString eligibility = kDash;
    // Keeps the first three lines at most: "a\nb\nc\nd" becomes "a\nb\nc", and a shorter text
    // passes whole.
    if (item.eligibilityRaw)
        eligibility = item.eligibilityRaw->split(QLatin1Char('\n')).mid(0, 3).join(QLatin1Char('\n'));
    return {
        item.score ? QString::number(*item.score) : kDash,
        orDash(item.organizationName),
        kit::formatDate(l, item.deadlineOn),
        item.amount ? kit::formatAmountRange(l, item.amount->minMinor, item.amount->maxMinor, item.amount->currency) : kDash,
        item.educationRequired ? educationLevelLabel(l, *item.educationRequired) : kDash,
        item.experienceMinYears ? experienceYearsText(l, *item.experienceMinYears) : kDash,
        eligibility,
    };
}

CompareOpportunitiesDialog::CompareOpportunitiesDialog(cells::Container &container, QStringList ids, QWidget *parent)
    : kit::Dialog(parent), container_(&container), ids_(std::move(ids))
{
    setObjectName(QStringLiteral("CompareOpportunitiesDialog"));
    setModal(true);
    // The largest size is also the opening size, so the dialog can be made smaller but not larger.
    setMaximumSize(kMaxWidth, kMaxHeight);
    resize(kMaxWidth, kMaxHeight);
    auto *body = new QWidget;
    layout_ = new QVBoxLayout(body);
    layout_->setContentsMargins(0, 0, 0, 0);
    const auto frame = kit::buildDialogFrame(this, {.title = [] { return text::tx("Comparer", "Compare"); }, .body = body});
    frame.dismiss->setObjectName(QStringLiteral("closeCompare"));
    // The focus opens on Close: Tab reaches the table's Retry, Enter or Escape close.
    setInitialFocus(frame.dismiss);
    // Comes last because load presents its loading state at once, which needs layout_ to exist.
    load();
}

// The old content is deleted later and not on the spot: Retry calls load from a callback of the
// error state, which would otherwise be destroyed while its own code is running.
void CompareOpportunitiesDialog::present(Shown what, QWidget *widget)
{
    shown_ = what;
    if (content_)
        content_->deleteLater();
    content_ = widget;
    layout_->addWidget(widget);
}

void CompareOpportunitiesDialog::load()
{
    present(Shown::loading, new kit::LoadingState(this));
    // Marks the earlier loads as outdated. If load 1 is still waiting when load 2 starts, its
    // result arrives with 1 against 2 and is dropped.
    const int generation = ++generation_;
    QPointer<CompareOpportunitiesDialog> self(this);
    // The container and the ids are copied into the task, so during the wait it needs nothing from
    // a dialog that may be closed.
    async::spawn(QStringLiteral("compare opportunities"), [self, generation, container = container_, ids = ids_]() -> QCoro::Task<> {
        std::vector<CompareItem> items;
        std::exception_ptr failure;
        try {
            if (!container)
                co_return;
            auto client = engine::requireEngineClientForScreen(*container);
            items = co_await detailcalls::fetchComparison(client, ids);
        } catch (...) {
            // The failure is kept and not shown here, so the check below covers both outcomes.
            failure = std::current_exception();
        }
        // self is tested first, because reading the generation of a destroyed dialog would be
        // invalid.
        if (!self || self->generation_ != generation)
            co_return;
        if (failure) {
            self->present(Shown::error, new kit::ErrorState(failure, [self] {
                if (self)
                    self->load();
            }));
            co_return;
        }
        auto *table = self->table(items);
        // table() returns a plain QWidget, as CompareTable is local to this source; the cast gives
        // the accessors its rows and items.
        self->table_ = qobject_cast<QTableWidget *>(table);
        self->present(Shown::table, table);
    });
}

namespace {

// The comparison as a table a reader walks: one Tab stop, the arrows from cell to cell, each
// cell read with its criterion (the row's name) and its opportunity (the column's name).
class CompareTable : public QTableWidget {
public:
    CompareTable(int rows, int columns, QWidget *parent) : QTableWidget(rows, columns, parent)
    {
        setObjectName(QStringLiteral("compareTable"));
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::NoSelection);
        setTabKeyNavigation(false);
        setWordWrap(true);
        setCornerButtonEnabled(false);
        // The stretched columns share the width of the view, so there is nothing to scroll
        // sideways.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        horizontalHeader()->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap));
        horizontalHeader()->setSectionsClickable(false);
        // Fixed stops the user from dragging the rows, but resizeRowsToContents can still set
        // their heights.
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap));
        verticalHeader()->setSectionsClickable(false);
        verticalHeader()->setFixedWidth(kLabelColumnWidth);
        // The texts wrap: the rows and the titles' header take the height of their lines at the
        // columns' width, measured again whenever the columns change width.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitSoon(); });
    }

    // One change of width can resize several columns, each with its own signal. The first request
    // starts a timer for the next pass of the event loop, and the others find the flag set and
    // return. The flag is cleared before fit, so a request raised during the measuring is not
    // lost.
    void fitSoon()
    {
        if (fitPending_)
            return;
        fitPending_ = true;
        QTimer::singleShot(0, this, [this] {
            fitPending_ = false;
            fit();
        });
    }

    void fit()
    {
        resizeRowsToContents();
        QHeaderView *header = horizontalHeader();
        const QFontMetrics metrics(header->font());
        // Starts from one line of text, so the header keeps a height when the titles are empty or
        // there is no column.
        int height = metrics.height();
        for (int column = 0; column < columnCount(); ++column) {
            const QTableWidgetItem *item = horizontalHeaderItem(column);
            // The 16 is the stylesheet's padding of 8 on both sides: a column of 250 wraps its
            // title at 234. The floor of 24 keeps the width positive in a very narrow column. The
            // height of 100000 leaves the lines free to run down.
            const int width = std::max(24, header->sectionSize(column) - 16);
            if (item)
                height = std::max(height, metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, item->text()).height());
        }
        // The same padding above and below: two lines measuring 40 give a header of 56.
        header->setFixedHeight(height + 16);
        updateGeometries();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class goes first so that the columns have their new widths before they are
        // measured.
        QTableWidget::resizeEvent(event);
        fitSoon();
    }

private:
    bool fitPending_ = false;
};

} // namespace

QWidget *CompareOpportunitiesDialog::table(const std::vector<CompareItem> &items)
{
    const auto l = text::current();
    const QStringList labels{l.pick("Pertinence pour vous", "Relevance for you"), l.pick("Éditeur et sources", "Publisher & sources"),
                             l.pick("Date limite", "Deadline"),                  l.pick("Montant", "Amount"),
                             l.pick("Formation", "Education"),                   l.pick("Expérience", "Experience"),
                             l.pick("Éligibilité", "Eligibility")};
    auto *sheet = new CompareTable(int(labels.size()), int(items.size()), this);
    sheet->setAccessibleName(l.pick("Comparaison des opportunités", "Comparison of the opportunities"));
    sheet->setVerticalHeaderLabels(labels);
    QStringList titles;
    for (std::size_t i = 0; i < items.size(); ++i) {
        titles << items[i].title;
        const QStringList values = columnValues(l, items[i]);
        // Stops at the shorter of the two lists, so no cell is set outside the rows created from
        // the labels.
        for (int row = 0; row < values.size() && row < labels.size(); ++row) {
            auto *cell = new QTableWidgetItem(values[row]);
            cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            sheet->setItem(row, int(i), cell);
        }
    }
    // The titles were gathered in the same loop as the columns, so each stands over its own
    // values.
    sheet->setHorizontalHeaderLabels(titles);
    // The borders between the cells in the outline-variant colour; the criteria and the titles
    // in the label and title styles.
    kit::onThemeChanged(sheet, [sheet] {
        const kit::Theme &t = kit::currentTheme();
        sheet->setFont(t.text.bodyMedium);
        sheet->horizontalHeader()->setFont(t.text.titleSmall);
        sheet->verticalHeader()->setFont(t.text.labelLarge);
        sheet->setStyleSheet(QStringLiteral("QTableWidget#compareTable { gridline-color: %1; border: 1px solid %1; "
                                            "background: %2; color: %3; }"
                                            "QTableWidget#compareTable QHeaderView::section { background: %2; color: %3; "
                                            "border: none; border-right: 1px solid %1; border-bottom: 1px solid %1; padding: 8px; }"
                                            "QTableWidget#compareTable QTableCornerButton::section { background: %2; border: none;"
                                            " border-right: 1px solid %1; border-bottom: 1px solid %1; }"
                                            "QTableWidget#compareTable::item { padding: 8px; }")
                                 .arg(t.scheme.outlineVariant.name(), t.scheme.surface.name(), t.scheme.onSurface.name()));
        // New fonts change the line heights without changing a column's width, so no resize signal
        // would ask for this measuring.
        sheet->fitSoon();
    });
    return sheet;
}

// Counts the column of criteria as well: three opportunities give 4. shown_ is tested too because
// table_ is not reset when other content replaces the table.
int CompareOpportunitiesDialog::columnCount() const
{
    return shown_ == Shown::table && table_ ? table_->columnCount() + 1 : 0;
}

int CompareOpportunitiesDialog::rowCount() const
{
    return shown_ == Shown::table && table_ ? table_->rowCount() + 1 : 0;
}

// Shifts by one for the headers: (0, 2) is the second title, (3, 0) the label "Deadline" and (3,
// 1) the first opportunity's deadline. The corner, a negative index, one past the end and a table
// not shown give an empty string.
QString CompareOpportunitiesDialog::cellText(int row, int column) const
{
    if (shown_ != Shown::table || !table_ || row < 0 || column < 0)
        return {};
    if (row == 0 && column == 0)
        return {};
    const QTableWidgetItem *item = row == 0      ? table_->horizontalHeaderItem(column - 1)
                                   : column == 0 ? table_->verticalHeaderItem(row - 1)
                                                 : table_->item(row - 1, column - 1);
    return item ? item->text() : QString();
}

} // namespace tsy::opportunities
