// A screen as a keyboard and a screen reader meet it, for the accessibility tests of every
// area: where the focus is and what it is called, what Tab goes through, which names repeat,
// and the cases every area's screens share (the arrival on a page, its headings, its icon
// buttons and switches, the icons in its fields).
//
// An area's program names its stops (`enum class Stop`) and how each is reached (`QWidget
// *reach(Stop, FrameFixture &)`, the widget whose tree a reader walks there); the cases every
// area runs are one call each, their table's columns another:
//
//   void roadScreens_data() { roadScreenColumns<Stop>(); QTest::newRow("monitors") << Stop::monitors << …; }
//   void roadScreens() { roadScreenCase(reach); }
//
// The verify… helpers fail the running test as QVERIFY does; a caller that checks more after
// one returns when `QTest::currentTestFailed()`.
#pragma once

#include "a11y_probe.h"
#include "frame_fixture.h"
#include "testsupport.h"

#include "kit/pageparts/frames.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/text/text.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <type_traits>
#include <utility>

namespace tsy::testing {

inline bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// The shown top-level window of type T, once there is one (null after 3 s).
template <class T>
T *shownTopLevel()
{
    T *found = nullptr;
    waitUntil([&] {
        for (auto *w : QApplication::topLevelWidgets()) {
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                found = t;
        }
        return found != nullptr;
    }, 3000);
    return found;
}

// The accessible name of what has the focus now (the active item of a menu).
inline QString focusName()
{
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        return menu->activeAction() ? menu->activeAction()->text() : QString();
    QWidget *w = QApplication::focusWidget();
    return w ? a11yNode(w).name : QString();
}

// What Tab stops at: shown, enabled, taking the Tab focus, and no scrolling container.
inline bool takesTab(const QWidget *w)
{
    return w->isEnabled() && w->isVisibleTo(w->window()) && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<const QScrollArea *>(w)
           && w->window()->windowType() != Qt::Popup; // a drop-down's closed list is no part of the page
}

// Presses Tab from the focused widget until the focus comes back to it (or there is none, or
// as many presses as `window` has widgets): the widgets the focus went through.
inline QSet<QWidget *> tabAround(QWidget *window)
{
    QSet<QWidget *> reached;
    QWidget *start = QApplication::focusWidget();
    const int bound = int(window->findChildren<QWidget *>().size());
    for (int i = 0; start && i < bound; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == start)
            break;
        reached << now;
    }
    return reached;
}

// Presses Tab on what has the focus until `reached` holds for it; false when `limit` presses
// did not get there.
inline bool tabUntil(const std::function<bool(QWidget *)> &reached, int limit = 250)
{
    for (int i = 0; i <= limit; ++i) {
        QWidget *w = QApplication::focusWidget();
        if (w && reached(w))
            return true;
        if (i < limit)
            QTest::keyClick(w ? w : QApplication::activeWindow(), Qt::Key_Tab);
    }
    return false;
}

// Presses Return on `w` with the focus on it, as a keyboard user does.
inline void pressEnter(QWidget *w)
{
    w->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w, Qt::Key_Return);
}

// Whether `shot` of a focusable part shows the focus ring: its left edge, halfway down, in
// the theme's ring colour.
inline bool ringDrawn(const QImage &shot)
{
    const QColor ring = kit::currentTheme().focusRing();
    int matching = 0;
    const int from = shot.height() / 3, to = 2 * shot.height() / 3;
    for (int y = from; y < to; ++y) {
        const QColor c = shot.pixelColor(0, y);
        if (std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue()) < 40)
            ++matching;
    }
    return matching * 2 > to - from;
}

// The names that two or more shown, focusable controls under `root` share (the sidebar
// `outside` left out: a page's tab may well be called as its destination): a reader cannot
// tell such buttons apart without looking at the screen.
inline QStringList sharedNames(QWidget *root, QWidget *outside = nullptr)
{
    QHash<QString, int> seen;
    for (auto *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus || qobject_cast<QScrollArea *>(w))
            continue;
        if (outside && outside->isAncestorOf(w))
            continue;
        const QString name = a11yNode(w).name;
        if (!name.isEmpty())
            ++seen[name];
    }
    QStringList shared;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > 1)
            shared << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    shared.sort();
    return shared;
}

// The nodes under `root` whose description holds markup, as "name: description": what a
// reader says after a name is plain text, a tooltip's markup never reaches it.
inline QStringList describedInMarkup(QWidget *root)
{
    static const QRegularExpression markup(QStringLiteral("<[a-zA-Z/][^>]*>"));
    QStringList found;
    for (const A11yNode &node : a11yTree(root))
        if (markup.match(node.description).hasMatch())
            found << node.name + QStringLiteral(": ") + node.description;
    return found;
}

// A page as the user arrives on it: the focus on `firstFocus`, nothing that takes the focus
// is nameless or described in markup, and the page says `heading` (unless empty).
inline void verifyArrival(QWidget *root, const QString &firstFocus, const QString &heading)
{
    QTRY_COMPARE_WITH_TIMEOUT(focusName(), firstFocus, 10000);
    const QStringList unnamed = unnamedFocusables(root);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    const QStringList marked = describedInMarkup(root);
    QVERIFY2(marked.isEmpty(), qPrintable(marked.join(QStringLiteral(", "))));
    if (!heading.isEmpty())
        QVERIFY2(headings(root).contains(heading), qPrintable(headings(root).join(QStringLiteral(" | "))));
}

// The page's scaffold shows its Back button: the page was opened over another.
inline bool backShown(ScreenFixture &f)
{
    auto *scaffold = f.page<kit::PageScaffold>();
    return scaffold && scaffold->backButton()->isVisible();
}

// The Back button of a page opened over another is a button a reader calls Back.
inline void verifyBackIsNamed(ScreenFixture &f)
{
    QToolButton *back = f.page<kit::PageScaffold>()->backButton();
    QCOMPARE(a11yNode(back).name, QStringLiteral("Back"));
    QCOMPARE(a11yNode(back).role, QAccessible::Button);
}

// Tab, pressed from the focused control, goes through every control of `page` (at least
// `atLeast` of them) and comes back where it began. A drop-down's list lives in a popup
// window of its own: not a Tab stop of the page. The walk begins where the user arrives: the
// frame holds the focus until the page, shown, gives it to its first control, and Tab never
// comes back to the frame.
inline void verifyTabReachesEveryControl(QWidget *page, QWidget *window, int atLeast)
{
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget()), 10000);
    QList<QWidget *> controls;
    for (QWidget *w : page->findChildren<QWidget *>())
        if (takesTab(w) && w->window() == window)
            controls << w;
    QVERIFY(controls.size() >= atLeast);
    QWidget *start = QApplication::focusWidget();
    QVERIFY(start);
    const QSet<QWidget *> reached = tabAround(window);
    QCOMPARE(QApplication::focusWidget(), start);
    QStringList missed;
    for (QWidget *w : controls)
        if (w != start && !reached.contains(w))
            missed << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName() + QLatin1Char(' ')
                          + a11yNode(w).name;
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));
}

// Each of `titles` becomes a heading under `root` (a page's cards come in as their reads answer).
inline void verifyHeadingsShown(QWidget *root, const QStringList &titles)
{
    for (const QString &title : titles)
        QTRY_VERIFY2_WITH_TIMEOUT(headings(root).contains(title),
                                  qPrintable(title + QStringLiteral(" not in: ") + headings(root).join(QStringLiteral(" | "))), 10000);
}

// A page's sections: no two controls of one name, and each of `titles` a heading.
inline void verifySectionsHeadedAndNamedApart(QWidget *page, const QStringList &titles)
{
    const QStringList shared = sharedNames(page);
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral(", "))));
    const QStringList shownTitles = headings(page);
    for (const QString &title : titles)
        QVERIFY2(shownTitles.contains(title), qPrintable(shownTitles.join(QStringLiteral(" | "))));
}

// The cases every area's program runs on its own stops: each reads the current row of the
// table that its columns function began, and reaches the row's stop with the program's `reach`.

template <class Stop>
using Reach = QWidget *(*)(Stop, FrameFixture &);

// The one column of the cases that need the stop alone.
template <class Stop>
void stopColumn()
{
    QTest::addColumn<Stop>("stop");
}

// Nothing that takes the focus is nameless, the focus is where the user arrives, and the page
// says its heading ("" for none); `more` checks what a stop has besides.
template <class Stop>
void roadScreenColumns()
{
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("firstFocus");
}
template <class Stop>
void roadScreenCase(Reach<Stop> reach, const std::type_identity_t<std::function<void(Stop, FrameFixture &, QWidget *)>> &more = {})
{
    QFETCH(Stop, stop);
    QFETCH(QString, heading);
    QFETCH(QString, firstFocus);
    A11yEvents events;
    FrameFixture f;
    QWidget *root = reach(stop, f);
    QVERIFY(root);
    verifyArrival(root, firstFocus, heading);
    if (QTest::currentTestFailed() || !more)
        return;
    more(stop, f, root);
}

// Tab reaches every control of the page, one after the other, and comes back to where it
// began: the control `startsOn` names for the stop (once the focus is there; none: where the
// focus is once the stop is reached).
template <class Stop>
void tabReachesEveryControlCase(Reach<Stop> reach, const std::type_identity_t<std::function<QString(Stop)>> &startsOn = {})
{
    QFETCH(Stop, stop);
    FrameFixture f;
    QVERIFY(reach(stop, f));
    if (const QString start = startsOn ? startsOn(stop) : QString(); !start.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), start, 10000);
    QWidget *page = f.router()->currentPage();
    QVERIFY(page);
    verifyTabReachesEveryControl(page, f.window, 4);
}

// Where a row or a card repeats its buttons, each button's name says its object, so no two
// controls a reader reaches are called the same, in English or in French.
template <class Stop>
void sameButtonsColumns()
{
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<bool>("french");
}
template <class Stop>
void sameButtonsCase(Reach<Stop> reach)
{
    QFETCH(Stop, stop);
    QFETCH(bool, french);
    FrameFixture f;
    QWidget *root = reach(stop, f);
    QVERIFY(root);
    if (french)
        text::Localization::instance().setLanguage(text::Language::French);
    const QStringList shared = sharedNames(root, f.frame()->sidebar());
    text::Localization::instance().setLanguage(text::Language::English);
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral(", "))));
}

// Each of the section titles `expected` becomes a heading, so that a reader moving by
// headings finds every part of the page.
template <class Stop>
void sectionTitlesColumns()
{
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<QStringList>("expected");
}
template <class Stop>
void sectionTitlesCase(Reach<Stop> reach)
{
    QFETCH(Stop, stop);
    QFETCH(QStringList, expected);
    FrameFixture f;
    QWidget *root = reach(stop, f);
    QVERIFY(root);
    verifyHeadingsShown(root, expected);
}

// The icons inside the stop's shown line edits (there is at least one) are no press targets a
// key cannot reach: each is a named Tab stop (the password's eye) or lets a press through to
// its field.
template <class Stop>
void lineEditIconsCase(Reach<Stop> reach)
{
    QFETCH(Stop, stop);
    FrameFixture f;
    QWidget *root = reach(stop, f);
    QVERIFY(root);
    int icons = 0;
    for (auto *edit : root->findChildren<QLineEdit *>()) {
        if (!edit->isVisible())
            continue;
        for (auto *button : edit->findChildren<QToolButton *>()) {
            // Qt's own clear button does what Ctrl+A then Delete does from the keyboard.
            const bool clear = button->defaultAction()
                               && button->defaultAction()->objectName() == QLatin1String("_q_qlineeditclearaction");
            if (!button->isVisible() || clear)
                continue;
            ++icons;
            const bool reachable = button->focusPolicy() != Qt::NoFocus && !a11yNode(button).name.isEmpty();
            QVERIFY2(reachable || button->testAttribute(Qt::WA_TransparentForMouseEvents),
                     qPrintable(edit->objectName() + QStringLiteral(": ") + a11yNode(button).name));
        }
    }
    QVERIFY(icons > 0);
}

// The icon buttons of the stop and the sidebar's (at least two, the sidebar's chevron among
// them): each has a plain name a reader says, Tab reaches it from where the focus is (on
// `startsOn`, unless empty), and it shows the focus ring while it has the keyboard focus and
// only then; Return, Enter and Space on the chevron fold and unfold the sidebar. The ring is
// the light theme's, drawn by its style sheet.
template <class Stop>
void iconButtonsCase(Reach<Stop> reach, const QString &startsOn = {})
{
    QFETCH(Stop, stop);
    kit::ThemeManager::instance().apply(false);
    FrameFixture f;
    QVERIFY(reach(stop, f));
    if (!startsOn.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), startsOn, 10000);
    QList<kit::IconButton *> buttons;
    for (auto *b : f.window->findChildren<kit::IconButton *>())
        if (takesTab(b))
            buttons << b;
    QVERIFY(buttons.size() >= 2);
    QVERIFY(buttons.contains(f.frame()->collapseButton()));

    for (auto *b : buttons) {
        const auto node = a11yNode(b);
        const QString what = b->objectName() + QLatin1Char(' ') + node.name;
        QVERIFY2(!node.name.trimmed().isEmpty(), qPrintable(what));
        QCOMPARE(node.name, b->name());
        QVERIFY2(node.role == QAccessible::Button || node.role == QAccessible::ButtonMenu, qPrintable(what));
    }

    // Tab reaches every one, starting from where the focus is.
    QWidget *start = QApplication::focusWidget();
    QVERIFY(start);
    const QSet<QWidget *> reached = tabAround(f.window);
    for (auto *b : buttons)
        QVERIFY2(b == start || reached.contains(b), qPrintable(b->objectName() + QLatin1Char(' ') + b->name()));

    // The ring, with the keyboard focus and without.
    for (auto *b : buttons) {
        b->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(b->hasFocus());
        QVERIFY2(ringDrawn(b->grab().toImage()), qPrintable(b->objectName() + QLatin1Char(' ') + b->name()));
    }
    QWidget *last = buttons.back();
    buttons.front()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!last->hasFocus());
    QVERIFY(!ringDrawn(last->grab().toImage()));

    // The sidebar's chevron, pressed from the keyboard, folds and unfolds the sidebar.
    QToolButton *chevron = f.frame()->collapseButton();
    const bool folded = f.frame()->collapsed();
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    bool expected = folded;
    for (const auto &[k, mods] : keys) {
        chevron->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chevron->hasFocus());
        QTest::keyClick(chevron, Qt::Key(k), mods);
        expected = !expected;
        QTRY_COMPARE(f.frame()->collapsed(), expected);
    }
}

// The switches of the stop's page are check boxes read as `names` gives, in their order
// ("Turn on or off: " and what each turns on).
template <class Stop>
void switchesCase(Reach<Stop> reach, const std::type_identity_t<std::function<QStringList(FrameFixture &)>> &names)
{
    QFETCH(Stop, stop);
    FrameFixture f;
    QVERIFY(reach(stop, f));
    const QStringList expected = names(f);
    QStringList read;
    for (auto *toggle : f.router()->currentPage()->findChildren<kit::ToggleSwitch *>()) {
        const auto node = a11yNode(toggle);
        QCOMPARE(node.role, QAccessible::CheckBox);
        read << node.name;
    }
    QVERIFY(expected.size() >= 2);
    QCOMPARE(read, expected);
}

// The organisations' and workspaces' pages: a heading per section, no two controls of one
// name, every one of `actions` reached by Tab, and Return on `enterOn` (unless empty) leading
// to `leadsTo`.
template <class Stop>
void sectionsAndKeysColumns()
{
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("enterOn");
    QTest::addColumn<QString>("leadsTo");
}
template <class Stop>
void sectionsAndKeysCase(Reach<Stop> reach)
{
    QFETCH(Stop, stop);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, actions);
    QFETCH(QString, enterOn);
    QFETCH(QString, leadsTo);
    FrameFixture f;
    QVERIFY(reach(stop, f));
    QWidget *page = f.router()->currentPage();
    verifySectionsHeadedAndNamedApart(page, titles);
    if (QTest::currentTestFailed())
        return;
    // A drop-down's name on Linux is its choice; the name set for it is checked apart.
    for (const QString &action : actions)
        QVERIFY2(tabUntil([&](QWidget *w) { return a11yNode(w).name == action || w->accessibleName() == action; }),
                 qPrintable(action));
    if (enterOn.isEmpty())
        return;
    QVERIFY(tabUntil([&](QWidget *w) { return a11yNode(w).name == enterOn; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(f.location(), leadsTo, 10000);
}

} // namespace tsy::testing
