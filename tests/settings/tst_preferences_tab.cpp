// The Preferences tab against the engine double, and start at sign-in through the real
// autostart file in a temporary folder.
#include "kit/widgets/toggle_switch.h"
#include "settings/network_settings_editor.h"
#include "settings/preferences_tab.h"
#include "settings/score_weights_editor.h"
#include "settings/setting_row.h"
#include "settings/settings_api.h"
#include "settings/settings_screen.h"

#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/text_entry_dialog.h"
#include "kit/errors/error_message.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/states.h"
#include "platform/desktop/startup_entry.h"

#include "settings_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace tsy;
using namespace tsy::settings;
using tsy::testing::SettingsFixture;
using tsy::testing::waitUntil;
namespace bj = boost::json;

namespace {

// A start-up entry the test scripts: what it holds, and whether a change fails.
struct ScriptedEntry : desktop::StartupEntry {
    // The state reported to the page. Tests set it before open(), and only a change that is not
    // refused alters it.
    bool present = false;
    // When set, a change throws and leaves present as it was.
    bool refuse = false;
    // Counts the changes asked for, refused ones included.
    int changes = 0;
    QCoro::Task<bool> isStartupEntryPresent() override { co_return present; }
    QCoro::Task<> setStartupEntry(bool enabled) override
    {
        // Counted before the refusal, so refusedStartAtLoginChange() can tell that the tab asked
        // once and did not try again.
        ++changes;
        // Thrown inside a coroutine, the error is kept in the task and comes out where the caller
        // awaits it, as it would from a real entry whose command failed.
        if (refuse)
            throw desktop::ProcessError(QStringLiteral("reg"), {}, QStringLiteral("Access is denied."));
        present = enabled;
        co_return;
    }
};

// Builds the items array of the notification preferences answer, keeping the order given. Each
// kind gets the offsets 14 and 7, so tests that use it vary only the kinds and their switches.
bj::array items(std::initializer_list<std::pair<const char *, bool>> kinds)
{
    bj::array list;
    for (const auto &[kind, enabled] : kinds)
        list.push_back(bj::object{{"kind", kind}, {"enabled", enabled}, {"reminder_offsets", bj::array{14, 7}}});
    return list;
}

} // namespace

// Each test prepares the double's stored settings, brings the tab up with open(), works the
// controls and then checks three things: the request body that was sent, the read that follows it,
// and the text shown. Tests about slow or failing first reads sign in and show the tab themselves,
// since open() waits for every card to be filled. init() puts the real autostart file behind the
// start-at-sign-in switch, and useScriptedEntry() can replace it before the tab opens.
class TestPreferencesTab : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;
    // Shared with the factory given to the container, so a test can script the entry and count
    // changes while the page uses the same object. Empty until useScriptedEntry() runs.
    std::shared_ptr<ScriptedEntry> entry;
    // Lives as long as the test object, across all its tests, while the fixture is made anew for
    // each; cleanup() therefore removes the file inside it by hand.
    QTemporaryDir autostart;

    PreferencesTab *tab() { return f->page<PreferencesTab>(); }
    // Looked up again at each call and null when none is shown, so callers test it before reading
    // its text.
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(f->window); }

    // Signed in, on the Preferences tab, every cell read once.
    void open()
    {
        f->signIn();
        QVERIFY(f->show(kit::locations::settings(1)));
        QVERIFY(tab());
        // Both editors are created only when their values have come, so their presence tells that
        // those two reads are done.
        QVERIFY(waitUntil([&] { return tab()->weightsEditor() && tab()->networkEditor(); }));
        // The list must be filled before the next step, since last() may not be called on an empty
        // one.
        QVERIFY(waitUntil([&] { return !tab()->shownKinds().isEmpty(); }));
        // Rows added after the first showing are laid out on a later turn: clicks wait for it.
        QVERIFY(waitUntil([&] {
            // A simulated click goes to the middle of the widget, so the widget needs its real
            // size first. The last kind switch and the network Save button stand for the rest,
            // being the late ones to be placed.
            const auto *last = tab()->kindSwitch(tab()->shownKinds().last());
            return last->isVisible() && !last->geometry().isEmpty() && tab()->networkEditor()->isVisible()
                   && !tab()->networkEditor()->saveButton()->geometry().isEmpty();
        }));
    }
    // Call it before open(): it replaces the factory from init(), and the page must find the
    // scripted entry when it first reads the switch. The lambda holds its own share of the entry
    // and hands out the same object each time.
    void useScriptedEntry()
    {
        entry = std::make_shared<ScriptedEntry>();
        f->container->overrideWithValue(desktop::startupEntryFactoryProvider,
                                        desktop::StartupEntryFactory([e = entry] { return e; }));
    }
    // Types `text` in the reminders dialog and saves; a refused text is cancelled after.
    void editReminders(std::optional<QString> text)
    {
        f->answerNextDialog([text](QDialog *d) {
            auto *entryDialog = qobject_cast<kit::TextEntryDialog *>(d);
            QVERIFY(entryDialog);
            if (!text) {
                d->reject();
                return;
            }
            entryDialog->field()->setText(*text);
            QTest::mouseClick(entryDialog->saveButton(), Qt::LeftButton);
            // An accepted text has closed the dialog by now. One that is still visible was
            // refused, so it must show its reason, and it is then cancelled to let the test go on.
            if (entryDialog->isVisible()) {
                QVERIFY(entryDialog->errorLabel()->isVisible());
                d->reject();
            }
        });
        QTest::mouseClick(tab()->editRemindersButton(), Qt::LeftButton);
        // Waits until the queued answer has been used, so a click that opened no dialog fails here
        // and not in a later comparison.
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<SettingsFixture>();
        // Copied into the lambda below, because the factory is called after init() has returned.
        const QString folder = autostart.filePath(QStringLiteral("autostart"));
        // The program path holds a blank and double quotes, so the entry is written from a path
        // that needs quoting.
        f->container->overrideWithValue(desktop::startupEntryFactoryProvider, desktop::StartupEntryFactory([folder] {
                                            return std::make_shared<desktop::AutostartFileEntry>(
                                                QStringLiteral("/opt/My \"Apps\"/tessaryn"), folder);
                                        }));
    }
    void cleanup()
    {
        // The fixture goes first, so no page is left using the file when it is removed. A file
        // left behind would turn the switch on at the start of the next test, where
        // startAtLoginWritesTheAutostartFile() expects it off. Removing a file that is not there
        // just returns false.
        f.reset();
        QFile::remove(autostart.filePath(QStringLiteral("autostart/tessaryn.desktop")));
    }

    // Before a value comes the controls show their defaults and the weighting waits for its
    // object, with no error shown.
    void readsThatLagLeaveTheDefaults()
    {
        // Does not use open(), which would wait for the weights editor and so sit through the very
        // delay under test.
        f->signIn();
        // The delays are set before the tab is shown, so they catch the first reads. 800 ms leaves
        // room to look at the page in between.
        f->server->setDelay("GET", QStringLiteral("/api/v1/matching/weights"), std::chrono::milliseconds(800));
        f->server->setDelay("GET", QStringLiteral("/api/v1/settings/tracking"), std::chrono::milliseconds(800));
        // 365 differs from the default of 60, so the text at the end can only come from the
        // engine's answer.
        f->profileSettings().tracking = {{"auto_archive_days", 365}};
        QVERIFY(f->show(kit::locations::settings(1)));
        // The network read is not delayed. Its editor shows that the page is up and taking answers
        // while the other two reads are still out.
        QVERIFY(waitUntil([&] { return tab()->networkEditor() != nullptr; }));
        QVERIFY(!tab()->weightsEditor());
        QVERIFY(!tab()->findChild<QWidget *>(QStringLiteral("weightsSection"))->isVisible());
        QCOMPARE(tab()->autoArchiveBox()->currentText(), QStringLiteral("after 60 days"));
        QVERIFY(tab()->findChildren<kit::ErrorState *>().isEmpty());
        QVERIFY(waitUntil([&] { return tab()->weightsEditor() != nullptr; }));
        QVERIFY(tab()->findChild<QWidget *>(QStringLiteral("weightsSection"))->isVisible());
        QVERIFY(waitUntil([&] { return tab()->autoArchiveBox()->currentText() == QStringLiteral("after 365 days"); }));
    }

    // A read that fails shows its error with Retry in its own card, in place of the controls
    // it fills, and leaves the other cards alone; Retry reads again and brings the card back.
    void failedReadShowsItsErrorInItsCard_data()
    {
        // The path after the API prefix. It picks the read that fails, the counter to watch and
        // the card to look at.
        QTest::addColumn<QString>("route");
        QTest::newRow("notification kinds") << "/notifications/preferences";
        QTest::newRow("archiving") << "/settings/tracking";
        QTest::newRow("score weights") << "/matching/weights";
        QTest::newRow("network") << "/settings/network";
    }
    void failedReadShowsItsErrorInItsCard()
    {
        QFETCH(QString, route);
        f->signIn();
        f->profileSettings().tracking = {{"auto_archive_days", 365}};
        // Set after signing in and before the tab is shown, so it meets the first read of the
        // route. It answers one request only, which is why Retry succeeds without the fault being
        // cleared.
        enginedouble::Fault fault;
        fault.status = 503;
        fault.code = QStringLiteral("engine_busy");
        fault.detail = QStringLiteral("moteur occupé");
        f->server->setFault("GET", QLatin1String(enginedouble::kApiPrefix) + route, fault);
        QVERIFY(f->show(kit::locations::settings(1)));
        // The error held by the card that a route fills, or null when that card has none. A route
        // matching none of the tests is the network one.
        const auto failureOf = [&](const QString &r) -> kit::ErrorState * {
            if (r.startsWith(QLatin1String("/notifications")))
                return tab()->notificationsFailure();
            if (r == QLatin1String("/settings/tracking"))
                return tab()->trackingFailure();
            if (r == QLatin1String("/matching/weights"))
                return tab()->weightsFailure();
            return tab()->networkFailure();
        };
        // Tells whether the card's controls are back. For archiving, visibility alone would prove
        // little, since the box shows 60 days before any value comes; the text must be the stored
        // 365.
        const auto shownAgain = [&] {
            if (route.startsWith(QLatin1String("/notifications")))
                return !tab()->shownKinds().isEmpty() && tab()->remindersRow()->isVisible();
            if (route == QLatin1String("/settings/tracking"))
                return tab()->autoArchiveBox()->isVisible()
                       && tab()->autoArchiveBox()->currentText() == QStringLiteral("after 365 days");
            if (route == QLatin1String("/matching/weights"))
                return tab()->weightsEditor() && tab()->weightsEditor()->isVisible();
            return tab()->networkEditor() && tab()->networkEditor()->isVisible();
        };
        QVERIFY(waitUntil([&] { return failureOf(route) && failureOf(route)->isVisible(); }));
        // The other cards are awaited, not checked once, because their reads finish in no fixed
        // order.
        for (const QString other : {"/notifications/preferences", "/settings/tracking", "/matching/weights", "/settings/network"})
            if (other != route)
                QVERIFY(waitUntil([&] { return !failureOf(other); }));
        QVERIFY(!shownAgain());
        kit::ErrorState *failure = failureOf(route);
        // The catalogue's text for the code, not the engine's own words.
        QCOMPARE(failure->message(), QStringLiteral("The local engine is busy. Try again in a moment."));
        QVERIFY(failure->retryButton()->isVisible());
        // The failed read is already in this count, so Retry must bring it to exactly one more.
        const int reads = f->count("GET", route);

        QTest::mouseClick(failure->retryButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->count("GET", route) == reads + 1; }));
        // Both halves are needed: the error must be gone and the controls must stand in its place
        // with their value.
        QVERIFY(waitUntil([&] { return !failureOf(route) && shownAgain(); }));
    }

    // An answer that cannot be read is an error with Retry, never weights of 0.00 or an empty
    // list of kinds taken for the engine's word.
    void unreadableAnswerIsAnErrorWithRetry_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("body");
        // The two bodies fail at different points: the first is valid JSON of the wrong shape, the
        // second cannot be parsed at all.
        QTest::newRow("weights as a list") << "/matching/weights" << QByteArray("[0.5, 0.25]");
        QTest::newRow("kinds not JSON") << "/notifications/preferences" << QByteArray("<html>proxy error</html>");
    }
    void unreadableAnswerIsAnErrorWithRetry()
    {
        QFETCH(QString, route);
        QFETCH(QByteArray, body);
        f->signIn();
        // Shared because the handler outlives this statement inside the server and must keep its
        // state from one request to the next.
        auto unreadable = std::make_shared<bool>(true);
        const bool weights = route == QLatin1String("/matching/weights");
        f->server->route("GET", QLatin1String(enginedouble::kApiPrefix) + route, [unreadable, body, weights](const enginedouble::Request &) {
            enginedouble::Response r;
            r.body = body;
            // exchange() returns the old value and stores false. The first request sees true and
            // gets the unreadable body; the next, made by Retry, sees false and gets a good answer
            // for its route.
            if (!std::exchange(*unreadable, false))
                r = enginedouble::Response::json(weights ? bj::value(bj::object{{"skills", 0.35}})
                                                         : bj::value(bj::object{{"items", items({{"deadline", true}})}}));
            return r;
        });
        QVERIFY(f->show(kit::locations::settings(1)));
        const auto failure = [&] { return weights ? tab()->weightsFailure() : tab()->notificationsFailure(); };
        QVERIFY(waitUntil([&] { return failure() != nullptr; }));
        QCOMPARE(failure()->message(), QStringLiteral("The local engine's answer could not be read. Try again; if it keeps "
                                                      "happening, export the logs from Settings \u203A Maintenance."));
        // Each of these two lines binds only its own row and holds trivially for the other, whose
        // card has been filled normally.
        QVERIFY(!tab()->weightsEditor() || !weights);
        QVERIFY(tab()->shownKinds().isEmpty() || weights);

        QTest::mouseClick(failure()->retryButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !failure(); }));
        if (weights) {
            QVERIFY(waitUntil([&] { return tab()->weightsEditor() != nullptr; }));
            // 0.35 comes only from the second answer, so the editor was built from what Retry
            // read.
            QCOMPARE(tab()->weightsEditor()->valueLabel(QStringLiteral("skills"))->text(), QStringLiteral("0.35"));
        } else {
            QVERIFY(waitUntil([&] { return tab()->shownKinds() == QStringList{QStringLiteral("deadline")}; }));
        }
    }

    // The engine's order; a kind the tab does not know is not shown.
    void kindsInTheEnginesOrder()
    {
        // weekly_digest sits in the middle on purpose: when it is left out, the kinds around it
        // must keep their order and their own switch states.
        f->profileSettings().notificationItems =
            items({{"deadline", true}, {"weekly_digest", true}, {"new_opportunities", false}, {"monitor_failed", true}});
        open();
        QCOMPARE(tab()->shownKinds(), (QStringList{"deadline", "new_opportunities", "monitor_failed"}));
        QVERIFY(tab()->kindSwitch("deadline")->isChecked());
        QVERIFY(!tab()->kindSwitch("new_opportunities")->isChecked());
        QCOMPARE(tab()->kindSwitch("deadline")->accessibleName(), QStringLiteral("Deadline reminders"));
    }

    // Follows one switch through its full path: the click sends the new state, the preferences are
    // read again, and the switch then shows what that read returned.
    void kindSwitchSendsThenReadsAgain()
    {
        open();
        const int reads = f->count("GET", "/notifications/preferences");
        QTest::mouseClick(tab()->kindSwitch("deadline"), Qt::LeftButton);
        // The read comes after the write, so once it is counted the PUT body can be looked at
        // without another wait.
        QVERIFY(waitUntil([&] { return f->count("GET", "/notifications/preferences") == reads + 1; }));
        // The body holds only the new state; the kind is named by the path.
        QCOMPARE(f->bodies("PUT", "/notifications/preferences/deadline"),
                 std::vector<bj::value>{bj::parse(R"({"enabled":false})")});
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->text() == QStringLiteral("Changes saved"); }));
        QVERIFY(!tab()->kindSwitch("deadline")->isChecked());
    }

    // The kind reaches the engine as one path segment, whatever it holds.
    void kindIsOnePathSegment()
    {
        // Calls the API function directly, as no switch on the tab would carry such a kind.
        f->signIn();
        // Left unescaped, the question mark would start a query and the hash a fragment, and the
        // engine would see only the first part of the kind.
        const QString kind = QStringLiteral("x y?z#w");
        // The call is expected to fail, as the double has no such kind, but the request has still
        // been recorded and can be examined.
        QVERIFY_THROWS_EXCEPTION(engine::ApiException, testing::run(api::updateNotificationKindEnabled(f->client(), kind, true)));
        const auto &last = f->server->requests().back();
        QCOMPARE(last.path, QStringLiteral("/api/v1/notifications/preferences/") + kind);
        // An empty query shows that the question mark stayed inside the path.
        QVERIFY(last.query.isEmpty());
        QCOMPARE(last.method, QByteArray("PUT"));
    }

    void reminderOffsets_data()
    {
        QTest::addColumn<std::optional<QString>>("typed"); // none: Cancel
        QTest::addColumn<QString>("sent");                 // empty: nothing sent
        using T = std::optional<QString>;
        // Empty pieces between separators are skipped, so the two commas after 3 do not add an
        // offset or cause a refusal.
        QTest::newRow("commas and blanks in any mix") << T("14, 7 ,3,,1") << R"({"offsets":[14,7,3,1]})";
        // 010 must give 10 and not the octal 8, while the 0x prefix in the next row is honoured
        // and gives 16.
        QTest::newRow("leading zero is decimal") << T("010") << R"({"offsets":[10]})";
        QTest::newRow("hexadecimal") << T("0x10") << R"({"offsets":[16]})";
        QTest::newRow("semicolon refused") << T("5;6") << "";
        // One bad piece refuses the whole text: the valid 5 is not sent on its own.
        QTest::newRow("letter refused") << T("5, a") << "";
        QTest::newRow("empty clears") << T("") << R"({"offsets":[]})";
        // Numbers below one are read without complaint and then left out, unlike letters, which
        // are refused. A blank separates as a comma does, and the sign in +4 is accepted, leaving
        // 2 and 4.
        QTest::newRow("zero and negatives dropped") << T("-3, 0 2 +4") << R"({"offsets":[2,4]})";
        QTest::newRow("cancel") << T() << "";
    }
    void reminderOffsets()
    {
        QFETCH(std::optional<QString>, typed);
        QFETCH(QString, sent);
        open();
        // Fixes the starting list, so the unchanged text checked after a refusal or Cancel means
        // something.
        QCOMPARE(tab()->remindersRow()->text(), QStringLiteral("14 days before, 7 days before, 3 days before, 1 day before"));
        editReminders(typed);
        // An empty expectation covers both refusals and Cancel. There is nothing to wait for then,
        // so the test lets some time pass and checks that no request was made.
        if (sent.isEmpty())
            QTest::qWait(100); // time for a request that should not come
        else
            QVERIFY(waitUntil([&] { return f->count("PUT", "/notifications/reminder-offsets") == 1; }));
        const auto puts = f->bodies("PUT", "/notifications/reminder-offsets");
        if (sent.isEmpty()) {
            QVERIFY(puts.empty());
            QCOMPARE(tab()->remindersRow()->text(), QStringLiteral("14 days before, 7 days before, 3 days before, 1 day before"));
            return;
        }
        QCOMPARE(puts, std::vector<bj::value>{bj::parse(sent.toStdString())});
        // Shown as the engine holds them once read again.
        QStringList expected;
        const bj::value body = bj::parse(sent.toStdString());
        // The expected text is built from the body that was sent, with the singular for 1:
        // [14,7,3,1] ends in "1 day before".
        for (const auto &n : body.at("offsets").as_array())
            expected << QString::number(n.as_int64()) + (n.as_int64() == 1 ? QStringLiteral(" day before") : QStringLiteral(" days before"));
        QVERIFY(waitUntil([&] { return tab()->remindersRow()->text() == expected.join(QStringLiteral(", ")); }));
    }

    // Offsets the engine holds below one day are not shown: no "J--3" in French, no
    // "-3 days before" in English; each language writes the offsets its own way.
    void offsetsBelowOneDayAreNotShown()
    {
        // Set on every kind the double holds, whichever one the row takes its offsets from.
        // Besides 0 and -3, the list has 2.5 and a text, which are not whole numbers and must drop
        // out too.
        for (auto &item : f->profileSettings().notificationItems)
            item.as_object()["reminder_offsets"] = bj::array{14, 7, 0, -3, 2.5, "x"};
        open();
        QCOMPARE(tab()->remindersRow()->text(), QStringLiteral("14 days before, 7 days before"));
        text::Localization::instance().setLanguage(text::Language::French);
        // Compared with no wait: the row is rewritten from the offsets it holds when the language
        // changes.
        QCOMPARE(tab()->remindersRow()->text(), QStringLiteral("J-14, J-7"));
        text::Localization::instance().setLanguage(text::Language::English);
        f->answerNextDialog([](QDialog *d) {
            // The dialog starts from the same filtered list, as plain numbers in the form it
            // accepts back, so saving it unchanged would not be refused.
            QCOMPARE(qobject_cast<kit::TextEntryDialog *>(d)->field()->text(), QStringLiteral("14, 7"));
            d->reject();
        });
        QTest::mouseClick(tab()->editRemindersButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }));
    }

    // 45 is not one of the standard choices, so the box has to carry an extra entry to show it.
    // Once "never" is stored and read again, that entry is gone and the box is back to six.
    void autoArchive()
    {
        f->profileSettings().tracking = {{"auto_archive_days", 45}};
        open();
        QComboBox *box = tab()->autoArchiveBox();
        QVERIFY(waitUntil([&] { return box->currentText() == QStringLiteral("after 45 days"); }));
        QCOMPARE(box->itemText(0), QStringLiteral("never"));
        box->setCurrentIndex(0);
        // Qt emits activated only when a user picks an entry, not for setCurrentIndex(), so the
        // test emits it itself.
        emit box->activated(0);
        QVERIFY(waitUntil([&] { return f->count("PUT", "/settings/tracking") == 1; }));
        // "never" travels as 0 days.
        QCOMPARE(f->bodies("PUT", "/settings/tracking")[0], bj::parse(R"({"auto_archive_days":0})"));
        QVERIFY(waitUntil([&] { return box->count() == 6 && box->currentText() == QStringLiteral("never"); }));
    }

    void autoArchiveLabels_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("fr");
        QTest::addColumn<QString>("en");
        QTest::newRow("never") << qint64(0) << "jamais" << "never";
        // One day needs its own wording in both languages; 0 is written as a word, not as a number
        // of days.
        QTest::newRow("one day") << qint64(1) << "après 1 jour" << "after 1 day";
        QTest::newRow("a year") << qint64(365) << "après 365 jours" << "after 365 days";
    }
    void autoArchiveLabels()
    {
        QFETCH(qint64, days);
        QFETCH(QString, fr);
        QFETCH(QString, en);
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(autoArchiveLabel(days), fr);
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(autoArchiveLabel(days), en);
        // 60 is already among the choices, so it is not added a second time and the list stays
        // sorted at six entries.
        QCOMPARE(autoArchiveChoices(60), (std::vector<std::int64_t>{0, 30, 60, 90, 180, 365}));
    }

    // Untouched weights go back exactly, unknown keys too; a moved one takes the slider's value.
    void weightsKeepWhatWasNotMoved()
    {
        // The values are picked to lie off the slider's grid or outside its range, and custom_key
        // has no slider. Saving must still return each one that was not moved exactly as it came.
        f->profileSettings().weights = {{"skills", 0.33},  {"education", 1.4}, {"experience", 0.2},
                                        {"custom_key", 0.7}, {"location", -0.5}};
        open();
        ScoreWeightsEditor *editor = tab()->weightsEditor();
        // The slider has 20 steps for weights from 0 to 1, so one step is 0.05. 0.33 * 20 = 6.6
        // lands on step 7, which alone would mean 0.35; the label keeps the true 0.33.
        QCOMPARE(editor->slider("skills")->value(), 7);
        QCOMPARE(editor->valueLabel("skills")->text(), QStringLiteral("0.33"));
        QCOMPARE(editor->slider("education")->value(), 20); // shown at the end of the range
        // -0.5 lies below the range, so the slider rests at 0, while the stored value is what goes
        // back.
        QCOMPARE(editor->slider("location")->value(), 0);
        QCOMPARE(editor->slider("deadline")->value(), 0);   // missing: 0
        // Step 10 * 0.05 = 0.50. This is the only weight changed, so only experience differs in
        // the body.
        editor->slider("experience")->setValue(10);
        QCOMPARE(editor->valueLabel("experience")->text(), QStringLiteral("0.50"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->count("PUT", "/matching/weights") == 1; }));
        // Objects are compared by key and value whatever their order. deadline, which was missing,
        // is not added to the body, although its slider shows 0.
        QCOMPARE(f->bodies("PUT", "/matching/weights")[0],
                 bj::parse(R"({"skills":0.33,"education":1.4,"experience":0.5,"custom_key":0.7,"location":-0.5})"));
    }

    void network_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("proxy");
        // One slider step is 5 MB, so moving to 20 gives 100 MB, and the last step, 100, gives 500
        // MB.
        QTest::addColumn<int>("moveTo"); // slider position; -1: untouched
        QTest::addColumn<QString>("sent");
        QTest::newRow("blank proxy is null") << R"({"proxy_url":"http://p:3128","data_saver":true,"max_mb_per_search":50})"
                                             << "   " << -1
                                             << R"({"proxy_url":null,"data_saver":true,"max_mb_per_search":50})";
        QTest::newRow("trimmed proxy") << R"({"proxy_url":null,"data_saver":false,"max_mb_per_search":50})"
                                       << " http://p:3128 " << -1
                                       << R"({"proxy_url":"http://p:3128","data_saver":false,"max_mb_per_search":50})";
        // 1000 lies beyond the slider's 500 MB end. It has to come back as 1000, so Save cannot
        // simply read the slider when it was not moved.
        QTest::newRow("limit above the range kept") << R"({"proxy_url":null,"data_saver":false,"max_mb_per_search":1000})"
                                                    << "" << -1
                                                    << R"({"proxy_url":null,"data_saver":false,"max_mb_per_search":1000})";
        // The limit goes out as a whole number, rounded: 72.6 becomes 73, not 72 and not the
        // slider's nearest step.
        QTest::newRow("fractional limit sent whole") << R"({"proxy_url":null,"data_saver":false,"max_mb_per_search":72.6})"
                                                     << "" << -1
                                                     << R"({"proxy_url":null,"data_saver":false,"max_mb_per_search":73})";
        QTest::newRow("moved limit") << R"({"proxy_url":null,"data_saver":false,"max_mb_per_search":1000})" << "" << 20
                                     << R"({"proxy_url":null,"data_saver":false,"max_mb_per_search":100})";
        // Missing fields are filled in on saving: the switch goes out as false and the limit as
        // 50.
        QTest::newRow("missing limit is 50") << R"({"proxy_url":null})" << "" << -1
                                             << R"({"proxy_url":null,"data_saver":false,"max_mb_per_search":50})";
    }
    void network()
    {
        QFETCH(QString, stored);
        QFETCH(QString, proxy);
        QFETCH(int, moveTo);
        QFETCH(QString, sent);
        f->profileSettings().network = bj::parse(stored.toStdString()).as_object();
        open();
        NetworkSettingsEditor *editor = tab()->networkEditor();
        // An empty column leaves the field as loaded. The row that clears the proxy therefore
        // types blanks, which are trimmed away and sent as null.
        if (!proxy.isEmpty())
            editor->proxyField()->setText(proxy);
        if (moveTo >= 0)
            editor->limitSlider()->setValue(moveTo);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->count("PUT", "/settings/network") == 1; }));
        QCOMPARE(f->bodies("PUT", "/settings/network")[0], bj::parse(sent.toStdString()));
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->text() == QStringLiteral("Changes saved"); }));
    }

    // The slider can only rest at its end, so the label has to be written from the stored limit;
    // taken from the slider it would say 500 MB.
    void limitAboveTheRangeIsShownAsItIs()
    {
        f->profileSettings().network = {{"proxy_url", nullptr}, {"data_saver", false}, {"max_mb_per_search", 1000}};
        open();
        QCOMPARE(tab()->networkEditor()->limitSlider()->value(), 100); // 500 MB, the end of the range
        QCOMPARE(tab()->networkEditor()->limitLabel()->text(), QStringLiteral("Maximum data per search: 1000 MB"));
    }

    void closeToTrayIsLocal()
    {
        open();
        QVERIFY(tab()->closeToTraySwitch()->isChecked());
        // Counts requests of all kinds, since the switch must cause none, neither a write nor a
        // read.
        const int requests = int(f->server->requests().size());
        QTest::mouseClick(tab()->closeToTraySwitch(), Qt::LeftButton);
        // Checked straight after the click: the setting changes at once, with no engine answer to
        // wait for.
        QVERIFY(!f->settings().closeToTray);
        QTest::qWait(50);
        QCOMPARE(int(f->server->requests().size()), requests);
    }

    // The real autostart file: on makes it, off removes it, and the switch shows the file.
    void startAtLoginWritesTheAutostartFile()
    {
        open();
        const QString file = autostart.filePath(QStringLiteral("autostart/tessaryn.desktop"));
        QVERIFY(!tab()->startAtLoginSwitch()->isChecked());
        QTest::mouseClick(tab()->startAtLoginSwitch(), Qt::LeftButton);
        // The file itself is awaited before the message, so "Changes saved" is not taken as proof
        // that it was written.
        QVERIFY(waitUntil([&] { return QFile::exists(file); }));
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->text() == QStringLiteral("Changes saved"); }));
        QVERIFY(tab()->startAtLoginSwitch()->isChecked());
        QTest::mouseClick(tab()->startAtLoginSwitch(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !QFile::exists(file); }));
        // The switch is awaited separately, because it follows the entry being read again and that
        // may come after the file has gone.
        QVERIFY(waitUntil([&] { return !tab()->startAtLoginSwitch()->isChecked(); }));
    }

    // A refused change is told, and the switch, read again, shows what is held.
    void refusedStartAtLoginChange_data()
    {
        // Serves as both the starting state and the expected end state, since a refused change
        // leaves the entry as it was.
        QTest::addColumn<bool>("present");
        QTest::newRow("turning off fails: stays on") << true;
        QTest::newRow("turning on fails: stays off") << false;
    }
    void refusedStartAtLoginChange()
    {
        QFETCH(bool, present);
        useScriptedEntry();
        entry->present = present;
        entry->refuse = true;
        open();
        // The click reverses what the switch shows, so the entry's state must have arrived first;
        // otherwise the wrong change would be asked for.
        QVERIFY(waitUntil([&] { return tab()->startAtLoginSwitch()->isChecked() == present; }));
        QTest::mouseClick(tab()->startAtLoginSwitch(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        // The user gets the general error text; the reason carried by ProcessError is not shown.
        QCOMPARE(snackbar()->text(), kit::genericErrorText(text::current()));
        QCOMPARE(entry->changes, 1);
        // The click had already flipped the switch, so this state returns only if the tab reads
        // the entry again after the refusal.
        QVERIFY(waitUntil([&] { return tab()->startAtLoginSwitch()->isChecked() == present; }));
    }

    // A refused write: the catalogue's text, then the control shows the engine's value again.
    void refusedWriteShowsTheEnginesValue_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("notification kind") << "/notifications/preferences/deadline";
        QTest::newRow("reminder offsets") << "/notifications/reminder-offsets";
        QTest::newRow("auto-archive") << "/settings/tracking";
        QTest::newRow("weights") << "/matching/weights";
        QTest::newRow("network") << "/settings/network";
    }
    void refusedWriteShowsTheEnginesValue()
    {
        QFETCH(QString, route);
        // The tab is opened before the fault is set, so the page starts from good values, and the
        // fault is tied to PUT, so the read that follows is answered normally.
        open();
        enginedouble::Fault fault;
        fault.status = 503;
        fault.code = QStringLiteral("engine_busy");
        fault.detail = QStringLiteral("busy");
        f->server->setFault("PUT", QLatin1String(enginedouble::kApiPrefix) + route, fault);
        // Adds up the reads of all four cards. A total of exactly one more then means that a
        // refused write reads something again, but not the whole page.
        const auto reads = [&] {
            return f->count("GET", "/notifications/preferences") + f->count("GET", "/settings/tracking")
                   + f->count("GET", "/matching/weights") + f->count("GET", "/settings/network");
        };
        const int before = reads();
        if (route.endsWith("deadline")) {
            QTest::mouseClick(tab()->kindSwitch("deadline"), Qt::LeftButton);
        } else if (route.endsWith("offsets")) {
            editReminders(QStringLiteral("2"));
        } else if (route.endsWith("tracking")) {
            // Index 0 is "never". The signal alone stands for the user's pick, without moving the
            // box first.
            emit tab()->autoArchiveBox()->activated(0);
        } else if (route.endsWith("weights")) {
            // Moved so that the body differs from what is stored; the network case below saves
            // without a change, as Save sends in that case too.
            tab()->weightsEditor()->slider("skills")->setValue(1);
            QTest::mouseClick(tab()->weightsEditor()->saveButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(tab()->networkEditor()->saveButton(), Qt::LeftButton);
        }
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        // Has the same code, status and detail as the fault, so the expected text comes from the
        // same lookup the tab's error goes through.
        engine::ApiException busy(QStringLiteral("engine_busy"), 503, QStringLiteral("busy"));
        QCOMPARE(snackbar()->text(), kit::errorText(text::current(), std::make_exception_ptr(busy)));
        QVERIFY(waitUntil([&] { return reads() == before + 1; }));
        // What the engine holds is shown again.
        QVERIFY(waitUntil([&] {
            return tab()->kindSwitch("deadline")->isChecked()
                   && tab()->remindersRow()->text() == QStringLiteral("14 days before, 7 days before, 3 days before, 1 day before")
                   && tab()->autoArchiveBox()->currentText() == QStringLiteral("after 60 days");
        }));
    }
};

QTEST_MAIN(TestPreferencesTab)
#include "tst_preferences_tab.moc"
