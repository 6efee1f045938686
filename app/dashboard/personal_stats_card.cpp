/*
 * Builds a titled card whose labels are created empty and get their text only in the callback
 * handed to text::onLanguageChanged. The constructor picks the layout from the number submitted,
 * and the callback recognises that layout by the size of lines_. lines() reads the labels back, so
 * it gives the wording of the language last applied.
 */
#include "dashboard/personal_stats_card.h"

#include "dashboard/card_parts.h"
#include "dashboard/dashboard_texts.h"
#include "kit/format/labelled.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace tsy::dashboard {

PersonalStatsCard::PersonalStatsCard(const PersonalStats &stats, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PersonalStatsCard"));
    const CardBody placed = placeCardWithColumn(this, text::tx("Statistiques personnelles", "Personal statistics"), kit::Spacing::dense);
    kit::SectionCard *section = placed.card;
    QVBoxLayout *column = placed.column;
    // No submission gives one label for the message; any other value gives the four that the
    // callback addresses as 0 to 3. The number is fixed here and the callback relies on it.
    const int count = stats.submitted == 0 ? 1 : 4;
    for (int i = 0; i < count; ++i) {
        auto *label = kit::styledLabel({}, &kit::TextStyles::bodyMedium,
                                       count == 1 ? &kit::ColorScheme::onSurfaceVariant : &kit::ColorScheme::onSurface);
        label->setWordWrap(true);
        lines_.push_back(label);
        column->addWidget(label);
    }
    // stats is captured by value because the callback can run long after the constructor's
    // reference has ended.
    text::onLanguageChanged(this, [this, section, stats] {
        const auto l = text::current();
        section->setTitle(l.pick("Statistiques personnelles", "Personal statistics"));
        // Returning here keeps the code below from indexing labels 1 to 3, which do not exist in
        // the one-line layout.
        if (lines_.size() == 1) {
            lines_[0]->setText(l.pick("Les statistiques apparaîtront après vos premières candidatures.",
                                      "Statistics will appear after your first applications."));
            return;
        }
        const QString dash = QStringLiteral("—");
        // The engine's rate counts every answer received, not only acceptances.
        lines_[0]->setText(kit::labelled(l, {"Soumises", "Submitted"}, QString::number(stats.submitted)));
        lines_[1]->setText(kit::labelled(l, {"Taux de réponse", "Response rate"},
                                         stats.responseRate ? percentText(l, *stats.responseRate) : dash));
        // The average is rounded to the nearest whole day, halves away from zero: 2.5 shows 3 and
        // 2.4 shows 2. The unit is added after the choice, so it also follows the dash.
        lines_[2]->setText(kit::labelled(l, {"Délai moyen de réponse", "Average response time"},
                                         (stats.averageResponseDays ? QString::number(std::llround(*stats.averageResponseDays)) : dash)
                                             + l.pick(" jours", " days")));
        lines_[3]->setText(kit::labelled(l, {"Acceptées", "Accepted"}, QString::number(stats.accepted)));
    });
}

QStringList PersonalStatsCard::lines() const
{
    QStringList out;
    for (QLabel *label : lines_)
        out << label->text();
    return out;
}

} // namespace tsy::dashboard
