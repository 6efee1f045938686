// Keeps the keyboard focus across a list of rows built again from a new answer: the row of
// the same key (or its control of the same object name) takes the focus back, so a switch or
// a button pressed from the keyboard keeps it once the list has been read again.
//
//   const auto focus = kit::RowFocus::of(rows(), [](Row *r) { return r->id(); });
//   … the old rows go, the new ones come …
//   focus.restore(rows(), [](Row *r) { return r->id(); });
#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tsy::kit {

// A control disabled while it had the focus (a switch pressed, its action running), and the
// widget the focus went on to meanwhile. A list read again in that time takes the control's
// row and name for the focus, not the widget that only holds it until the action ends.
struct OwedFocus {
    QPointer<QWidget> control;
    QPointer<QWidget> holder;
};
inline OwedFocus &owedFocus()
{
    static OwedFocus owed;
    return owed;
}

struct RowFocus {
    QString rowKey;      // empty: no row had the focus
    QString controlName; // empty: the row itself had it

    template <class Row, class KeyOf>
    static RowFocus of(const QList<Row *> &rows, KeyOf keyOf)
    {
        RowFocus kept;
        QWidget *focus = QApplication::focusWidget();
        if (const OwedFocus &owed = owedFocus(); owed.control && focus && owed.holder == focus)
            focus = owed.control;
        for (Row *row : rows) {
            if (focus && (row == focus || row->isAncestorOf(focus))) {
                kept.rowKey = keyOf(row);
                kept.controlName = row == focus ? QString() : focus->objectName();
            }
        }
        return kept;
    }

    template <class Row, class KeyOf>
    void restore(const QList<Row *> &rows, KeyOf keyOf) const
    {
        if (rowKey.isEmpty())
            return;
        for (Row *row : rows) {
            if (keyOf(row) != rowKey)
                continue;
            QWidget *target = controlName.isEmpty() ? row : row->template findChild<QWidget *>(controlName);
            if (target)
                target->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
};

} // namespace tsy::kit
