/*
 * Builds one clickable row per activity entry and leaves the subtitles to the language callback,
 * since dates and result counts depend on the language. The entries that kit::addRows returns are
 * kept beside rows_, and the callback pairs the two by index. When there are no entries a single
 * label takes the place of the rows.
 */
#include "dashboard/recent_activity_card.h"

#include "dashboard/card_parts.h"
#include "dashboard/dashboard_navigation.h"
#include "dashboard/dashboard_texts.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/format/formatters.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/compact_row.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tsy::dashboard {

RecentActivityCard::RecentActivityCard(cells::Container &container, const kit::ItemReads<ActivityEntry> &entries,
                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RecentActivityCard"));
    const CardBody placed = placeCardWithColumn(this, text::tx("Activité récente", "Recent activity"), kit::Spacing::dense);
    kit::SectionCard *section = placed.card;
    QVBoxLayout *column = placed.column;
    const std::vector<ActivityEntry> activity = kit::addRows(column, entries, [&](const ActivityEntry &entry) -> QWidget * {
        // Only the exact trigger "monitor" gets the first icon; any other value is shown as a
        // search.
        const bool monitor = entry.trigger == QLatin1String("monitor");
        const kit::Icon icon = monitor ? kit::icons::visibilityOff : kit::icons::search;
        // The run id is copied for the click handler, which outlives this reference to the entry.
        // The container is captured by reference and so must outlive the row.
        const QString runId = entry.runId;
        auto *row = new kit::CompactRow(new kit::IconGlyph(icon, 20, &kit::ColorScheme::primary), entry.rawText, {},
                                   [&container, runId] { goToLocation(container, kit::locations::search(std::nullopt, runId)); });
        // Rows are appended in the order they are built; the subtitles depend on this order
        // matching that of activity.
        rows_.push_back(row);
        return row;
    });
    if (entries.empty()) {
        empty_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        column->addWidget(empty_);
    }
    text::onLanguageChanged(this, [this, section, activity] {
        const auto l = text::current();
        section->setTitle(l.pick("Activité récente", "Recent activity"));
        if (empty_)
            empty_->setText(l.pick("Aucune activité pour le moment.", "No activity yet."));
        // The test is whether a count is present, not whether it is above zero: a count of 0 still
        // goes through resultsCountText, and only a missing one shows the no-value text.
        for (std::size_t i = 0; i < rows_.size(); ++i)
            rows_[i]->setSubtitle(kit::formatDateTime(l, activity[i].createdAt) + QStringLiteral(" · ")
                                  + (activity[i].resultsCount ? resultsCountText(l, *activity[i].resultsCount)
                                                              : kit::noValueText()));
    });
}

} // namespace tsy::dashboard
