// What the dashboard's cards are made of: a body column and the section card that holds it.
#pragma once

#include "kit/pageparts/frames.h"

class QVBoxLayout;

namespace tsy::dashboard {

// A section card titled `title` (with `trailing` on its header row), made the only content
// of `owner`, and a new body in it whose column, without margins, holds its rows `spacing`
// apart. Both are made in place before the rows: a part built apart and moved under the card
// afterwards would be styled again, all of it, at each move.
struct CardBody {
    kit::SectionCard *card;
    QVBoxLayout *column;
};
CardBody placeCardWithColumn(QWidget *owner, const QString &title, int spacing, QWidget *trailing = nullptr);
// The same card without a body yet: the caller makes one inside it and adds it (addChild).
kit::SectionCard *placeCard(QWidget *owner, const QString &title, QWidget *trailing = nullptr);

} // namespace tsy::dashboard
