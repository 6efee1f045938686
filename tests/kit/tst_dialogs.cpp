#include "engine_connection/api_exception.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/dialogs/dialogs.h"
#include "kit/theme/theme.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <stdexcept>

using namespace tsy;
using namespace tsy::kit;
using namespace std::chrono_literals;

namespace {

struct MemoryStore {
    std::map<QString, QString> values;
    int writes = 0;
};

OpenStringPreferences openMemory(std::shared_ptr<MemoryStore> store)
{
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
    co_await check;
    *done = true;
}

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
    void initTestCase()
    {
        text::Localization::instance().setLanguage(text::Language::English);
        ThemeManager::instance().apply(false);
    }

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
        auto result = std::make_shared<std::optional<bool>>();
        async::spawn(QStringLiteral("confirm"), [&window, result]() -> QCoro::Task<> {
            const bool ok = co_await confirmAction(&window, QStringLiteral("Delete the account?"), QStringLiteral("For ever."),
                                                   QStringLiteral("Delete"), {.destructive = true, .requiredWord = QStringLiteral("DELETE")});
            *result = ok;
        });
        auto *dialog = window.findChild<ConfirmDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->confirmButton()->property(kVariant).toString(), QStringLiteral("danger"));
        QVERIFY(!dialog->confirmButton()->isEnabled());
        QTest::keyClicks(dialog->wordField(), typed);
        QCOMPARE(dialog->confirmButton()->isEnabled(), enabled);
        if (enabled) {
            QTest::keyClick(dialog->wordField(), Qt::Key_Backspace);
            if (!typed.endsWith(QLatin1Char(' ')))
                QVERIFY(!dialog->confirmButton()->isEnabled());
            QTest::keyClicks(dialog->wordField(), typed.endsWith(QLatin1Char(' ')) ? QString() : QStringLiteral("E"));
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            QTRY_VERIFY(result->has_value());
            QCOMPARE(**result, true);
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY(result->has_value());
            QCOMPARE(**result, false);
        }
    }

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

    void aSecondSnackbarReplacesTheFirst()
    {
        Snackbar::setDuration(300ms);
        QWidget window;
        window.resize(900, 600);
        auto *child = new QWidget(&window);
        window.show();
        showErrorSnackbar(child, std::make_exception_ptr(engine::ApiException(QStringLiteral("not_found"))));
        auto *first = Snackbar::shownIn(child);
        QVERIFY(first);
        QCOMPARE(first->kind(), Snackbar::Kind::Error);
        QCOMPARE(first->text(), QStringLiteral("Item not found."));
        showMessageSnackbar(child, QStringLiteral("Saved."));
        QVERIFY(!first->isVisible());
        auto *second = Snackbar::shownIn(&window);
        QVERIFY(second && second != first);
        QCOMPARE(second->text(), QStringLiteral("Saved."));
        QCOMPARE(second->width(), 480);
        QCOMPARE(second->x() + second->width() / 2, window.width() / 2);
        QVERIFY(second->geometry().bottom() < window.height());
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::shownIn(&window) == nullptr, 3000);
        Snackbar::setDuration(4000ms);
    }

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
        QCOMPARE(store->values[QString::fromLatin1(kWhatsNewSeenKey)], QStringLiteral("2.1.0"));
        QCOMPARE(store->writes, shown ? 1 : 0);
        if (shown) {
            openWhatsNew(host)->accept();
            QTRY_VERIFY(!openWhatsNew(host));
            // The next sign-in does not show it again.
            async::spawn(QStringLiteral("whats new"), [&host, store] { return showWhatsNewOnce(&host, openMemory(store)); });
            QTest::qWait(50);
            QVERIFY(!openWhatsNew(host));
            QCOMPARE(store->writes, 1);
        }
    }

    void whatsNewStopsWhenTheStoreFails()
    {
        QWidget host;
        host.show();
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
        QVERIFY(done);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
