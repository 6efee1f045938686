/*
 * Turns the counts by status into rows with a share of the largest count, and draws each row as an
 * icon, a name, a bar and a number. pipelineOf does the arithmetic before any widget exists, and
 * the constructor lays out its rows in the same order. Numbers and bars are set once, while the
 * heading and the status names are written in the language callback.
 */
#include "dashboard/pipeline_bars.h"

#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "tracking/application_vocabulary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::dashboard {

namespace {

// A rounded track 10 high, filled to a share of its width.
class Bar : public QWidget {
public:
    // The fraction never changes after construction. A theme change needs only a repaint, because
    // the colours are read from the current theme at each paint.
    explicit Bar(double fraction, QWidget *parent = nullptr) : QWidget(parent), fraction_(fraction)
    {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        kit::onThemeChanged(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const auto &scheme = kit::currentTheme().scheme;
        painter.setBrush(scheme.surfaceContainerHighest);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        // Nothing is drawn over the track for a fraction of zero or less. Above that the width is
        // scaled and capped at the track: 0.25 of a 200 wide track fills 50.
        if (fraction_ > 0) {
            QRectF filled(rect());
            filled.setWidth(filled.width() * std::clamp(fraction_, 0.0, 1.0));
            painter.setBrush(scheme.primary);
            painter.drawRoundedRect(filled, 6, 6);
        }
    }

private:
    double fraction_;
};

} // namespace

// Works in two passes, since a share can be computed only once the largest count is known. Counts
// of 8, 0 and 2 give a total of 10 and two rows, with fractions 1 and 0.25.
Pipeline pipelineOf(const std::vector<StatusCount> &byStatus)
{
    Pipeline out;
    // Starting at 1 keeps the divisor above zero whatever the input.
    std::int64_t max = 1;
    for (const StatusCount &entry : byStatus) {
        if (entry.count < 1)
            continue;
        out.total += entry.count;
        max = std::max(max, entry.count);
        out.rows.push_back({entry.status, entry.count, 0});
    }
    for (PipelineRow &row : out.rows)
        row.fraction = double(row.count) / double(max);
    return out;
}

PipelineBars::PipelineBars(const std::vector<StatusCount> &byStatus, QWidget *parent)
    : QWidget(parent), pipeline_(pipelineOf(byStatus))
{
    setObjectName(QStringLiteral("PipelineBars"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    heading_ = kit::styledLabel({}, &kit::TextStyles::labelLarge, &kit::ColorScheme::onSurfaceVariant);
    column->addWidget(heading_);
    column->addSpacing(kit::Spacing::item);
    // Holds one label per row, in row order, so that the language callback can match labels[i]
    // with pipeline_.rows[i].
    std::vector<QLabel *> labels;
    for (const PipelineRow &row : pipeline_.rows) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, kit::Spacing::hairline, 0, kit::Spacing::hairline);
        line->setSpacing(kit::Spacing::item);
        line->addWidget(new kit::IconGlyph(tracking::applicationStatusIcon(row.status), 16));
        auto *label = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
        // The fixed width makes the bars of all rows start at the same place. It must stay equal
        // to the width given to elidedText below, or names are cut too early or clipped.
        label->setFixedWidth(130);
        labels.push_back(label);
        line->addWidget(label);
        // The stretch of 1 gives the bar the width left over by the icon, the name and the number.
        line->addWidget(new Bar(row.fraction), 1);
        auto *number = kit::styledLabel(QString::number(row.count), &kit::TextStyles::bodyMedium);
        number->setFixedWidth(28);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(number);
        column->addLayout(line);
    }
    text::onLanguageChanged(this, [this, labels] {
        const auto l = text::current();
        heading_->setText(l.pick(QStringLiteral("Où en sont vos %1 candidatures"), QStringLiteral("Where your %1 applications stand"))
                              .arg(pipeline_.total));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const QString name = tracking::applicationStatusLabel(l, pipeline_.rows[i].status);
            // A name too wide for the column ends in an ellipsis, so the full name is kept as the
            // accessible name.
            labels[i]->setText(labels[i]->fontMetrics().elidedText(name, Qt::ElideRight, 130));
            labels[i]->setAccessibleName(name);
        }
    });
}

} // namespace tsy::dashboard
