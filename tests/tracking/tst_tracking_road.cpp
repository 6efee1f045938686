// The whole road of one application through the real widgets in the signed-in frame: the
// opportunity's detail, Save, View tracking, its sheet, three moves up to Submitted,
// priority, a tag, a checklist tick, a file attached and saved back, an event, a note, the
// history, and stopping the tracking.
#include "tracking_fixture.h"

#include "opportunities/opportunity_detail_screen.h"
#include "opportunities/opportunity_detail_view.h"

#include "engine_connection/engine_client.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/segmented_choice.h"
#include "tracking/add_event_dialog.h"
#include "tracking/checklist_card.h"
#include "tracking/documents_card.h"
#include "tracking/events_card.h"
#include "tracking/history_card.h"
#include "tracking/notes_card.h"
#include "tracking/status_card.h"
#include "tracking/tags_editor.h"
#include "tracking/tracking_card.h"

#include "kit/forms/form_field.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <QToolButton>
#include <QProgressBar>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::TrackingFixture;
using tsy::testing::run;
using tsy::testing::waitUntil;

namespace json = boost::json;

// Walks one application through a single long test on one fixture, where each step starts from
// what the step before left in the engine double. Answers to dialogs are queued before the click
// that opens them, and each change is waited for on the widget or record it ends in before the
// next one begins. Moving a step can therefore break those after it: the submission needs the two
// earlier moves, and the file saved back is the one attached just before.
class TestTrackingRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void road()
    {
        // Set before anything is built, because the labels and messages below are compared with
        // their English text.
        text::Localization::instance().setLanguage(text::Language::English);
        TrackingFixture f;
        const json::object &opportunity = f.search().opportunities().at(42);
        const QString opportunityId = QString::fromStdString(std::string(opportunity.at("id").as_string()));
        f.tracking();

        // The detail, saved, then its tracking sheet opened over it.
        QVERIFY(f.show(*kit::locations::opportunity(opportunityId)));
        QVERIFY(qobject_cast<shell::AppFrame *>(f.router()->shellFrame()));
        // Looks the page up at each call and gives null while another screen is shown or the
        // detail is not loaded. The waits below can thus call it again and again without holding a
        // view that has since been replaced.
        const auto detail = [&]() -> opportunities::OpportunityDetailView * {
            auto *screen = f.page<opportunities::OpportunityDetailScreen>();
            return screen ? screen->detailView() : nullptr;
        };
        // The page is there before its data, so both the view and its button are waited for.
        QTRY_VERIFY_WITH_TIMEOUT(detail() && detail()->saveButton(), 10000);
        detail()->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(detail() && detail()->trackingButton(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Opportunity saved"), 10000);
        // The save sends the opportunity's id and nothing else; the whole body is compared as
        // text.
        QCOMPARE(f.lastBody("POST", QStringLiteral("/saved")), QStringLiteral(R"({"opportunity_id":"%1"})").arg(opportunityId));
        // The saved item's id is made by the engine on saving, so it is read from the double and
        // not assumed. It gives the sheet's address here and the record to look for at the end.
        const std::optional<QString> savedId = f.tracking().savedIdOf(opportunityId);
        QVERIFY(savedId);
        const QString id = *savedId;
        QVERIFY(f.search().savedIds().count(opportunityId));
        detail()->trackingButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), *kit::locations::savedItem(id), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.sheetView(), 10000);
        // Two pages deep means the sheet was pushed and did not take the detail's place.
        QCOMPARE(f.router()->depth(), 2); // over the detail

        TrackingSheetView *view = f.sheetView();
        QCOMPARE(view->scaffold()->titleLabel()->text(), QString::fromStdString(std::string(opportunity.at("title").as_string())));
        QCOMPARE(view->statusCard()->currentChip()->label(), QStringLiteral("Discovered"));
        // Copied now, as the record is looked up in the double after the sheet has been refreshed
        // by the moves.
        const QString app = view->application().id;

        // Three moves, the last with its submission date.
        const auto move = [&](const char *code, const char *label) {
            // The button is asked of the current sheet at each move, since a change read back
            // builds the cards again. Waiting for the chip's new label is what makes the next move
            // possible: the buttons offered depend on the status reached.
            auto *button = f.sheetView()->statusCard()->moveButton(QString::fromLatin1(code));
            QVERIFY2(button, code);
            button->click();
            QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->statusCard()->currentChip()->label(), QString::fromLatin1(label), 10000);
        };
        move("to_review", "To review");
        move("preparing", "Preparing");
        // Only this move asks for a date. The answer is queued before the click, and 3 March 2026
        // must reach the record as 2026-03-03.
        f.answerNextDate(QDate(2026, 3, 3));
        move("submitted", "Submitted");
        // Read from the double's record, so it proves the date was sent and stored, not just
        // displayed.
        QCOMPARE(f.tracking().applicationRecord(app)->at("submitted_on").as_string(), "2026-03-03");

        // Priority and a tag.
        f.sheetView()->trackingCard()->priorityChoice()->segment(0)->click();
        // The first segment stands for high. The stored record is compared, after it has been read
        // again, and not the segment's own state.
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->saved().priority, std::optional<QString>(QStringLiteral("high")), 10000);
        f.answerNextPrompt(QStringLiteral("remote"));
        f.sheetView()->trackingCard()->tagsEditor()->addChip()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->saved().tags, QStringList{QStringLiteral("remote")}, 10000);

        // A checklist item, added then ticked.
        f.answerNextPrompt(QStringLiteral("Passport copy"));
        f.sheetView()->checklistCard()->addButton()->click();
        // The record and the card are waited for separately: the item's tick box has to exist
        // before it can be clicked.
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->application().checklist.size(), std::size_t(1), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.sheetView()->checklistCard()->tick(0), 10000);
        f.sheetView()->checklistCard()->tick(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(kit::readRecords(f.sheetView()->application().checklist).at(0).done, 10000);
        // The bar counts the items done, so one ticked item out of one gives 1.
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->checklistCard()->progressBar()->value(), 1, 10000);

        // A file attached, then saved back byte for byte.
        const QString source = f.dir.filePath(QStringLiteral("letter.pdf"));
        QByteArray bytes("%PDF-1.4\n");
        // Values run from 0 to 250 and start over, the last being 4999 % 251 = 230. Zero bytes,
        // line ends and bytes above 127 are all among them, so a copy that treated the content as
        // text or stopped at a zero would differ. With the 9 bytes of the first line the file
        // holds 5009.
        for (int i = 0; i < 5000; ++i)
            bytes.append(char(i % 251));
        {
            // The inner block closes the file, and so writes out its buffer, before the sheet is
            // asked to read it.
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        f.chooseNextFile(source);
        f.answerNextPrompt(QStringLiteral("Cover letter"));
        f.sheetView()->documentsCard()->attachButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->application().documents.size(), std::size_t(1), 10000);
        QCOMPARE(kit::readRecords(f.sheetView()->application().documents).at(0).label, QStringLiteral("Cover letter"));
        // Another name and folder than the source, so the comparison below cannot read the
        // original by mistake.
        const QString copy = f.dir.filePath(QStringLiteral("back/letter-copy.pdf"));
        f.chooseNextFile(copy);
        QTRY_VERIFY_WITH_TIMEOUT(f.sheetView()->documentsCard()->saveButton(0), 10000);
        f.sheetView()->documentsCard()->saveButton(0)->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Export saved"), 10000);
        // The name offered is that of the file attached, not its label "Cover letter" nor the name
        // chosen for the copy.
        QCOMPARE(f.fileRequests().back().suggestedName, QStringLiteral("letter.pdf"));
        QFile written(copy);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), bytes);

        // An event and a note.
        f.answerNextDialog([](QDialog *d) {
            // Just the title is filled in; the dialog's other fields keep what they open with.
            auto *dialog = qobject_cast<AddEventDialog *>(d);
            dialog->titleField()->lineEdit()->setText(QStringLiteral("Interview with the panel"));
            dialog->saveButton()->click();
        });
        f.sheetView()->eventsCard()->addButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->application().events.size(), std::size_t(1), 10000);
        NotesCard *notes = f.sheetView()->notesCard();
        // The notes arrive on their own, after the sheet, so the card must be showing them before
        // its field is used.
        QTRY_COMPARE_WITH_TIMEOUT(notes->shown(), NotesCard::Shown::notes, 10000);
        notes->noteField()->setPlainText(QStringLiteral("Bring the portfolio."));
        notes->addButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(notes->notes().size(), std::size_t(1), 10000);

        // The history tells the road.
        QStringList road;
        // Three moves give four labels, as the status the application began with is in the history
        // too, first in order.
        for (QLabel *label : f.sheetView()->historyCard()->statusLabels())
            road << label->text();
        QCOMPARE(road, (QStringList{"Discovered", "To review", "Preparing", "Submitted"}));

        // Stop tracking: gone from the engine and from the results' saved marks.
        f.answerNextDialog([](QDialog *d) { qobject_cast<kit::ConfirmDialog *>(d)->confirmButton()->click(); });
        // The confirming answer was queued just above; without it the dialog would wait for
        // someone to press it.
        f.sheetView()->stopTrackingAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), QStringLiteral("/saved"), 10000);
        // Both ids are copies made earlier, since by now the sheet they came from has been left.
        QVERIFY(!f.tracking().savedRecord(id));
        QVERIFY(!f.search().savedIds().count(opportunityId));
    }
};

QTEST_MAIN(TestTrackingRoad)
#include "tst_tracking_road.moc"
