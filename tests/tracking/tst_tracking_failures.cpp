// The tracking sheet's calls not failed elsewhere made to fail once, in French: adding to
// the checklist, attaching a document, adding an event, removing a checklist item and
// creating a draft say the catalogue's text, leave the sheet as it was and keep what was
// typed for the next time its dialog opens.
#include "drafts_fixture.h"

#include "kit/forms/form_field.h"
#include "tracking/add_event_dialog.h"
#include "tracking/checklist_card.h"
#include "tracking/documents_card.h"
#include "tracking/drafts_card.h"
#include "tracking/events_card.h"
#include "tracking/text_prompt_dialog.h"

#include "failed_calls.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::DraftsFixture;
using tsy::testing::Fault;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Names the control a data row presses. One test body serves all the rows and switches on this
// value, so a new call needs a value here, a row in the data table and a case that clicks its
// button or triggers its menu entry.
enum class Step { addChecklistItem, deleteChecklistItem, attach, addEvent, createDraft };

} // namespace

// Lets a Step travel through the data table, where QFETCH reads it back by type. It stands outside
// the anonymous namespace because the macro specialises a Qt template and has to be used at global
// scope.
Q_DECLARE_METATYPE(Step)

class TestTrackingFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<DraftsFixture> f;

    TrackingSheetView *view() { return f->sheetView(); }
    // Sizes in a fixed order: checklist, documents, events, drafts. A drafts card that is not
    // there counts as 0 rows, so the two snapshots of a row can still be compared.
    std::vector<std::size_t> counts()
    {
        const ApplicationRecord &a = view()->application();
        return {a.checklist.size(), a.documents.size(), a.events.size(), f->draftsCard() ? f->draftsCard()->rows().size() : 0};
    }
    // What the next dialog opens with (a text prompt's text or the event's title); then cancelled.
    std::shared_ptr<QString> readNextDialog()
    {
        // Shared because the answer runs after this function has returned: the lambda and the
        // caller each hold the string. The starting text tells a dialog that never opened from one
        // that opened empty.
        auto seen = std::make_shared<QString>(QStringLiteral("<not opened>"));
        f->answerNextDialog([seen](QDialog *d) {
            if (auto *prompt = qobject_cast<TextPromptDialog *>(d))
                *seen = prompt->field()->toPlainText();
            else if (auto *event = qobject_cast<AddEventDialog *>(d))
                *seen = event->titleField()->text();
            // Cancelling keeps this reading from sending a call of its own.
            d->reject();
        });
        return seen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Longer than the 10 s waits below, so a message cannot fade before it is read.
        kit::Snackbar::setDuration(60s);
        // One fixture serves all the rows, so what one row leaves in the sheet is what the next
        // one starts from.
        f = std::make_unique<DraftsFixture>();
        text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f->showSheet(QStringLiteral("saved-1")));
        // The drafts card has to be settled on its empty state first; rows arriving later would
        // change the counts between the two snapshots.
        QVERIFY(waitUntil([&] { return f->draftsCard() && f->draftsCard()->emptyLabel(); }, 10000));
    }
    void cleanupTestCase() { f.reset(); }
    // Runs before each row. With messages lasting 60 s in a shared window, the previous row's
    // error would otherwise still be shown and could pass for this row's. Deleting a null pointer
    // does nothing.
    void init() { delete kit::Snackbar::shownIn(f->window); }

    void aFailedCallLeavesTheSheetAsItWas_data()
    {
        testing::failedCallColumns<Step>();
        QTest::addColumn<QString>("typed"); // what comes back in the dialog; empty: nothing typed
        QTest::newRow("POST checklist") << "POST" << "/saved/{id}/checklist" << Fault::internal << Step::addChecklistItem
                                        << "Passeport";
        QTest::newRow("DELETE checklist item") << "DELETE" << "/saved/{id}/checklist/{sub}" << Fault::conflict
                                               << Step::deleteChecklistItem << "";
        QTest::newRow("POST documents") << "POST" << "/saved/{id}/documents" << Fault::busy << Step::attach << "Lettre signée";
        QTest::newRow("POST events") << "POST" << "/applications/{id}/events" << Fault::internal << Step::addEvent << "Entretien";
        QTest::newRow("POST generated (create a draft)") << "POST" << "/saved/{id}/generated" << Fault::busy << Step::createDraft << "";
    }
    void aFailedCallLeavesTheSheetAsItWas()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        QFETCH(QString, typed);
        QVERIFY(view());
        const auto before = counts();
        // QVERIFY returns from the lambda alone: a missing button is recorded as a failure and not
        // dereferenced, but the row goes on.
        const auto click = [&](QAbstractButton *b) {
            QVERIFY(b);
            b->click();
        };
        // Armed after the sheet has loaded and just before the click, so the single failure falls
        // on the call under test.
        testing::failOnce(*f->server, method, path, fault);
        switch (step) {
        case Step::addChecklistItem:
            f->answerNextPrompt(typed);
            click(view()->checklistCard()->addButton());
            break;
        case Step::deleteChecklistItem: click(view()->checklistCard()->deleteButton(0)); break;
        case Step::attach: {
            const QString file = f->dir.filePath(QStringLiteral("lettre.pdf"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("%PDF-1.4 lettre");
            out.close();
            // Attaching asks two things in turn, the file and then its label, and both answers are
            // queued before the click that opens the first dialog.
            f->chooseNextFile(file);
            f->answerNextPrompt(typed);
            click(view()->documentsCard()->attachButton());
            break;
        }
        case Step::addEvent:
            // Takes the text by value, since the answer runs once the dialog is open.
            f->answerNextDialog([typed](QDialog *d) {
                auto *dialog = qobject_cast<AddEventDialog *>(d);
                QVERIFY(dialog);
                dialog->titleField()->lineEdit()->setText(typed);
                dialog->saveButton()->click();
            });
            click(view()->eventsCard()->addButton());
            break;
        case Step::createDraft:
            // The entry is found by its data, which does not change with the language, unlike its
            // French text.
            for (QAction *entry : f->draftsCard()->createMenu()->actions())
                if (entry->data().toString() == QLatin1String("cover_letter")) {
                    entry->trigger();
                    break;
                }
            break;
        }
        QVERIFY2(testing::toldWriteError(f->window, fault, 10000), testing::toldText(f->window));
        QVERIFY(!testing::engineWordsShownRaw(f->window));
        QTest::qWait(50); // a read again after a failure would land here
        QCOMPARE(counts(), before);
        // Creating a draft has no typed text to bring back: what matters is that no editor opened
        // and that the button can be pressed again.
        if (step == Step::createDraft) {
            QVERIFY(!f->editor());
            QVERIFY(waitUntil([&] { return f->draftsCard()->createButton()->isEnabled(); }));
            return;
        }
        if (typed.isEmpty())
            return;
        // What was typed is there again when the same dialog opens next.
        if (step == Step::attach) {
            // The label prompt comes after the file choice, so the file must be chosen again to
            // reach it.
            f->chooseNextFile(f->dir.filePath(QStringLiteral("lettre.pdf")));
        }
        auto seen = readNextDialog();
        // The cast gives the conditional a common type that the other buttons convert to.
        click(step == Step::addChecklistItem ? static_cast<QAbstractButton *>(view()->checklistCard()->addButton())
              : step == Step::attach         ? view()->documentsCard()->attachButton()
                                             : view()->eventsCard()->addButton());
        QVERIFY(waitUntil([&] { return *seen != QLatin1String("<not opened>"); }));
        QCOMPARE(*seen, typed);
    }
};

QTEST_MAIN(TestTrackingFailures)
#include "tst_tracking_failures.moc"
