// What the kit's parts give screen readers and keyboard users: the password field, the
// roles, the announcements, Enter on buttons, the busy button's focus, the focus ring.
#include "a11y_probe.h"

#include "kit/a11y/accessibility.h"
#include "kit/dialogs/dialogs.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/contrast.h"
#include "kit/theme/theme.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/icon_button.h"
#include "platform/text/text.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tsy;
using testing::A11yEvents;
using testing::a11yNode;

namespace {
// A shown, active window, so that the focus and its events are real.
bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}
} // namespace

class TestA11y : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        kit::a11y::install();
        text::Localization::instance().setLanguage(text::Language::English);
        kit::ThemeManager::instance().apply(false);
    }

    // The value never reaches the bus: Qt's bridge sends text events only for an
    // object with a text interface, and the password input has none.
    // A page's arrival goes to its first control as it reads: the line nearest the top, and in
    // it the leftmost control, however tall each is; with no control, to its heading.
    void arrivalTakesTheFirstControlAsItReads_data()
    {
        QTest::addColumn<QList<QRect>>("controls"); // buttons placed on the page, named b0, b1, …
        QTest::addColumn<QString>("first");
        QTest::newRow("a small button left of a taller one in a line")
            << QList<QRect>{{200, 19, 30, 29}, {240, 0, 140, 48}} << "b0";
        QTest::newRow("the taller one listed first") << QList<QRect>{{240, 0, 140, 48}, {200, 19, 30, 29}} << "b1";
        QTest::newRow("a line above comes first, even to the right")
            << QList<QRect>{{10, 100, 100, 40}, {300, 10, 100, 40}} << "b1";
        QTest::newRow("a tall list beside a button lower down") << QList<QRect>{{10, 60, 200, 400}, {300, 10, 100, 40}} << "b1";
        QTest::newRow("no control: the heading") << QList<QRect>{} << "heading";
    }
    void arrivalTakesTheFirstControlAsItReads()
    {
        QFETCH(QList<QRect>, controls);
        QFETCH(QString, first);
        QWidget page;
        page.resize(600, 500);
        auto *heading = new QLabel(QStringLiteral("Page"), &page);
        heading->setObjectName(QStringLiteral("heading"));
        kit::markHeading(heading);
        for (int i = 0; i < controls.size(); ++i) {
            auto *button = new QPushButton(QStringLiteral("b%1").arg(i), &page);
            button->setObjectName(QStringLiteral("b%1").arg(i));
            button->setGeometry(controls[i].translated(0, 40));
        }
        QVERIFY(activate(page));
        QWidget *target = kit::a11y::arrivalFocusTarget(&page);
        QVERIFY(target);
        QCOMPARE(target->objectName(), first);
    }

    // A page that shows its controls late takes the focus when they come, unless the user has
    // moved it elsewhere in the meantime: then it stays where the user put it.
    void arrivalLeavesTheFocusTheUserMoved_data()
    {
        QTest::addColumn<bool>("userMoves");
        QTest::newRow("nobody moved it") << false;
        QTest::newRow("the user moved it") << true;
    }
    void arrivalLeavesTheFocusTheUserMoved()
    {
        QFETCH(bool, userMoves);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *outside = new QPushButton(QStringLiteral("outside"), &window);
        auto *elsewhere = new QPushButton(QStringLiteral("elsewhere"), &window);
        auto *page = new QWidget(&window);
        auto *control = new QPushButton(QStringLiteral("control"), page);
        new QVBoxLayout(page);
        page->layout()->addWidget(control);
        layout->addWidget(outside);
        layout->addWidget(elsewhere);
        layout->addWidget(page);
        page->hide();
        QVERIFY(activate(window));
        outside->setFocus();
        kit::a11y::focusArrivedPage(page);
        QTest::qWait(60); // a look or two, while the page is not shown
        if (userMoves)
            elsewhere->setFocus();
        page->show();
        QWidget *expected = userMoves ? static_cast<QWidget *>(elsewhere) : control;
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        QTest::qWait(100); // the looks that come after the page showed
        QCOMPARE(QApplication::focusWidget(), expected);
    }

    void passwordFieldKeepsItsTextToItself()
    {
        A11yEvents events;
        QWidget window;
        auto *field = new kit::PasswordField([] { return QStringLiteral("Password"); });
        (new QVBoxLayout(&window))->addWidget(field);
        QVERIFY(activate(window));
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("hunter2"));
        QCOMPARE(field->text(), QStringLiteral("hunter2"));
        const auto node = a11yNode(field->lineEdit());
        QCOMPARE(node.role, QAccessible::EditableText);
        QVERIFY(node.state.passwordEdit);
        QCOMPARE(node.name, QStringLiteral("Password"));
        QVERIFY(!node.hasText);
        auto *iface = QAccessible::queryAccessibleInterface(field->lineEdit());
        QVERIFY(iface->text(QAccessible::Value).isEmpty());
        // Even while shown in clear.
        QTest::mouseClick(field->toggleButton(), Qt::LeftButton);
        QVERIFY(!field->obscured());
        QVERIFY(!a11yNode(field->lineEdit()).hasText);
        // A plain field, for contrast, does carry its text (that is what would leak).
        auto *plain = new kit::TextField([] { return QStringLiteral("E-mail"); });
        window.layout()->addWidget(plain);
        QVERIFY(a11yNode(plain->lineEdit()).hasText);
    }

    // Show/Hide: a toggle button whose pressed state follows the shown password.
    void showHideIsAPressedToggle()
    {
        A11yEvents events;
        kit::PasswordField field([] { return QStringLiteral("Password"); });
        field.show();
        auto node = a11yNode(field.toggleButton());
        QCOMPARE(node.role, QAccessible::Button);
        QVERIFY(node.state.checkable);
        QVERIFY(!node.state.pressed);
        QCOMPARE(node.name, QStringLiteral("Show"));
        QTest::mouseClick(field.toggleButton(), Qt::LeftButton);
        node = a11yNode(field.toggleButton());
        QVERIFY(node.state.pressed && node.state.checked);
        QCOMPARE(node.name, QStringLiteral("Hide"));
        field.setObscured(true);
        QVERIFY(!a11yNode(field.toggleButton()).state.pressed);
        QVERIFY(!field.toggleButton()->isChecked());
    }

    // A reader counts a scroll area's children while its scroll bar shows and asks for the last
    // one after the page shrank and the bar went: nothing is there. (Qt's own interface read past
    // the end of its list of children and handed its cache whatever lay there.)
    void scrollAreaChildrenAskedAfterTheBarWent()
    {
        QScrollArea area;
        area.setWidgetResizable(true);
        auto *content = new QWidget;
        content->setMinimumHeight(2000);
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&area);
        QVERIFY(iface && iface->isValid());
        QTRY_COMPARE(iface->childCount(), 2); // the viewport and the vertical bar's container
        QCOMPARE(iface->child(0)->object(), area.viewport());
        const int counted = iface->childCount();
        content->setMinimumHeight(0);
        QTRY_VERIFY(!area.verticalScrollBar()->isVisible());
        for (int index : {counted - 1, counted, -1, 40})
            QVERIFY2(!iface->child(index), qPrintable(QString::number(index)));
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->indexOfChild(iface->child(0)), 0);
        QCOMPARE(iface->role(), QAccessible::Client);
    }

    void rolesOfThePageParts()
    {
        A11yEvents events;
        kit::PageScaffold page({.title = QStringLiteral("Saved"), .body = new kit::SectionCard({.title = QStringLiteral("Lists")})});
        page.show();
        QCOMPARE(testing::headings(&page), (QStringList{QStringLiteral("Saved"), QStringLiteral("Lists")}));
        QVERIFY(a11yNode(page.titleLabel()).description.isEmpty()); // the role says it, in every language
        // A glyph of the icon font is hidden: no private-use character is ever read.
        kit::IconGlyph glyph(kit::icons::search, 20);
        glyph.show();
        const auto node = a11yNode(&glyph);
        QVERIFY(node.name.isEmpty());
        QVERIFY(node.state.invisible);
        QVERIFY(!node.state.focusable);
        // Scroll areas around pages are no Tab stop.
        QVERIFY(testing::unnamedFocusables(&page).isEmpty());
    }

    // A notice is read out once when it appears and once each time its text changes.
    void warningNoticeIsAnnouncedOncePerText()
    {
        A11yEvents events;
        QWidget window;
        auto *slot = new kit::ErrorSlot;
        (new QVBoxLayout(&window))->addWidget(slot);
        window.show();
        events.clear();
        slot->setError(QStringLiteral("Wrong e-mail or password."));
        QCOMPARE(events.announcements(), QStringList{QStringLiteral("Wrong e-mail or password.")});
        slot->setError(QStringLiteral("The engine is not reachable."));
        QCOMPARE(events.announcements(),
                 (QStringList{QStringLiteral("Wrong e-mail or password."), QStringLiteral("The engine is not reachable.")}));
        slot->setError(QStringLiteral("The engine is not reachable."));
        QCOMPARE(events.announcements().size(), 2);
        slot->setError({});
        QCOMPARE(events.announcements().size(), 2);
    }

    void snackbarIsAnnounced_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("role");
        QTest::newRow("message") << false << int(QAccessible::Notification);
        QTest::newRow("error") << true << int(QAccessible::AlertMessage);
    }
    void snackbarIsAnnounced()
    {
        QFETCH(bool, error);
        QFETCH(int, role);
        A11yEvents events;
        QWidget window;
        window.resize(600, 400);
        window.show();
        events.clear();
        const QString text = QStringLiteral("Copied to clipboard");
        error ? kit::showErrorSnackbar(&window, text) : kit::showMessageSnackbar(&window, text);
        QCOMPARE(events.announcements(), QStringList{text});
        QCOMPARE(int(a11yNode(kit::Snackbar::shownIn(&window)).role), role);
    }

    // An invalid field says its error (and its hint) after its name, and the focus goes
    // to the first invalid one, which is what makes a reader say it.
    void invalidFieldsCarryTheirErrorAndTakeTheFocus()
    {
        A11yEvents events;
        QWidget window;
        auto *name = new kit::TextField([] { return QStringLiteral("Display name"); });
        name->setValidator(kit::rules::required);
        auto *password = new kit::PasswordField([] { return QStringLiteral("Password"); });
        password->setValidator(kit::rules::newPassword);
        password->setHint([] { return QStringLiteral("Use a phrase."); });
        auto *column = new QVBoxLayout(&window);
        column->addWidget(name);
        column->addWidget(password);
        QVERIFY(activate(window));
        QTest::keyClicks(name->lineEdit(), QStringLiteral("Ada"));
        password->lineEdit()->setFocus();
        events.clear();
        QVERIFY(!kit::validateAll({name, password}));
        QVERIFY(!kit::a11y::isInvalid(name->lineEdit()));
        QVERIFY(kit::a11y::isInvalid(password->lineEdit()));
        QCOMPARE(a11yNode(password->lineEdit()).description, kit::rules::newPasswordHint() + QStringLiteral(" — Use a phrase."));
        // Already focused: reported focused again, so read anew.
        QCOMPARE(events.announcements().size(), 1);
        QVERIFY(events.announcements().constFirst().startsWith(kit::rules::newPasswordHint()));
        // The error line takes room under its field, and goes once the text is valid.
        QVERIFY(password->errorLabel()->isVisible());
        QVERIFY(password->errorLabel()->height() >= password->errorLabel()->fontMetrics().height());
        QTest::keyClicks(password->lineEdit(), QStringLiteral(" long enough now"));
        QVERIFY(kit::validateAll({name, password}));
        QVERIFY(!password->errorLabel()->isVisible());
        QVERIFY(!kit::a11y::isInvalid(password->lineEdit()));
        QCOMPARE(a11yNode(password->lineEdit()).description, QStringLiteral("Use a phrase."));
        // With focus elsewhere, the first invalid field takes it.
        name->lineEdit()->clear();
        password->lineEdit()->setFocus();
        events.clear();
        QVERIFY(!kit::validateAll({name, password}));
        QVERIFY(name->lineEdit()->hasFocus());
        QCOMPARE(events.announcements(), QStringList{QStringLiteral("Required")});
    }

    // A notice or an error line that appears grows the form around it: nothing is
    // squeezed to nothing or drawn over the fields.
    void shownErrorsTakeTheirRoom()
    {
        auto *form = new QWidget;
        auto *email = new kit::TextField([] { return QStringLiteral("E-mail address"); });
        email->setValidator(kit::rules::looseEmail);
        auto *password = new kit::PasswordField([] { return QStringLiteral("Password"); });
        auto *slot = new kit::ErrorSlot;
        auto *column = new QVBoxLayout(form);
        column->addWidget(email);
        column->addWidget(password);
        column->addWidget(slot);
        kit::AuthLayout page({.title = QStringLiteral("Sign in"), .child = form});
        page.resize(700, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!email->validate());
        slot->setError(QStringLiteral("Wrong e-mail or password. Check both and try again; the profile stays locked meanwhile."));
        QTRY_VERIFY(slot->height() >= slot->sizeHint().height());
        QTRY_VERIFY(email->errorLabel()->height() >= email->errorLabel()->fontMetrics().height());
        QVERIFY(form->height() >= form->sizeHint().height());
        QVERIFY(password->geometry().bottom() < slot->geometry().top());
        email->clearError();
        QVERIFY(email->errorLabel()->isHidden());
    }

    // Return and Enter press a focused button outside dialogs too, once per press.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("weight");
        QTest::newRow("Return, filled") << int(Qt::Key_Return) << int(kit::ButtonWeight::primary);
        QTest::newRow("Enter, outlined") << int(Qt::Key_Enter) << int(kit::ButtonWeight::secondary);
        QTest::newRow("Return, text") << int(Qt::Key_Return) << int(kit::ButtonWeight::text);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, weight);
        QWidget window;
        auto *button = kit::makeButton(kit::ButtonWeight(weight));
        button->setText(QStringLiteral("Create a profile"));
        auto *tool = new QToolButton;
        tool->setText(QStringLiteral("Back"));
        auto *column = new QVBoxLayout(&window);
        column->addWidget(button);
        column->addWidget(tool);
        QVERIFY(activate(window));
        QSignalSpy clicked(button, &QPushButton::clicked);
        QSignalSpy toolClicked(tool, &QToolButton::clicked);
        button->setFocus();
        QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(clicked.count(), 1);
        tool->setFocus();
        QTest::keyClick(tool, Qt::Key(key));
        QCOMPARE(toolClicked.count(), 1);
        QCOMPARE(clicked.count(), 1);
        // With a modifier it is someone else's shortcut.
        button->setFocus();
        QTest::keyClick(button, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(clicked.count(), 1);
    }

    // "Type DELETE": Enter in the word's field confirms once the word matches, never cancels.
    void enterInTheTypedWordDialogConfirms()
    {
        QWidget parent;
        QVERIFY(activate(parent));
        kit::ConfirmDialog dialog(QStringLiteral("Delete the profile"), QStringLiteral("This cannot be undone."),
                                  QStringLiteral("Delete"), {.destructive = true, .requiredWord = QStringLiteral("DELETE")}, &parent);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.wordField()->setFocus();
        QVERIFY(dialog.confirmButton()->isDefault());
        QTest::keyClicks(dialog.wordField(), QStringLiteral("DELET"));
        QTest::keyClick(dialog.wordField(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(accepted.count() + rejected.count(), 0);
        QTest::keyClicks(dialog.wordField(), QStringLiteral("E"));
        QVERIFY(dialog.confirmButton()->isEnabled());
        QTest::keyClick(dialog.wordField(), Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(rejected.count(), 0);
    }

    // A reader's "Press" is a click on every kind of the kit's buttons, the busy one included
    // (its spinner's timer must not swallow the click's).
    void readersPressClicksEveryButton_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("busy button") << 0;
        QTest::newRow("filled button") << 1;
        QTest::newRow("text button") << 2;
        QTest::newRow("icon button") << 3;
    }
    void readersPressClicksEveryButton()
    {
        QFETCH(int, kind);
        QWidget window;
        QAbstractButton *button = nullptr;
        switch (kind) {
        case 0: {
            auto *busy = new kit::BusyButton(&window);
            busy->setLabel(QStringLiteral("Create an account"));
            button = busy;
            break;
        }
        case 1: button = kit::makeButton(kit::ButtonWeight::primary, &window); break;
        case 2: button = kit::makeButton(kit::ButtonWeight::text, &window); break;
        default: button = new kit::IconButton(kit::icons::add, QStringLiteral("Add"), &window); break;
        }
        if (button->text().isEmpty() && kind != 3)
            button->setText(QStringLiteral("Go"));
        new QVBoxLayout(&window);
        window.layout()->addWidget(button);
        QVERIFY(activate(window));
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
        QVERIFY(node && node->actionInterface());
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(clicks.count(), 1);
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(clicks.count(), 2);
    }

    // A chip no key reaches is read as its words, with no action; one that takes the focus
    // stays a button a reader presses.
    void chipsThatDoNothingArePlainText()
    {
        QWidget window;
        auto *label = new kit::Chip(kit::Chip::Kind::action, QStringLiteral("Min RAM: 48 GB"), &window);
        label->setFocusPolicy(Qt::NoFocus);
        auto *action = new kit::Chip(kit::Chip::Kind::action, QStringLiteral("Add a keyword"), &window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(label);
        column->addWidget(action);
        QVERIFY(activate(window));
        QSignalSpy labelClicks(label, &QAbstractButton::clicked);
        QAccessibleInterface *text = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(text->role(), QAccessible::StaticText);
        QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Min RAM: 48 GB"));
        QVERIFY(!text->actionInterface() || text->actionInterface()->actionNames().isEmpty());
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(action);
        QCOMPARE(button->role(), QAccessible::Button);
        QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QCOMPARE(labelClicks.count(), 0);
    }

    // A menu that a button opens starts on its first item: the first Return chooses it. So it
    // goes for a tool button's own menu (opened with Space) and for one a button pops up.
    void menusFromButtonsStartOnTheirFirstItem_data()
    {
        QTest::addColumn<bool>("ownMenu");
        QTest::newRow("a tool button's menu") << true;
        QTest::newRow("a menu a button pops up") << false;
    }
    void menusFromButtonsStartOnTheirFirstItem()
    {
        QFETCH(bool, ownMenu);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        QAbstractButton *button = nullptr;
        auto *menu = new QMenu(&window);
        QAction *hidden = menu->addAction(QStringLiteral("Hidden"));
        hidden->setVisible(false);
        menu->addSeparator();
        QAction *first = menu->addAction(QStringLiteral("Cover letter"));
        menu->addAction(QStringLiteral("Application e-mail"));
        if (ownMenu) {
            auto *tool = kit::makeMenuButton(kit::icons::add);
            tool->setText(QStringLiteral("Create a draft"));
            tool->setMenu(menu);
            button = tool;
        } else {
            auto *push = kit::makeButton(kit::ButtonWeight::secondary);
            push->setText(QStringLiteral("More actions"));
            connect(push, &QPushButton::clicked, menu, [menu, push] { menu->popup(push->mapToGlobal(QPoint(0, push->height()))); });
            button = push;
        }
        column->addWidget(button);
        QVERIFY(activate(window));
        button->setFocus();
        QSignalSpy chosen(menu, &QMenu::triggered);
        QAction *current = nullptr;
        // A tool button runs its menu in a loop of its own: the menu is answered from inside it.
        auto *poll = new QTimer(&window);
        connect(poll, &QTimer::timeout, menu, [&] {
            if (!menu->isVisible())
                return;
            poll->stop();
            current = menu->activeAction();
            QTest::keyClick(menu, Qt::Key_Return);
            // A Return that only highlighted leaves the menu open: close it so the button's loop ends.
            if (menu->isVisible())
                menu->close();
        });
        poll->start(10);
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(current, first);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<QAction *>(), first);
    }

    // The busy button hands the focus back when its work ends, unless the user moved it.
    void busyButtonTakesItsFocusBack()
    {
        QWidget window;
        auto *button = new kit::BusyButton;
        button->setLabel(QStringLiteral("Sign in"));
        auto *next = kit::makeButton(kit::ButtonWeight::text);
        next->setText(QStringLiteral("Other"));
        auto *last = kit::makeButton(kit::ButtonWeight::text);
        last->setText(QStringLiteral("Last"));
        auto *column = new QVBoxLayout(&window);
        column->addWidget(button);
        column->addWidget(next);
        column->addWidget(last);
        QVERIFY(activate(window));
        button->setFocus();
        button->setBusy(true);
        QVERIFY(!button->hasFocus());
        button->setBusy(false);
        QVERIFY(button->hasFocus());
        // Moved on meanwhile: left there.
        button->setBusy(true);
        last->setFocus();
        button->setBusy(false);
        QVERIFY(last->hasFocus());
    }

    // The focus ring changes the pixels it covers by at least 3:1 against the unfocused
    // button, on every button kind, in both themes.
    // A page that arrives gives the focus to its first control in reading order: of controls
    // side by side, the left one, whichever is taller (a page header aligns its icon buttons and
    // push buttons at the bottom).
    void arrivalTakesTheLeftOfARow_data()
    {
        QTest::addColumn<bool>("iconFirst");
        QTest::newRow("icon button, then push button") << true;
        QTest::newRow("push button, then icon button") << false;
    }
    void arrivalTakesTheLeftOfARow()
    {
        QFETCH(bool, iconFirst);
        QWidget page;
        QWidget *icon = new kit::IconButton(kit::icons::refresh, QStringLiteral("Retry"));
        QWidget *push = kit::makeButton(kit::ButtonWeight::primary);
        QWidget *left = iconFirst ? icon : push;
        QWidget *right = iconFirst ? push : icon;
        auto *column = new QVBoxLayout(&page);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(left, 0, Qt::AlignBottom);
        row->addWidget(right, 0, Qt::AlignBottom);
        column->addLayout(row);
        column->addWidget(kit::makeButton(kit::ButtonWeight::text));
        page.resize(400, 200);
        QVERIFY(activate(page));
        QVERIFY(icon->height() != push->height());
        QCOMPARE(kit::a11y::arrivalFocusTarget(&page), left);
        // A line above comes first, however far right it is.
        auto *above = kit::makeButton(kit::ButtonWeight::text);
        column->insertWidget(0, above, 0, Qt::AlignRight);
        QTRY_VERIFY(above->isVisible() && above->geometry().bottom() < left->geometry().top());
        QCOMPARE(kit::a11y::arrivalFocusTarget(&page), above);
    }

    void focusRingStandsOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("weight");
        for (bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("%s filled", theme) << dark << int(kit::ButtonWeight::primary);
            QTest::addRow("%s outlined", theme) << dark << int(kit::ButtonWeight::secondary);
            QTest::addRow("%s text", theme) << dark << int(kit::ButtonWeight::text);
            QTest::addRow("%s icon", theme) << dark << -1; // kit::IconButton
        }
    }
    void focusRingStandsOut()
    {
        QFETCH(bool, dark);
        QFETCH(int, weight);
        kit::ThemeManager::instance().apply(dark);
        QWidget window;
        window.setProperty("tsyPage", true);
        window.setAttribute(Qt::WA_StyledBackground);
        QAbstractButton *button = nullptr;
        if (weight < 0) {
            button = new kit::IconButton(kit::icons::remove, QStringLiteral("Delete"));
        } else {
            button = kit::makeButton(kit::ButtonWeight(weight));
            button->setText(QStringLiteral("Continue"));
        }
        auto *other = kit::makeButton(kit::ButtonWeight::text);
        other->setText(QStringLiteral("Other"));
        auto *column = new QVBoxLayout(&window);
        column->addWidget(button);
        column->addWidget(other);
        window.resize(300, 160);
        QVERIFY(activate(window));
        other->setFocus();
        QTest::qWait(10);
        const QImage before = window.grab(button->geometry()).toImage();
        button->setFocus();
        QTest::qWait(10);
        const QImage after = window.grab(button->geometry()).toImage();
        kit::ThemeManager::instance().apply(false);
        QCOMPARE(before.size(), after.size());
        // The ring is the two outermost pixels of the left edge, half way down.
        const int y = before.height() / 2;
        for (int x : {0, 1}) {
            const double ratio = kit::contrastRatio(before.pixelColor(x, y), after.pixelColor(x, y));
            QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("x=%1: %2 → %3 is %4:1")
                                                  .arg(x)
                                                  .arg(before.pixelColor(x, y).name(), after.pixelColor(x, y).name())
                                                  .arg(ratio, 0, 'f', 2)));
        }
    }
};

QTEST_MAIN(TestA11y)
#include "tst_a11y.moc"
