/*
 * Builds the deadline list once from the summary and keeps its texts apart from its widgets. The
 * constructor creates the window chips, the rows with their badges, and a text for an empty list,
 * mostly without wording. The language callback then fills them in from copies of the counts and
 * items. Chips, rows and badges are matched to their data by index, so the vectors must keep the
 * order in which they were filled.
 */
#include "dashboard/deadlines_card.h"

#include "dashboard/card_parts.h"
#include "kit/widgets/card.h"
#include "kit/widgets/compact_row.h"
#include "dashboard/dashboard_texts.h"
#include "dashboard/dashboard_navigation.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/format/formatters.h"
#include "kit/format/labelled.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "tracking/application_vocabulary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace tsy::dashboard {

// Seven days is still highlighted and eight is not. There is no lower bound, so a negative number,
// a deadline already past, is highlighted too.
bool DeadlinesCard::isHighlighted(std::optional<std::int64_t> daysLeft) { return daysLeft && *daysLeft <= 7; }

DeadlinesCard::DeadlinesCard(cells::Container &container, const DashboardSummary &summary, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DeadlinesCard"));
    const CardBody placed = placeCardWithColumn(this, text::tx("Échéances à venir", "Upcoming deadlines"), kit::Spacing::item);
    kit::SectionCard *card = placed.card;
    QVBoxLayout *column = placed.column;
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(kit::Spacing::item);
    // Each pair is the length of a window in days and its count. The language callback uses the
    // same array, so chip i belongs to windows[i].
    const std::array<std::pair<int, std::int64_t>, 3> windows{
        {{7, summary.windows.days7}, {14, summary.windows.days14}, {30, summary.windows.days30}}};
    for (std::size_t i = 0; i < windows.size(); ++i) {
        auto *chip = new QLabel;
        kit::markChip(chip);
        chip->setTextFormat(Qt::PlainText);
        chipRow->addWidget(chip);
        chips_.push_back(chip);
    }
    chipRow->addStretch(1);
    column->addLayout(chipRow);

    // The lambda makes the row widget for an item and records it with its badge. The items
    // returned are kept because the language callback looks them up by row index.
    const std::vector<DeadlineItem> items = kit::addRows(column, summary.deadlines, [&](const DeadlineItem &item) -> QWidget * {
        auto *badge = new QLabel;
        badge->setObjectName(QStringLiteral("deadlineBadge"));
        badge->setTextFormat(Qt::PlainText);
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumWidth(44);
        const bool highlighted = isHighlighted(item.daysLeft);
        badge->setProperty("highlighted", highlighted);
        // The highlight is captured by value: the function needs nothing from the item when it
        // picks the colours for a theme.
        kit::themedStyleSheet(badge, [highlighted](const kit::Theme &theme) {
            const QColor background = highlighted ? theme.status.warning.background : theme.scheme.surfaceContainer;
            const QColor foreground = highlighted ? theme.status.warning.foreground : theme.scheme.onSurface;
            return QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 4px 8px; font-weight: 600; }")
                .arg(background.name(), foreground.name());
        });
        // Copied because the click comes long after this constructor, when the summary's item may
        // be gone. The container is held by reference and has to outlive the row.
        const QString savedId = item.savedId;
        auto *row = new kit::CompactRow(badge, item.title, {}, [&container, savedId] {
            openLocation(container, kit::locations::savedItem(savedId));
        });
        rows_.push_back(row);
        badges_.push_back(badge);
        return row;
    });
    // With rows present empty_ stays null, which is what the language callback tests before
    // setting its text.
    if (summary.deadlines.empty()) {
        empty_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        empty_->setWordWrap(true);
        column->addWidget(empty_);
    }

    // Windows and items are captured by value, since the callback runs again after the
    // constructor's locals and the summary are gone.
    text::onLanguageChanged(this, [this, card, windows, items] {
        const auto l = text::current();
        card->setTitle(l.pick("Échéances à venir", "Upcoming deadlines"));
        for (std::size_t i = 0; i < chips_.size(); ++i)
            chips_[i]->setText(kit::labelled(l, l.pick(QStringLiteral("%1 jours"), QStringLiteral("%1 days")).arg(windows[i].first),
                                             QString::number(windows[i].second)));
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const DeadlineItem &item = items[i];
            QString subtitle = kit::formatDate(l, item.effectiveDeadline);
            // The status is optional; without it the subtitle is the date alone, with no separator
            // left hanging.
            if (item.applicationStatus)
                subtitle += QStringLiteral(" · ") + tracking::applicationStatusLabel(l, *item.applicationStatus);
            rows_[i]->setSubtitle(subtitle);
            // The full wording goes to the tooltip and the accessible name, while the badge itself
            // shows the short countdown. A number that could not be read gives the same
            // placeholder in all three places.
            const QString left = item.daysLeft.malformed() ? kit::noValueText() : kit::daysLeftText(l, item.daysLeft.value_or(0));
            badges_[i]->setText(item.daysLeft.malformed() ? kit::noValueText()
                                                          : kit::deadlineCountdown(l, item.daysLeft.value_or(0)));
            badges_[i]->setToolTip(left);
            badges_[i]->setAccessibleName(left);
        }
        if (empty_)
            empty_->setText(l.pick("Aucune échéance dans les 30 prochains jours.", "No deadlines in the next 30 days."));
    });
}

} // namespace tsy::dashboard
