// The AI cards: the usage card against the engine double over loopback HTTP (the rows as the
// table shows them, the empty text, a failed first fetch with its Retry, a failed refresh that
// keeps the rows and says so), and the built-in AI quota as its flags colour it.
#include "ai/ai_api.h"
#include "ai/ai_usage_card.h"
#include "ai/builtin_ai_quota_card.h"
#include "kit/dialogs/dialogs.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/icon_button.h"
#include "platform/text/text.h"

#include "ai_store.h"
#include "double_control.h"
#include "screen_fixture.h"

#include <QLabel>
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace tsy;
namespace bj = boost::json;

namespace {

// Drives the two cards as real widgets and checks what a person would read on them. For the usage
// card, a test signs a fixture in, seeds the engine double's store, arms a fault if it wants one,
// and then builds the card in a window. The card's requests are answered through the event loop,
// so their results are awaited with the QTRY macros. Seeds and faults meant for the first fetch
// have to come before the card is built. The quota card needs no engine: its record is read from
// JSON and handed to the constructor.
enginedouble::AiStore &aiStore(testing::ScreenFixture &f) { return f.server->data<enginedouble::AiStore>(); }

// A cell without an item becomes an empty text instead of being skipped, so the list keeps one
// entry per column and an index such as 5 stays the Tokens column.
QStringList rowTexts(QTableWidget *table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return texts;
}

// The window is a member and the card its child, so the card goes with it. The tests declare this
// after the fixture, whose container the card is given, so the card is destroyed first.
struct Shown {
    QWidget window;
    ai::AiUsageCard *card = nullptr;
    Shown(testing::ScreenFixture &f, std::vector<ai::AiProviderRecord> providers)
    {
        card = new ai::AiUsageCard(*f.container, std::move(providers), &window);
        window.resize(900, 600);
        window.show();
    }
};

} // namespace

class TestAiCards : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row too. The language belongs to a shared instance, so
    // without the reset the French row would pass its language on to later tests.
    void init() { text::Localization::instance().setLanguage(text::Language::English); }

    void rows_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("fallback");
        QTest::addColumn<QStringList>("header");
        QTest::newRow("english") << false << QStringList{"2026-12-14", "Fallback without AI", "12", "0", "3", "0"}
                                 << QStringList{"Day", "Provider", "Calls", "Errors", "Cache", "Tokens"};
        QTest::newRow("french") << true << QStringList{"2026-12-14", "Repli sans IA", "12", "0", "3", "0"}
                                << QStringList{"Jour", "Fournisseur", "Appels", "Erreurs", "Cache", "Jetons"};
    }
    void rows()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, fallback);
        QFETCH(QStringList, header);
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        aiStore(f).seedDemoUsage();
        // Tokens are the two counts added: 1200 + 34 = 1234. The row names neither errors nor
        // cache hits, and both are expected as 0.
        aiStore(f).seedUsage(bj::object{{"day", "2026-12-16"}, {"provider_id", "p"}, {"calls", 1234},
                                        {"prompt_tokens", 1200}, {"completion_tokens", 34}});
        // Gives the card a name for provider id "p", so the seeded row reads "Groq perso" in the
        // Provider column.
        ai::AiProviderRecord mine;
        mine.id = QStringLiteral("p");
        mine.displayName = QStringLiteral("Groq perso");
        Shown shown(f, {mine});
        auto *table = shown.card->table();
        // Three demo rows and the one seeded above. The wait comes first because the row and cell
        // checks below need the fetched table.
        QTRY_COMPARE(table->rowCount(), 4);
        QVERIFY(table->isVisible());
        QCOMPARE(rowTexts(table, 0), fallback);
        QCOMPARE(rowTexts(table, 1).at(1), QStringLiteral("—"));
        QCOMPARE(rowTexts(table, 1).at(5), QStringLiteral("1200"));
        QCOMPARE(rowTexts(table, 2).at(2), QStringLiteral("2"));
        // Printed plainly, without grouping.
        QCOMPARE(rowTexts(table, 3), (QStringList{"2026-12-16", "Groq perso", "1234", "0", "0", "1234"}));
        QStringList labels;
        for (int c = 0; c < table->columnCount(); ++c)
            labels << table->horizontalHeaderItem(c)->text();
        QCOMPARE(labels, header);
    }

    void noCalls()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        Shown shown(f, {});
        QTRY_VERIFY(shown.card->emptyLabel()->isVisible());
        QCOMPARE(shown.card->emptyLabel()->text(), QStringLiteral("No calls yet."));
        // No error widget exists while nothing has failed, so an empty answer and a failed one
        // stay distinct.
        QVERIFY(!shown.card->errorState());
    }

    // The table is one Tab stop: Tab leaves it for the next control, the arrows move inside it.
    void tableIsOneTabStop()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        aiStore(f).seedDemoUsage();
        Shown shown(f, {});
        // Gives Tab another control to go to. It is added to a window already shown, so it stays
        // hidden until its own show().
        auto *after = new QPushButton(QStringLiteral("After"), &shown.window);
        after->move(0, 560);
        after->show();
        auto *table = shown.card->table();
        QTRY_COMPARE(table->rowCount(), 3);
        QTRY_VERIFY(table->isVisible());
        // A widget reports hasFocus() only in the active window, so the window is activated before
        // the focus is set.
        shown.window.activateWindow();
        table->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(table->hasFocus());
        // A known start for the arrows: Down leads to row 1, then Right to column 1.
        table->setCurrentCell(0, 0);
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentRow(), 1);
        QTest::keyClick(table, Qt::Key_Right);
        QCOMPARE(table->currentColumn(), 1);
        QTest::keyClick(table, Qt::Key_Tab);
        QTRY_VERIFY(!table->hasFocus());
        // The key goes to whichever control took the focus, since the test does not fix which one
        // comes after the table.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(table->hasFocus());
        // From inside the table, Backtab has to leave as well, so the focus is not trapped in
        // either direction.
        QTest::keyClick(table, Qt::Key_Backtab);
        QTRY_VERIFY(!table->hasFocus());
    }

    // A failed first fetch is an error with Retry, not "No calls yet."; Retry fetches again.
    void failedFirstFetch()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        aiStore(f).seedDemoUsage();
        // Armed before the card exists, so that its first fetch meets the fault. The fetch made by
        // Retry is answered normally and brings the three demo rows.
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/ai/usage"), 500, QStringLiteral("internal"));
        Shown shown(f, {});
        QTRY_VERIFY(shown.card->errorState() && shown.card->errorState()->isVisible());
        QVERIFY(!shown.card->emptyLabel()->isVisible());
        auto *state = qobject_cast<kit::ErrorState *>(shown.card->errorState());
        QVERIFY(state);
        QAbstractButton *retry = state->findChild<QAbstractButton *>();
        QVERIFY(retry);
        retry->click();
        QTRY_COMPARE(shown.card->table()->rowCount(), 3);
        QTRY_VERIFY(shown.card->table()->isVisible());
    }

    // A failed refresh keeps the rows shown and tells it in the error snackbar.
    void failedRefreshKeepsRows()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        aiStore(f).seedDemoUsage();
        Shown shown(f, {});
        QTRY_COMPARE(shown.card->table()->rowCount(), 3);
        // Armed once the rows are in; earlier, the first fetch would use it up and there would be
        // no rows to keep.
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/ai/usage"), 500, QStringLiteral("internal"));
        // Counted after the first fetch, so the check below sees the click's single request and
        // would notice a silent second attempt.
        const int before = f.count("GET", QStringLiteral("/ai/usage"));
        shown.card->refreshButton()->click();
        QTRY_VERIFY(kit::Snackbar::shownIn(&shown.window)
                    && kit::Snackbar::shownIn(&shown.window)->kind() == kit::Snackbar::Kind::Error);
        QCOMPARE(f.count("GET", QStringLiteral("/ai/usage")), before + 1);
        QVERIFY(shown.card->table()->isVisible());
        QCOMPARE(shown.card->table()->rowCount(), 3);
        QVERIFY(!shown.card->errorState());
    }

    // The bar's value is used / limit in thousandths, held at 1000: 85 of 100 gives 850, and 12 of
    // 10 gives 1000 rather than 1200. A limit of 0 gives 0, so nothing is divided by it.
    void quotaCard_data()
    {
        QTest::addColumn<QByteArray>("quota");
        QTest::addColumn<QString>("role"); // "error", "tertiary" (the warning colour), "primary"
        QTest::addColumn<int>("filled");   // per thousand
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("state"); // empty: hidden
        const QString exhausted = QStringLiteral(
            "Weekly quota exhausted. Compatible tasks will fall back to local Ollama or personal keys.");
        QTest::newRow("no limit, 5 used") << QByteArray(R"({"limit":0,"used":5})") << "primary" << 0
                                          << "5 / 0 units used (resets on —)" << "";
        QTest::newRow("warning and exhausted: the exhausted text alone")
            << QByteArray(R"({"limit":10,"used":12,"warning":true,"exhausted":true})") << "error" << 1000
            << "12 / 10 units used (resets on —)" << exhausted;
        QTest::newRow("warning") << QByteArray(R"({"limit":100,"used":85,"warning":true})") << "tertiary" << 850
                                 << "85 / 100 units used (resets on —)"
                                 << "Warning: you have consumed over 80% of your weekly quota.";
        // The colour follows the engine's flag, not the share used: 90 % without the flag stays
        // primary, while 85 % with it is tertiary.
        QTest::newRow("90 % without warning: primary")
            << QByteArray(R"({"limit":100,"used":90})") << "primary" << 900 << "90 / 100 units used (resets on —)" << "";
    }
    void quotaCard()
    {
        QFETCH(QByteArray, quota);
        QFETCH(QString, role);
        QFETCH(int, filled);
        QFETCH(QString, used);
        QFETCH(QString, state);
        // Flags absent from the JSON read as false, and an absent reset date is printed as a dash.
        const auto q = ai::readBuiltinAiQuota(bj::parse(quota.toStdString()).as_object());
        const kit::SchemeRole expected = role == QLatin1String("error")      ? &kit::ColorScheme::error
                                         : role == QLatin1String("tertiary") ? &kit::ColorScheme::tertiary
                                                                              : &kit::ColorScheme::primary;
        QVERIFY(ai::builtinQuotaRole(q) == expected);
        QWidget window;
        auto *card = new ai::BuiltinAiQuotaCard(q, &window);
        // isVisible() is false for a child of a hidden window, so the state label can be checked
        // only after this.
        window.show();
        QCOMPARE(card->bar()->value(), filled);
        QCOMPARE(card->usedLabel()->text(), used);
        QCOMPARE(card->stateLabel()->isVisible(), !state.isEmpty());
        if (!state.isEmpty())
            QCOMPARE(card->stateLabel()->text(), state);
        QVERIFY(card->bar()->styleSheet().contains(kit::roleColor(expected).name()));
    }
};

QTEST_MAIN(TestAiCards)
#include "tst_ai_cards.moc"
