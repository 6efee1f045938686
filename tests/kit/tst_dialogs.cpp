/*
 * Runs the kit's dialogs and snackbars in real windows and checks what a user would meet. Tests
 * that wait for an answer start a coroutine with async::spawn, find the opened widget, act on it,
 * and poll for the outcome, which the coroutine leaves in a shared optional or a flag. Preferences
 * come from a map in memory, so a stored version can be seeded and writes counted. Language and
 * theme are set before the first test, and the test that shortens the snackbar duration sets it to
 * four seconds at its end.
 */
#include "engine_connection/api_exception.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/dialogs/dialog_frame.h"
#include "kit/dialogs/dialogs.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <stdexcept>

using namespace tsy;
using namespace tsy::kit;
using namespace std::chrono_literals;

namespace {

// Counting writes apart from the values lets a test tell a second write of the same version from
// no write at all.
struct MemoryStore {
    std::map<QString, QString> values;
    int writes = 0;
};

// Every opening builds new preferences over the same store, so what one run of a check writes, the
// next one reads. The lambdas hold the shared pointer by value, which keeps the store alive as
// long as any of them.
OpenStringPreferences openMemory(std::shared_ptr<MemoryStore> store)
{
    // A missing key reads as nullopt, not as an empty string, since the lookup goes through find
    // and inserts nothing.
    return [store]() -> QCoro::Task<StringPreferences> {
        StringPreferences prefs;
        prefs.readString = [store](QString key) -> QCoro::Task<std::optional<QString>> {
            auto it = store->values.find(key);
            co_return it == store->values.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        prefs.writeString = [store](QString key, QString value) -> QCoro::Task<void> {
            store->values[key] = value;
            store->writes++;
            co_return;
        };
        co_return prefs;
    };
}

// Awaits the check, then says it has ended.
QCoro::Task<> checkThenMark(QCoro::Task<> check, bool *done)
{
    // An exception from check leaves here and done stays false, so a true flag also proves that
    // check ended without throwing. The flag must outlive the coroutine.
    co_await check;
    *done = true;
}

// Hidden dialogs are passed over, as a closed one can still be a child of the host. Null means
// that none is open.
WhatsNewDialog *openWhatsNew(QWidget &host)
{
    for (auto *d : host.findChildren<WhatsNewDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the other tests. The expected texts, such as "Cancel" and
    // "Item not found.", hold for English alone.
    void initTestCase()
    {
        text::Localization::instance().setLanguage(text::Language::English);
        ThemeManager::instance().apply(false);
    }

    // The rows fix how the word is compared with "DELETE": case counts, blanks around it are
    // dropped, and a blank inside it makes it wrong.
    void confirmWithRequiredWord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("lower case") << "delete" << false;
        QTest::newRow("last letter missing") << "DELET" << false;
        QTest::newRow("exact") << "DELETE" << true;
        QTest::newRow("blanks around") << "  DELETE  " << true;
        QTest::newRow("inner blank") << "DEL ETE" << false;
    }
    void confirmWithRequiredWord()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QWidget window;
        window.show();
        // An empty optional means no answer yet, which a plain bool could not tell from a refusal.
        // In **result the first star follows the shared pointer and the second opens the optional.
        auto result = std::make_shared<std::optional<bool>>();
        async::spawn(QStringLiteral("confirm"), [&window, result]() -> QCoro::Task<> {
            const bool ok = co_await confirmAction(&window, QStringLiteral("Delete the account?"), QStringLiteral("For ever."),
                                                   QStringLiteral("Delete"), {.destructive = true, .requiredWord = QStringLiteral("DELETE")});
            *result = ok;
        });
        // Nothing waits between the spawn and this search, so confirmAction must have shown its
        // dialog before the coroutine first suspends.
        auto *dialog = window.findChild<ConfirmDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->confirmButton()->property(kVariant).toString(), QStringLiteral("danger"));
        // With nothing typed the button must already be off, or the rows that expect false could
        // pass without the word being checked.
        QVERIFY(!dialog->confirmButton()->isEnabled());
        QTest::keyClicks(dialog->wordField(), typed);
        QCOMPARE(dialog->confirmButton()->isEnabled(), enabled);
        // The button has to follow later edits too. "DELETE" less its last letter is "DELET",
        // which turns it off, and typing "E" turns it on again. In "  DELETE  " Backspace takes
        // just a trailing blank, so the word still matches and nothing is typed back.
        if (enabled) {
            QTest::keyClick(dialog->wordField(), Qt::Key_Backspace);
            if (!typed.endsWith(QLatin1Char(' ')))
                QVERIFY(!dialog->confirmButton()->isEnabled());
            QTest::keyClicks(dialog->wordField(), typed.endsWith(QLatin1Char(' ')) ? QString() : QStringLiteral("E"));
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            QTRY_VERIFY(result->has_value());
            QCOMPARE(**result, true);
        } else {
            // Escape must end the wait with false, not leave the caller suspended, even with a
            // wrong word in the field.
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY(result->has_value());
            QCOMPARE(**result, false);
        }
    }

    // Without options there is no word to type, so the button is on from the start and has the
    // "filled" variant in place of "danger".
    void cancelGivesFalse()
    {
        QWidget window;
        window.show();
        auto result = std::make_shared<std::optional<bool>>();
        async::spawn(QStringLiteral("confirm"), [&window, result]() -> QCoro::Task<> {
            const bool ok = co_await confirmAction(&window, QStringLiteral("Go?"), QStringLiteral("Sure?"), QStringLiteral("Go"));
            *result = ok;
        });
        auto *dialog = window.findChild<ConfirmDialog *>();
        QVERIFY(dialog->confirmButton()->isEnabled());
        QCOMPARE(dialog->confirmButton()->property(kVariant).toString(), QStringLiteral("filled"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, false);
    }

    // A field inside the dialog's scroll area that grows once the dialog is shown (a text
    // field taking its lines once styled) grows the dialog with it: nothing of it is cut off.
    void contentGrowingInItsScrollAreaGrowsTheDialog()
    {
        QWidget window;
        window.resize(1000, 800);
        window.show();
        auto *dialog = new kit::Dialog(&window);
        auto *column = new QVBoxLayout(dialog);
        auto *area = new QScrollArea(dialog);
        // The area stretches its content to the viewport, while the content's minimum height still
        // follows the label inside it.
        area->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        auto *field = new QLabel(QStringLiteral("field"), content);
        field->setFixedHeight(60);
        inner->addWidget(field);
        area->setWidget(content);
        column->addWidget(area);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Measured once the dialog is exposed, so that growth during the first layout is not taken
        // for growth caused by the field.
        const int before = dialog->height();
        // The field gains 200 pixels, from 60 to 260. The dialog must take up at least 150 of
        // them, which leaves some slack for space it already had.
        field->setFixedHeight(260);
        QTRY_VERIFY(dialog->height() >= before + 150);
        // A taller dialog is not enough: the viewport itself must hold the content's minimum
        // height, or part of the field would need scrolling.
        QTRY_VERIFY(area->viewport()->height() >= content->minimumSizeHint().height());
        delete dialog;
    }

    void aSecondSnackbarReplacesTheFirst()
    {
        // A short life lets the test wait for the snackbar to go by itself. The setting is static,
        // so it reaches beyond this window.
        Snackbar::setDuration(300ms);
        QWidget window;
        window.resize(900, 600);
        auto *child = new QWidget(&window);
        window.show();
        showErrorSnackbar(child, std::make_exception_ptr(engine::ApiException(QStringLiteral("not_found"))));
        // The snackbar is asked for and looked up through a child here, and later looked up
        // through the window: both must lead to the same place.
        auto *first = Snackbar::shownIn(child);
        QVERIFY(first);
        QCOMPARE(first->kind(), Snackbar::Kind::Error);
        QCOMPARE(first->text(), QStringLiteral("Item not found."));
        showMessageSnackbar(child, QStringLiteral("Saved."));
        // The old snackbar is read after its replacement, so it has to be hidden at once but still
        // exist at this point.
        QVERIFY(!first->isVisible());
        auto *second = Snackbar::shownIn(&window);
        QVERIFY(second && second != first);
        QCOMPARE(second->text(), QStringLiteral("Saved."));
        QCOMPARE(second->width(), 480);
        // In a window 900 wide, a bar of 480 starts at x = 210, and 210 + 240 gives the middle,
        // 450.
        QCOMPARE(second->x() + second->width() / 2, window.width() / 2);
        // QRect::bottom() is the last row of pixels inside the rectangle, so it must stay below
        // the height, not merely equal it.
        QVERIFY(second->geometry().bottom() < window.height());
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::shownIn(&window) == nullptr, 3000);
        Snackbar::setDuration(4000ms);
    }

    // A snackbar over a window's own buttons would take the click or key meant for them for as
    // long as it shows: it rises above a row that stays at the bottom (a dialog's, an editor's),
    // while buttons of a scrolled page, which move with it, leave it where it is.
    void aSnackbarLeavesTheWindowsButtonsFree_data()
    {
        // The first column counts rows of three buttons, the second puts them in a scrolled page
        // or the window itself, and the third tells whether the bar keeps its usual place. With
        // two rows it must clear the upper one as well.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<bool>("atTheBottom");
        QTest::newRow("no buttons") << 0 << false << true;
        QTest::newRow("an action row") << 1 << false << false;
        QTest::newRow("two rows, one above the other") << 2 << false << false;
        QTest::newRow("buttons of a scrolled page") << 1 << true << true;
    }
    void aSnackbarLeavesTheWindowsButtonsFree()
    {
        QFETCH(int, rows);
        QFETCH(bool, scrolled);
        QFETCH(bool, atTheBottom);
        QDialog window;
        window.resize(720, 480);
        auto *column = new QVBoxLayout(&window);
        auto *content = new QWidget;
        auto *contentColumn = new QVBoxLayout(content);
        // The stretch pushes a scrolled page's buttons down to where the bar appears, so that row
        // does test a bar lying over them.
        contentColumn->addStretch(1);
        if (scrolled) {
            auto *area = new QScrollArea;
            area->setWidgetResizable(true);
            area->setWidget(content);
            column->addWidget(area, 1);
        } else {
            // The content takes the spare height, which leaves rows added after it at the bottom
            // of the window.
            column->addWidget(content, 1);
        }
        std::vector<QPushButton *> buttons;
        for (int r = 0; r < rows; ++r) {
            auto *row = new QHBoxLayout;
            // Equal stretch spreads the three buttons over the full width, so a centred bar can
            // avoid them just by rising.
            for (const char *name : {"MD", "PDF", "Close"}) {
                buttons.push_back(new QPushButton(QString::fromLatin1(name)));
                row->addWidget(buttons.back(), 1);
            }
            (scrolled ? contentColumn : column)->addLayout(row);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        showMessageSnackbar(&window, QStringLiteral("Export saved"));
        auto *bar = Snackbar::shownIn(&window);
        QVERIFY(bar);
        // The window's own row is never covered; a scrolled page's buttons may be, as they
        // come out from under it with a turn of the wheel.
        const auto clear = [&] {
            // A button's own position is relative to its parent, so it is mapped to the window
            // before it is compared with the bar.
            for (auto *button : buttons)
                if (!scrolled && bar->geometry().intersects(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())))
                    return false;
            // Rising above the buttons must not push the bar out through the top.
            return bar->geometry().top() >= 0 && bar->geometry().bottom() < window.height();
        };
        QVERIFY(clear());
        // The usual place leaves Spacing::page below the bar, and the 1 is there because bottom()
        // is inclusive. Comparing with the flag also fails a bar that rises for no reason.
        QCOMPARE(bar->geometry().bottom() == window.height() - 1 - Spacing::page, atTheBottom);
        // Still clear once the window is made smaller.
        window.resize(640, 400);
        // The height is tested first, so a position from before the resize cannot pass as the new
        // one.
        QTRY_VERIFY(window.height() == 400 && clear());
    }

    // A part that tells of a failure as it goes (a pending save in its destructor) may do so
    // while the screen around it deletes its children: the snackbar finds its place in the
    // window among what is left.
    void aSnackbarToldWhileAScreenGoes()
    {
        // The member hides QWidget::window(), so the destructor uses the pointer it was given.
        // That window must outlive the Teller, while the parent is already being destroyed.
        struct Teller : QWidget {
            Teller(QWidget *parent, QWidget *window) : QWidget(parent), window(window) {}
            ~Teller() override { showErrorSnackbar(window, QStringLiteral("Not saved.")); }
            QWidget *window;
        };
        QWidget window;
        window.resize(600, 400);
        auto *screen = new QWidget(&window);
        screen->resize(600, 400);
        new QPushButton(QStringLiteral("Close"), screen);
        new Teller(screen, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The snackbar is raised inside this delete, so the check after it needs no wait.
        delete screen;
        QVERIFY(Snackbar::shownIn(&window));
    }

    // The seen version is compared for equality, not order: a stored "3.0.0" still shows the
    // dialog for 2.1.0.
    void whatsNewShowsOncePerVersion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing stored") << QString() << true;
        QTest::newRow("older") << "2.0.0" << true;
        QTest::newRow("newer") << "3.0.0" << true;
        QTest::newRow("this version") << "2.1.0" << false;
    }
    void whatsNewShowsOncePerVersion()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        auto store = std::make_shared<MemoryStore>();
        // Seeding goes straight into the map and leaves the write count at zero. An empty row adds
        // no key, so the read finds nothing.
        if (!stored.isEmpty())
            store->values[QString::fromLatin1(kWhatsNewSeenKey)] = stored;
        QWidget host;
        host.show();
        // Ended, or waiting on the open dialog: only then is the answer known.
        bool done = false;
        async::spawn(QStringLiteral("whats new"), [&host, store, &done]() -> QCoro::Task<> {
            return checkThenMark(showWhatsNewOnce(&host, openMemory(store)), &done);
        });
        QTRY_VERIFY(done || openWhatsNew(host));
        QCOMPARE(openWhatsNew(host) != nullptr, shown);
        QCOMPARE(done, !shown);
        // The version is already stored while the dialog is still open, so a user who never closes
        // it has seen it all the same.
        QCOMPARE(store->values[QString::fromLatin1(kWhatsNewSeenKey)], QStringLiteral("2.1.0"));
        // A version that is already stored is not written again.
        QCOMPARE(store->writes, shown ? 1 : 0);
        if (shown) {
            openWhatsNew(host)->accept();
            QTRY_VERIFY(!openWhatsNew(host));
            // The next sign-in does not show it again.
            async::spawn(QStringLiteral("whats new"), [&host, store] { return showWhatsNewOnce(&host, openMemory(store)); });
            // That nothing appears cannot be polled for, so the check is given a fixed time in
            // which to open a dialog by mistake.
            QTest::qWait(50);
            QVERIFY(!openWhatsNew(host));
            QCOMPARE(store->writes, 1);
        }
    }

    void whatsNewStopsWhenTheStoreFails()
    {
        QWidget host;
        host.show();
        // The co_return is never reached, but it makes the lambda a coroutine: the exception is
        // kept in the task and thrown where it is awaited, not at the call.
        OpenStringPreferences failing = []() -> QCoro::Task<StringPreferences> {
            throw std::runtime_error("no preferences");
            co_return StringPreferences{};
        };
        bool done = false;
        async::spawn(QStringLiteral("whats new"), [&host, failing, &done]() -> QCoro::Task<> {
            return checkThenMark(showWhatsNewOnce(&host, failing), &done);
        });
        QTRY_VERIFY(done || openWhatsNew(host));
        QVERIFY(!openWhatsNew(host));
        // The flag shows that the failure was handled within showWhatsNewOnce, since an exception
        // passing through checkThenMark would have left it false.
        QVERIFY(done);
    }
};

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
