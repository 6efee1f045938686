// What the shown windows hold, as a person sees it: their texts, and the rows that say their
// item could not be read.
#pragma once

#include "kit/widgets/clamped_text.h"
#include "kit/widgets/unreadable_row.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace tsy::testing {

// Every text the shown windows show: labels, buttons, drop-down entries, clamped texts, names.
inline QStringList shownTexts()
{
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (auto *label = qobject_cast<QLabel *>(w))
                texts << label->text();
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                texts << button->text();
            if (auto *clamped = qobject_cast<kit::ClampedText *>(w))
                texts << clamped->text();
            if (auto *box = qobject_cast<QComboBox *>(w))
                for (int i = 0; i < box->count(); ++i)
                    texts << box->itemText(i);
            texts << w->accessibleName() << w->objectName();
        }
    }
    return texts;
}

// The rows that say their item could not be read: UnreadableRow widgets, and entries of a
// drop-down marked so.
inline int unreadableRows()
{
    int n = 0;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        // Rows on their way out of a list built again are hidden until deleted.
        // A dialog is a window of its own, though a child of the page: each row is counted in its window.
        for (auto *row : top->findChildren<kit::UnreadableRow *>())
            n += row->window() == top && row->isVisibleTo(top) ? 1 : 0;
        for (auto *box : top->findChildren<QComboBox *>())
            for (int i = 0; box->window() == top && i < box->count(); ++i)
                n += box->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("unreadableRow") ? 1 : 0;
    }
    return n;
}

} // namespace tsy::testing
