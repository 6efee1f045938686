/*
 * Shows a summary line of source counts above one row per failing source, with a button in the
 * header that goes to the sources screen. The widgets are created without their language-dependent
 * texts, which the callback at the end sets together. That callback pairs rows_ with the failing
 * sources returned by kit::addRows, so both must keep the same order.
 */
#include "dashboard/source_health_card.h"

#include "dashboard/card_parts.h"
#include "dashboard/dashboard_navigation.h"
#include "dashboard/dashboard_texts.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/widgets/buttons.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/compact_row.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::dashboard {

SourceHealthCard::SourceHealthCard(cells::Container &container, const SourceHealth &sources, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SourceHealthCard"));
    // The trailing button first: the card's header row takes it.
    manage_ = kit::makeButton(kit::ButtonWeight::text);
    manage_->setObjectName(QStringLiteral("manageSources"));
    // With the card as context object, Qt drops the connection when the card is destroyed. The
    // container is held by reference and must outlive the card.
    connect(manage_, &QPushButton::clicked, this, [&container] { goToLocation(container, kit::locations::sources()); });
    const CardBody placed = placeCardWithColumn(this, text::tx("État des sources", "Source health"), kit::Spacing::dense, manage_);
    kit::SectionCard *section = placed.card;
    QVBoxLayout *column = placed.column;
    line_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    line_->setWordWrap(true);
    column->addWidget(line_);
    // The returned vector supplies the failure counts later, while the builder records each row in
    // rows_ at the same position.
    const std::vector<FailingSource> failing = kit::addRows(column, sources.failing, [&](const FailingSource &source) -> QWidget * {
        auto *row = new kit::CompactRow(new kit::IconGlyph(kit::icons::error, 20, &kit::ColorScheme::error), source.name, {});
        rows_.push_back(row);
        return row;
    });
    // sources and failing are captured by value, as the texts are rebuilt at each language change,
    // after the constructor's arguments may be gone.
    text::onLanguageChanged(this, [this, section, sources, failing] {
        const auto l = text::current();
        section->setTitle(l.pick("État des sources", "Source health"));
        manage_->setText(l.pick("Gérer", "Manage"));
        // With 5 active, 4 healthy and 8 known sources this reads "5 active, 4 healthy, 8 in
        // total".
        line_->setText(QString::number(sources.active) + l.pick(" actives, ", " active, ") + QString::number(sources.healthy)
                       + l.pick(" en bon état, ", " healthy, ") + QString::number(sources.total)
                       + l.pick(" au total", " in total"));
        // A source without a recorded run of failures keeps its row and shows the no-value text.
        for (std::size_t i = 0; i < rows_.size(); ++i)
            rows_[i]->setSubtitle(failing[i].consecutiveFailures ? consecutiveFailuresText(l, *failing[i].consecutiveFailures)
                                                                 : kit::noValueText());
    });
}

} // namespace tsy::dashboard
