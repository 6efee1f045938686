// Counts the paint events of the widgets it is installed on as an event filter: the paint
// benches check that the frame they time painted what they measure.
#pragma once

#include <QEvent>
#include <QObject>

struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};
