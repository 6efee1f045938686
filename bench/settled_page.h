// What the benches of whole pages share: whether the router's page is settled (its location
// shown, no loading state in sight, every view in sight showing something), and the count
// of paints inside that page in frames that began settled.
#pragma once

#include "kit/pageparts/async_view.h"
#include "kit/pageparts/states.h"
#include "platform/router/router.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <functional>

// Whether the router shows `location`'s page with its content in place, in `window`.
inline bool pageSettled(tsy::router::Router &router, QWidget *window, const QString &location)
{
    QWidget *page = router.currentPage();
    if (!page || router.location() != location)
        return false;
    for (tsy::kit::LoadingState *loading : page->findChildren<tsy::kit::LoadingState *>())
        if (loading->isVisibleTo(window))
            return false;
    for (tsy::kit::AsyncView *view : page->findChildren<tsy::kit::AsyncView *>())
        if (view->isVisibleTo(window) && view->shown() == tsy::kit::AsyncView::Shown::Nothing)
            return false;
    return true;
}

// Counts the paint events of the widgets inside the current page, in the frames that began
// with its content in place: at each update request of the window (a frame's start, before
// its paints) it asks whether the page is settled, and counts that frame's paints only then.
// Counting every paint and resetting the count once the page settled would miss a frame
// painted in the same turn as the content came, and then wait for a paint that never comes.
struct SettledPaints : QObject {
    SettledPaints(tsy::router::Router *router, QWidget *window) : router(router), window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~SettledPaints() override { QCoreApplication::instance()->removeEventFilter(this); }

    // From now on, counts the paints of frames that begin with `location` settled.
    void arm(const QString &location)
    {
        armed = true;
        target = location;
        inside = nullptr;
        frameSettled = false;
        count = 0;
    }
    void disarm() { armed = false; }
    bool settled() { return pageSettled(*router, window, target); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!armed)
            return false;
        if (event->type() == QEvent::UpdateRequest && (watched == window || watched == window->windowHandle())) {
            inside = router->currentPage();
            frameSettled = settled();
        } else if (event->type() == QEvent::Paint && frameSettled && inside) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && (widget == inside || inside->isAncestorOf(widget)))
                ++count;
        }
        return false;
    }

    tsy::router::Router *router;
    QWidget *window;
    bool armed = false;
    QString target;
    QWidget *inside = nullptr;
    bool frameSettled = false;
    int count = 0;
};
