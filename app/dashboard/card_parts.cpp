#include "dashboard/card_parts.h"

#include <QVBoxLayout>

namespace tsy::dashboard {

QVBoxLayout *newCardBody(QWidget *&body, int spacing)
{
    body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

kit::SectionCard *placeCard(QWidget *owner, const QString &title, QWidget *body, QWidget *trailing)
{
    auto *card = new kit::SectionCard({.title = title, .child = body, .trailing = trailing});
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    return card;
}

} // namespace tsy::dashboard
