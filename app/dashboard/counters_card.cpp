/*
 * Turns the six dashboard counters into tiles that open a location when activated, and lays them
 * out in a grid by the available width. The constructor makes the tiles in the order of a fixed
 * table, and the language callback labels them by the same index. Resizing moves the existing
 * tiles to another number of columns without making them again.
 */
#include "dashboard/counters_card.h"

#include "dashboard/counter_tile.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "platform/text/text.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <array>

namespace tsy::dashboard {

// The results 6, 3 and 2 all divide the six tiles, so no row is left part empty: a width of 559
// gives three rows of 2, 560 gives two rows of 3.
int CountersCard::tilesPerRow(int width)
{
    if (width >= 1000)
        return 6;
    if (width >= 560)
        return 3;
    return 2;
}

CountersCard::CountersCard(cells::Container &container, const DashboardCounters &counters, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CountersCard"));
    struct Spec {
        kit::Icon icon;
        std::optional<std::int64_t> count;
        const char *fr;
        const char *en;
        QString location;
    };
    const std::array<Spec, 6> specs{{
        {kit::icons::visibility, counters.discovered, "Découvertes", "Discovered", kit::locations::search()},
        {kit::icons::fresh, counters.newSinceLastSearch, "Nouvelles", "New", kit::locations::search()},
        {kit::icons::star, counters.relevant, "Pertinentes", "Relevant", kit::locations::search()},
        {kit::icons::bookmark, counters.saved, "Sauvegardées", "Saved", kit::locations::saved()},
        {kit::icons::edit, counters.inProgress, "En préparation", "In preparation", kit::locations::saved(1)},
        {kit::icons::send, counters.submitted, "Soumises", "Submitted", kit::locations::saved(1)},
    }};
    grid_ = kit::layout::Grid{}.spacing(kit::layout::Gap::field).attachTo(this);
    std::vector<std::pair<const char *, const char *>> labels;
    for (const Spec &spec : specs) {
        // The location is copied because the table ends with the constructor; `container` is held
        // by reference and must outlive the tiles.
        auto *tile = new CounterTile(spec.icon, spec.count, [&container, location = spec.location] {
            kit::goTo(container, location);
        });
        tiles_.push_back(tile);
        // Keeping bare pointers is enough: they point to string literals, which live as long as
        // the program.
        labels.emplace_back(spec.fr, spec.en);
    }
    // The tiles enter the grid only through arrange(), and perRow_ starts at 0, so this first call
    // is never skipped.
    arrange(6);
    text::onLanguageChanged(this, [this, labels] {
        for (std::size_t i = 0; i < tiles_.size(); ++i)
            tiles_[i]->setLabel(text::tx(labels[i].first, labels[i].second));
    });
}

void CountersCard::arrange(int perRow)
{
    // Resizes come often but rarely cross a threshold: going from 600 to 900 stays at 3 and leaves
    // the grid as it is.
    if (perRow == perRow_)
        return;
    perRow_ = perRow;
    kit::layout::reflow(grid_, std::vector<QWidget *>(tiles_.begin(), tiles_.end()), perRow);
}

void CountersCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(tilesPerRow(event->size().width()));
}

} // namespace tsy::dashboard
