// The rules form and the sending account against the double: the bodies they send, what
// they refuse to send, what they show after an answer, and their busy states.
#include "automation/automation_api.h"
#include "automation/automation_rules_tab.h"
#include "automation/smtp_account_tab.h"

#include "kit/forms/form_field.h"
#include "kit/widgets/chip.h"

#include "automation_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace tsy;
using namespace tsy::automation;
using tsy::testing::AutomationFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

// f.count and f.bodies take paths without a prefix, as here, while setDelay and setFault are given
// the full path, such as "/api/v1/smtp". Mixing the two would count nothing or delay nothing.
const QString kRules = QStringLiteral("/automation/rules");
const QString kSmtp = QStringLiteral("/smtp");

// Types as a user would, with key events rather than setText(), so the field's own input handling
// takes part. An empty text leaves the field emptied.
void retype(QLineEdit *edit, const QString &text)
{
    // QVERIFY returns from this helper alone: on a null field the test is marked failed, but the
    // caller goes on.
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    // The deletion needs its own key: keyClicks() with an empty text sends nothing and would leave
    // the old, selected text in place.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// "key=text" types into the key's field; "chip:<name>" clicks that chip.
void applyEdits(AutomationFixture &f, AutomationRulesTab *tab, const QStringList &edits)
{
    // The edits run in the order listed, which matters to the rows that click two chips.
    for (const QString &edit : edits) {
        if (edit.startsWith(QLatin1String("chip:"))) {
            // Dropping the five characters of "chip:" leaves the chip's object name: "chip:day:7"
            // looks for "day:7".
            auto *chip = f.find<kit::Chip>(edit.mid(5));
            QVERIFY2(chip, qPrintable(edit));
            chip->click();
            continue;
        }
        // The first "=" splits key from text, and the text is kept untrimmed: "keywords= a , ,b
        // ,," types " a , ,b ,,", and "daily_cap=" empties the field.
        const qsizetype eq = edit.indexOf(QLatin1Char('='));
        retype(tab->field(edit.left(eq)), edit.mid(eq + 1));
    }
}

// Looks a JSON pointer up without throwing: a missing key gives nullptr, while a key holding null
// gives a pointer to a null value. The result points into body, which must outlive it.
const json::value *at(const json::value &body, const QString &pointer)
{
    boost::system::error_code ec;
    return body.find_pointer(pointer.toStdString(), ec);
}

// Opens the screen on its rules tab. It gives nullptr if the screen does not open, so callers
// check the tab before they use it.
AutomationRulesTab *rulesTab(AutomationFixture &f)
{
    if (!f.open(AutomationScreen::rules))
        return nullptr;
    return f.tab<AutomationRulesTab>();
}

// The same for the account tab, with the same check left to the caller.
SmtpAccountTab *smtpTab(AutomationFixture &f)
{
    if (!f.open(AutomationScreen::account))
        return nullptr;
    return f.tab<SmtpAccountTab>();
}

// Finds a field by its object name. The result is not checked here: retype() fails on null, but a
// caller reading text() directly needs the field to be there.
QLineEdit *edit(AutomationFixture &f, const char *name) { return f.find<QLineEdit>(QString::fromLatin1(name)); }

// Fills the six text fields and leaves the security choice alone, so bodies sent after it carry
// the default, "starttls". The sender's address is typed with a space on either side, which lets
// smtpBody see it trimmed. Without a displayName, the name field is emptied.
void fillAccount(AutomationFixture &f, const QString &host, const QString &port, const QString &password,
                 const QString &displayName = {})
{
    retype(edit(f, "smtpHost"), host);
    retype(edit(f, "smtpPort"), port);
    retype(edit(f, "smtpUsername"), QStringLiteral("ada"));
    retype(edit(f, "smtpFromEmail"), QStringLiteral(" ada@example.org "));
    retype(edit(f, "smtpFromName"), displayName);
    retype(edit(f, "smtpPassword"), password);
}

} // namespace

// Each test builds its own AutomationFixture, prepares the double's store before the tab is
// opened, acts through the widgets, then checks the requests received, the store and the form.
// Slots ending in _data give the rows for the slot of the same name.
class TestAutomationForms : public QObject {
    Q_OBJECT

private slots:
    // A row gives the stored rules, the edits made, a pointer into the body sent and the JSON
    // expected there.
    void rulesBody_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("sent"); // JSON, or "absent"
        // Split at its commas, the text gives " a ", " ", "b " and two empty items. Trimming and
        // dropping the blanks leaves "a" and "b".
        QTest::newRow("items trimmed") << "{}" << QStringList{"keywords= a , ,b ,,"} << "/criteria/keywords" << R"(["a","b"])";
        // An edited list with no items is sent as an empty list, not left out, so the engine is
        // told to clear it.
        QTest::newRow("only commas") << "{}" << QStringList{"keywords=,,,"} << "/criteria/keywords" << "[]";
        // The form neither clamps nor refuses 30. Refusing it is left to the engine, as in
        // refusedRulesKeepTheEdits.
        QTest::newRow("above its note") << "{}" << QStringList{"active_hours_start=30"} << "/active_hours_start" << "30";
        // An emptied number sends the stored value again, 5 here, rather than null or 0.
        QTest::newRow("emptied number") << R"({"daily_cap":5})" << QStringList{"daily_cap="} << "/daily_cap" << "5";
        // With nothing stored to fall back on, the key is still sent, holding null. That is not
        // the same as "absent".
        QTest::newRow("missing number") << "{}" << QStringList{} << "/weekly_cap" << "null";
        // A currency that does not have three letters is left out of the criteria; the next row
        // shows a whole one put in capitals, "xaf" sent as "XAF".
        QTest::newRow("two letters") << "{}" << QStringList{"salary_currency=xa"} << "/criteria/salary_currency" << "absent";
        QTest::newRow("three letters") << "{}" << QStringList{"salary_currency=xaf"} << "/criteria/salary_currency" << R"("XAF")";
        // Unlike daily_cap, an emptied salary does not fall back on the stored 100: its key is
        // left out.
        QTest::newRow("cleared salary") << R"({"criteria":{"salary_min_minor":100}})" << QStringList{"salary_min_minor="}
                                        << "/criteria/salary_min_minor" << "absent";
        // The days are sent in the order of the week, not of the clicks: 7 then 1 gives [1,7].
        QTest::newRow("Sunday then Monday") << "{}" << QStringList{"chip:day:7", "chip:day:1"} << "/active_days" << "[1,7]";
        // Equality of JSON arrays minds the order, so a body with "remote" first would fail this
        // row.
        QTest::newRow("hybrid then remote") << "{}" << QStringList{"chip:workMode:hybrid", "chip:workMode:remote"}
                                            << "/criteria/work_modes" << R"(["hybrid","remote"])";
        // A stored 1 is read as a set flag and sent back as a real boolean; a 1 in the body would
        // not equal true.
        QTest::newRow("a flag given as 1") << R"({"notify_on_send":1})" << QStringList{} << "/notify_on_send" << "true";
        // The form leaves out the chosen CV even when the stored rules hold one, so saving here
        // cannot overwrite a choice made on the overview.
        QTest::newRow("no criteria, never the CV") << R"({"cv_id":"c1"})" << QStringList{} << "/cv_id" << "absent";
        // Criteria with nothing in them are still sent, as an empty object. Untouched lists add no
        // empty arrays to it.
        QTest::newRow("criteria made empty") << R"({"cv_id":"c1"})" << QStringList{} << "/criteria" << "{}";
    }
    void rulesBody()
    {
        QFETCH(QString, rules);
        QFETCH(QStringList, edits);
        QFETCH(QString, pointer);
        QFETCH(QString, sent);
        AutomationFixture f;
        // The store is filled before the tab opens, so that the form loads this row's rules.
        f.store().setRules(json::parse(rules.toStdString()).as_object());
        auto *tab = rulesTab(f);
        QVERIFY(tab);
        applyEdits(f, tab, edits);
        tab->saveButton()->click();
        // The request leaves after click() returns; front() below needs it to have arrived.
        QVERIFY(waitUntil([&] { return f.count("PUT", kRules) == 1; }));
        // A named copy, because value points into it until the end of the checks.
        const json::value body = f.bodies("PUT", kRules).front();
        const json::value *value = at(body, pointer);
        // "absent" is no JSON and would make json::parse throw, so it is told apart first.
        if (sent == QLatin1String("absent"))
            QVERIFY2(!value, qPrintable(QString::fromStdString(json::serialize(body))));
        else
            QVERIFY2(value && *value == json::parse(sent.toStdString()), qPrintable(QString::fromStdString(json::serialize(body))));
        // Checked for every row, whatever its pointer.
        QVERIFY(!body.as_object().contains("cv_id"));
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Rules saved"); }));
    }

    // The engine keeps "criteria" whole: a salary and a currency cleared are gone, and the
    // fields show the rules kept (an emptied number its number).
    void savedRulesShowTheAnswer()
    {
        AutomationFixture f;
        auto *tab = rulesTab(f);
        QVERIFY(tab);
        // The double's own rules are used here, unchanged. The salary shows as the stored minor
        // units, without grouping.
        QCOMPARE(tab->field(QStringLiteral("salary_min_minor"))->text(), QStringLiteral("50000000"));
        // Three emptied fields with two outcomes: the salary and the currency leave the criteria,
        // while the daily cap comes back as its stored 5.
        retype(tab->field(QStringLiteral("salary_min_minor")), {});
        retype(tab->field(QStringLiteral("salary_currency")), {});
        retype(tab->field(QStringLiteral("daily_cap")), {});
        tab->saveButton()->click();
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Rules saved"); }));
        // Read from the store and not from the request: this is what the engine kept.
        const json::object &criteria = f.store().rules().at("criteria").as_object();
        QVERIFY(!criteria.contains("salary_min_minor"));
        QVERIFY(!criteria.contains("salary_currency"));
        // The untouched keywords must travel with the save too, since criteria sent without them
        // would replace the stored ones.
        QCOMPARE(criteria.at("keywords"), json::parse(R"(["développeur","C++"])"));
        QCOMPARE(tab->field(QStringLiteral("daily_cap"))->text(), QStringLiteral("5"));
        QCOMPARE(tab->field(QStringLiteral("salary_min_minor"))->text(), QString());
        QCOMPARE(tab->field(QStringLiteral("keywords"))->text(), QStringLiteral("développeur, C++"));
        // The CV chosen elsewhere stays as stored.
        QVERIFY(f.store().rules().at("cv_id").is_null());
    }

    void rulesAreReadOnlyWhileSaving()
    {
        AutomationFixture f;
        auto *tab = rulesTab(f);
        QVERIFY(tab);
        // Holding the answer back for half a second leaves time to see the saving state; a prompt
        // answer could end it before the checks.
        f.server->setDelay("PUT", QStringLiteral("/api/v1/automation/rules"), 500ms);
        tab->saveButton()->click();
        QVERIFY(waitUntil([&] { return tab->saving(); }));
        QVERIFY(!tab->saveButton()->isEnabled());
        // Text fields turn read-only while the chips and the button are disabled, hence the two
        // kinds of check.
        QVERIFY(tab->field(QStringLiteral("keywords"))->isReadOnly());
        QVERIFY(tab->field(QStringLiteral("daily_cap"))->isReadOnly());
        QVERIFY(!f.find<kit::Chip>(QStringLiteral("day:1"))->isEnabled());
        // The answer must give back the three kinds of control.
        QVERIFY(waitUntil([&] { return !tab->saving(); }));
        QVERIFY(!tab->field(QStringLiteral("keywords"))->isReadOnly());
        QVERIFY(f.find<kit::Chip>(QStringLiteral("day:1"))->isEnabled());
        QVERIFY(tab->saveButton()->isEnabled());
    }

    void refusedRulesKeepTheEdits()
    {
        AutomationFixture f;
        auto *tab = rulesTab(f);
        QVERIFY(tab);
        // The double answers the save with a 422, as an engine that finds the hour out of range
        // would.
        enginedouble::Fault refusal;
        refusal.status = 422;
        refusal.code = QStringLiteral("validation_error");
        refusal.detail = QStringLiteral("active_hours_start must be below 24");
        f.server->setFault("PUT", QStringLiteral("/api/v1/automation/rules"), refusal);
        retype(tab->field(QStringLiteral("keywords")), QStringLiteral("qt, c++"));
        retype(tab->field(QStringLiteral("active_hours_start")), QStringLiteral("30"));
        tab->saveButton()->click();
        QVERIFY(waitUntil([&] { return f.snackbarIsError(); }));
        // After a refusal the form must keep what was typed, not reload the stored rules over it.
        QCOMPARE(tab->field(QStringLiteral("keywords"))->text(), QStringLiteral("qt, c++"));
        QCOMPARE(tab->field(QStringLiteral("active_hours_start"))->text(), QStringLiteral("30"));
        // Saved again without retyping, to show that the edits are still what the form sends and
        // not merely what it shows.
        tab->saveButton()->click();
        QVERIFY(waitUntil([&] { return f.count("PUT", kRules) == 2; }));
        // The first body is that of the refused save, so the second is taken from the back.
        const auto sent = f.bodies("PUT", kRules).back();
        QCOMPARE(sent.at("criteria").at("keywords"), json::parse(R"(["qt","c++"])"));
        QCOMPARE(sent.at("active_hours_start"), json::value(30));
    }

    void smtpBody_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("sent");
        // The host, typed with spaces, is sent trimmed. An empty password and an empty name are
        // left out rather than sent as empty strings.
        QTest::newRow("trimmed, no password, no name")
            << "  smtp.x " << "" << ""
            << R"({"host":"smtp.x","port":2525,"security":"starttls","username":"ada","from_email":"ada@example.org"})";
        // The name " Ada " is trimmed but the password " pw" keeps its space, which may be part of
        // it.
        QTest::newRow("a password as typed")
            << "smtp.x" << " pw" << " Ada "
            << R"({"host":"smtp.x","port":2525,"security":"starttls","username":"ada","from_email":"ada@example.org","from_name":"Ada","password":" pw"})";
    }
    void smtpBody()
    {
        QFETCH(QString, host);
        QFETCH(QString, password);
        QFETCH(QString, displayName);
        QFETCH(QString, sent);
        AutomationFixture f;
        auto *tab = smtpTab(f);
        QVERIFY(tab);
        // The port is typed as text and must be sent as the number 2525.
        fillAccount(f, host, QStringLiteral("2525"), password, displayName);
        tab->saveButton()->click();
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Account saved"); }));
        // The whole body is compared, so an extra key fails the test as surely as a missing one.
        QCOMPARE(f.bodies("PUT", kSmtp).front(), json::parse(sent.toStdString()));
        // The password is never shown back, nor answered.
        QCOMPARE(edit(f, "smtpPassword")->text(), QString());
        // Holds for both rows: the store has " pw" with its space, or nothing when none was typed.
        QCOMPARE(f.store().storedPassword(), password);
        // One read comes from opening the tab and a further one follows the save.
        QVERIFY(waitUntil([&] { return f.count("GET", kSmtp) >= 2; }));
        // Searching the serialised account finds the word at any depth, as a key or within a
        // value.
        QVERIFY(!QString::fromStdString(json::serialize(f.store().smtp())).contains(QStringLiteral("password")));
    }

    // Text that is no number, then a value just below the range and one above it.
    void badPortSendsNothing_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("letters") << "abc";
        QTest::newRow("zero") << "0";
        QTest::newRow("too high") << "70000";
    }
    void badPortSendsNothing()
    {
        QFETCH(QString, port);
        AutomationFixture f;
        auto *tab = smtpTab(f);
        QVERIFY(tab);
        fillAccount(f, QStringLiteral("smtp.x"), port, QStringLiteral("pw"));
        tab->saveButton()->click();
        // A request that must not be sent cannot be waited for, so a fixed pause gives a wrong one
        // time to reach the double.
        QTest::qWait(100);
        QCOMPARE(f.count("PUT", kSmtp), 0);
        QCOMPARE(tab->portField()->errorText(), QStringLiteral("Port: a whole number from 1 to 65535"));
        // The second save runs in French and must word the error in the language then in use.
        text::Localization::instance().setLanguage(text::Language::French);
        tab->saveButton()->click();
        QCOMPARE(tab->portField()->errorText(), QStringLiteral("Port : un nombre entier de 1 à 65535"));
    }

    void noAccountShowsTheDefaults()
    {
        AutomationFixture f;
        auto *tab = smtpTab(f);
        QVERIFY(tab);
        // With no account stored, the form proposes port 587 with STARTTLS.
        QCOMPARE(edit(f, "smtpPort")->text(), QStringLiteral("587"));
        QCOMPARE(f.find<QComboBox>(QStringLiteral("smtpSecurity"))->currentText(), QStringLiteral("STARTTLS"));
        // Testing and removing need a stored account, so their buttons are hidden rather than
        // disabled.
        QVERIFY(!tab->testButton()->isVisible());
        QVERIFY(!tab->removeButton()->isVisible());
        QVERIFY(!f.find<QLabel>(QStringLiteral("smtpVerified"))->isVisible());
        // A preset sets the server and leaves the rest as typed.
        retype(edit(f, "smtpUsername"), QStringLiteral("ada"));
        // The preset changes host, port and security together; the username typed just before
        // shows that it touches nothing else.
        f.find<kit::Chip>(QStringLiteral("preset:OVH"))->click();
        QCOMPARE(edit(f, "smtpHost")->text(), QStringLiteral("ssl0.ovh.net"));
        QCOMPARE(edit(f, "smtpPort")->text(), QStringLiteral("465"));
        QCOMPARE(f.find<QComboBox>(QStringLiteral("smtpSecurity"))->currentText(), QStringLiteral("SSL/TLS"));
        QCOMPARE(edit(f, "smtpUsername")->text(), QStringLiteral("ada"));
    }

    // Test tests what is stored: it is off while the form shows anything else.
    void testFollowsTheStoredAccount()
    {
        AutomationFixture f;
        auto *tab = smtpTab(f);
        QVERIFY(tab);
        fillAccount(f, QStringLiteral("smtp.example.org"), QStringLiteral("587"), QStringLiteral("secret"));
        tab->saveButton()->click();
        // The button appears once the account is saved, and is on only when the form matches what
        // is stored.
        QVERIFY(waitUntil([&] { return tab->testButton()->isVisible() && tab->testButton()->isEnabled(); }));
        QCOMPARE(f.find<QLabel>(QStringLiteral("smtpVerified"))->text(), QStringLiteral("Connection not tested yet"));
        // Typing the stored host again turns the button back on: the form is compared with the
        // stored account, not merely marked as touched.
        retype(edit(f, "smtpHost"), QStringLiteral("smtp.other.org"));
        QVERIFY(!tab->testButton()->isEnabled());
        retype(edit(f, "smtpHost"), QStringLiteral("smtp.example.org"));
        QVERIFY(tab->testButton()->isEnabled());
        // The stored password is not shown, so an empty field stands for it and any typed
        // character counts as a difference.
        retype(edit(f, "smtpPassword"), QStringLiteral("x"));
        QVERIFY(!tab->testButton()->isEnabled());
        retype(edit(f, "smtpPassword"), {});

        // This first try has to fail: smtpTestAllowed is set only further down.
        tab->testButton()->click();
        QVERIFY(waitUntil([&] { return f.snackbarIsError(); }));
        // A failed test changes nothing stored, so the button stays on for another try.
        QVERIFY(tab->testButton()->isEnabled());
        f.store().smtpTestAllowed = true;
        tab->testButton()->click();
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("SMTP connection successful!"); }));
        // The label is waited for separately, as it may follow the message.
        QVERIFY(waitUntil([&] { return f.find<QLabel>(QStringLiteral("smtpVerified"))->text().startsWith(QLatin1String("Last successful test: ")); }));
        // Both tries reached the engine, the failed one and the successful one.
        QCOMPARE(f.count("POST", QStringLiteral("/smtp/test")), 2);
    }

    void removeEmptiesTheAccount()
    {
        AutomationFixture f;
        // Stores an account before the tab opens, so the form starts filled and can be removed.
        f.store().makeReady(QStringLiteral("cv-x"));
        auto *tab = smtpTab(f);
        QVERIFY(tab);
        QCOMPARE(edit(f, "smtpHost")->text(), QStringLiteral("smtp.example.org"));
        // These edits are not saved; they show below what removal clears and what it leaves.
        retype(edit(f, "smtpPort"), QStringLiteral("465"));
        f.find<QComboBox>(QStringLiteral("smtpSecurity"))->setCurrentIndex(1);
        // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so the
        // test emits it itself.
        emit f.find<QComboBox>(QStringLiteral("smtpSecurity"))->activated(1);
        retype(edit(f, "smtpPassword"), QStringLiteral("typed"));
        // The delay keeps the removal under way long enough for the busy state to be seen.
        f.server->setDelay("DELETE", QStringLiteral("/api/v1/smtp"), 400ms);
        // The confirmation's answer has to be set before the click that asks for it.
        f.answerNextConfirm(true);
        tab->removeButton()->click();
        QVERIFY(waitUntil([&] { return f.count("DELETE", kSmtp) == 1 || tab->busy(); }));
        QVERIFY(waitUntil([&] { return tab->busy(); }));
        QVERIFY(!tab->saveButton()->isEnabled());
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Account removed"); }));
        // The fields that belong to the removed account are emptied, along with the password typed
        // but not saved.
        for (const char *name : {"smtpHost", "smtpUsername", "smtpFromEmail", "smtpFromName", "smtpPassword"})
            QCOMPARE(edit(f, name)->text(), QString());
        // The port and the security keep their unsaved choice, 465 with SSL/TLS, instead of going
        // back to 587 with STARTTLS.
        QCOMPARE(edit(f, "smtpPort")->text(), QStringLiteral("465"));
        QCOMPARE(f.find<QComboBox>(QStringLiteral("smtpSecurity"))->currentText(), QStringLiteral("SSL/TLS"));
        QVERIFY(waitUntil([&] { return !tab->removeButton()->isVisible() && !tab->testButton()->isVisible(); }));
        QVERIFY(!tab->busy());
    }
};

// Runs the private slots as tests, once per row where a _data slot exists. The .moc include that
// follows is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestAutomationForms)
#include "tst_automation_forms.moc"
