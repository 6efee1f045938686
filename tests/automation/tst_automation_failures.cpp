// Each engine call of the automation screen not failed elsewhere made to fail once, in
// French: a tab whose read fails shows its error panel with Retry (which then reads again);
// a mode action, the CV picker and the sending account's save and removal say the
// catalogue's text, leave the mode as it was and keep what was typed into the form.
#include "automation/automation_overview_tab.h"
#include "automation/automation_rules_tab.h"
#include "automation/smtp_account_tab.h"

#include "kit/forms/form_field.h"

#include "automation_fixture.h"
#include "failed_calls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace tsy;
using namespace tsy::automation;
using tsy::testing::AutomationFixture;
using tsy::testing::Fault;
using tsy::testing::waitUntil;
namespace json = boost::json;

namespace {

// The order matters: once the two read steps have returned, the test sends every step up to pickCv
// to the overview branch and the ones after it to the account branch. A new overview step belongs
// before pickCv, a new account step after it.
enum class Step { rulesRead, smtpRead, pause, resume, disable, confirmProfile, pickCv, smtpSave, smtpRemove };

} // namespace

// Lets a Step travel through the data table, whose cells are QVariants. It has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestAutomationFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<AutomationFixture> f;
    QString secondCv;

    // Null when the current page has no such field. The callers use the result at once, so the
    // account tab must already be on screen.
    QLineEdit *edit(const char *name) { return f->find<QLineEdit>(QString::fromLatin1(name)); }
    // Types with key events rather than setText, so the field sees a user's edit and emits
    // textEdited. Selecting all and pressing Backspace first clears what the field held.
    void retype(QLineEdit *into, const QString &text)
    {
        into->setFocus();
        into->selectAll();
        QTest::keyClick(into, Qt::Key_Backspace);
        QTest::keyClicks(into, text);
    }
    // The screen shown afresh on `tab`, so that its reads are made again.
    QWidget *reopen(int tab)
    {
        // Null here or from open means a page did not show; callers wrap the result in QVERIFY.
        if (!f->show(kit::locations::cvDocuments()))
            return nullptr;
        return f->open(tab);
    }
    // A snapshot of the form in a fixed order, compared before and after a failed call. The
    // password is not part of it.
    QStringList accountFields()
    {
        QStringList texts;
        for (const char *name : {"smtpHost", "smtpPort", "smtpUsername", "smtpFromEmail", "smtpFromName"})
            texts << edit(name)->text();
        return texts;
    }

private Q_SLOTS:
    // One fixture serves all the rows, so what a row leaves in the double is still there for the
    // next.
    void initTestCase()
    {
        f = std::make_unique<AutomationFixture>();
        f->addCv(QStringLiteral("CV one"));
        secondCv = f->addCv(QStringLiteral("CV two"));
        // The button labels awaited below, such as "Reprendre", are the French ones and depend on
        // this.
        text::Localization::instance().setLanguage(text::Language::French);
    }
    void cleanupTestCase() { f.reset(); }
    void init()
    {
        // The fixture keeps a snackbar up for 60 seconds, so the previous row's message would
        // still be there and could pass for this row's. Deleting null does nothing.
        if (f->window)
            delete kit::Snackbar::shownIn(f->window);
    }

    void aFailedCallLeavesTheModeAndTheFormAsTheyWere_data()
    {
        testing::failedCallColumns<Step>();
        QTest::addColumn<QString>("status"); // what the status answers, for the overview's rows
        QTest::newRow("GET automation rules") << "GET" << "/automation/rules" << Fault::internal << Step::rulesRead << "";
        QTest::newRow("GET smtp") << "GET" << "/smtp" << Fault::busy << Step::smtpRead << "";
        QTest::newRow("POST pause") << "POST" << "/automation/pause" << Fault::internal << Step::pause << R"({"enabled":true})";
        // Same method and path as the row above; only paused in the status makes the button offer
        // to resume.
        QTest::newRow("POST pause (resume)") << "POST" << "/automation/pause" << Fault::conflict << Step::resume
                                             << R"({"enabled":true,"paused":true})";
        QTest::newRow("POST disable") << "POST" << "/automation/disable" << Fault::busy << Step::disable << R"({"enabled":true})";
        QTest::newRow("POST validate-profile") << "POST" << "/automation/validate-profile" << Fault::internal
                                               << Step::confirmProfile << "{}";
        QTest::newRow("PUT automation rules (the CV)") << "PUT" << "/automation/rules" << Fault::conflict << Step::pickCv << "{}";
        QTest::newRow("PUT smtp (save)") << "PUT" << "/smtp" << Fault::internal << Step::smtpSave << "";
        QTest::newRow("DELETE smtp") << "DELETE" << "/smtp" << Fault::busy << Step::smtpRemove << "";
    }
    void aFailedCallLeavesTheModeAndTheFormAsTheyWere()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        QFETCH(QString, status);
        const auto toldWrite = [&] { return testing::toldWriteError(f->window, fault); };

        if (step == Step::rulesRead || step == Step::smtpRead) {
            // Armed before the tab opens, because opening it is what makes the read.
            testing::failOnce(*f->server, method, path, fault);
            QVERIFY(reopen(step == Step::rulesRead ? AutomationScreen::rules : AutomationScreen::account));
            // Uses page and not tab, since tab waits for data or an empty view and would give null
            // on an error panel. The cast gives the two branches a common type.
            QWidget *tab = step == Step::rulesRead ? static_cast<QWidget *>(f->page<AutomationRulesTab>())
                                                   : f->page<SmtpAccountTab>();
            QVERIFY(tab);
            QVERIFY2(waitUntil([&] { return testing::showsReadError(tab, fault); }), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            testing::shownErrorState(tab)->retryButton()->click();
            // The fault was spent on the first read, so the one made by Retry succeeds and tab
            // finds the content shown.
            QVERIFY(step == Step::rulesRead ? f->tab<AutomationRulesTab>() != nullptr : f->tab<SmtpAccountTab>() != nullptr);
            return;
        }

        if (step <= Step::pickCv) {
            // Set before reopening, so that the overview reads this status. Every row that gets
            // here must carry a JSON object, at least {}, as an empty text would make the parse
            // throw.
            f->store().statusOverride = json::parse(status.toStdString()).as_object();
            QVERIFY(reopen(AutomationScreen::overview));
            QVERIFY(f->tab<AutomationOverviewTab>());
            // Taken before the failing call, to be compared with the store once it has failed.
            const bool enabled = f->store().enabled(), paused = f->store().paused();
            if (step == Step::pickCv) {
                testing::failOnce(*f->server, method, path, fault);
                QComboBox *combo = nullptr;
                QVERIFY(waitUntil([&] { return (combo = f->find<QComboBox>(QStringLiteral("automationCv"))) != nullptr; }));
                const int was = combo->currentIndex();
                // A copy of the whole rules, so that a change to any part of them shows in the
                // comparison below.
                const json::value rules = f->store().rules();
                combo->setCurrentIndex(1);
                // setCurrentIndex alone does not emit activated, which a combo box keeps for a
                // user's choice, so the test emits it itself.
                emit combo->activated(1);
                QVERIFY2(toldWrite(), testing::toldText(f->window));
                QVERIFY(waitUntil([&] {
                    // Looked up again on each try, as the picker may have been rebuilt since and
                    // the earlier pointer would then dangle.
                    auto *c = f->find<QComboBox>(QStringLiteral("automationCv"));
                    return c && c->currentIndex() == was;
                }));
                QCOMPARE(json::value(f->store().rules()), rules);
            } else {
                // Pausing and resuming share one button, told apart by its label.
                const QString name = step == Step::disable          ? QStringLiteral("disableAutomation")
                                     : step == Step::confirmProfile ? QStringLiteral("confirmProfile")
                                                                    : QStringLiteral("pauseAutomation");
                testing::failOnce(*f->server, method, path, fault); // runs the loop: the buttons may be made again
                // The label the status calls for: the one shown before may still be there at first.
                const QString label = step == Step::resume ? QStringLiteral("Reprendre")
                                      : step == Step::pause ? QStringLiteral("Mettre en pause")
                                                            : QString();
                QPushButton *button = nullptr;
                QVERIFY(waitUntil([&] {
                    // An empty label accepts any text, as for disable and confirmProfile; the
                    // resume row goes on only once the button reads "Reprendre".
                    return (button = f->find<QPushButton>(name)) && button->isEnabled() && (label.isEmpty() || button->text() == label);
                }));
                const QString shown = button->text();
                button->click();
                QVERIFY2(toldWrite(), testing::toldText(f->window));
                // The button comes back as it was: the mode did not change.
                QVERIFY(waitUntil([&] {
                    // Found by name again because the clicked button may have been replaced; the
                    // same text as before the click means the same action is on offer.
                    auto *again = f->find<QPushButton>(name);
                    return again && again->isEnabled() && again->text() == shown;
                }));
            }
            QCOMPARE(f->store().enabled(), enabled);
            QCOMPARE(f->store().paused(), paused);
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            return;
        }

        auto *tab = f->page<SmtpAccountTab>();
        // The removal row can carry on from the tab the save row left open. Otherwise the tab is
        // opened afresh and its content awaited.
        if (!tab || !tab->isVisible()) {
            QVERIFY(reopen(AutomationScreen::account));
            tab = f->tab<SmtpAccountTab>();
        }
        QVERIFY(tab);
        if (step == Step::smtpSave) {
            retype(edit("smtpHost"), QStringLiteral("smtp.lyon.example"));
            retype(edit("smtpPort"), QStringLiteral("2525"));
            retype(edit("smtpUsername"), QStringLiteral("ada"));
            retype(edit("smtpFromEmail"), QStringLiteral("ada@example.org"));
            retype(edit("smtpFromName"), QStringLiteral("Ada L."));
            retype(edit("smtpPassword"), QStringLiteral("secret"));
            const QStringList typed = accountFields();
            testing::failOnce(*f->server, method, path, fault);
            tab->saveButton()->click();
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            // Waits until the failed save is over and the button usable again, so the fields are
            // compared in their final state.
            QVERIFY(waitUntil([&] { return !tab->busy() && tab->saveButton()->isEnabled(); }));
            QCOMPARE(accountFields(), typed);
            // The typed host is absent from the store, so the refused save left nothing of it
            // there.
            QVERIFY(!QString::fromStdString(json::serialize(f->store().smtp())).contains(QStringLiteral("smtp.lyon.example")));
            // Saved for the next row, which removes it.
            tab->saveButton()->click();
            // The second click meets no fault and sends the form without retyping. The remove
            // button showing is the sign that the account is now held.
            QVERIFY(waitUntil([&] { return tab->removeButton()->isVisible() && !tab->busy(); }));
        } else {
            QVERIFY(waitUntil([&] { return tab->removeButton()->isVisible() && tab->removeButton()->isEnabled(); }));
            const QStringList shown = accountFields();
            // Set up before the click, so that the confirmation it raises gets its answer.
            f->answerNextConfirm(true);
            testing::failOnce(*f->server, method, path, fault);
            tab->removeButton()->click();
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QVERIFY(waitUntil([&] { return !tab->busy() && tab->removeButton()->isEnabled(); }));
            // After the refused removal the form still shows the account, and the button to remove
            // it stays.
            QCOMPARE(accountFields(), shown);
            QVERIFY(tab->removeButton()->isVisible());
        }
        QVERIFY(!testing::engineWordsShownRaw(f->window));
    }
};

// Creates the QApplication that widgets need, then runs the slots. The moc include below is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestAutomationFailures)
#include "tst_automation_failures.moc"
