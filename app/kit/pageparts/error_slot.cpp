/*
 * Shows a warning with optional details under it; setError() updates both texts and the slot's own
 * visibility together.
 */
#include "kit/pageparts/error_slot.h"

#include "kit/pageparts/details_disclosure.h"
#include "kit/widgets/display.h"

#include <QLayout>
#include <QVBoxLayout>

namespace tsy::kit {

ErrorSlot::ErrorSlot(QWidget *parent) : QWidget(parent), notice_(new kit::WarningNotice(QString(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(notice_);
    setVisible(false);
}

void ErrorSlot::setError(const QString &text, const QString &details)
{
    error_ = text;
    notice_->setText(text);
    // Made at the first non-empty details, then reused: later calls change its text, or hide it
    // when they bring none.
    if (!details.isEmpty() && !details_) {
        details_ = new DetailsDisclosure(this);
        details_->showAsProse(72);
        layout()->addWidget(details_);
    }
    if (details_) {
        details_->setDetails(details);
        details_->setVisible(!details.isEmpty());
    }
    setVisible(!text.isEmpty());
}

} // namespace tsy::kit
