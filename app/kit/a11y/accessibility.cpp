#include "kit/a11y/accessibility.h"

#include <QAbstractButton>
#include <QAction>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <optional>

namespace tsy::kit::a11y {

namespace {

constexpr const char *kKindProperty = "tsyA11yKind";
constexpr const char *kSelectedProperty = "tsyA11ySelected";
constexpr const char *kInvalidProperty = "tsyA11yInvalid";
constexpr const char *kPressName = "tsyA11yPress";

// Holds the press action of a clickable frame; found as the frame's child.
class PressAction : public QObject {
public:
    PressAction(std::function<void()> press, QObject *parent) : QObject(parent), press_(std::move(press))
    {
        setObjectName(QLatin1String(kPressName));
    }
    void run() const
    {
        if (press_)
            press_();
    }

private:
    std::function<void()> press_;
};

PressAction *pressActionOf(const QWidget *widget)
{
    return widget->findChild<PressAction *>(QLatin1String(kPressName), Qt::FindDirectChildrenOnly);
}

std::optional<Kind> kindOf(const QObject *object)
{
    const QVariant v = object->property(kKindProperty);
    if (!v.isValid())
        return std::nullopt;
    return Kind(v.toInt());
}

QAccessible::Role roleOf(Kind kind)
{
    switch (kind) {
    case Kind::decoration: return QAccessible::Graphic;
    case Kind::heading: return QAccessible::Heading;
    case Kind::alert: return QAccessible::AlertMessage;
    case Kind::notification: return QAccessible::Notification;
    case Kind::button: return QAccessible::Button;
    case Kind::toggle: return QAccessible::Button;
    case Kind::radioGroup: return QAccessible::Grouping;
    case Kind::radio: return QAccessible::RadioButton;
    case Kind::navigationItem: return QAccessible::Button;
    case Kind::list: return QAccessible::List;
    case Kind::group: return QAccessible::Grouping;
    case Kind::listItem: return QAccessible::ListItem;
    case Kind::secret: return QAccessible::EditableText;
    case Kind::text: return QAccessible::StaticText;
    }
    return QAccessible::Client;
}

// A mnemonic "&" is no part of what a button says.
QString withoutMnemonic(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1); // "&&" keeps its second "&"
    }
    return text;
}

// The interface of every widget given a Kind. It offers no text interface: for a
// password input that is the point, since Qt's bridge forwards the characters that
// a line edit's change events carry in clear only for objects with one.
class KindAccessible : public QAccessibleWidget {
public:
    KindAccessible(QWidget *widget, Kind kind) : QAccessibleWidget(widget, roleOf(kind)), kind_(kind) {}

    QAccessible::Role role() const override { return roleOf(kind_); }

    QString text(QAccessible::Text t) const override
    {
        if (kind_ == Kind::decoration)
            return {};
        const QWidget *w = widget();
        switch (t) {
        case QAccessible::Name: {
            if (!w->accessibleName().isEmpty())
                return w->accessibleName();
            if (const auto *label = qobject_cast<const QLabel *>(w))
                return label->text();
            if (const auto *button = qobject_cast<const QAbstractButton *>(w))
                return withoutMnemonic(button->text());
            return {};
        }
        case QAccessible::Description:
            // Never the tooltip: ours are rich text, which readers would spell out.
            return w->accessibleDescription();
        case QAccessible::Value:
            return {}; // a password has none to give
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QWidget *w = widget();
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        switch (kind_) {
        case Kind::decoration:
            s.invisible = true;
            s.focusable = false;
            break;
        case Kind::toggle: {
            const bool on = button && button->isChecked();
            s.checkable = true;
            s.checked = on;
            s.pressed = on;
            break;
        }
        case Kind::radio:
            s.checkable = true;
            s.checked = button && button->isChecked();
            break;
        case Kind::navigationItem:
        case Kind::listItem:
            s.selectable = true;
            s.selected = isSelected(w);
            break;
        case Kind::secret:
            s.passwordEdit = true;
            s.editable = true;
            s.selectableText = false;
            break;
        case Kind::text:
            s.focusable = false;
            s.checkable = false;
            s.checked = false;
            s.pressed = false;
            break;
        default:
            break;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        switch (kind_) {
        case Kind::button:
        case Kind::navigationItem:
        case Kind::listItem:
        case Kind::radio:
            names.prepend(QAccessibleActionInterface::pressAction());
            break;
        case Kind::toggle:
            names.prepend(QAccessibleActionInterface::toggleAction());
            names.prepend(QAccessibleActionInterface::pressAction());
            break;
        default:
            break;
        }
        return names;
    }

    void doAction(const QString &action) override
    {
        if (kind_ == Kind::text)
            return;
        if (action == QAccessibleActionInterface::pressAction() || action == QAccessibleActionInterface::toggleAction()) {
            if (const auto *press = pressActionOf(widget()))
                press->run();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget()))
                button->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    Kind kind_;
};

constexpr const char *kChoiceProperty = "tsyA11yChoice";

// A drop-down as Qt offers it (its list as its one child, Press opens it), but named by what it
// sets, its shown choice as its value.
class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return box()->accessibleName().isEmpty() ? box()->currentText() : box()->accessibleName();
        case QAccessible::Value:
            return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        case QAccessible::Description:
            return box()->accessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && box()->view() && child->object() == box()->view() ? 0 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.hasPopup = true;
        const bool open = box()->view() && box()->view()->isVisible();
        s.expanded = open;
        s.collapsed = !open;
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()}
               + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == QAccessibleActionInterface::showMenuAction() || action == QAccessibleActionInterface::pressAction()) {
            if (box()->view() && box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *kindFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto *box = qobject_cast<QComboBox *>(object); box && box->property(kChoiceProperty).toBool())
        return new ChoiceAccessible(box);
    const auto kind = kindOf(object);
    if (!kind)
        return nullptr;
    return new KindAccessible(static_cast<QWidget *>(object), *kind);
}

// A scroll area as Qt presents it (its viewport, the containers of the scroll bars that show,
// the corner widget), with every child index checked. Qt 6.4's own interface reads its list of
// children without a bound: a reader that counted the children while a scroll bar showed and
// asks for the last one after the bar went (a page that shrank between its two calls) makes it
// read past the list's end and hand Qt's cache a pointer made of whatever lay there.
class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area) : QAccessibleWidget(area, QAccessible::Client) {}

    bool isValid() const override { return QAccessibleWidget::isValid() && area() && area()->viewport(); }
    int childCount() const override { return int(parts().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList list = parts();
        if (index < 0 || index >= list.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object())
            return -1;
        return int(parts().indexOf(qobject_cast<QWidget *>(child->object())));
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!area() || !area()->isVisible())
            return nullptr;
        for (QWidget *part : parts())
            if (QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(part);
        return nullptr;
    }

private:
    QAbstractScrollArea *area() const { return static_cast<QAbstractScrollArea *>(widget()); }
    QWidgetList parts() const
    {
        QWidgetList list;
        QAbstractScrollArea *a = area();
        if (!a)
            return list;
        if (QWidget *viewport = a->viewport())
            list << viewport;
        for (QScrollBar *bar : {a->horizontalScrollBar(), a->verticalScrollBar()})
            if (bar && bar->isVisible() && bar->parentWidget())
                list << bar->parentWidget();
        if (QWidget *corner = a->cornerWidget(); corner && corner->isVisible())
            list << corner;
        return list;
    }
};

QAccessibleInterface *scrollAreaFactory(const QString &key, QObject *object)
{
    // Only where Qt would give its scroll area interface: the views and text editors that derive
    // from a scroll area are answered by their own class names first.
    if (key != QLatin1String("QScrollArea") && key != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(object))
        return new ScrollAreaAccessible(area);
    return nullptr;
}

// Return and Enter press the focused button everywhere, as Space does. Inside dialogs
// Qt's default-button rule already does it for push buttons.
class EnterOnButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget != QApplication::focusWidget() || !widget->isEnabled())
            return false;
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
                return false;
            if (auto *push = qobject_cast<QPushButton *>(button); push && (push->autoDefault() || push->isDefault()))
                return false;
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
        if (const auto *press = pressActionOf(widget)) {
            if (!key->isAutoRepeat())
                press->run();
            return true;
        }
        return false;
    }
};

// A menu a button opens starts on its first item, so the first Return chooses it and a reader
// names it at once; left with no current item, the first key only highlights one.
class MenusStartOnTheirFirstItem : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *menu = qobject_cast<QMenu *>(watched);
        if (!menu || menu->activeAction() || !qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
            return false;
        for (QAction *action : menu->actions()) {
            if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                menu->setActiveAction(action);
                break;
            }
        }
        return false;
    }
};

constexpr const char *kSkipOnArrivalProperty = "tsySkipOnArrival";

bool skippedOnArrival(const QWidget *w) { return w->property(kSkipOnArrivalProperty).toBool(); }

bool takesTabStop(const QWidget *w, const QWidget *window)
{
    return w->isEnabled() && w->isVisibleTo(window) && (w->focusPolicy() & Qt::TabFocus)
           && !qobject_cast<const QScrollArea *>(w);
}

} // namespace

void install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    // Installed after QApplication's own factory, so they are asked first; the kinds last, so a
    // scroll area given a kind takes it.
    QAccessible::installFactory(&scrollAreaFactory);
    QAccessible::installFactory(&kindFactory);
    qApp->installEventFilter(new EnterOnButtons(qApp));
    qApp->installEventFilter(new MenusStartOnTheirFirstItem(qApp));
}

void setKind(QWidget *widget, Kind kind)
{
    install();
    if (kindOf(widget) == kind)
        return;
    widget->setProperty(kKindProperty, int(kind));
    // Qt makes (and keeps) an interface as soon as a widget reports a change, often in
    // its constructor: that one is Qt's guess, made before the widget had its part.
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget); iface && !dynamic_cast<KindAccessible *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    if (kind == Kind::decoration)
        widget->setFocusPolicy(Qt::NoFocus);
}

bool hasKind(const QWidget *widget, Kind kind) { return widget && kindOf(widget) == kind; }

void nameChoiceBox(QComboBox *box, const QString &name)
{
    install();
    box->setAccessibleName(name);
    if (box->property(kChoiceProperty).toBool())
        return;
    box->setProperty(kChoiceProperty, true);
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box); iface && !dynamic_cast<ChoiceAccessible *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void setPressAction(QWidget *widget, std::function<void()> press)
{
    delete pressActionOf(widget);
    new PressAction(std::move(press), widget);
}

void setSelected(QWidget *widget, bool selected)
{
    if (isSelected(widget) == selected)
        return;
    widget->setProperty(kSelectedProperty, selected);
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
    if (selected) {
        QAccessibleEvent selection(widget, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
    }
}

bool isSelected(const QWidget *widget) { return widget->property(kSelectedProperty).toBool(); }

void announce(QWidget *region)
{
    if (!region || !region->isVisible())
        return; // it is read out when it appears
    // Qt's Linux bridge drops Alert: what a reader says is an alert or notification that
    // shows. Shown again within the same turn, the region neither flickers nor moves
    // (the layout runs once, afterwards). Alert is kept for the platforms that read it.
    if (QWidget *focus = QApplication::focusWidget(); focus && (focus == region || region->isAncestorOf(focus))) {
        QAccessibleEvent shown(region, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    } else {
        region->hide();
        region->show();
    }
    QAccessibleEvent alert(region, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void setFieldError(QWidget *field, const QString &error, const QString &hint)
{
    QString description = error;
    if (!hint.isEmpty() && hint != error)
        description = description.isEmpty() ? hint : description + QStringLiteral(" — ") + hint;
    field->setAccessibleDescription(description);
    field->setProperty(kInvalidProperty, !error.isEmpty());
}

bool isInvalid(const QWidget *field) { return field && field->property(kInvalidProperty).toBool(); }

QWidget *arrivalFocusTarget(QWidget *page)
{
    if (!page)
        return nullptr;
    QWidget *window = page->window();
    // The first control in reading order: top to bottom, then left to right. (The Tab
    // chain is circular and begins wherever the window's own place in it happens to be.)
    // Controls of one line are centred on it, not aligned at their tops: a taller button
    // right of a small one starts higher, yet comes after it. Two controls share a line when
    // the middle of either falls within the height of the other.
    const auto sameLine = [](const QRect &a, const QRect &b) {
        const auto within = [](int y, const QRect &r) { return y >= r.top() && y <= r.bottom(); };
        return within(a.center().y(), b) || within(b.center().y(), a);
    };
    QWidget *first = nullptr;
    QRect firstAt;
    for (auto *w : page->findChildren<QWidget *>()) {
        if (!takesTabStop(w, window) || skippedOnArrival(w))
            continue;
        const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
        const bool before = sameLine(at, firstAt) ? at.x() < firstAt.x() : at.y() < firstAt.y();
        if (!first || before) {
            first = w;
            firstAt = at;
        }
    }
    if (first)
        return first;
    // No control: the page's heading.
    for (auto *label : page->findChildren<QLabel *>()) {
        if (hasKind(label, Kind::heading) && label->isVisibleTo(window))
            return label;
    }
    return nullptr;
}

namespace {
// A page built in this turn shows its children on a later one (a layout shows what it is given
// by a queued call), and a loaded machine can run the focus's turn first: with nothing to
// focus yet, it looks again a little later, a few times, rather than leave the focus where the
// old page had it (often the frame, which readers announce as nothing).
constexpr int kArrivalTries = 20;
constexpr int kArrivalRetryMs = 25;

// `seen` is where the focus was at the look before: once it has gone elsewhere outside the page
// (the user moved on before the page showed its controls), the next look leaves it there.
void focusArrivedPageTry(const QPointer<QWidget> &guard, const QPointer<QWidget> &seen, int triesLeft)
{
    if (!guard)
        return;
    QWidget *current = guard->window()->focusWidget();
    if (triesLeft < kArrivalTries && current != seen && !(current && guard->isAncestorOf(current)))
        return;
    const auto again = [&] {
        if (triesLeft > 0)
            QTimer::singleShot(kArrivalRetryMs, guard, [guard, seen = QPointer<QWidget>(current), triesLeft] {
                focusArrivedPageTry(guard, seen, triesLeft - 1);
            });
    };
    if (!guard->isVisible())
        return again();
    // The page's own autofocus (the e-mail field, the password) stays.
    if (current && current != guard && guard->isAncestorOf(current) && takesTabStop(current, guard->window())
        && !skippedOnArrival(current))
        return;
    QWidget *target = arrivalFocusTarget(guard);
    if (!target)
        return again();
    if (target->focusPolicy() == Qt::NoFocus)
        target->setFocusPolicy(Qt::ClickFocus); // a heading: reachable by the focus, no Tab stop
    target->setFocus(Qt::OtherFocusReason);
}
} // namespace

void focusArrivedPage(QWidget *page)
{
    if (!page)
        return;
    QTimer::singleShot(0, page, [guard = QPointer<QWidget>(page)] { focusArrivedPageTry(guard, nullptr, kArrivalTries); });
}

void skipOnArrival(QWidget *control) { control->setProperty(kSkipOnArrivalProperty, true); }

void showOnlyIcon(QLineEdit *edit, QAction *action)
{
    // Qt draws each action of a line edit as a small tool button of its own.
    for (auto *button : edit->findChildren<QToolButton *>())
        if (button->defaultAction() == action) {
            button->setAttribute(Qt::WA_TransparentForMouseEvents);
            button->setFocusPolicy(Qt::NoFocus);
            setKind(button, Kind::decoration);
        }
}

void orderTabs(std::initializer_list<QWidget *> widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *w : widgets) {
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

namespace {
void collectLaidOut(QWidget *w, QList<QWidget *> &out, QSet<QWidget *> &seen);

void collectLayout(QLayout *layout, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *child = item->widget())
            collectLaidOut(child, out, seen);
        else if (QLayout *inner = item->layout())
            collectLayout(inner, out, seen);
    }
}

void collectLaidOut(QWidget *w, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    if (w->isWindow() || seen.contains(w))
        return;
    seen.insert(w);
    if (w->focusPolicy() & Qt::TabFocus)
        out << w;
    if (QLayout *layout = w->layout())
        collectLayout(layout, out, seen);
    for (QObject *o : w->children())
        if (auto *child = qobject_cast<QWidget *>(o))
            collectLaidOut(child, out, seen);
}
} // namespace

void orderTabsAsLaidOut(QWidget *root)
{
    if (!root)
        return;
    QList<QWidget *> controls;
    QSet<QWidget *> seen;
    seen.insert(root);
    if (QLayout *layout = root->layout())
        collectLayout(layout, controls, seen);
    for (QObject *o : root->children())
        if (auto *child = qobject_cast<QWidget *>(o))
            collectLaidOut(child, controls, seen);
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
}

} // namespace tsy::kit::a11y
