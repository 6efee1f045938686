/*
 * Makes the card with an empty row layout inside, empties that layout before a rebuild, and puts a
 * failed read after the rows.
 */
#include "sync/sync_card_list.h"

#include "kit/pageparts/frames.h"
#include "kit/pageparts/states.h"

#include <QVBoxLayout>

namespace tsy::sync {

kit::SectionCard *listCard(QVBoxLayout *&list, int gap)
{
    auto *body = new QWidget;
    list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(gap);
    return new kit::SectionCard({.title = QStringLiteral(" "), .child = body});
}

void clearList(QVBoxLayout *list)
{
    // takeAt gives up the layout item but not its widget, so both are deleted; an empty list
    // returns null and ends the loop.
    while (QLayoutItem *item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void addReadFailure(QVBoxLayout *list, std::exception_ptr failure, std::function<void()> retry)
{
    if (failure)
        list->addWidget(new kit::ErrorState(std::move(failure), std::move(retry)));
}

} // namespace tsy::sync
