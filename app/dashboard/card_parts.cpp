/*
 * Places a section card in an owner widget and, for callers with rows to add, a body with a column
 * inside that card; the widget tree owns what the returned pointers point to.
 */
#include "dashboard/card_parts.h"

#include <QVBoxLayout>

namespace tsy::dashboard {

kit::SectionCard *placeCard(QWidget *owner, const QString &title, QWidget *trailing)
{
    // Constructing the layout on `owner` installs it, so `owner` must not have a layout yet: Qt
    // would keep the old one.
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *card = new kit::SectionCard({.title = title, .trailing = trailing}, owner);
    layout->addWidget(card);
    return card;
}

CardBody placeCardWithColumn(QWidget *owner, const QString &title, int spacing, QWidget *trailing)
{
    kit::SectionCard *card = placeCard(owner, title, trailing);
    auto *body = new QWidget(card);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    card->addChild(body);
    return {card, column};
}

} // namespace tsy::dashboard
