// Reads what a screen reader would get, offscreen: the accessible tree through
// QAccessible (role, name, description, state) and the accessibility events the
// widgets send while a probe lives.
//
//   testing::A11yEvents events;                // turns accessibility on, records events
//   QVERIFY(testing::unnamedFocusables(window).isEmpty());
//   QCOMPARE(events.announcements(), QStringList{"Required"});
#pragma once

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace tsy::testing {

struct A11yNode {
    QPointer<QObject> object;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QAccessible::State state;
    bool hasText = false; // offers a text interface (what Qt's bridge needs to send text events)
};

// The node of one object (an empty node when it has no interface).
A11yNode a11yNode(QObject *object);
// The tree under `root`, depth first, root first; children that are not shown are left out.
std::vector<A11yNode> a11yTree(QWidget *root);
// "Role ClassName#objectName" of every shown node that takes the keyboard focus but
// has no name.
QStringList unnamedFocusables(QWidget *root);
// The names of the shown nodes with the heading role, in tree order.
QStringList headings(QWidget *root);
// The role's name, for messages.
QString roleName(QAccessible::Role role);

// Records, while it lives, what a reader says out of turn, as Qt's bridge makes it
// known: an alert or notification that shows (its name), and the focus moving to a field
// marked invalid (its description). Offscreen Qt sends no accessibility events, so these
// are read from the widgets' own show and focus events, which are what Qt turns into them.
class A11yEvents : public QObject {
public:
    A11yEvents();
    ~A11yEvents() override;

    void clear() { said_.clear(); }
    const QStringList &announcements() const { return said_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList said_;
};

} // namespace tsy::testing
