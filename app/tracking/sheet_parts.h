// What the cards of the tracking sheet share: the sheet they belong to, and their small
// icon buttons.
#pragma once

#include "kit/theme/icons.h"
#include "platform/cells/cells.h"
#include "tracking/sheet_action.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QCheckBox;
class QWidget;

namespace tsy::tracking {

// The sheet a card belongs to: where its snackbars go and which records it refreshes.
struct SheetContext {
    cells::Container *container = nullptr;
    QWidget *sheet = nullptr;
    QString savedId;
    QString applicationId;

    // An action of `part` that fetches both records again on success.
    SheetAction action(QString what, QWidget *part) const
    {
        return SheetAction{.what = std::move(what), .sheet = sheet, .part = part, .savedId = savedId,
                           .applicationId = applicationId};
    }
    // The same, holding `button` busy (made here, outside the coroutines that call it: g++ 12
    // mishandles braced initializers inside one).
    SheetAction action(QString what, QWidget *part, QAbstractButton *button) const
    {
        SheetAction made = action(std::move(what), part);
        made.buttons.push_back(button);
        return made;
    }
    bool run(SheetAction action, kit::ScreenTask task) const { return runSheetAction(*container, std::move(action), std::move(task)); }
    void refresh() const { refreshSheet(*container, savedId, applicationId); }
};


// A tick box whose box shows in both themes (Fusion draws its border a shade darker than the
// window colour, which vanishes on a dark surface).
QCheckBox *tickBox(const QString &label = {});

// The body of a card of rows: a column of rows `spacing` apart; with no rows, it holds the
// line (named `emptyName`) that says so, whose text the card sets.
struct CardBody {
    QWidget *widget;
    QVBoxLayout *rows;
    QLabel *empty; // null when there are rows
};
CardBody cardBody(bool noRows, const QString &emptyName, int spacing);


} // namespace tsy::tracking
