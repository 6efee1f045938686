#include "profile/entry_box.h"

#include "kit/a11y/focus_carry.h"
#include "kit/widgets/flow_layout.h"

#include <QVBoxLayout>

namespace tsy::profile {

EntryBox::EntryBox(const QString &objectName, Flow flow, int gap, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    QLayout *layout = flow == Flow::wrapping ? static_cast<QLayout *>(new kit::FlowLayout(this, gap, gap)) : new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (flow == Flow::column)
        layout->setSpacing(gap);
}

void EntryBox::addTail(QWidget *widget)
{
    tail_.push_back(widget);
    layout()->addWidget(widget);
}

void EntryBox::setEntries(std::vector<QWidget *> entries)
{
    const kit::a11y::FocusCarry carry(this);
    // The tail is taken out and put back, never reparented, so it keeps its focus and text.
    while (QLayoutItem *item = layout()->takeAt(0))
        delete item;
    for (QWidget *old : entries_) {
        // Hidden now, so that the focus is found among the new ones only; deleted later, since
        // one of them may be the control whose press led here.
        old->hide();
        old->deleteLater();
    }
    entries_ = std::move(entries);
    for (QWidget *entry : entries_) {
        layout()->addWidget(entry);
        entry->show();
    }
    for (QWidget *widget : tail_)
        layout()->addWidget(widget);
    // Laid out again whole: a wrapping layout places the tail after entries of new widths.
    layout()->invalidate();
    updateGeometry();
    carry.giveTo(this);
}

} // namespace tsy::profile
