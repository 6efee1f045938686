#include "opportunities/compare_opportunities_dialog.h"

#include "opportunities/opportunity_labels.h"

#include "kit/format/formatters.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tsy::opportunities {

namespace {
constexpr int kMaxWidth = 1100;
constexpr int kMaxHeight = 700;
constexpr int kLabelColumnWidth = 160;
const QString kDash = QStringLiteral("—");

QString orDash(const std::optional<QString> &value) { return value ? *value : kDash; }

// Years of experience as the detail page says them: "3 years", "2.5 years".
QString experienceYearsText(const text::AppLocalizations &l, double years)
{
    if (std::isfinite(years) && years == std::trunc(years) && std::abs(years) < 1e6)
        return kit::yearsText(l, std::int64_t(years));
    return kit::formatNumber(l, years) + l.pick(" ans", " years");
}
} // namespace

QStringList CompareOpportunitiesDialog::columnValues(const text::AppLocalizations &l, const CompareItem &item)
{
    QString eligibility = kDash;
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
    setMaximumSize(kMaxWidth, kMaxHeight);
    resize(kMaxWidth, kMaxHeight);
    auto *body = new QWidget;
    layout_ = new QVBoxLayout(body);
    layout_->setContentsMargins(0, 0, 0, 0);
    const auto frame = kit::buildDialogFrame(this, {.title = [] { return text::tx("Comparer", "Compare"); }, .body = body});
    frame.dismiss->setObjectName(QStringLiteral("closeCompare"));
    // The focus opens on Close: Tab reaches the table's Retry, Enter or Escape close.
    setInitialFocus(frame.dismiss);
    load();
}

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
    const int generation = ++generation_;
    QPointer<CompareOpportunitiesDialog> self(this);
    async::spawn(QStringLiteral("compare opportunities"), [self, generation, container = container_, ids = ids_]() -> QCoro::Task<> {
        std::vector<CompareItem> items;
        std::exception_ptr failure;
        try {
            if (!container)
                co_return;
            auto client = engine::requireEngineClientForScreen(*container);
            items = co_await detailcalls::fetchComparison(client, ids);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || self->generation_ != generation)
            co_return;
        if (failure) {
            self->present(Shown::error, new kit::ErrorState(failure, [self] {
                if (self)
                    self->load();
            }));
            co_return;
        }
        self->present(Shown::table, self->table(items));
    });
}

QWidget *CompareOpportunitiesDialog::table(const std::vector<CompareItem> &items)
{
    const auto l = text::current();
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("compareTable"));
    sheet->setAttribute(Qt::WA_StyledBackground, true);
    // The outline shows through the one-pixel gaps between the cells.
    kit::themedStyleSheet(sheet, [](const kit::Theme &t) {
        return QStringLiteral("QWidget#compareTable { background: %1; }").arg(t.scheme.outlineVariant.name());
    });
    auto cell = [sheet](const QString &text, kit::TextStyle style) {
        auto *label = kit::styledLabel(text, style, &kit::ColorScheme::onSurface, sheet);
        // On the surface, so that the outline behind shows only in the gaps between cells.
        kit::onThemeChanged(label, [label] {
            const auto &s = kit::currentTheme().scheme;
            label->setStyleSheet(QStringLiteral("color: %1; background: %2; border: none;").arg(s.onSurface.name(), s.surface.name()));
        });
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        label->setContentsMargins(8, 8, 8, 8);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    const QStringList labels{l.pick("Pertinence pour vous", "Relevance for you"), l.pick("Éditeur et sources", "Publisher & sources"),
                             l.pick("Date limite", "Deadline"),                  l.pick("Montant", "Amount"),
                             l.pick("Formation", "Education"),                   l.pick("Expérience", "Experience"),
                             l.pick("Éligibilité", "Eligibility")};
    // One row a line of the table: its label, then the opportunities' values.
    std::vector<std::vector<kit::layout::Grid::Cell>> table(std::size_t(labels.size()) + 1);
    const auto labelCell = [&](const QString &text) {
        auto *label = cell(text, &kit::TextStyles::labelLarge);
        label->setFixedWidth(kLabelColumnWidth);
        return label;
    };
    table[0].push_back(labelCell(QString()));
    for (int row = 0; row < labels.size(); ++row)
        table[std::size_t(row) + 1].push_back(labelCell(labels[row]));
    kit::layout::Grid grid;
    for (std::size_t i = 0; i < items.size(); ++i) {
        table[0].push_back(cell(items[i].title, &kit::TextStyles::titleSmall));
        const QStringList values = columnValues(l, items[i]);
        for (int row = 0; row < values.size() && row < labels.size(); ++row)
            table[std::size_t(row) + 1].push_back(cell(values[row], &kit::TextStyles::bodyMedium));
        grid.stretch(int(i) + 1);
    }
    for (auto &line : table)
        grid.row(std::move(line));
    grid_ = grid.spacing(1, 1).padding({1, 1, 1, 1}).attachTo(sheet);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget;
    auto *holderBox = new QVBoxLayout(holder);
    holderBox->setContentsMargins(0, 0, 0, 0);
    holderBox->addWidget(sheet);
    holderBox->addStretch(1);
    scroll->setWidget(holder);
    return scroll;
}

int CompareOpportunitiesDialog::columnCount() const
{
    return shown_ == Shown::table && grid_ ? grid_->columnCount() : 0;
}

QString CompareOpportunitiesDialog::cellText(int row, int column) const
{
    if (shown_ != Shown::table || !grid_)
        return {};
    auto *item = grid_->itemAtPosition(row, column);
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

} // namespace tsy::opportunities
