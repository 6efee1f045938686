// The saved screen's tests' set-up: the tracking fixture, "/saved" shown on one tab, the
// queries GET /saved received, and the drag data of the board sent to a column as a
// pointer drag would bring it.
#pragma once

#include "double_control.h"
#include "tracking_fixture.h"

#include "tracking/application_board.h"
#include "tracking/application_calendar.h"
#include "tracking/saved_list_tab.h"
#include "tracking/saved_screen.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrlQuery>

#include <memory>

namespace tsy::testing {

struct SavedFixture : TrackingFixture {
    // Shows "/saved?tab=N" (or `location`) and waits for the screen.
    tracking::SavedScreen *showSaved(int tab = 0) { return showSavedAt(kit::locations::saved(tab)); }
    tracking::SavedScreen *showSavedAt(const QString &location)
    {
        tracking();
        if (!show(location))
            return nullptr;
        return page<tracking::SavedScreen>();
    }
    tracking::SavedListTab *listTab() { return page<tracking::SavedListTab>(); }
    tracking::ApplicationBoard *board() { return page<tracking::ApplicationBoard>(); }
    tracking::ApplicationCalendar *calendar() { return page<tracking::ApplicationCalendar>(); }

    // The list once loaded (after `before` GET /saved requests), or null.
    tracking::SavedListView *waitForList()
    {
        waitUntil([&] { return listTab() && listTab()->listView(); }, 10000);
        return listTab() ? listTab()->listView() : nullptr;
    }
    tracking::BoardView *waitForBoard()
    {
        waitUntil([&] { return board() && board()->boardView(); }, 10000);
        return board() ? board()->boardView() : nullptr;
    }

    // The query of every GET /saved so far, as sent.
    QStringList savedQueries()
    {
        QStringList out;
        for (const auto &r : received("GET", QStringLiteral("/saved")))
            out << r.query.toString(QUrl::FullyDecoded);
        return out;
    }
    bool waitForSavedQueries(int count) { return waitUntil([&] { return savedQueries().size() >= count; }, 10000); }

    // What a pointer drag of `item` brings over `column`; true when the column accepted it.
    static bool dragEnter(tracking::BoardColumn *column, const tracking::BoardItem &item)
    {
        std::unique_ptr<QMimeData> data(tracking::boardCardMimeData(item));
        QDragEnterEvent enter(column->rect().center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(column, &enter);
        return enter.isAccepted();
    }
    static bool drop(tracking::BoardColumn *column, const tracking::BoardItem &item)
    {
        if (!dragEnter(column, item))
            return false;
        std::unique_ptr<QMimeData> data(tracking::boardCardMimeData(item));
        QDropEvent dropped(QPointF(column->rect().center()), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(column, &dropped);
        return dropped.isAccepted();
    }
};

} // namespace tsy::testing
