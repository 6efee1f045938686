/*
 * Turns Qt's accessibility interfaces into plain nodes that tests can compare. A depth-first walk
 * builds a list of nodes, and the searches for nameless controls and for headings each filter a
 * fresh list. Apart from these, an event filter on the application reads single widgets as they
 * show or take the focus, and keeps the texts in order of arrival.
 */
#include "a11y_probe.h"

#include "kit/a11y/accessibility.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QWidget>

namespace tsy::testing {

namespace {

void collect(QAccessibleInterface *iface, std::vector<A11yNode> &out, int depth)
{
    // The root is depth 0, so levels 0 to 64 are kept and anything deeper is cut, which bounds the
    // recursion. A null child or root simply adds nothing.
    if (!iface || !iface->isValid() || depth > 64)
        return;
    // Returning here drops the hidden widget's whole subtree. Interfaces whose object is no widget
    // pass on.
    if (auto *w = qobject_cast<QWidget *>(iface->object()); w && !w->isVisible())
        return;
    A11yNode node;
    node.object = iface->object();
    node.role = iface->role();
    node.name = iface->text(QAccessible::Name);
    node.description = iface->text(QAccessible::Description);
    node.state = iface->state();
    node.hasText = iface->textInterface() != nullptr;
    out.push_back(node);
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), out, depth + 1);
}

} // namespace

A11yNode a11yNode(QObject *object)
{
    A11yNode node;
    QAccessibleInterface *iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    if (!iface)
        return node;
    node.object = object;
    node.role = iface->role();
    node.name = iface->text(QAccessible::Name);
    node.description = iface->text(QAccessible::Description);
    node.state = iface->state();
    node.hasText = iface->textInterface() != nullptr;
    return node;
}

std::vector<A11yNode> a11yTree(QWidget *root)
{
    std::vector<A11yNode> out;
    collect(QAccessible::queryAccessibleInterface(root), out, 0);
    return out;
}

QString roleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char *key = roles.valueToKey(role);
    // valueToKey gives null for a value the enum does not list; such a role is written in
    // hexadecimal, 255 as "ff".
    return key ? QString::fromLatin1(key) : QString::number(int(role), 16);
}

QStringList unnamedFocusables(QWidget *root)
{
    QStringList out;
    for (const auto &node : a11yTree(root)) {
        // A name of blanks alone counts as none.
        if (!node.state.focusable || node.state.invisible || node.state.disabled || !node.name.trimmed().isEmpty())
            continue;
        QString what = roleName(node.role);
        if (node.object)
            what += QLatin1Char(' ') + QString::fromLatin1(node.object->metaObject()->className()) + QLatin1Char('#')
                    + node.object->objectName();
        out << what;
    }
    return out;
}

QStringList headings(QWidget *root)
{
    QStringList out;
    for (const auto &node : a11yTree(root)) {
        if (node.role == QAccessible::Heading && !node.state.invisible)
            out << node.name;
    }
    return out;
}

A11yEvents::A11yEvents() { QCoreApplication::instance()->installEventFilter(this); }

A11yEvents::~A11yEvents()
{
    // The application object may already be gone when the recorder is destroyed.
    if (auto *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool A11yEvents::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // Filters out other events first, since this runs for every event in the application's main
    // thread.
    if (!widget || (event->type() != QEvent::Show && event->type() != QEvent::FocusIn))
        return false;
    const A11yNode node = a11yNode(widget);
    if (event->type() == QEvent::Show && (node.role == QAccessible::AlertMessage || node.role == QAccessible::Notification))
        said_ << node.name;
    else if (event->type() == QEvent::FocusIn && kit::a11y::isInvalid(widget))
        said_ << node.description;
    // The event is only observed: true would keep it from the widget.
    return false;
}

} // namespace tsy::testing
