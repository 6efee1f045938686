#include "opportunities/compare_opportunities_dialog.h"

#include "opportunities/opportunity_labels.h"

#include "kit/format/formatters.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/states.h"
#include "kit/pageparts/styled.h"
#include "platform/async/async.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::opportunities {

namespace {
constexpr int kMaxWidth = 1100;
constexpr int kMaxHeight = 700;
constexpr int kLabelColumnWidth = 160;
const QString kDash = QStringLiteral("—");

QString orDash(const std::optional<QString> &value) { return value ? *value : kDash; }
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
        item.experienceMinYears ? plainDecimalText(*item.experienceMinYears) : kDash,
        eligibility,
    };
}

CompareOpportunitiesDialog::CompareOpportunitiesDialog(cells::Container &container, QStringList ids, QWidget *parent)
    : QDialog(parent), container_(&container), ids_(std::move(ids))
{
    setModal(true);
    setMaximumSize(kMaxWidth, kMaxHeight);
    resize(kMaxWidth, kMaxHeight);
    layout_ = new QVBoxLayout(this);
    kit::layout::forDialog(layout_);
    setWindowTitle(text::tx("Comparer", "Compare"));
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
    QPointer<CompareOpportunitiesDialog> guard(this);
    async::spawn(QStringLiteral("compare opportunities"), [guard, generation, container = container_, ids = ids_]() -> QCoro::Task<> {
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
        if (!guard || guard->generation_ != generation)
            co_return;
        if (failure) {
            guard->present(Shown::error, new kit::ErrorState(failure, [guard] {
                if (guard)
                    guard->load();
            }));
            co_return;
        }
        guard->present(Shown::table, guard->table(items));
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
    grid_ = new QGridLayout(sheet);
    grid_->setContentsMargins(1, 1, 1, 1);
    grid_->setSpacing(1);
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
    auto *corner = cell(QString(), &kit::TextStyles::labelLarge);
    corner->setFixedWidth(kLabelColumnWidth);
    grid_->addWidget(corner, 0, 0);
    for (int row = 0; row < labels.size(); ++row) {
        auto *label = cell(labels[row], &kit::TextStyles::labelLarge);
        label->setFixedWidth(kLabelColumnWidth);
        grid_->addWidget(label, row + 1, 0);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int column = int(i) + 1;
        grid_->addWidget(cell(items[i].title, &kit::TextStyles::titleSmall), 0, column);
        const QStringList values = columnValues(l, items[i]);
        for (int row = 0; row < values.size(); ++row)
            grid_->addWidget(cell(values[row], &kit::TextStyles::bodyMedium), row + 1, column);
        grid_->setColumnStretch(column, 1);
    }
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
