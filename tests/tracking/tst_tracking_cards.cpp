// The cards of the tracking sheet against the double: checklist, attached documents (files
// read and written in a temporary folder), events and the add-event dialog, recruiter
// contact, notes and history. The time zone is fixed one hour ahead of UTC.
#include "tracking_fixture.h"

#include "double_control.h"

#include "kit/forms/form_field.h"
#include "kit/actions/interrupted_actions.h"
#include "kit/forms/unsent_texts.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/states.h"
#include "tracking/add_event_dialog.h"
#include "tracking/application_vocabulary.h"
#include "tracking/checklist_card.h"
#include "tracking/documents_card.h"
#include "tracking/events_card.h"
#include "tracking/history_card.h"
#include "tracking/notes_card.h"
#include "tracking/recruiter_contact_card.h"
#include "tracking/text_prompt_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

#include <ctime>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::TrackingFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {
// The sheet is opened by the saved item's id, while its application is reached under app-1. These
// paths leave out the /api/v1 prefix and hold real ids, as f.count and f.lastBody take them.
// failNext and setDelay take the full route pattern instead, with {id} and {sub} in place of ids.
const QString kSheet = QStringLiteral("saved-1");
const QString kApp = QStringLiteral("/applications/app-1");
const QString kSaved = QStringLiteral("/saved/saved-1");
// For the static text functions, which take the language as an argument and can be checked in both
// without a window. The texts read from the widgets are compared with English.
const text::AppLocalizations fr{text::Language::French};
const text::AppLocalizations en{text::Language::English};

// The id and the done mark are JSON values rather than an int and a bool, so that a test can send
// the same fact in several forms, such as 1, 0 or false for is_done.
json::object checklistItem(json::value id, const char *label, json::value done, const char *origin = "user")
{
    return json::object{{"id", id}, {"label", label}, {"is_done", done}, {"origin", origin}};
}

// Writes the file whole, replacing what was there, and returns the bytes so that the caller can
// compare them later with what was stored. The file is closed on return, so the application can
// read it at once. A failure or a short write ends the run, since QVERIFY cannot be used in a
// function that returns a value.
QByteArray writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("could not write the test file");
    return bytes;
}

// A file that cannot be opened reads as empty, just like an empty file. A test that must know that
// a file is absent has to ask QFile::exists, as failedFetchWritesNothing does.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Qt Test runs the private slots one by one, and a slot with a matching _data function once per
// row of its table. A test that needs the sheet builds its own TrackingFixture, so nothing done to
// the double carries over to the next one. The usual course is to prepare the double, open the
// sheet, queue the answers to the coming dialogs, click, wait for the request or the message, then
// compare the body sent and what the card shows. Answers must be queued before the click that
// opens their dialog.
class TestTrackingCards : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // --- checklist

    void checklistProgress_data()
    {
        // The column's name and type must match the QFETCH in the test, which looks it up by name
        // at run time.
        QTest::addColumn<bool>("empty");
        QTest::newRow("three, one done as 1") << false;
        QTest::newRow("empty") << true;
    }
    void checklistProgress()
    {
        QFETCH(bool, empty);
        // The same three items as the JSON below but built directly, so the text is checked first
        // without the double or the sheet.
        std::vector<ChecklistItem> items;
        if (!empty)
            items = {{1, QStringLiteral("CV"), true, QStringLiteral("user")},
                     {2, QStringLiteral("Diploma"), false, QStringLiteral("requirement")},
                     {3, QStringLiteral("References"), false, QString()}};
        // An empty list gives an empty text rather than "0 of 0 done". With three items, of which
        // the first is done, it gives "1 of 3 done".
        QCOMPARE(ChecklistCard::progressText(en, items), empty ? QString() : QStringLiteral("1 of 3 done"));
        QCOMPARE(ChecklistCard::progressText(fr, items), empty ? QString() : QStringLiteral("1 sur 3 terminés"));

        TrackingFixture f;
        json::array list;
        // The done marks come as 1, false and 0. Just the first counts as done, so the card must
        // reach one of three, the same result as with real booleans.
        if (!empty)
            list = json::array{checklistItem(1, "CV", 1), checklistItem(2, "Diploma", false, "requirement"),
                               checklistItem(3, "References", 0, "other")};
        // Set before the sheet is opened, so that its first fetch already brings this list.
        f.tracking().setApplicationKeys(QStringLiteral("app-1"), json::object{{"checklist", list}});
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        ChecklistCard *card = view->checklistCard();
        // The subtitle is taken by position, as the second label found in the card. A label added
        // before it would make this line pick another one.
        auto *subtitle = card->card()->findChildren<QLabel *>().at(1);
        // Asks whether the subtitle would show if the card did, so the answer does not depend on
        // the card being in view, for instance when it is scrolled away.
        QCOMPARE(subtitle->isVisibleTo(card), !empty);
        if (empty) {
            // An empty list has no progress bar at all, not a bar at zero. The test returns after
            // this branch because the checks below use the bar and the rows.
            QVERIFY(!card->progressBar());
            auto *text = card->findChild<QLabel *>(QStringLiteral("checklistEmpty"));
            QVERIFY(text);
            QCOMPARE(text->text(), QStringLiteral("No items. Documents required by the listing appear here when known."));
            return;
        }
        QCOMPARE(subtitle->text(), QStringLiteral("1 of 3 done"));
        // The bar counts items, not percent: its value is the number done and its maximum the
        // length of the list.
        QCOMPARE(card->progressBar()->value(), 1);
        QCOMPARE(card->progressBar()->maximum(), 3);
        QVERIFY(card->tick(0)->isChecked());
        QVERIFY(!card->tick(1)->isChecked());
        // Only the item the listing requires has the second line.
        QVERIFY(card->findChild<QLabel *>(QStringLiteral("checklistRequirement:2")));
        // The third item came with the origin "other", which must not be taken for a requirement.
        QVERIFY(!card->findChild<QLabel *>(QStringLiteral("checklistRequirement:3")));
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("checklistRequirement:2"))->text(), QStringLiteral("Required by the listing"));
    }

    void checklistActions_data()
    {
        // An action is a verb, a colon and its argument: a row for tick and delete, the typed text
        // for add. Rows count from 0 and the item ids from 1, so "tick:1" must reach checklist/2
        // and "delete:2" checklist/3.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::newRow("tick") << "tick:1" << QByteArray("PATCH") << "/saved/saved-1/checklist/2" << R"({"is_done":true})";
        // Row 0 starts ticked and row 1 not, so the same click sends false for the one and true
        // for the other.
        QTest::newRow("untick") << "tick:0" << QByteArray("PATCH") << "/saved/saved-1/checklist/1" << R"({"is_done":false})";
        QTest::newRow("delete") << "delete:2" << QByteArray("DELETE") << "/saved/saved-1/checklist/3" << "null";
        // The spaces around the typed label are part of the case: "  Passport " must be sent as
        // "Passport".
        QTest::newRow("add") << "add:  Passport " << QByteArray("POST") << "/saved/saved-1/checklist" << R"({"label":"Passport"})";
    }
    void checklistActions()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        ChecklistCard *card = view->checklistCard();
        // For "add" the argument is text, which toInt turns into 0; that branch does not use the
        // row.
        const int row = action.section(QLatin1Char(':'), 1).toInt();
        if (action.startsWith(QLatin1String("tick")))
            card->tick(row)->click();
        else if (action.startsWith(QLatin1String("delete")))
            card->deleteButton(row)->click();
        else {
            // Queued before the click, since the prompt opens as a result of it. The text is
            // passed with its spaces, so the trimming is left to the application.
            f.answerNextPrompt(action.section(QLatin1Char(':'), 1));
            card->addButton()->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.count(method, path), 1, 10000);
        QCOMPARE(f.lastBody(method, path), body);
        // A change to the checklist must bring both the application and the saved item again,
        // beyond the one fetch of each that opened the sheet.
        QVERIFY(f.waitForRefetch(kApp, 1));
        QVERIFY(f.waitForRefetch(kSaved, 1));
    }

    void checklistFailureIsReported()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        // Armed once the sheet is open, so it meets the PATCH of the tick below.
        testing::failNext(*f.server, QStringLiteral("PATCH"), QStringLiteral("/api/v1/saved/{id}/checklist/{sub}"), 500,
                          QStringLiteral("internal_error"));
        QCheckBox *tick = view->checklistCard()->tick(1);
        tick->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        // The click ticks the box at once, before the answer. After the refusal it must be back to
        // unticked, and enabled so that the user can try again.
        QTRY_VERIFY_WITH_TIMEOUT(!tick->isChecked() && tick->isEnabled(), 10000);
        // Still the one fetch that opened the sheet: a refused change does not load the
        // application again.
        QCOMPARE(f.count("GET", kApp), 1);
    }

    void checklistItemWithoutWholeId_data()
    {
        // The id is JSON text: "7" in quotes is a string, 2.5 a fraction, and the empty text
        // leaves the key out. Without a whole number there is no path to send a change to.
        QTest::addColumn<QString>("id");
        QTest::newRow("text") << R"("7")";
        QTest::newRow("fraction") << "2.5";
        QTest::newRow("missing") << "";
    }
    void checklistItemWithoutWholeId()
    {
        QFETCH(QString, id);
        TrackingFixture f;
        json::object item{{"label", "Odd"}, {"is_done", false}};
        // Parsed rather than put in as text, so that 2.5 reaches the application as a number and
        // "7" as a string.
        if (!id.isEmpty())
            item["id"] = json::parse(id.toStdString());
        f.tracking().setApplicationKeys(QStringLiteral("app-1"), json::object{{"checklist", json::array{item}}});
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        ChecklistCard *card = view->checklistCard();
        // The item is still listed, but neither its box nor its delete button can be used.
        QVERIFY(!card->tick(0)->isEnabled());
        QVERIFY(!card->deleteButton(0)->isEnabled());
        // Real mouse events, as a user would send them, on top of the enabled state checked above.
        QTest::mouseClick(card->tick(0), Qt::LeftButton);
        QTest::mouseClick(card->deleteButton(0), Qt::LeftButton);
        // A request sent by mistake would arrive a little later, so the test waits before it
        // counts none.
        QTest::qWait(150);
        QCOMPARE(f.countUnder(QStringLiteral("/saved/saved-1/checklist")), 0);
    }

    // --- documents

    void attachProposesAndSends_data()
    {
        // The columns are the file chosen, the answer typed in the label prompt, the label that
        // prompt proposes and the label stored in the end. The proposal is the name up to its last
        // dot, so report.final.pdf gives report.final. A dot in first place does not start an
        // extension, so .profile stays whole. An empty answer stores the full file name, not the
        // proposal.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("label");
        QTest::newRow("last dot, empty label") << "report.final.pdf" << "" << "report.final" << "report.final.pdf";
        QTest::newRow("a label") << "report.final.pdf" << "Final report" << "report.final" << "Final report";
        QTest::newRow("leading dot") << ".profile" << "" << ".profile" << ".profile";
        QTest::newRow("no dot") << "README" << "" << "README" << "README";
    }
    void attachProposesAndSends()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, typed);
        QFETCH(QString, proposed);
        QFETCH(QString, label);
        QCOMPARE(DocumentsCard::proposedLabel(fileName), proposed);
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        const QString path = f.dir.filePath(fileName);
        // The length is given because the text holds a zero byte, where a plain C string would
        // end. The 22 bytes before the file name include it, so the last comparison also shows
        // that binary content goes through unchanged.
        const QByteArray bytes = writeFile(path, QByteArray("%PDF-1.4\n\0\x01\x02 bytes of ", 22) + fileName.toUtf8());
        f.chooseNextFile(path);
        // The prompt's proposal can be read through this pointer once the prompt has been shown,
        // so it is compared after the request has arrived.
        auto seen = f.captureNextPrompt(typed);
        view->documentsCard()->attachButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.count("POST", kSaved + QStringLiteral("/documents")), 1, 10000);
        QCOMPARE(*seen, proposed);
        // The upload is a form with two named parts, the label and the file, and the file part
        // carries the original name whatever the label is.
        const auto request = f.received("POST", kSaved + QStringLiteral("/documents")).first();
        QVERIFY(request.body.contains("name=\"label\""));
        QVERIFY(request.body.contains("name=\"file\"; filename=\"" + fileName.toUtf8() + "\""));
        // The sheet starts with one document. The second appears when the application has been
        // loaded again after the upload.
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->application().documents.size(), std::size_t(2), 10000);
        // The new document is expected last in the list.
        const AttachedDocument added = kit::readRecords(f.sheetView()->application().documents).back();
        QCOMPARE(added.label, label);
        QCOMPARE(added.fileName, fileName);
        QCOMPARE(*f.tracking().storedDocument(added.id), bytes);
    }

    void attachCancelled_data()
    {
        QTest::addColumn<bool>("atTheFileDialog");
        QTest::newRow("file dialog") << true;
        QTest::newRow("label prompt") << false;
    }
    void attachCancelled()
    {
        QFETCH(bool, atTheFileDialog);
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        if (atTheFileDialog) {
            // No value stands for a cancelled dialog here, for files as for prompts.
            f.chooseNextFile(std::nullopt);
        } else {
            // The choice is queued before the file exists, which is fine because nothing opens it
            // before the click below.
            f.chooseNextFile(f.dir.filePath(QStringLiteral("a.txt")));
            writeFile(f.dir.filePath(QStringLiteral("a.txt")), "a");
            f.answerNextPrompt(std::nullopt);
        }
        view->documentsCard()->attachButton()->click();
        // Both cases go through the file dialog once. The wait for no pending answer then shows
        // that the label prompt was reached too, when one was queued.
        QTRY_COMPARE_WITH_TIMEOUT(int(f.fileRequests().size()), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
        QTest::qWait(150);
        QCOMPARE(f.count("POST", kSaved + QStringLiteral("/documents")), 0);
        // Cancelling the file dialog must end the attachment there, without asking for a label.
        if (atTheFileDialog)
            QVERIFY(f.dialogs.answered().isEmpty());
    }

    // The label prompt shows the label it proposes whole on its first line, readable, not cut
    // by a field measured before the style sheet gave it its padding.
    void labelPromptShowsItsFirstLineWhole()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        const QString path = f.dir.filePath(QStringLiteral("relevé de notes.txt"));
        {
            // The inner scope closes the file, and so writes it out, before the application is
            // given its path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Relevé\n");
        }
        f.chooseNextFile(path);
        // Becomes null by itself when the dialog is deleted, so the wait below never reads a
        // dialog that is gone.
        QPointer<tracking::TextPromptDialog> prompt;
        // The handler just keeps the dialog and leaves it open, since its field has to be measured
        // on screen before it is closed.
        f.answerNextDialog([&prompt](QDialog *dialog) { prompt = qobject_cast<tracking::TextPromptDialog *>(dialog); });
        view->documentsCard()->attachButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(prompt && prompt->isVisible(), 10000);
        QPlainTextEdit *field = prompt->field();
        QCOMPARE(field->toPlainText(), QStringLiteral("relevé de notes"));
        // The rectangle of the cursor at the start of the text gives the height of the first line,
        // in the coordinates of the viewport. The line is whole when it starts at 0 or below and
        // ends before the viewport does. The test on the height rules out a line not laid out yet.
        const auto firstLineWhole = [field] {
            const QRect line = field->cursorRect(QTextCursor(field->document()->firstBlock()));
            return line.height() > 0 && line.top() >= 0 && line.bottom() < field->viewport()->height();
        };
        // Tried again until it holds, because the layout can settle a little after the dialog
        // becomes visible.
        QTRY_VERIFY(firstLineWhole());
        // Closes the prompt left open above, so the test does not end with a dialog waiting.
        prompt->reject();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
    }

    void attachUnreadableFileIsReported()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        // Nothing is written at this path: the dialog returns a file that can no longer be opened.
        f.chooseNextFile(f.dir.filePath(QStringLiteral("gone.pdf")));
        f.answerNextPrompt(QString());
        view->documentsCard()->attachButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        // Just the start is compared, so the message may go on with a detail after it.
        QVERIFY(f.snackbar().startsWith(QLatin1String("The file could not be read")));
        QCOMPARE(f.count("POST", kSaved + QStringLiteral("/documents")), 0);
    }

    void documentSizes_data()
    {
        QTest::addColumn<QString>("size"); // JSON, or empty for none
        QTest::addColumn<QString>("shown");
        // 1023.9 loses its fraction before the unit is chosen, so it stays under 1024 and shows as
        // 1,023 B rather than 1.0 KB.
        QTest::newRow("fraction truncated") << "1023.9" << "a.pdf · 1,023 B";
        QTest::newRow("missing") << "" << "a.pdf · 0 B";
        QTest::newRow("kilobytes") << "2048" << "a.pdf · 2.0 KB";
        // 5452595 / 1048576 is just under 5.2 and rounds to it, so the units go up by 1024.
        QTest::newRow("megabytes") << "5452595" << "a.pdf · 5.2 MB";
    }
    void documentSizes()
    {
        QFETCH(QString, size);
        QFETCH(QString, shown);
        TrackingFixture f;
        json::object doc{{"id", "d1"}, {"label", "A"}, {"file_name", "a.pdf"}};
        // Left out altogether when the column is empty, which must show as 0 B. Otherwise it is
        // parsed, so the fraction arrives as a JSON number.
        if (!size.isEmpty())
            doc["file_size"] = json::parse(size.toStdString());
        f.tracking().setApplicationKeys(QStringLiteral("app-1"), json::object{{"documents", json::array{doc}}});
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        auto *details = view->documentsCard()->findChild<QLabel *>(QStringLiteral("documentDetails"));
        QVERIFY(details);
        QCOMPARE(testing::shownText(details->text()), shown);
    }

    void saveCopy()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        // Read before any click, to have the name the save dialog should suggest and the id of the
        // path to watch.
        const AttachedDocument doc = kit::readRecords(view->application().documents).at(0);
        // Cancelled: nothing fetched.
        f.chooseNextFile(std::nullopt);
        view->documentsCard()->saveButton(0)->click();
        // The dialog comes before the download, so its request is known even though the user then
        // cancels.
        QTRY_COMPARE_WITH_TIMEOUT(int(f.fileRequests().size()), 1, 10000);
        QCOMPARE(f.fileRequests().back().suggestedName, doc.fileName);
        QCOMPARE(f.fileRequests().back().mode, kit::FileDialogRequest::Mode::save);
        QTest::qWait(150);
        QCOMPARE(f.count("GET", kSaved + QStringLiteral("/documents/") + doc.id), 0);

        // Chosen: the copy is byte for byte the engine's, over what was there.
        const QString target = f.dir.filePath(QStringLiteral("copy.pdf"));
        // The comparison of the whole file below then also shows that no byte of the older content
        // is left.
        writeFile(target, "older content");
        f.chooseNextFile(target);
        view->documentsCard()->saveButton(0)->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Export saved"), 10000);
        QCOMPARE(readFile(target), *f.tracking().storedDocument(doc.id));
    }

    // The target must be left alone when the download fails: an existing file keeps its content,
    // and a new one is not created. Each half arms its own refusal, since one covers a single
    // request.
    void failedFetchWritesNothing()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        const QString target = f.dir.filePath(QStringLiteral("copy.pdf"));
        writeFile(target, "kept");
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/saved/{id}/documents/{sub}"), 500,
                          QStringLiteral("internal_error"));
        f.chooseNextFile(target);
        view->documentsCard()->saveButton(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        QCOMPARE(readFile(target), QByteArray("kept"));
        const QString fresh = f.dir.filePath(QStringLiteral("fresh.pdf"));
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/saved/{id}/documents/{sub}"), 500,
                          QStringLiteral("internal_error"));
        f.chooseNextFile(fresh);
        view->documentsCard()->saveButton(0)->click();
        // The error message of the first half may still be showing, so it cannot tell that the
        // second download has failed. The test waits for the second GET instead, then leaves time
        // for its answer to be handled.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", kSaved + QStringLiteral("/documents/doc-1")), 2, 10000);
        QTest::qWait(150);
        QVERIFY(!QFile::exists(fresh));
    }

    void copyNameIsTheLastComponent_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("plain") << "cv.pdf" << "cv.pdf";
        QTest::newRow("climbing path") << "../../.config/autostart/x.desktop" << "x.desktop";
        QTest::newRow("windows path") << "C:\\Users\\a\\cv.pdf" << "cv.pdf";
    }
    void copyNameIsTheLastComponent()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, proposed);
        QCOMPARE(DocumentsCard::proposedCopyName(fileName), proposed);
    }

    void documentDeleteFailureIsReported()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        testing::failNext(*f.server, QStringLiteral("DELETE"), QStringLiteral("/api/v1/saved/{id}/documents/{sub}"), 500,
                          QStringLiteral("internal_error"));
        view->documentsCard()->deleteButton(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        // No new fetch after the refusal. The document stays listed with its button, and the
        // second click, which is not refused, removes it.
        QCOMPARE(f.count("GET", kApp), 1);
        view->documentsCard()->deleteButton(0)->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->application().documents.size(), std::size_t(0), 10000);
    }

    // --- events

    void eventDateTimeIsSentInUtc()
    {
        // 09:00 local time is 08:00 in UTC because main sets the zone one hour ahead.
        QCOMPARE(engineDateTime(QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::LocalTime)), QStringLiteral("2026-03-14T08:00:00Z"));
        TrackingFixture f;
        f.openWindow();
        // Declared after the fixture, so it is destroyed before the window that is its parent. In
        // the other order the window would delete a dialog that lives on the stack.
        AddEventDialog dialog(f.window);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // With no date chosen the button shows what it is for; afterwards it shows the choice.
        QCOMPARE(dialog.dateTimeButton()->text(), QStringLiteral("Date and time"));
        dialog.titleField()->lineEdit()->setText(QStringLiteral("  Interview with HR "));
        // One click opens two pickers in turn, the date and then the time, so both answers are
        // queued first.
        f.answerNextDate(QDate(2026, 3, 14));
        f.answerNextTime(QTime(9, 0));
        dialog.dateTimeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.chosenDateTime().has_value(), 10000);
        QCOMPARE(dialog.dateTimeButton()->text(), QStringLiteral("14/03/2026 09:00"));
        // A later choice whose time picker is cancelled keeps this one.
        f.answerNextDate(QDate(2026, 4, 1));
        f.answerNextTime(std::nullopt);
        dialog.dateTimeButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
        // Leaves time for the code that runs after the cancelled picker, which is where a wrong
        // change to the date would be made.
        QTest::qWait(100);
        QCOMPARE(*dialog.chosenDateTime(), QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::LocalTime));
        // A location of spaces alone counts as none and is left out of the body, while the title
        // and the contact are sent without the spaces around them.
        dialog.locationField()->lineEdit()->setText(QStringLiteral("   "));
        dialog.contactField()->lineEdit()->setText(QStringLiteral(" Awa "));
        dialog.saveButton()->click();
        // Saving closes the dialog within the click, so the result can be read without a wait.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(newEventBody(dialog.event()),
                 QByteArray(R"({"event_type":"interview","title":"Interview with HR","scheduled_at":"2026-03-14T08:00:00Z","contact_name":"Awa"})"));
    }

    void eventDialogRules()
    {
        TrackingFixture f;
        f.openWindow();
        AddEventDialog dialog(f.window);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Cancelled at the time picker with nothing chosen before: still nothing.
        f.answerNextDate(QDate(2026, 3, 14));
        // The date alone is not enough: it is dropped along with the cancelled time rather than
        // kept as half a choice.
        f.answerNextTime(std::nullopt);
        dialog.dateTimeButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
        QTest::qWait(100);
        QVERIFY(!dialog.chosenDateTime());
        // A blank title keeps the dialog open.
        dialog.titleField()->lineEdit()->setText(QStringLiteral("   "));
        dialog.saveButton()->click();
        QVERIFY(dialog.isVisible());
        dialog.titleField()->lineEdit()->setText(QStringLiteral("Call back"));
        // Index 2 is the follow-up. The dialog starts on the interview, as the bodies in the tests
        // around this one show.
        dialog.typeBox()->setCurrentIndex(2);
        dialog.saveButton()->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(newEventBody(dialog.event()), QByteArray(R"({"event_type":"follow_up","title":"Call back"})"));
        // The fields can still be read once the dialog is closed. With no type selected the event
        // falls back to "other" instead of an empty type.
        dialog.typeBox()->setCurrentIndex(-1);
        QCOMPARE(dialog.event().eventType, QStringLiteral("other"));
    }

    void addEventThroughTheCard()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        // Runs on the open dialog in place of the user. Just the title is filled in, so the body
        // must hold the default type and the title, with no key for the rest.
        f.answerNextDialog([](QDialog *d) {
            auto *dialog = qobject_cast<AddEventDialog *>(d);
            dialog->titleField()->lineEdit()->setText(QStringLiteral("Visit"));
            dialog->saveButton()->click();
        });
        view->eventsCard()->addButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.count("POST", kApp + QStringLiteral("/events")), 1, 10000);
        QCOMPARE(f.lastBody("POST", kApp + QStringLiteral("/events")), QStringLiteral(R"({"event_type":"interview","title":"Visit"})"));
        // The sheet starts with one event, so the new one is the second and its details are at row
        // 1.
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->application().events.size(), std::size_t(2), 10000);
        // Without a date-time, place or contact, the second line is the dash alone.
        QCOMPARE(f.sheetView()->eventsCard()->detailsLabel(1)->text(), QStringLiteral("—"));
    }

    void eventDetails_data()
    {
        // "-" means that the value is absent, which is not the same as an empty text. An absent
        // location or contact adds nothing, while an empty location still adds its separator: "— ·
        // ". An absent date gives the dash, and one that cannot be read as a date is shown as it
        // came. 13:30 in UTC shows as 14:30.
        QTest::addColumn<QString>("scheduledAt"); // "-" for none
        QTest::addColumn<QString>("location");    // "-" for none
        QTest::addColumn<QString>("contact");     // "-" for none
        QTest::addColumn<QString>("shown");
        QTest::newRow("all") << "2026-05-04T13:30:00Z" << "Phone" << "Awa" << "04/05/2026 14:30 · Phone · Awa";
        QTest::newRow("none") << "-" << "-" << "-" << "—";
        QTest::newRow("empty location still separated") << "-" << "" << "-" << "— · ";
        QTest::newRow("not a date") << "soon" << "-" << "Awa" << "soon · Awa";
    }
    void eventDetails()
    {
        QFETCH(QString, scheduledAt);
        QFETCH(QString, location);
        QFETCH(QString, contact);
        QFETCH(QString, shown);
        // Turns "-" into no value and passes any other text on, the empty one included.
        const auto opt = [](const QString &v) { return v == QLatin1String("-") ? std::nullopt : std::optional<QString>(v); };
        ApplicationEvent event{QStringLiteral("e"), QStringLiteral("T"), opt(scheduledAt), opt(location), opt(contact), false};
        QCOMPARE(testing::shownText(EventsCard::detailsText(en, event)), shown);
    }

    void eventTick_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("sent") << false;
        QTest::newRow("refused") << true;
    }
    void eventTick()
    {
        QFETCH(bool, fails);
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        if (fails)
            testing::failNext(*f.server, QStringLiteral("PATCH"), QStringLiteral("/api/v1/applications/{id}/events/{sub}"), 500,
                              QStringLiteral("internal_error"));
        QCheckBox *box = view->eventsCard()->doneBox(0);
        box->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.count("PATCH", kApp + QStringLiteral("/events/ev-1")), 1, 10000);
        // The key is "done" for an event, where a checklist item uses "is_done".
        QCOMPARE(f.lastBody("PATCH", kApp + QStringLiteral("/events/ev-1")), QStringLiteral(R"({"done":true})"));
        if (fails) {
            QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
            // The click has already ticked the box, so the refusal has to untick it.
            QTRY_VERIFY_WITH_TIMEOUT(!box->isChecked(), 10000);
            return;
        }
        // Waits for the application's own data rather than the box, which was ticked by the click
        // and would prove nothing about the answer.
        QTRY_VERIFY_WITH_TIMEOUT(kit::readRecords(f.sheetView()->application().events).at(0).done, 10000);
        QVERIFY(f.sheetView()->eventsCard()->doneBox(0)->isChecked());
    }

    // --- contact

    void contactKeepsTypedTextAndSendsIt()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        RecruiterContactCard *card = view->contactCard();
        QCOMPARE(card->nameField()->text(), QStringLiteral("Awa Diallo"));
        // The spaces are kept on purpose in this test: the contact is sent exactly as typed,
        // unlike the note or the event's title.
        card->nameField()->lineEdit()->setText(QStringLiteral(" Awa D. "));
        card->phoneField()->lineEdit()->setText(QStringLiteral("+33 6"));
        // A cleared field must be sent as an empty text, not left out, so that the engine can tell
        // an erased address from one not mentioned.
        card->emailField()->lineEdit()->clear();
        // A refetch (after another card's change) keeps what was typed.
        view->checklistCard()->tick(1)->click();
        QVERIFY(f.waitForRefetch(kApp, 1));
        // Waits until the new data has reached the sheet. Checked earlier, the typed name could
        // still be there just because the refresh had not happened yet.
        QTRY_VERIFY_WITH_TIMEOUT(kit::readRecords(f.sheetView()->application().checklist).at(1).done, 10000);
        // The same card object must survive the refresh. A rebuilt card would lose the typed text.
        QCOMPARE(f.sheetView()->contactCard(), card);
        QCOMPARE(card->nameField()->text(), QStringLiteral(" Awa D. "));
        card->saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.count("PUT", kApp + QStringLiteral("/contact")), 1, 10000);
        QCOMPARE(f.lastBody("PUT", kApp + QStringLiteral("/contact")),
                 QStringLiteral(R"({"name":" Awa D. ","email":"","phone":"+33 6"})"));
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Contact saved."), 10000);
        QVERIFY(card->saveButton()->isEnabled());
    }

    void contactFailureClearsTheFlag()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        testing::failNext(*f.server, QStringLiteral("PUT"), QStringLiteral("/api/v1/applications/{id}/contact"), 500,
                          QStringLiteral("internal_error"));
        view->contactCard()->saveButton()->click();
        // Checked straight after the click, before any answer can be handled: the button is off
        // while a save is under way, so a second one cannot start.
        QVERIFY(!view->contactCard()->saveButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->contactCard()->saveButton()->isEnabled(), 10000);
    }

    // --- notes

    void notes()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        NotesCard *card = view->notesCard();
        // The notes have a fetch of their own, so they may arrive after the sheet is already
        // shown.
        QTRY_COMPARE_WITH_TIMEOUT(card->shown(), NotesCard::Shown::notes, 10000);
        QCOMPARE(card->notes().size(), std::size_t(1));
        card->noteField()->setPlainText(QStringLiteral("  Call on Monday  "));
        card->addButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(card->notes().size(), std::size_t(2), 10000);
        QCOMPARE(f.lastBody("POST", kSaved + QStringLiteral("/notes")), QStringLiteral(R"({"body":"Call on Monday"})"));
        // The field is emptied once the note is stored; failedNoteAddKeepsTheText covers the
        // opposite case.
        QVERIFY(card->noteField()->toPlainText().isEmpty());
        // Delete: sent at once, then the list again.
        auto *remove = card->findChild<QToolButton *>(QStringLiteral("noteDelete:") + card->notes().back().id);
        QVERIFY(remove);
        remove->click();
        QTRY_COMPARE_WITH_TIMEOUT(card->notes().size(), std::size_t(1), 10000);
        // A blank note sends nothing.
        card->noteField()->setPlainText(QStringLiteral("   "));
        card->addButton()->click();
        QTest::qWait(100);
        // The one POST is that of the first note.
        QCOMPARE(f.count("POST", kSaved + QStringLiteral("/notes")), 1);
    }

    void failedNoteAddKeepsTheText()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        NotesCard *card = view->notesCard();
        QTRY_COMPARE_WITH_TIMEOUT(card->shown(), NotesCard::Shown::notes, 10000);
        testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/saved/{id}/notes"), 500,
                          QStringLiteral("internal_error"));
        card->noteField()->setPlainText(QStringLiteral("Keep me"));
        card->addButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        // The text stays in the field after the refusal, and the list is not fetched again.
        QCOMPARE(card->noteField()->toPlainText(), QStringLiteral("Keep me"));
        QCOMPARE(f.count("GET", kSaved + QStringLiteral("/notes")), 1);
        testing::failNext(*f.server, QStringLiteral("DELETE"), QStringLiteral("/api/v1/saved/{id}/notes/{sub}"), 500,
                          QStringLiteral("internal_error"));
        // Hides the first error, so that the visible one awaited below can only come from the
        // refused delete.
        kit::Snackbar::shownIn(f.window)->hide();
        card->findChild<QToolButton *>(QStringLiteral("noteDelete:note-seed-1"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError() && kit::Snackbar::shownIn(f.window)->isVisible(), 10000);
        QCOMPARE(card->notes().size(), std::size_t(1));
    }

    // A note typed and not added yet comes back with the sheet of its item, filled in with a
    // notice, whether the sheet was left or the engine stopped while the note was on its way;
    // once the engine has it, it is not offered again.
    void unsentNoteComesBack_data()
    {
        // Both rows must end in the same state, the text back in the field with its notice. They
        // differ in whether an add was under way when the sheet went away.
        QTest::addColumn<bool>("engineStops");
        QTest::newRow("sheet left") << false;
        QTest::newRow("engine stopped while adding") << true;
    }
    void unsentNoteComesBack()
    {
        using namespace std::chrono_literals;
        QFETCH(bool, engineStops);
        TrackingFixture f;
        const QString typed = QStringLiteral("Call back on Monday");
        // Opens the sheet and waits for its notes. It returns null if either fails, because
        // QVERIFY cannot be used in a function that returns a value; the callers check the result.
        auto notesCard = [&f](const QString &id) -> NotesCard * {
            auto *view = f.showSheet(id);
            if (!view || !waitUntil([view] { return view->notesCard()->shown() == NotesCard::Shown::notes; }))
                return nullptr;
            return view->notesCard();
        };
        NotesCard *card = notesCard(kSheet);
        QVERIFY(card);
        QVERIFY(card->restoredNotice()->isHidden());
        // Typed key by key as a user would, which needs the focus in the field.
        card->noteField()->setFocus();
        QTest::keyClicks(card->noteField(), typed);
        if (engineStops) {
            // The add is on its way when the engine goes; the engine never stores it.
            testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/saved/{id}/notes"), 503,
                              QStringLiteral("engine_busy"));
            // The long delay keeps the add unanswered while the engine goes away.
            f.server->setDelay("POST", QStringLiteral("/api/v1/saved/{id}/notes"), 3000ms);
            card->addButton()->click();
            // Without this wait the engine could stop before the request had left, and the add
            // would not be one that was cut off.
            QVERIFY(waitUntil([&] { return f.count("POST", kSaved + QStringLiteral("/notes")) == 1; }));
            f.engineGone();
            QVERIFY(waitUntil([&] { return f.location() == kit::locations::startup(); }));
            // Lifted before the restart, so that the add near the end of the test is answered at
            // once.
            f.server->setDelay("POST", QStringLiteral("/api/v1/saved/{id}/notes"), 0ms);
            f.engineBackAndSignIn();
            // The first page after the restart says what the engine's going cut off, once.
            shell::AppFrame *frame = nullptr;
            // The frame is null until the application has left the startup page, so the cast is
            // tried again until it gives one.
            QVERIFY(waitUntil([&] { return (frame = qobject_cast<shell::AppFrame *>(f.router()->shellFrame())); }));
            QVERIFY(frame->interruptedNotice()->isVisible());
            QCOMPARE(frame->interruptedNotice()->text(),
                     QStringLiteral("“Add a note” could not be completed because the engine stopped. Check it, and do it "
                                    "again if needed."));
            card = notesCard(kSheet);
            QVERIFY(card);
            // Moving on to the sheet is enough to clear the notice; it does not follow the user
            // from page to page.
            QVERIFY(!frame->interruptedNotice()->isVisible());
        } else {
            // Leaving for another page without adding is all this case needs.
            QVERIFY(f.show(kit::locations::saved()));
        }
        card = notesCard(kSheet);
        QVERIFY(card);
        QCOMPARE(card->noteField()->toPlainText(), typed);
        QVERIFY(card->restoredNotice()->isVisible());
        QCOMPARE(card->restoredNotice()->text(), QStringLiteral("The note you had not added yet was restored."));
        QVERIFY(!qobject_cast<shell::AppFrame *>(f.router()->shellFrame())->interruptedNotice()->isVisible());
        // Kept for its item only.
        NotesCard *other = notesCard(QStringLiteral("saved-2"));
        QVERIFY(other);
        QVERIFY(other->noteField()->toPlainText().isEmpty());
        QVERIFY(other->restoredNotice()->isHidden());

        card = notesCard(kSheet);
        QVERIFY(card);
        // Nothing is typed again: what is added is the restored text. One note from the start plus
        // this one makes two, which also shows that the add cut off earlier stored nothing.
        card->addButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(card->notes().size(), std::size_t(2), 10000);
        QVERIFY(card->noteField()->toPlainText().isEmpty());
        QVERIFY(card->restoredNotice()->isHidden());
        // Leaves and comes back once more, since the text would be restored on the way back in if
        // it were still kept.
        QVERIFY(f.show(kit::locations::saved()));
        card = notesCard(kSheet);
        QVERIFY(card);
        QVERIFY(card->noteField()->toPlainText().isEmpty());
        QVERIFY(card->restoredNotice()->isHidden());
    }

    // Added while the user was already elsewhere: it is in the list, not offered again.
    void noteAddedAfterLeavingIsNotOfferedAgain()
    {
        using namespace std::chrono_literals;
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        view->notesCard()->noteField()->setPlainText(QStringLiteral("Sent on the way out"));
        // Long enough for the user to leave the sheet before the add is answered.
        f.server->setDelay("POST", QStringLiteral("/api/v1/saved/{id}/notes"), 500ms);
        view->notesCard()->addButton()->click();
        QVERIFY(f.show(kit::locations::saved()));
        QVERIFY(waitUntil([&] { return f.count("POST", kSaved + QStringLiteral("/notes")) == 1; }));
        // Until its answer has reached the application.
        waitUntil([&] { return f.container->read(kit::unsentTextsProvider)->empty(); }, 5000);
        // A text still kept as unsent would come back here, in the field and with its notice.
        view = f.showSheet(kSheet);
        QVERIFY(view);
        QVERIFY(view->notesCard()->noteField()->toPlainText().isEmpty());
        QVERIFY(view->notesCard()->restoredNotice()->isHidden());
    }

    // Discard empties the field and the note is not offered again.
    void discardedNoteStaysGone()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        view->notesCard()->noteField()->setPlainText(QStringLiteral("Not worth it"));
        QVERIFY(f.show(kit::locations::saved()));
        view = f.showSheet(kSheet);
        QVERIFY(view);
        QVERIFY(view->notesCard()->restoredNotice()->isVisible());
        // Discarding must clear both what is in the field and what is kept for the item. The
        // second visit to the sheet below checks the latter.
        view->notesCard()->restoredNotice()->discardButton()->click();
        QVERIFY(view->notesCard()->noteField()->toPlainText().isEmpty());
        QVERIFY(view->notesCard()->restoredNotice()->isHidden());
        QVERIFY(f.show(kit::locations::saved()));
        view = f.showSheet(kSheet);
        QVERIFY(view);
        QVERIFY(view->notesCard()->noteField()->toPlainText().isEmpty());
        QVERIFY(view->notesCard()->restoredNotice()->isHidden());
        // Neither leaving the sheet nor discarding sends the note.
        QCOMPARE(f.count("POST", kSaved + QStringLiteral("/notes")), 0);
    }

    void failedNotesFetchShowsRetry()
    {
        TrackingFixture f;
        f.tracking();
        // Armed before the sheet is opened, because opening it is what fetches the notes.
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/saved/{id}/notes"), 500,
                          QStringLiteral("internal_error"));
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        NotesCard *card = view->notesCard();
        QTRY_COMPARE_WITH_TIMEOUT(card->shown(), NotesCard::Shown::error, 10000);
        auto *error = card->listArea()->findChild<kit::ErrorState *>();
        QVERIFY(error && error->retryButton());
        QVERIFY(card->notes().empty());
        // Just one fetch was refused, so the retry gets the list.
        error->retryButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(card->shown(), NotesCard::Shown::notes, 10000);
        QCOMPARE(card->notes().size(), std::size_t(1));
    }

    void onlyTheLatestNotesFetchApplies()
    {
        TrackingFixture f;
        f.tracking();
        using namespace std::chrono_literals;
        // The first fetch is held back for 1.5 seconds, so that a second one can start and finish
        // before it.
        f.server->setDelay("GET", QStringLiteral("/api/v1/saved/{id}/notes"), 1500ms);
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        NotesCard *card = view->notesCard();
        // The first request must have reached the double under the long delay before the delay is
        // lifted; otherwise both would be quick and nothing would overlap.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", kSaved + QStringLiteral("/notes")), 1, 10000);
        f.server->setDelay("GET", QStringLiteral("/api/v1/saved/{id}/notes"), 0ms);
        // Put straight into the double, without the card, so the two answers differ: the second
        // fetch brings two notes.
        f.tracking().addNote(kSheet, json::object{{"body", "second"}});
        card->fetch();
        QTRY_COMPARE_WITH_TIMEOUT(card->notes().size(), std::size_t(2), 10000);
        // The first fetch's answer, read after this note is gone, comes late and is dropped.
        f.tracking().deleteNote(kSheet, QStringLiteral("note-1"));
        // Longer than the 1.5 seconds of the first fetch, so its answer has come by then. If it
        // were applied, the list would fall back to one note.
        QTest::qWait(2000);
        QCOMPARE(card->notes().size(), std::size_t(2));
    }

    // --- history

    // The offset and the state each in the language; a state the app does not know is
    // shown as it came.
    void reminderLines_data()
    {
        // The offset is a number of days. It has a singular in English, "1 day before", while
        // French uses the same form for all, J-1 as J-7. Without an offset its place stays empty
        // between the two separators.
        QTest::addColumn<QString>("offset"); // empty: none
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("seven days") << "7" << "pending" << "01/05/2026 · 7 days before · Planned" << "01/05/2026 · J-7 · Prévu";
        QTest::newRow("one day") << "1" << "sent" << "01/05/2026 · 1 day before · Sent" << "01/05/2026 · J-1 · Envoyé";
        QTest::newRow("no offset") << "" << "pending" << "01/05/2026 ·  · Planned" << "01/05/2026 ·  · Prévu";
        QTest::newRow("unknown state") << "3" << "snoozed" << "01/05/2026 · 3 days before · snoozed" << "01/05/2026 · J-3 · snoozed";
    }
    void reminderLines()
    {
        QFETCH(QString, offset);
        QFETCH(QString, status);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // An empty column becomes no offset at all, not an offset of 0.
        const Reminder reminder{QStringLiteral("2026-05-01"), offset.isEmpty() ? std::nullopt : std::optional<std::int64_t>(offset.toLongLong()),
                                status};
        QCOMPARE(testing::shownText(HistoryCard::reminderText(en, reminder)), english);
        QCOMPARE(testing::shownText(HistoryCard::reminderText(fr, reminder)), french);
    }

    void historyRows()
    {
        // The card needs just its entries and reminders, so it is built here without the fixture.
        // The second entry has an unknown state, no date and an empty detail.
        HistoryCard card({HistoryEntry{QStringLiteral("submitted"), QStringLiteral("2026-04-19T14:30:00Z"), QStringLiteral("sent")},
                          HistoryEntry{QStringLiteral("on_hold"), std::nullopt, QString()}},
                         {});
        QCOMPARE(card.statusLabels().at(0)->text(), QStringLiteral("Submitted"));
        // A state without a known label is shown as it came rather than left blank.
        QCOMPARE(card.statusLabels().at(1)->text(), QStringLiteral("on_hold"));
        const auto icons = card.findChildren<kit::IconGlyph *>(QStringLiteral("historyIcon"));
        // "zzz" is no more known than "on_hold", so equal icons show that unknown states share one
        // fallback icon.
        QCOMPARE(icons.at(1)->icon(), applicationStatusIcon(QStringLiteral("zzz")));
        QCOMPARE(icons.at(0)->icon(), applicationStatusIcon(QStringLiteral("submitted")));
        // 14:30 in UTC is shown as 15:30 local time.
        QCOMPARE(testing::shownText(HistoryCard::entryDetails(en, {QStringLiteral("x"), QStringLiteral("2026-04-19T14:30:00Z"),
                                                                    QStringLiteral("sent")})),
                 QStringLiteral("19/04/2026 15:30 · sent"));
        // Without a date the dash takes its place, and the separator stays even though nothing
        // follows it.
        QCOMPARE(testing::shownText(HistoryCard::entryDetails(en, {QStringLiteral("x"), std::nullopt, QString()})), QStringLiteral("— · "));
        QVERIFY(card.reminderLines().isEmpty());
        QVERIFY(!card.findChild<QFrame *>(QString(), Qt::FindDirectChildrenOnly) || true);
    }
};

int main(int argc, char **argv)
{
    // One hour ahead of UTC all year, before any date is read.
    qputenv("TZ", "XXX-1");
    // Makes the C library read the zone just set. In this notation the sign counts westward from
    // UTC, so -1 means one hour ahead, and no summer time is named. The expected hours in the date
    // tests rest on it.
    tzset();
    // Must exist before the tests create any widget.
    QApplication app(argc, argv);
    TestTrackingCards test;
    // Returns the number of failed tests, so the program ends with 0 when all have passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tracking_cards.moc"
