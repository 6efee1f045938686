// What screen readers and keyboard users get from the kit: roles for the parts Qt
// cannot guess, a password field that keeps its value off the accessibility bus,
// announcements, invalid fields, focus on arrival and Enter on buttons.
//
// Screens rarely call these directly: the page parts, form parts, dialogs and
// snackbars of the kit use them, so a screen built from those gets them for free.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

class QAction;
class QComboBox;
class QLineEdit;
class QWidget;

namespace tsy::kit::a11y {

// The part a widget plays for assistive tools, where Qt's own guess is wrong.
enum class Kind {
    decoration,     // an icon glyph or picture that adds nothing: hidden from readers
    heading,        // a page, card or dialog title
    alert,          // an error notice: read out when it appears or changes
    notification,   // a snackbar or status line: read out when it appears or changes
    button,         // a clickable frame (card, chip): a button with a press action
    toggle,         // a checkable button: pressed while checked
    radioGroup,     // the box around a segmented choice
    radio,          // one option of a segmented choice
    navigationItem, // a sidebar destination: a button, selected when it is the current page
    list,           // a box of rows
    group,          // a box read as one named group (a warning panel)
    listItem,       // one row of a list, selectable
    secret,         // a password input: no text, caret or change ever leaves it
    text,           // a control that only shows words (a chip no key reaches): plain text, no action
};

// Installs the roles, the Enter key on buttons and the focus rules into the
// application; idempotent. The entry point calls it after creating QApplication;
// setKind() calls it too.
void install();

// Gives `widget` its part. Call it before the widget is shown.
void setKind(QWidget *widget, Kind kind);
// The part given with setKind, if any.
bool hasKind(const QWidget *widget, Kind kind);

// A drop-down named by what it sets ("Role of ada@example.org", the task it routes): readers
// get `name` as its name and the shown choice as its value. Qt's own drop-down on Linux gives
// the shown choice as the name, so a row of them all read "Automatic" or "Owner".
void nameChoiceBox(QComboBox *box, const QString &name);

// What a press (from a reader's action or Enter) does on a clickable frame.
void setPressAction(QWidget *widget, std::function<void()> press);

// Selection of a navigation item or list row; reported to readers when it changes.
void setSelected(QWidget *widget, bool selected);
bool isSelected(const QWidget *widget);

// Reads `region` (an alert or notification) out again: for a text that changed
// while it stays on screen. Appearing is announced by itself.
void announce(QWidget *region);

// The error of a field (empty: valid) with its standing hint, as the description
// readers give after its name. `field` is the input itself.
void setFieldError(QWidget *field, const QString &error, const QString &hint = {});
bool isInvalid(const QWidget *field);

// Puts the focus into a page that just arrived: keeps it where the page put it,
// otherwise on the page's first control, otherwise on its heading. Runs on the next
// event-loop turn, after the page's own autofocus.
void focusArrivedPage(QWidget *page);
// The widget focusArrivedPage gives the focus to now (null when none).
QWidget *arrivalFocusTarget(QWidget *page);
// A control the arrival passes over, though it comes first: a page's Back button. The page's
// own first control is where the user means to start; Back is one Shift+Tab away.
void skipOnArrival(QWidget *control);

// An icon a line edit shows for `action` (a search glass) that does nothing on a press: no
// press target (a press goes to the field) and hidden from readers, as a picture that adds
// nothing. Call it after adding the action.
void showOnlyIcon(QLineEdit *edit, QAction *action);

// Chains the Tab order of the widgets as listed.
void orderTabs(std::initializer_list<QWidget *> widgets);
// Chains the Tab order of the controls inside `root` as its layouts place them (a row's items
// before the next row's), children outside any layout after their parent's laid-out ones. For
// a part that makes some of its controls again: new widgets join the end of the window's chain.
void orderTabsAsLaidOut(QWidget *root);

} // namespace tsy::kit::a11y
