/*
 * Reads the accessibility tree round after round from a timer, keeping only ids between rounds.
 * Each round asks the ids held from the round before, then walks down from the application object,
 * and the ids gathered on that walk become the next ones to hold. ask() serves both passes: at
 * depth 0 it reads one object, at a greater depth it also enters the children.
 */
#include "reader_client.h"

#include <QAccessibleInterface>
#include <QApplication>
#include <QWindow>

namespace tsy::testing {

namespace {
constexpr int kMaxNodes = 4000;
constexpr int kMaxTextRead = 200;
} // namespace

ReaderClient::ReaderClient(int intervalMs)
{
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &ReaderClient::round);
    timer_.start();
}

ReaderClient::~ReaderClient() = default;

void ReaderClient::ask(QAccessible::Id id, int depth)
{
    ++asked_;
    // What the bridge does with a path a client sends: the id to an interface, checked.
    QAccessibleInterface *iface = QAccessible::accessibleInterface(id);
    if (!iface || !iface->isValid()) {
        ++gone_;
        return;
    }
    (void)iface->text(QAccessible::Name);
    (void)iface->text(QAccessible::Description);
    (void)iface->role();
    (void)iface->state();
    (void)iface->rect();
    if (QAccessibleInterface *parent = iface->parent()) {
        (void)QAccessible::uniqueId(parent);
        (void)parent->indexOfChild(iface);
    }
    for (const auto &relation : iface->relations())
        if (relation.first)
            (void)QAccessible::uniqueId(relation.first);
    if (QAccessibleTextInterface *text = iface->textInterface())
        (void)text->text(0, std::min(text->characterCount(), kMaxTextRead));
    const int children = iface->childCount();
    for (int i = 0; i < children; ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child)
            continue;
        const QAccessible::Id childId = QAccessible::uniqueId(child);
        // Depth 0 leaves next_ alone, which keeps the pass over held_ from gathering ids. In a
        // walk, a window asked with 1000 asks its children with 999; the node limit counts over
        // all windows together.
        if (depth > 0 && next_.size() < std::size_t(kMaxNodes)) {
            next_.push_back(childId);
            ask(childId, depth - 1);
        }
    }
}

void ReaderClient::walk()
{
    ++walks_;
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    if (!app)
        return;
    next_.clear();
    const int windows = app->childCount();
    for (int i = 0; i < windows; ++i)
        if (QAccessibleInterface *window = app->child(i)) {
            const QAccessible::Id id = QAccessible::uniqueId(window);
            next_.push_back(id);
            ask(id, 1000);
        }
}

void ReaderClient::round()
{
    // The ids heard of before are asked again first: the objects may have gone meanwhile.
    for (const QAccessible::Id id : held_)
        ask(id, 0);
    walk();
    // Ids this walk did not meet are dropped here. With no application interface the walk gathers
    // nothing and held_ ends up empty.
    held_.swap(next_);
    next_.clear();
}

} // namespace tsy::testing
