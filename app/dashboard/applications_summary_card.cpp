/*
 * Builds the dashboard's view of tracked applications from one DashboardSummary: bars by status or
 * a line of text, then rows for the follow-ups and the upcoming events. The constructor does all
 * the work: it makes the rows first, then one language callback words them, matching row and
 * record by index. The summary itself is not kept, so new data needs a new card.
 */
#include "dashboard/applications_summary_card.h"

#include "dashboard/card_parts.h"
#include "dashboard/dashboard_navigation.h"
#include "dashboard/pipeline_bars.h"
#include "kit/format/isolate.h"
#include "kit/format/labelled.h"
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

// The follow-up rows' actions hold `container` by reference, so it must outlive the card.
ApplicationsSummaryCard::ApplicationsSummaryCard(cells::Container &container, const DashboardSummary &summary,
                                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ApplicationsSummaryCard"));
    const CardBody placed = placeCardWithColumn(this, text::tx("Candidatures par statut", "Applications by status"), kit::Spacing::dense);
    kit::SectionCard *section = placed.card;
    QVBoxLayout *column = placed.column;
    // One of empty_ and bars_ is made and the other stays null, so callers of emptyText() and
    // bars() must check for null.
    if (summary.byStatus.empty()) {
        empty_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        column->addWidget(empty_);
    } else {
        bars_ = new PipelineBars(summary.byStatus);
        column->addWidget(bars_);
    }
    const std::vector<FollowUp> followUps = kit::addRows(column, summary.followUps, [&](const FollowUp &item) -> QWidget * {
        // `item` is only a reference for the length of this call; the action runs much later and
        // needs its own copy of the id.
        const QString savedId = item.savedId;
        auto *row = new kit::CompactRow(new kit::IconGlyph(kit::icons::notifications, 20, &kit::ColorScheme::primary),
                                   {}, {}, [&container, savedId] {
                                       openLocation(container, kit::locations::savedItem(savedId));
                                   });
        followUps_.push_back(row);
        return row;
    });
    const std::vector<UpcomingEvent> events = kit::addRows(column, summary.upcomingEvents, [&](const UpcomingEvent &item) -> QWidget * {
        // The event's title is the same in both languages and is set once here; its date depends
        // on the language and waits for the callback below.
        auto *row = new kit::CompactRow(new kit::IconGlyph(kit::icons::event, 20, &kit::ColorScheme::primary),
                                   item.title, {});
        events_.push_back(row);
        return row;
    });
    // The records are captured by value because `summary` belongs to the caller and may be gone at
    // the next language change.
    text::onLanguageChanged(this, [this, section, followUps, events] {
        const auto l = text::current();
        section->setTitle(l.pick("Candidatures par statut", "Applications by status"));
        if (empty_)
            empty_->setText(l.pick("Aucune candidature suivie.", "No tracked applications."));
        // Row i shows record i: the row builder must push exactly one row per record, in order, or
        // texts land on the wrong row.
        for (std::size_t i = 0; i < followUps_.size(); ++i) {
            followUps_[i]->setTitle(kit::labelled(l, {"Relance conseillée", "Follow-up suggested"}, kit::isolate(followUps[i].title)));
            followUps_[i]->setSubtitle(l.pick("Soumise le ", "Submitted on ") + kit::formatDate(l, followUps[i].submittedOn));
        }
        for (std::size_t i = 0; i < events_.size(); ++i)
            events_[i]->setSubtitle(kit::formatDateTime(l, events[i].scheduledAt));
    });
}

} // namespace tsy::dashboard
