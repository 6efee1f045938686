// The date and time pickers answered as a user would, the atomic file write (and the
// system's reason when it fails), and the info banner with its button.
#include "kit/dialogs/pickers.h"
#include "kit/dialogs/save_file.h"
#include "kit/widgets/display.h"
#include "kit/theme/contrast.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include "screen_fixture.h"

#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

using namespace tsy;
using namespace tsy::kit;
using testing::DialogAnswers;

namespace {

// Runs the task while the answers given to `answers` close its dialog.
template <class T>
std::optional<T> settle(QCoro::Task<std::optional<T>> task)
{
    // Each caller pushes its answer before this call, because the picker's dialog is opened and
    // answered while the task runs here. An empty optional comes back when the picker is dismissed
    // or its window goes away.
    return testing::run(std::move(task));
}

} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name ending in
// _data, once per row. Theme and language are process-wide singletons shared by these tests, so a
// test that changes one sets it back before its final checks.
class TestPickers : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. The tests compare exact English texts, and the banner test
    // compares a colour of the current theme, so both are fixed here.
    void initTestCase()
    {
        ThemeManager::instance().apply(false);
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // (bounds, initial, the day clicked or none) → what pickDate gives.
    void pickDate_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("clicked"); // invalid: dismissed
        QTest::addColumn<QDate>("expected"); // invalid: nothing
        const QDate d(2026, 12, 16);
        QTest::newRow("a day within the bounds") << d << d.addDays(1095) << d << d.addDays(10) << d.addDays(10);
        QTest::newRow("the last day") << d << d.addDays(1095) << d << d.addDays(1095) << d.addDays(1095);
        // With d at 16 December 2026 the last day is 15 January 2027. Choosing 16 January gives 15
        // January rather than a refusal.
        QTest::newRow("a day after the last gives the last") << d << d.addDays(30) << d.addDays(3) << d.addDays(31) << d.addDays(30);
        // The dialog is dismissed, so this row is really about the day shown at the start: 11
        // December is asked for and 16 December must be selected.
        QTest::newRow("an initial day before the first starts on the first") << d << d.addDays(30) << d.addDays(-5) << QDate() << QDate();
        QTest::newRow("dismissed") << d << d.addDays(30) << d << QDate() << QDate();
        // Invalid dates as bounds mean no limit, so a day decades before the initial one is
        // accepted.
        QTest::newRow("no bounds") << QDate() << QDate() << d << QDate(1990, 1, 2) << QDate(1990, 1, 2);
    }

    void pickDate()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QDate, initial);
        QFETCH(QDate, clicked);
        QFETCH(QDate, expected);
        QWidget window;
        window.show();
        DialogAnswers answers;
        QDate shownInitial;
        QString title;
        // The callback receives the dialog once it is open and must close it. A QVERIFY that fails
        // in here returns from the lambda alone, not from the test, and leaves the dialog
        // unanswered. The locals are captured by reference and checked after the task has ended.
        answers.push([&](QDialog *dialog) {
            auto *picker = qobject_cast<DatePickerDialog *>(dialog);
            QVERIFY(picker);
            QVERIFY(picker->isModal());
            shownInitial = picker->selectedDate();
            title = picker->windowTitle();
            if (!clicked.isValid())
                return picker->reject();
            // Setting the date on the calendar stands in for a click on its cell; the OK button is
            // what ends the dialog with that date.
            picker->calendar()->setSelectedDate(clicked);
            picker->okButton()->click();
        });
        const auto day = settle(kit::pickDate(&window, {.first = first, .last = last, .initial = initial}));
        // Nothing left pending proves that a dialog did open and took the answer. An empty result
        // alone would not show that in the dismissed rows.
        QCOMPARE(answers.pending(), 0);
        // The invalid QDate stands for an empty optional, which lets one column describe both
        // outcomes.
        QCOMPARE(day.value_or(QDate()), expected);
        QCOMPARE(shownInitial, first.isValid() && initial < first ? first : initial);
        QCOMPARE(title, QStringLiteral("Choose a date"));
    }

    // The days before the first allowed one are drawn faded; the ones that can be chosen read
    // at 4.5:1 at least, in both themes.
    void daysThatCannotBeChosenLookApart_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void daysThatCannotBeChosenLookApart()
    {
        QFETCH(bool, dark);
        ThemeManager::instance().apply(dark);
        QWidget window;
        // The dialog is built directly instead of through pickDate, so it can be drawn and
        // measured without being answered.
        DatePickerDialog picker({.first = QDate(2026, 12, 10), .initial = QDate(2026, 12, 15)}, &window);
        picker.show();
        // The grab needs a window that has been laid out; before that the cells may not have their
        // final places.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // QCalendarWidget draws its days in an internal table view, which has no accessor and is
        // therefore found by type.
        auto *view = picker.calendar()->findChild<QTableView *>();
        QVERIFY(view);
        // The viewport is grabbed, not the whole view, because visualRect gives viewport
        // coordinates. At a device pixel ratio of 1 they index this image directly.
        const QImage image = view->viewport()->grab().toImage();
        // The cell of a day of December (row-major: the first of its number).
        const auto cellOf = [&](int day) {
            // The grid also holds days of the neighbouring months, so a number can occur twice.
            // Searching for 30 would meet 30 November first, while 8 and 22 are met in December
            // before any January cell.
            QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    if (model->data(index).toString() == QString::number(day))
                        return view->visualRect(index);
                }
            // A default QRect is invalid, so a day that was not found is caught by the isValid
            // check below instead of being measured.
            return QRect();
        };
        const auto textContrast = [&](const QRect &cell) {
            // One pixel in from the corner lies clear of the cell's edge and of the number, so it
            // gives the background colour.
            const QColor background = image.pixelColor(cell.topLeft() + QPoint(1, 1));
            // The strongest contrast in the cell is taken as that of the text: antialiased edge
            // pixels blend into the background and score lower. 1 is the ratio of two equal
            // colours, so a blank cell yields 1.
            double best = 1;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    best = std::max(best, contrastRatio(image.pixelColor(x, y), background));
            return best;
        };
        // The 8th lies before the first allowed day, the 10th, and the 22nd after it. Both are
        // Tuesdays, so weekend colouring cannot affect the comparison, and neither is the selected
        // 15th with its highlight.
        const QRect before = cellOf(8);
        const QRect allowed = cellOf(22);
        QVERIFY(before.isValid() && allowed.isValid());
        const double faded = textContrast(before);
        const double chosen = textContrast(allowed);
        // The light theme returns before the contrast checks because a failing QVERIFY2 leaves the
        // function at once, and the tests after it would then run in dark.
        ThemeManager::instance().apply(false);
        QVERIFY2(chosen >= 4.5, qPrintable(QString::number(chosen)));
        // Faded days must have less than half the contrast of the others: if those reach 9, the
        // faded ones must stay under 4.5.
        QVERIFY2(faded * 2 < chosen, qPrintable(QStringLiteral("%1 against %2").arg(faded).arg(chosen)));
    }

    void pickDateShowsItsHelpText()
    {
        QWidget window;
        window.show();
        DialogAnswers answers;
        QStringList texts;
        // The label texts are copied while the dialog is still alive. The help text may stand in
        // any label at any depth, so the test does not depend on the layout.
        answers.push([&](QDialog *dialog) {
            for (auto *label : dialog->findChildren<QLabel *>())
                texts << label->text();
            dialog->reject();
        });
        // No bounds are given, and the rejected dialog must give an empty result, hence the
        // negation.
        QVERIFY(!settle(kit::pickDate(&window, {.initial = QDate(2026, 1, 1), .helpText = QStringLiteral("Interview day")})));
        QVERIFY(texts.contains(QStringLiteral("Interview day")));
    }

    void pickTime_data()
    {
        QTest::addColumn<QTime>("initial");
        QTest::addColumn<QTime>("typed"); // invalid: dismissed
        QTest::addColumn<QTime>("expected");
        // The edit is set to 14:35:50 and the result must be 14:35:00, since QTime comparison
        // includes the seconds.
        QTest::newRow("a time, seconds dropped") << QTime(9, 30) << QTime(14, 35, 50) << QTime(14, 35);
        QTest::newRow("the initial time kept") << QTime(9, 30) << QTime(9, 30) << QTime(9, 30);
        QTest::newRow("dismissed") << QTime(9, 30) << QTime() << QTime();
    }

    void pickTime()
    {
        QFETCH(QTime, initial);
        QFETCH(QTime, typed);
        QFETCH(QTime, expected);
        QWidget window;
        window.show();
        DialogAnswers answers;
        QTime shown;
        answers.push([&](QDialog *dialog) {
            auto *picker = qobject_cast<TimePickerDialog *>(dialog);
            QVERIFY(picker);
            // The time is read before it is changed, so that the check after the task sees what
            // the picker opened with.
            shown = picker->timeEdit()->time();
            if (!typed.isValid())
                return picker->reject();
            picker->timeEdit()->setTime(typed);
            picker->okButton()->click();
        });
        const auto time = settle(kit::pickTime(&window, initial));
        QCOMPARE(shown, initial);
        QCOMPARE(time.value_or(QTime()), expected);
    }

    // The window that opened a picker closes while it is open: the task ends with nothing.
    void pickerOfAClosedWindowGivesNothing()
    {
        // The window is on the heap because the callback deletes it; a local one would be
        // destroyed a second time at the end of the scope.
        auto *window = new QWidget;
        window->show();
        DialogAnswers answers;
        answers.push([window](QDialog *) { delete window; });
        QVERIFY(!settle(kit::pickDate(window, {.initial = QDate(2026, 1, 1)})));
    }

    // The fixture's helpers answer the real pickers.
    void fixtureAnswersPickers()
    {
        testing::ScreenFixture f;
        QWidget window;
        window.show();
        // The answers are queued before any picker opens. The first date picker gets 4 March 2027,
        // and the second gets nullopt, which means dismissed.
        f.answerNextDate(QDate(2027, 3, 4));
        f.answerNextTime(QTime(8, 15));
        f.answerNextDate(std::nullopt);
        QCOMPARE(settle(kit::pickDate(&window, {.first = QDate(2027, 1, 1), .initial = QDate(2027, 1, 1)})),
                 std::optional<QDate>(QDate(2027, 3, 4)));
        QCOMPARE(settle(kit::pickTime(&window, QTime(9, 0))), std::optional<QTime>(QTime(8, 15)));
        QCOMPARE(settle(kit::pickDate(&window, {})), std::optional<QDate>());
    }

    // A chosen file is read only within the size limit (checked before reading, the limit
    // named) and, for the kinds named by their extension, when it begins as that kind does.
    void readFileOrThrow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size"); // the file is made this long, the rest a hole; 0: the head alone
        QTest::addColumn<QString>("refusal"); // empty: read whole
        // The %1 is filled in by each row. The extension is named in lower case even when the file
        // is called CV.PDF.
        const QString mismatch = QStringLiteral("This file does not match its extension '.%1': it was not sent.");
        const QString tooLarge = QStringLiteral("This file is larger than the 10 MB limit: choose a smaller one.");
        // The literal is split after \x7f because a hex escape takes in every hex digit that
        // follows, and E is one. The length is given because the bytes contain zeros, at which a
        // plain C string would end.
        const QByteArray program("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00\x00", 12);
        QTest::newRow("a PDF") << "cv.pdf" << QByteArray("%PDF-1.7\n") << qint64(2000) << "";
        QTest::newRow("a program renamed .pdf") << "cv.pdf" << program << qint64(2000) << mismatch.arg("pdf");
        QTest::newRow("a program renamed .PDF") << "CV.PDF" << program << qint64(2000) << mismatch.arg("pdf");
        QTest::newRow("a DOCX") << "cv.docx" << QByteArray("PK\x03\x04\x14\x00", 6) << qint64(2000) << "";
        QTest::newRow("a PDF renamed .docx") << "cv.docx" << QByteArray("%PDF-1.7\n") << qint64(2000) << mismatch.arg("docx");
        QTest::newRow("a text") << "cv.txt" << QByteArray("Skills: Python\r\n\tSQL\n") << qint64(0) << "";
        // Text in UTF-16 has zero bytes too, so this row requires that zeros after a byte order
        // mark do not make a .txt file be refused.
        QTest::newRow("a UTF-16 text") << "cv.txt" << QByteArray("\xff\xfeS\x00k\x00", 6) << qint64(0) << "";
        QTest::newRow("a program renamed .txt") << "cv.txt" << program << qint64(2000) << mismatch.arg("txt");
        QTest::newRow("a PNG") << "logo.png" << QByteArray("\x89PNG\r\n\x1a\n") << qint64(100) << "";
        QTest::newRow("a JPG") << "logo.jpg" << QByteArray("\xff\xd8\xff\xe0") << qint64(100) << "";
        QTest::newRow("text renamed .jpg") << "logo.jpg" << QByteArray("hello") << qint64(0) << mismatch.arg("jpg");
        // The same bytes that are refused as .pdf, .docx-like or text kinds pass under an
        // extension that has no content check.
        QTest::newRow("a kind not looked into") << "data.bin" << program << qint64(2000) << "";
        // The limit is inclusive: 10485760 bytes are read, and the row with 10485761 is refused.
        QTest::newRow("exactly 10 MB") << "cv.pdf" << QByteArray("%PDF-1.7\n") << qint64(10 * 1024 * 1024) << "";
        QTest::newRow("52 MB") << "cv.pdf" << QByteArray("%PDF-1.7\n") << qint64(52 * 1024 * 1024) << tooLarge;
        QTest::newRow("a byte too many") << "cv.pdf" << QByteArray("%PDF-1.7\n") << qint64(10 * 1024 * 1024 + 1) << tooLarge;
    }
    void readFileOrThrow()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        {
            // The inner scope closes the file, so its content is on disk before it is read back.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(head);
            // Growing the file leaves a hole that reads as zeros, which keeps the 52 MB row quick
            // and small. With size 0 the head is the whole file, and size then takes its length
            // for the comparison below.
            if (size > 0)
                QVERIFY(file.resize(size));
            else
                size = head.size();
        }
        // An empty string means that nothing was thrown, which matches the empty refusal of the
        // accepted rows.
        QString thrown;
        QByteArray read;
        try {
            read = kit::readFileOrThrow(path);
        } catch (const QString &text) {
            thrown = text;
        }
        QCOMPARE(thrown, refusal);
        if (refusal.isEmpty()) {
            // The length shows that the file was read to its end, zeros included, and the head
            // that it was read from its start.
            QCOMPARE(read.size(), size);
            QVERIFY(read.startsWith(head));
        }
    }

    void readFileOrThrowNamesItsLimitAndAMissingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 3 MB is under the 10 MB limit of the rows above but over the 2 MB passed here, so
            // the refusal shows that the caller's limit is used and named.
            QVERIFY(file.resize(3 * 1024 * 1024));
        }
        text::Localization::instance().setLanguage(text::Language::French);
        QString thrown;
        try {
            kit::readFileOrThrow(path, {.maxBytes = 2 * 1024 * 1024, .matchContent = false});
        } catch (const QString &text) {
            thrown = text;
        }
        // English is set again before the comparison, since a failed one would return and leave
        // French for the tests that follow.
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(thrown, QStringLiteral("Ce fichier dépasse la taille maximale de 2 Mo : choisissez un fichier plus petit."));
        thrown.clear();
        try {
            kit::readFileOrThrow(dir.filePath(QStringLiteral("gone.txt")));
        } catch (const QString &text) {
            thrown = text;
        }
        // Just the opening is compared, because the reason after it depends on the system.
        QVERIFY2(thrown.startsWith(QStringLiteral("The file could not be read: ")), qPrintable(thrown));
    }

    void writeFileAtomically_data()
    {
        QTest::addColumn<QString>("relative"); // inside the temporary folder
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("systemError"); // the errno whose text is the reason; 0 for ours
        QTest::newRow("a new file") << "export.csv" << true << 0;
        QTest::newRow("in a folder not made yet") << "exports/2026/export.csv" << true << 0;
        QTest::newRow("over an older file") << "old.csv" << true << 0;
        QTest::newRow("a folder") << "folder" << false << 0;
        // old.csv is a regular file, so it cannot serve as a folder in the path, and the system
        // answers ENOTDIR.
        QTest::newRow("below a file") << "old.csv/export.csv" << false << int(ENOTDIR);
        QTest::newRow("no name") << "" << false << 0;
    }

    void writeFileAtomically()
    {
        QFETCH(QString, relative);
        QFETCH(bool, written);
        QFETCH(int, systemError);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        {
            QFile old(dir.filePath(QStringLiteral("old.csv")));
            QVERIFY(old.open(QIODevice::WriteOnly));
            // At 46 bytes this is longer than the 21 written later, so a file overwritten in place
            // without being cut would show leftover bytes at its end.
            old.write("older content that is longer than the new one\n");
        }
        QByteArray bytes("id;title\n1;\xc3\xa9t\xc3\xa9\n");
        // The zero is appended separately because the constructor stops at the first one. With it
        // and the two-byte letters, the content must be written as raw bytes with its full length.
        bytes.append('\0');
        bytes.append("end");
        // An empty name stays an empty path; joined to the temporary folder it would point at the
        // folder itself and repeat another case.
        const QString path = relative.isEmpty() ? QString() : dir.filePath(relative);
        const auto failure = kit::writeFileAtomically(path, bytes);
        // An empty optional means success; otherwise it holds the reason as text.
        QCOMPARE(!failure.has_value(), written);
        if (written) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        } else {
            QVERIFY(!failure->isEmpty());
            // "Unknown error" is what a QFile reports when it has recorded no error, so it would
            // tell the user nothing.
            QVERIFY(!failure->contains(QLatin1String("Unknown error")));
            if (systemError != 0)
                QCOMPARE(*failure, QString::fromLocal8Bit(std::strerror(systemError)));
            QVERIFY(kit::fileWriteFailedText(*failure).startsWith(QStringLiteral("The file could not be written: ")));
            // This holds for each failing row, including the one whose path goes through old.csv:
            // a failed write must not touch the existing file.
            QFile old(dir.filePath(QStringLiteral("old.csv")));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("older content that is longer than the new one\n"));
        }
        // No temporary file is left beside it.
        QStringList names = QDir(dir.path()).entryList(QDir::Files);
        names.removeAll(QStringLiteral("old.csv"));
        names.removeAll(QStringLiteral("export.csv"));
        QVERIFY2(names.isEmpty(), qPrintable(names.join(QLatin1Char(' '))));
    }

    // A write the system stops short: here at a file-size limit (EFBIG) as on a disk that
    // fills (ENOSPC), the first bytes go through and the rest fails. The reason shown is
    // the system's, and the older file stays whole with no part-written file beside it.
    void shortWriteGivesTheSystemsReason_data()
    {
        QTest::addColumn<int>("limit"); // bytes a file may grow to
        QTest::addColumn<int>("size");
        // 1000 bytes can wait in a write buffer, so the failure may first show when it is flushed,
        // while 1 MB is more likely to fail during the write itself. Both must give the same
        // reason.
        QTest::newRow("a small file") << 100 << 1000;
        QTest::newRow("a large file") << 64 * 1024 << 1024 * 1024;
    }
    void shortWriteGivesTheSystemsReason()
    {
        QFETCH(int, limit);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.pdf"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older");
        }
        rlimit before{};
        // The limit belongs to the whole process, so the old values are kept to be put back.
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        if (before.rlim_cur != RLIM_INFINITY && before.rlim_cur < rlim_t(limit))
            QSKIP("this process may not write files of the test's size");
        // Past the limit the system would end the process with SIGXFSZ; ignored, the write fails.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = before;
        // The soft limit alone is lowered. Lowering the hard one could not be undone by an
        // ordinary process.
        lowered.rlim_cur = rlim_t(limit);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &lowered) == 0);
        // No check stands between this call and the two restoring lines: a failing one would
        // return with the limit still in force, and later tests could not write their files.
        const auto failure = kit::writeFileAtomically(path, QByteArray(size, 'x'));
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(failure);
        QCOMPARE(*failure, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(kit::fileWriteFailedText(*failure), QStringLiteral("The file could not be written: ") + *failure);
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("older"));
        // The listing must hold the target and nothing else, so a leftover part-written file would
        // make it differ.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("export.pdf")});
    }

    // A full disk, as /dev/full is: the reason is the system's "No space left on device".
    void fullDiskReason()
    {
        QFile full(QStringLiteral("/dev/full"));
        // Unbuffered makes the write reach the device at once. With a buffer it would be accepted
        // here and fail later, at the flush.
        if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            QSKIP("no /dev/full here");
        // Cleared so that a number left by an earlier call cannot be taken for the reason of this
        // write.
        errno = 0;
        QCOMPARE(full.write("bytes"), qint64(-1));
        QCOMPARE(kit::fileErrorReason(full, errno), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        // Where Qt recorded no reason of its own, the system's error number gives it.
        QFile untouched(QStringLiteral("/dev/full"));
        QCOMPARE(kit::fileErrorReason(untouched, ENOSPC), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        // With neither a Qt reason nor an error number there must still be some text, and not the
        // default one that QFile gives.
        QVERIFY(!kit::fileErrorReason(untouched, 0).isEmpty());
        QVERIFY(kit::fileErrorReason(untouched, 0) != untouched.errorString());
    }

    void infoBannerWithButton()
    {
        InfoBanner banner(InfoBanner::InfoTone{}, QStringLiteral("<b>Stored results</b> from an earlier run"));
        QPushButton *retry = banner.addButton();
        // A second call returns the same button, so a banner has one at most and callers can ask
        // for it again.
        QCOMPARE(banner.addButton(), retry);
        retry->setText(QStringLiteral("Retry"));
        int pressed = 0;
        QObject::connect(retry, &QPushButton::clicked, [&pressed] { ++pressed; });
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        // The search is limited to direct children, so a label nested deeper does not count.
        auto *label = banner.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(label);
        // The tags come back unchanged, and the check below requires plain text format on every
        // label, so they are shown as typed characters instead of being rendered as bold.
        QCOMPARE(banner.text(), QStringLiteral("<b>Stored results</b> from an earlier run"));
        const auto labels = banner.findChildren<QLabel *>();
        QVERIFY(std::all_of(labels.begin(), labels.end(), [](QLabel *l) { return l->textFormat() == Qt::PlainText; }));
        // The colour is looked up in the current theme as a #rrggbb name, so the check follows the
        // palette instead of fixing a value.
        QVERIFY(banner.styleSheet().contains(statusColorsOf().info.background.name()));
    }
};

// Supplies main with a QApplication, which widgets need before they can be created. The moc file
// is included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
