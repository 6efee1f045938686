// What the dashboard's cards are made of: a body column and the section card that holds it.
#pragma once

#include "kit/pageparts/frames.h"

class QVBoxLayout;

namespace tsy::dashboard {

// A new body widget whose column, without margins, holds its rows `spacing` apart.
QVBoxLayout *newCardBody(QWidget *&body, int spacing);
// A section card titled `title` around `body`, made the only content of `owner`.
kit::SectionCard *placeCard(QWidget *owner, const QString &title, QWidget *body, QWidget *trailing = nullptr);

} // namespace tsy::dashboard
