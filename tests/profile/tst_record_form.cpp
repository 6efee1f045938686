// The record form on real widgets: what each kind of field returns from what was typed or
// stored, the numbers that block Save with an error, the required marker and error, the
// optional choice's "Not specified", and the date and month fields with their picker.
#include "profile/record_form.h"

#include "kit/dialogs/pickers.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "screen_fixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace tsy;
using namespace tsy::profile;

Q_DECLARE_METATYPE(tsy::profile::FieldKind)

namespace {

const QVariant kUntouched = QStringLiteral("<untouched>");

QString errorOf(RecordFormDialog &dialog, const QString &key)
{
    auto *frame = qobject_cast<kit::FieldFrame *>(dialog.fieldWidget(key));
    if (!frame) {
        frame = dialog.fieldWidget(key)->findChild<kit::FieldFrame *>();
    }
    return frame ? frame->errorText() : QString();
}

} // namespace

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
        const QVariant null;
        QTest::newRow("integer with spaces") << FieldKind::integer << false << null << QVariant("1 000 000") << QVariant(qint64(1000000)) << "";
        QTest::newRow("integer with dot groups") << FieldKind::integer << false << null << QVariant("1.000.000") << QVariant(qint64(1000000)) << "";
        QTest::newRow("integer with a decimal dot") << FieldKind::integer << false << QVariant(qint64(25)) << QVariant("2.5") << null << "Enter a whole number";
        QTest::newRow("integer with a decimal comma") << FieldKind::integer << false << null << QVariant("12,5") << null << "Enter a whole number";
        QTest::newRow("integer emptied") << FieldKind::integer << false << QVariant(qint64(12)) << QVariant("") << null << "";
        QTest::newRow("integer stored") << FieldKind::integer << false << QVariant(qint64(12)) << kUntouched << QVariant(qint64(12)) << "";
        QTest::newRow("number with a comma") << FieldKind::number << false << null << QVariant("2,5") << QVariant(2.5) << "";
        QTest::newRow("number of letters") << FieldKind::number << false << QVariant(3.5) << QVariant("abc") << null << "Enter a number";
        QTest::newRow("number stored") << FieldKind::number << false << QVariant(3.5) << kUntouched << QVariant(3.5) << "";
        QTest::newRow("text trimmed") << FieldKind::text << false << null << QVariant("  x ") << QVariant("x") << "";
        QTest::newRow("text emptied") << FieldKind::text << false << QVariant("old") << QVariant("") << null << "";
        QTest::newRow("required text empty") << FieldKind::text << true << null << QVariant("   ") << null << "Required";
        QTest::newRow("toggle stored as 1") << FieldKind::toggle << false << QVariant(qint64(1)) << kUntouched << QVariant(qint64(1)) << "";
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
        initial.set(QStringLiteral("id"), QStringLiteral("item-1"));
        if (stored.isValid())
            initial.set(QStringLiteral("k"), stored);
        const QList<ProfileFieldSpec> fields{
            {QStringLiteral("k"), QStringLiteral("Value"), kind, required, {{"a", "A"}, {"b", "B"}}},
            {QStringLiteral("other"), QStringLiteral("Other"), FieldKind::text}};
        auto *dialog = new RecordFormDialog(QStringLiteral("Record"), fields, initial, window);
        dialog->show();
        if (typed != kUntouched) {
            auto *edit = dialog->fieldWidget(QStringLiteral("k"))->findChild<QLineEdit *>(QStringLiteral("k"));
            QVERIFY(edit);
            edit->clear();
            QTest::keyClicks(edit, typed.toString());
        }
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        if (!error.isEmpty()) {
            QVERIFY(dialog->isVisible());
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
        QCOMPARE(out.value(QStringLiteral("k")).typeId(), result.typeId());
    }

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
        QCOMPARE(qobject_cast<kit::FieldFrame *>(dialog.fieldWidget(QStringLiteral("about")))->label()->text(), QStringLiteral("About"));
        QComboBox *mode = dialog.choiceBox(QStringLiteral("mode"));
        QCOMPARE(mode->itemText(0), QStringLiteral("Not specified"));
        QCOMPARE(mode->itemText(1), QStringLiteral("Remote"));
        QCOMPARE(mode->itemText(2), QStringLiteral("No preference"));
        QCOMPARE(mode->currentIndex(), 1);
        mode->setFocus();
        QTest::keyClick(mode, Qt::Key_Up);
        QCOMPARE(mode->currentIndex(), 0);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QVERIFY(dialog.result());
        QCOMPARE(dialog.result()->value(QStringLiteral("mode")), QVariant());
        QVERIFY(dialog.result()->contains(QStringLiteral("mode")));
    }

    void datesThroughThePicker_data()
    {
        QTest::addColumn<bool>("isMonth");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("opensOn");
        QTest::addColumn<QString>("result");
        QTest::newRow("month") << true << "2021-05" << QDate(2021, 5, 1) << "2022-03";
        QTest::newRow("date") << false << "2021-05-04" << QDate(2021, 5, 4) << "2022-03-15";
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
        f.answerNextDialog([&](QDialog *d) {
            auto *picker = qobject_cast<kit::DatePickerDialog *>(d);
            opened = picker->calendar()->selectedDate();
            first = picker->calendar()->minimumDate();
            last = picker->calendar()->maximumDate();
            picker->calendar()->setSelectedDate(QDate(2022, 3, 15));
            picker->okButton()->click();
        });
        auto *field = qobject_cast<DateField *>(dialog.fieldWidget(QStringLiteral("when")));
        QCOMPARE(field->valueLabel()->text(), stored.isEmpty() ? QStringLiteral("Not specified") : stored);
        QCOMPARE(field->deleteButton()->isVisibleTo(&dialog), !stored.isEmpty());
        QTest::mouseClick(field->editButton(), Qt::LeftButton);
        QTRY_COMPARE(field->value(), std::optional<QString>(result));
        QCOMPARE(opened, opensOn);
        QCOMPARE(first, QDate(1950, 1, 1));
        QCOMPARE(last, QDate(QDate::currentDate().year() + 10, 1, 1));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(dialog.result()->value(QStringLiteral("when")), QVariant(result));
    }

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

    void cancelReturnsNothing()
    {
        testing::ScreenFixture f;
        QWidget *window = f.openWindow();
        f.answerNextDialog([](QDialog *d) { static_cast<RecordFormDialog *>(d)->cancelButton()->click(); });
        const auto out = testing::run(openRecordForm(window, {{QStringLiteral("k"), QStringLiteral("K"), FieldKind::text}},
                                                     QStringLiteral("Record")));
        QVERIFY(!out);
    }
};

QTEST_MAIN(TestRecordForm)
#include "tst_record_form.moc"
