// The record form on real widgets: what each kind of field returns from what was typed or
// stored, the numbers that block Save with an error, the required marker and error, the
// optional choice's "Not specified", and the date and month fields with their picker.
#include "profile/record_form.h"

#include "kit/a11y/accessibility.h"
#include "profile/profile_catalogue.h"

#include "kit/dialogs/pickers.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "screen_fixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace tsy;
using namespace tsy::profile;

// Lets a FieldKind travel inside a QVariant, which the "kind" column and its QFETCH rely on. The
// macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(tsy::profile::FieldKind)

namespace {

// A marker kept apart from QVariant(""), which is a real entry: it means the field is cleared and
// left empty.
const QVariant kUntouched = QStringLiteral("<untouched>");

// Finds the error shown for a key. The field's widget is either the frame itself or a holder with
// the frame somewhere inside it; with no frame at all the answer is an empty string. The key must
// belong to a field of the dialog, since the second lookup goes through its widget.
QString errorOf(RecordFormDialog &dialog, const QString &key)
{
    auto *frame = qobject_cast<kit::FieldFrame *>(dialog.fieldWidget(key));
    if (!frame) {
        frame = dialog.fieldWidget(key)->findChild<kit::FieldFrame *>();
    }
    return frame ? frame->errorText() : QString();
}

} // namespace

// Drives RecordFormDialog the way a person does, with key and mouse events, then reads result(),
// which stays empty until Save succeeds. The table-driven tests come in pairs, a _data() function
// with the rows and a test that builds a new screen fixture and dialog for each. The last test
// goes through openRecordForm() instead, where the dialog is reached only by answering it.
class TestRecordForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesFromWhatWasTyped_data()
    {
        QTest::addColumn<FieldKind>("kind");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("typed"); // kUntouched: the field is left as it opened
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("error"); // not empty: Save is blocked with it
        // An invalid QVariant has two uses here: as "stored" it leaves the key out of the initial
        // values, as "result" it is the null expected for an emptied field.
        const QVariant null;
        QTest::newRow("integer with spaces") << FieldKind::integer << false << null << QVariant("1 000 000") << QVariant(qint64(1000000)) << "";
        // Dots between groups of three digits are dropped, so this reads as one million. The next
        // row shows the limit: "2.5" is refused, not read as 25.
        QTest::newRow("integer with dot groups") << FieldKind::integer << false << null << QVariant("1.000.000") << QVariant(qint64(1000000)) << "";
        QTest::newRow("integer with a decimal dot") << FieldKind::integer << false << QVariant(qint64(25)) << QVariant("2.5") << null << "Enter a whole number";
        QTest::newRow("integer with a decimal comma") << FieldKind::integer << false << null << QVariant("12,5") << null << "Enter a whole number";
        // Emptying an optional number is no error: the stored 12 becomes null.
        QTest::newRow("integer emptied") << FieldKind::integer << false << QVariant(qint64(12)) << QVariant("") << null << "";
        QTest::newRow("integer stored") << FieldKind::integer << false << QVariant(qint64(12)) << kUntouched << QVariant(qint64(12)) << "";
        QTest::newRow("number with a comma") << FieldKind::number << false << null << QVariant("2,5") << QVariant(2.5) << "";
        // An unreadable entry does not fall back on the stored 3.5. In rows with an error the
        // "result" column is not looked at, as the test returns once the message is checked.
        QTest::newRow("number of letters") << FieldKind::number << false << QVariant(3.5) << QVariant("abc") << null << "Enter a number";
        QTest::newRow("number stored") << FieldKind::number << false << QVariant(3.5) << kUntouched << QVariant(3.5) << "";
        QTest::newRow("text trimmed") << FieldKind::text << false << null << QVariant("  x ") << QVariant("x") << "";
        QTest::newRow("text emptied") << FieldKind::text << false << QVariant("old") << QVariant("") << null << "";
        // Spaces alone count as empty, so trimming has to come before the required check.
        QTest::newRow("required text empty") << FieldKind::text << true << null << QVariant("   ") << null << "Required";
        // An untouched toggle gives back the stored 1 as the same integer type, not as true.
        QTest::newRow("toggle stored as 1") << FieldKind::toggle << false << QVariant(qint64(1)) << kUntouched << QVariant(qint64(1)) << "";
        // "zz" is neither "a" nor "b", yet saving an untouched form must not lose it.
        QTest::newRow("choice not in the table") << FieldKind::choice << false << QVariant("zz") << kUntouched << QVariant("zz") << "";
        QTest::newRow("required choice empty") << FieldKind::choice << true << null << kUntouched << null << "Required";
    }
    void valuesFromWhatWasTyped()
    {
        QFETCH(FieldKind, kind);
        QFETCH(bool, required);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, typed);
        QFETCH(QVariant, result);
        QFETCH(QString, error);
        testing::ScreenFixture f;
        QWidget *window = f.openWindow();
        RecordValues initial;
        // An id goes in with the values to show below that it does not come out again.
        initial.set(QStringLiteral("id"), QStringLiteral("item-1"));
        if (stored.isValid())
            initial.set(QStringLiteral("k"), stored);
        // The second field is never filled. It is there to show that an untouched, empty field
        // still has its entry in the result.
        const QList<ProfileFieldSpec> fields{
            {QStringLiteral("k"), QStringLiteral("Value"), kind, required, {{"a", "A"}, {"b", "B"}}},
            {QStringLiteral("other"), QStringLiteral("Other"), FieldKind::text}};
        auto *dialog = new RecordFormDialog(QStringLiteral("Record"), fields, initial, window);
        dialog->show();
        if (typed != kUntouched) {
            // The line edit inside the field carries the key as its object name.
            auto *edit = dialog->fieldWidget(QStringLiteral("k"))->findChild<QLineEdit *>(QStringLiteral("k"));
            QVERIFY(edit);
            // Cleared first, otherwise the keys would be added to the stored text: "2.5" typed
            // after a stored 25 would read "252.5". For an empty "typed" this clearing is the
            // whole edit.
            edit->clear();
            QTest::keyClicks(edit, typed.toString());
        }
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        if (!error.isEmpty()) {
            QVERIFY(dialog->isVisible());
            // A refused Save must leave the dialog open and without a result, so that the person
            // can correct the entry.
            QVERIFY(!dialog->result());
            QCOMPARE(errorOf(*dialog, QStringLiteral("k")), error);
            return;
        }
        QVERIFY(!dialog->isVisible());
        QVERIFY(dialog->result());
        const RecordValues &out = *dialog->result();
        // Only the fields' keys, in their order: no id.
        QCOMPARE(out.entries.size(), 2);
        QCOMPARE(out.entries[0].first, QStringLiteral("k"));
        QCOMPARE(out.entries[1].first, QStringLiteral("other"));
        QCOMPARE(out.value(QStringLiteral("k")), result);
        // QVariant compares numbers across types, so an int 12 would equal a qint64 12 in the
        // check above. Comparing the type ids catches such a change.
        QCOMPARE(out.value(QStringLiteral("k")).typeId(), result.typeId());
    }

    // Covers two display rules, then follows the empty choice through Save.
    void requiredMarkerAndNotSpecified()
    {
        testing::ScreenFixture f;
        QWidget *window = f.openWindow();
        const QList<ProfileFieldSpec> fields{
            {QStringLiteral("name"), QStringLiteral("Name"), FieldKind::text, true},
            {QStringLiteral("about"), QStringLiteral("About"), FieldKind::multiline, true},
            {QStringLiteral("mode"), QStringLiteral("Mode"), FieldKind::choice, false, {{"remote", "Remote"}, {"any", "No preference"}}}};
        RecordValues initial;
        initial.set(QStringLiteral("name"), QStringLiteral("Awa"));
        initial.set(QStringLiteral("about"), QStringLiteral("Me"));
        initial.set(QStringLiteral("mode"), QStringLiteral("remote"));
        RecordFormDialog dialog(QStringLiteral("Record"), fields, initial, window);
        dialog.show();
        QCOMPARE(qobject_cast<kit::FieldFrame *>(dialog.fieldWidget(QStringLiteral("name")))->label()->text(), QStringLiteral("Name *"));
        // This field is required as well, but a multiline field shows its label without the
        // asterisk.
        QCOMPARE(qobject_cast<kit::FieldFrame *>(dialog.fieldWidget(QStringLiteral("about")))->label()->text(), QStringLiteral("About"));
        QComboBox *mode = dialog.choiceBox(QStringLiteral("mode"));
        // The form puts this entry ahead of the options given, which moves each of them down by
        // one: "remote" is option 0 in the table and index 1 in the box.
        QCOMPARE(mode->itemText(0), QStringLiteral("Not specified"));
        QCOMPARE(mode->itemText(1), QStringLiteral("Remote"));
        QCOMPARE(mode->itemText(2), QStringLiteral("No preference"));
        QCOMPARE(mode->currentIndex(), 1);
        mode->setFocus();
        // Chosen by key rather than by setting the index, so the box reacts as it does to a
        // person: one step up from index 1 lands on "Not specified".
        QTest::keyClick(mode, Qt::Key_Up);
        QCOMPARE(mode->currentIndex(), 0);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QVERIFY(dialog.result());
        QCOMPARE(dialog.result()->value(QStringLiteral("mode")), QVariant());
        // The key has to be present with a null value. Leaving it out would not tell the caller
        // that the stored "remote" was cleared.
        QVERIFY(dialog.result()->contains(QStringLiteral("mode")));
    }

    void datesThroughThePicker_data()
    {
        QTest::addColumn<bool>("isMonth");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("opensOn");
        QTest::addColumn<QString>("result");
        // A month opens on its first day. The test picks 15 March 2022 in each row, and a month
        // field keeps only "2022-03" of it.
        QTest::newRow("month") << true << "2021-05" << QDate(2021, 5, 1) << "2022-03";
        QTest::newRow("date") << false << "2021-05-04" << QDate(2021, 5, 4) << "2022-03-15";
        // "2021" names no day to open on, so the picker falls back on today, while the field goes
        // on showing the stored text.
        QTest::newRow("a year alone") << false << "2021" << QDate::currentDate() << "2022-03-15";
        QTest::newRow("none") << true << "" << QDate::currentDate() << "2022-03";
    }
    void datesThroughThePicker()
    {
        QFETCH(bool, isMonth);
        QFETCH(QString, stored);
        QFETCH(QDate, opensOn);
        QFETCH(QString, result);
        testing::ScreenFixture f;
        QWidget *window = f.openWindow();
        const QList<ProfileFieldSpec> fields{{QStringLiteral("when"), QStringLiteral("When"), isMonth ? FieldKind::month : FieldKind::date}};
        RecordValues initial;
        if (!stored.isEmpty())
            initial.set(QStringLiteral("when"), stored);
        RecordFormDialog dialog(QStringLiteral("Record"), fields, initial, window);
        dialog.show();
        // The picker is the next dialog, after the form itself.
        QDate opened, first, last;
        // Registered before the click that opens the picker. The dates are copied out to be
        // compared after the picker has closed, and the selection is read before it is changed.
        f.answerNextDialog([&](QDialog *d) {
            auto *picker = qobject_cast<kit::DatePickerDialog *>(d);
            opened = picker->calendar()->selectedDate();
            first = picker->calendar()->minimumDate();
            last = picker->calendar()->maximumDate();
            picker->calendar()->setSelectedDate(QDate(2022, 3, 15));
            picker->okButton()->click();
        });
        auto *field = qobject_cast<DateField *>(dialog.fieldWidget(QStringLiteral("when")));
        // The label shows the stored text as it is, not a reformatted date.
        QCOMPARE(field->valueLabel()->text(), stored.isEmpty() ? QStringLiteral("Not specified") : stored);
        // There is something to delete only when a value is stored. isVisibleTo() asks about the
        // button within the dialog, whatever the state of the window around it.
        QCOMPARE(field->deleteButton()->isVisibleTo(&dialog), !stored.isEmpty());
        QTest::mouseClick(field->editButton(), Qt::LeftButton);
        // Retried, because the picker's answer may reach the field only after further events have
        // run.
        QTRY_COMPARE(field->value(), std::optional<QString>(result));
        QCOMPARE(opened, opensOn);
        QCOMPARE(first, QDate(1950, 1, 1));
        // The upper limit moves with the clock: in 2030 it would be 1 January 2040.
        QCOMPARE(last, QDate(QDate::currentDate().year() + 10, 1, 1));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(dialog.result()->value(QStringLiteral("when")), QVariant(result));
    }

    // Deleting works directly on the field, with no picker in between, and is allowed even when
    // the field is required; it is Save that then refuses.
    void deletingADateGivesNull()
    {
        testing::ScreenFixture f;
        QWidget *window = f.openWindow();
        const QList<ProfileFieldSpec> fields{{QStringLiteral("when"), QStringLiteral("When"), FieldKind::date, true}};
        RecordValues initial;
        initial.set(QStringLiteral("when"), QStringLiteral("2021-05-04"));
        RecordFormDialog dialog(QStringLiteral("Record"), fields, initial, window);
        dialog.show();
        auto *field = qobject_cast<DateField *>(dialog.fieldWidget(QStringLiteral("when")));
        QTest::mouseClick(field->deleteButton(), Qt::LeftButton);
        QCOMPARE(field->value(), std::nullopt);
        QVERIFY(!field->deleteButton()->isVisibleTo(&dialog));
        // Required: Save is now blocked.
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QVERIFY(!dialog.result());
        QCOMPARE(field->errorText(), QStringLiteral("Required"));
    }

    // Dates that cannot be: an end before its start, a start of an experience still to come.
    // Save is refused with the message under the field, and the form shows that field.
    void impossibleDatesBlockSave_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("wrongKey");
        QTest::addColumn<QString>("message");
        // Counted from today, so that the rows stay in the future whenever the test is run.
        const QString future = QDate::currentDate().addMonths(3).toString(Qt::ISODate);
        const QString early = QStringLiteral("The end cannot come before the start");
        // Education uses months and the other sections full days; the order is checked for both
        // forms.
        QTest::newRow("education ends before it starts") << "education" << "2014-09" << "2013-07" << "end_date" << early;
        QTest::newRow("experience ends before it starts") << "experiences" << "2020-03-01" << "2019-12-31" << "end_date" << early;
        QTest::newRow("experience starts in three months") << "experiences" << future << "" << "start_date"
                                                           << "This date has not come yet";
        QTest::newRow("certificate obtained in three months") << "certifications" << future << "" << "obtained_on"
                                                              << "This date has not come yet";
        QTest::newRow("a certificate expires before it is obtained") << "certifications" << "2020-03-01" << "2019-01-01"
                                                                     << "expires_on" << early;
        // The first seven characters of the ISO date are its year and month. Education may start
        // later than today, unlike an experience. An empty "wrongKey" means that Save is expected
        // to succeed.
        QTest::newRow("education that starts next year") << "education" << future.left(7) << "" << "" << "";
        QTest::newRow("a sound education") << "education" << "2013-09" << "2014-07" << "" << "";
        // An end equal to the start is accepted; only an earlier one is refused.
        QTest::newRow("one month") << "education" << "2013-09" << "2013-09" << "" << "";
        // Today is the last start allowed for an experience.
        QTest::newRow("experience started today") << "experiences" << QDate::currentDate().toString(Qt::ISODate) << ""
                                                  << "" << "";
    }
    void impossibleDatesBlockSave()
    {
        QFETCH(QString, section);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, wrongKey);
        QFETCH(QString, message);
        testing::ScreenFixture f;
        QWidget *window = f.openWindow();
        // Uses the real sections of the catalogue, so the date rules tested are those their field
        // specifications carry.
        const ProfileListSection spec = section == QLatin1String("education")     ? educationSection()
                                        : section == QLatin1String("experiences") ? experiencesSection()
                                                                                  : certificationsSection();
        const bool certificate = section == QLatin1String("certifications");
        RecordValues initial;
        // Fills the required text fields, so that an empty one cannot be the reason Save is
        // refused and the dates alone decide.
        for (const ProfileFieldSpec &field : spec.fields)
            if (field.required && field.kind == FieldKind::text)
                initial.set(field.key, QStringLiteral("Filled"));
        // A certificate keeps its two dates under other keys, so the row's start and end are
        // mapped to them here.
        initial.set(certificate ? QStringLiteral("obtained_on") : QStringLiteral("start_date"), start);
        if (!end.isEmpty())
            initial.set(certificate ? QStringLiteral("expires_on") : QStringLiteral("end_date"), end);
        RecordFormDialog dialog(QStringLiteral("Record"), spec.fields, initial, window);
        dialog.show();
        auto *scroll = dialog.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // Until the first layout the viewport may have no height, and the scroll bar's maximum
        // would mean nothing.
        QTRY_VERIFY(scroll->viewport()->height() > 0);
        // Scrolled to the end first, as after filling in the last fields.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        if (wrongKey.isEmpty()) {
            QVERIFY(dialog.result());
            return;
        }
        QVERIFY(!dialog.result());
        QVERIFY(dialog.isVisible());
        auto *field = qobject_cast<DateField *>(dialog.fieldWidget(wrongKey));
        QVERIFY(field);
        QCOMPARE(field->errorText(), message);
        // The message stands beside its field, in sight, and the focus is on the field's button.
        QTRY_VERIFY(field->editButton()->hasFocus());
        // Converts the label's rectangle to the viewport's coordinates and asks for all of it to
        // lie inside, so a half-hidden message does not pass. isVisible() alone would not do, as
        // it is also true of a label scrolled out of sight.
        const auto inSight = [&] {
            const QRect shown(field->errorLabel()->mapTo(scroll->viewport(), QPoint(0, 0)), field->errorLabel()->size());
            return field->errorLabel()->isVisible() && scroll->viewport()->rect().contains(shown);
        };
        // Retried, since scrolling to the field may take effect only after the click has returned.
        QTRY_VERIFY(inSight());
        // The error is also marked on the button that has the focus, so that assistive technology
        // can report it there.
        QVERIFY(kit::a11y::isInvalid(field->editButton()));
    }

    // Each date's buttons say which date they change, in either language.
    void dateButtonsNameTheirDate()
    {
        testing::ScreenFixture f;
        QWidget *window = f.openWindow();
        RecordValues initial;
        initial.set(QStringLiteral("start_date"), QStringLiteral("2020-01-02"));
        initial.set(QStringLiteral("end_date"), QStringLiteral("2021-01-02"));
        RecordFormDialog dialog(QStringLiteral("Record"), experiencesSection().fields, initial, window);
        dialog.show();
        auto *start = qobject_cast<DateField *>(dialog.fieldWidget(QStringLiteral("start_date")));
        auto *end = qobject_cast<DateField *>(dialog.fieldWidget(QStringLiteral("end_date")));
        // The name joins the action with the field's label, which tells apart buttons that would
        // otherwise all be called "Edit" or "Delete".
        QCOMPARE(start->editButton()->accessibleName(), QStringLiteral("Edit 'Start'"));
        QCOMPARE(start->deleteButton()->accessibleName(), QStringLiteral("Delete 'Start'"));
        QCOMPARE(end->editButton()->accessibleName(), QStringLiteral("Edit 'End'"));
        // The language is shared by the whole program. It is switched before the second dialog is
        // built, so that this one takes its labels and names in French.
        text::Localization::instance().setLanguage(text::Language::French);
        RecordFormDialog french(QStringLiteral("Fiche"), experiencesSection().fields, initial, window);
        auto *fin = qobject_cast<DateField *>(french.fieldWidget(QStringLiteral("end_date")));
        QCOMPARE(fin->editButton()->accessibleName(), QStringLiteral("Modifier « Fin »"));
    }

    void cancelReturnsNothing()
    {
        testing::ScreenFixture f;
        QWidget *window = f.openWindow();
        // Registered first, because the next statement runs until the form is closed. The cast
        // relies on the form being the next dialog to open.
        f.answerNextDialog([](QDialog *d) { static_cast<RecordFormDialog *>(d)->cancelButton()->click(); });
        // No initial values are passed, so this also opens the form for a new record. Cancelling
        // gives an empty result, which a caller can tell from a saved record whose fields are
        // null.
        const auto out = testing::run(openRecordForm(window, {{QStringLiteral("k"), QStringLiteral("K"), FieldKind::text}},
                                                     QStringLiteral("Record")));
        QVERIFY(!out);
    }
};

// Supplies main() with the application object that the widgets need, then runs the private slots
// as tests. The .moc file is included below because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestRecordForm)
#include "tst_record_form.moc"
