// The generated drafts of the tracking sheet against the engine double: the document types,
// the creation (built-in template or AI, the consent and its fallback), the list fetched
// again after a creation and when the editor closes, and the draft editor (edited flag,
// versions, warnings, exports, closing with unsaved text, a failed load).
#include "drafts_fixture.h"

#include "kit/forms/unsent_texts.h"

#include "kit/format/formatters.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/compact_row.h"
#include "tracking/drafts_api.h"

#include <QMenu>
#include <QTimer>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QApplication>
#include <QtTest>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::DraftsFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

// Test table columns hold their values through Qt's meta-type system, which must know these types
// before addColumn and QFETCH can use them. json::value serves the warnings table, the optional
// bool the answers in creation and closing. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(boost::json::value)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Paths for counting requests and reading bodies leave out the "/api/v1" prefix and carry the real
// id. Faults and delays, in contrast, are set on the full route with "{id}" in it.
const QString kSaved = QStringLiteral("/saved/saved-1");
// GET on this path reads the list of drafts and POST creates one, so counts are taken per method.
// It is built from kSaved, which must stay defined above it.
const QString kGenerated = kSaved + QStringLiteral("/generated");

// Triggers the menu entry whose data is `code` without opening the menu, so no nested menu loop
// runs.
void chooseType(GeneratedDraftsCard *card, const QString &code)
{
    for (QAction *entry : card->createMenu()->actions())
        if (entry->data().toString() == code)
            return entry->trigger();
    // QFAIL records the failure and returns from this helper only; the calling test goes on after
    // it.
    QFAIL("no such type in the menu");
}

// Answers the built-in/AI choice with the template (false), AI (true), or dismisses it (none).
void answerSource(DraftsFixture &f, std::optional<bool> choice)
{
    // Call this before the action that raises the question: the answer is queued here and used
    // when the dialog shows.
    f.answerNextDialog([choice](QDialog *dialog) {
        auto *source = qobject_cast<DraftSourceDialog *>(dialog);
        // A dialog of another kind is dismissed as well, so a wrong question ends in a failed
        // check and not in a click on a button it lacks. `choice` is read only after this test,
        // since it may hold no value.
        if (!source || !choice)
            return dialog->reject();
        (*choice ? source->aiButton() : source->templateButton())->click();
    });
}

// Takes a plain bool because "not asked" is expressed by not calling it. As with answerSource, the
// answer must be queued before the creation starts.
void answerConsent(DraftsFixture &f, bool allow)
{
    f.answerNextDialog([allow](QDialog *dialog) {
        auto *consent = qobject_cast<ai::AiConsentDialog *>(dialog);
        if (!consent)
            return dialog->reject();
        (allow ? consent->allowButton() : consent->declineButton())->click();
    });
}

// Bodies are compared as text, which also fixes the order of the keys: Boost.JSON writes an
// object's keys in the order they were inserted and adds no spaces. Expected strings must be
// written the same way.
QStringList serializedBodies(DraftsFixture &f, const QByteArray &method, const QString &path)
{
    QStringList out;
    for (const auto &body : f.bodies(method, path))
        out << QString::fromStdString(json::serialize(body));
    return out;
}

} // namespace

// Apart from the label test, each slot builds its own DraftsFixture and prepares drafts, faults
// and delays in the double before the step that needs them. The screen works asynchronously, so
// results are awaited with QTRY checks, and request counts show what was really sent or read
// again. Editor pointers are valid only while that editor is open; after a close or a change of
// page they must be fetched again.
class TestDrafts : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void docTypeLabels()
    {
        QCOMPARE(generatedDocTypeOrder.size(), 7);
        QCOMPARE(generatedDocTypeOrder.front(), QStringLiteral("cover_letter"));
        QCOMPARE(generatedDocTypeOrder.back(), QStringLiteral("interview_prep"));
        const auto en = text::AppLocalizations(text::Language::English);
        const auto fr = text::AppLocalizations(text::Language::French);
        QCOMPARE(generatedDocTypeLabel(en, QStringLiteral("scholarship_statement")), QStringLiteral("Scholarship application letter"));
        QCOMPARE(generatedDocTypeLabel(fr, QStringLiteral("cv_suggestions")), QStringLiteral("Suggestions d'adaptation du CV"));
        // A type outside the vocabulary is shown by its code.
        QCOMPARE(generatedDocTypeLabel(fr, QStringLiteral("press_release")), QStringLiteral("press_release"));
        // The text of a flag is what follows the first colon: "k:a:b" loses "k:" and keeps the
        // second colon.
        QCOMPARE(draftFlagText(QStringLiteral("k:a:b")), QStringLiteral("a:b"));
        // Without a colon there is no text to show, and the result is empty, not the key.
        QCOMPARE(draftFlagText(QStringLiteral("k")), QString());
    }

    // A row gives the state of the AI, the answers to the two questions, and the POST bodies
    // expected in order. An empty `source` means the choice was dismissed if AI is usable, and
    // that it was not asked otherwise.
    void creation_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("aiUsable");
        QTest::addColumn<bool>("consented");
        QTest::addColumn<std::optional<bool>>("source");   // the built-in/AI answer, none: dismissed
        QTest::addColumn<std::optional<bool>>("consent");  // the consent answer, none: not asked
        QTest::addColumn<QStringList>("sent");
        const QString fr = QStringLiteral(R"({"doc_type":"cover_letter","language":"fr","use_ai":false})");
        const QString templ = QStringLiteral(R"({"doc_type":"cover_letter","language":"en","use_ai":false})");
        const QString withAi = QStringLiteral(R"({"doc_type":"cover_letter","language":"en","use_ai":true})");
        QTest::newRow("AI not usable, French: at once") << true << false << false << std::optional<bool>() << std::optional<bool>()
                                                        << QStringList{fr};
        // Dismissing the choice cancels the creation; it does not fall back to the template.
        QTest::newRow("AI usable, choice dismissed: nothing") << false << true << false << std::optional<bool>() << std::optional<bool>()
                                                              << QStringList{};
        QTest::newRow("AI usable, built-in template") << false << true << false << std::optional<bool>(false) << std::optional<bool>()
                                                      << QStringList{templ};
        // The AI request goes out first and the consent is asked after it. Refusing sends a second
        // request with use_ai false, so the user still gets a draft.
        QTest::newRow("with AI, consent refused: the fallback") << false << true << false << std::optional<bool>(true)
                                                                << std::optional<bool>(false) << QStringList{withAi, templ};
        // The same body appears twice: the first request leads to the consent question, and it is
        // repeated once the consent is given.
        QTest::newRow("with AI, consent given") << false << true << false << std::optional<bool>(true) << std::optional<bool>(true)
                                                << QStringList{withAi, withAi};
        // A consent already stored for the provider means one request and no question.
        QTest::newRow("with AI, consent held") << false << true << true << std::optional<bool>(true) << std::optional<bool>()
                                               << QStringList{withAi};
    }
    void creation()
    {
        QFETCH(bool, french);
        QFETCH(bool, aiUsable);
        QFETCH(bool, consented);
        QFETCH(std::optional<bool>, source);
        QFETCH(std::optional<bool>, consent);
        QFETCH(QStringList, sent);
        DraftsFixture f;
        if (aiUsable)
            f.makeAiUsable(consented);
        // The language of a draft is the interface's when the card was built.
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        auto *card = f.draftsCard();
        QVERIFY(card);
        // The first reading of the list is waited for, because the counts of 2 and 3 further down
        // build on it.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", kGenerated), 1, 10000);
        QVERIFY(card->emptyLabel());
        QCOMPARE(card->emptyLabel()->text(), french ? QStringLiteral("Aucun brouillon pour cette opportunité.")
                                                    : QStringLiteral("No draft for this opportunity."));
        // Queued only when AI is usable, since the choice is not offered otherwise and the unused
        // answer would fail the pending check below. The dismissed row also queues one, which
        // rejects the dialog.
        if (aiUsable)
            answerSource(f, source);
        if (consent)
            answerConsent(f, *consent);
        chooseType(card, QStringLiteral("cover_letter"));
        // Nothing sent cannot be waited for directly. The test waits until the queued answer is
        // used and the button is enabled again, then leaves 100 ms for a stray request to arrive
        // before it counts.
        if (sent.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(card->createButton()->isEnabled(), 10000);
            QTest::qWait(100);
            QCOMPARE(f.count("POST", kGenerated), 0);
            QVERIFY(!f.editor());
            return;
        }
        // The editor opens by itself on the new draft; no row is clicked here.
        QTRY_VERIFY_WITH_TIMEOUT(f.editor() && f.editor()->shown() == GeneratedDocumentEditor::Shown::document, 10000);
        QCOMPARE(serializedBodies(f, "POST", kGenerated), sent);
        // No queued answer is left over, so each expected question did appear.
        QCOMPARE(f.dialogs.pending(), 0);
        // The list was fetched again after the creation, and is once more when the editor closes.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", kGenerated), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(int(card->rows().size()), 1, 10000);
        // The last body tells what made the draft. After a refused consent that is the template
        // body, which contains no "true", so no warning is expected although AI was tried first.
        const bool aiDraft = sent.back().contains(QLatin1String("true"));
        // isVisibleTo asks whether the box would show inside the editor, whatever the state of the
        // window around it.
        QCOMPARE(f.editor()->warningBox()->isVisibleTo(f.editor()), aiDraft);
        f.editor()->closeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.editor(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", kGenerated), 3, 10000);
    }

    // "Create a draft" opens its menu on the first type: the first Return creates it, where it
    // once only highlighted it.
    void createMenuStartsOnTheFirstType()
    {
        DraftsFixture f;
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        f.window->activateWindow();
        // Keys and focus behave as for a user only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        auto *card = f.draftsCard();
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", kGenerated), 1, 10000);
        QMenu *menu = card->createMenu();
        QAction *current = nullptr;
        // The tool button runs its menu in a loop of its own: it is looked at from inside.
        QTimer poll;
        // Ticks before the menu shows are ignored. The local variables are captured by reference,
        // which holds because the slot waits below until the timer has stopped.
        connect(&poll, &QTimer::timeout, menu, [&] {
            if (!menu->isVisible())
                return;
            // Stopped before Escape is sent, so that no further tick acts on the closing menu; the
            // stopped timer also tells the test that the look took place.
            poll.stop();
            current = menu->activeAction();
            // Escape ends the menu's loop without choosing a type, which lets the key click below
            // return.
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        poll.start(10);
        card->createButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card->createButton(), Qt::Key_Space);
        QTRY_VERIFY(!poll.isActive());
        // A null action would mean that the menu opened with nothing highlighted.
        QVERIFY(current);
        QCOMPARE(current, menu->actions().first());
        QCOMPARE(current->data().toString(), QStringLiteral("cover_letter"));
    }

    // Escape closes the editor and gives the focus back to what opened it, across the list's
    // reading again: the draft's row, or "Create a draft" after a creation.
    void escapeGivesTheFocusBack_data()
    {
        QTest::addColumn<bool>("fromRow");
        QTest::newRow("a draft's row") << true;
        QTest::newRow("create a draft") << false;
    }
    void escapeGivesTheFocusBack()
    {
        QFETCH(bool, fromRow);
        DraftsFixture f;
        // Made before the sheet is shown, so that the first reading of the list already contains
        // it.
        if (fromRow)
            f.makeDraft(QStringLiteral("saved-1"));
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        auto *card = f.draftsCard();
        const int reads = fromRow ? 1 : 2; // a creation reads the list once more
        if (fromRow) {
            QTRY_COMPARE_WITH_TIMEOUT(int(card->rows().size()), 1, 10000);
            card->rows().front()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(card->rows().front(), Qt::Key_Return);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", kGenerated), 1, 10000);
            // chooseType skips the menu, so the focus is put on the button by hand, where a user
            // opening the menu would have left it.
            card->createButton()->setFocus(Qt::TabFocusReason);
            chooseType(card, QStringLiteral("cover_letter"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.editor() && f.editor()->shown() == GeneratedDocumentEditor::Shown::document, 10000);
        // The reading that follows a creation must be over before Escape, or it could be mistaken
        // for the one the closing causes.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", kGenerated), reads, 10000);
        // Without an active window there may be no focus widget, and the key below would have no
        // target.
        QTRY_VERIFY(f.editor()->isActiveWindow());
        // Sent to whatever holds the focus, as a real key press would be, and not to the editor
        // directly.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!f.editor(), 10000);
        // Closing reads the list once more: 2 readings in total when opened from a row, 3 after a
        // creation.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", kGenerated), reads + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(int(f.draftsCard()->rows().size()), 1, 10000);
        // Asked again at each look: the list may be built again meanwhile, and its row with it.
        const auto opener = [&]() -> QWidget * {
            if (!fromRow)
                return f.draftsCard()->createButton();
            const auto rows = f.draftsCard()->rows();
            return rows.empty() ? nullptr : static_cast<QWidget *>(rows.front());
        };
        // The first half matters: with an empty list and no focused widget both sides would be
        // null, and the comparison alone would pass.
        QTRY_VERIFY(opener() && QApplication::focusWidget() == opener());
    }

    void listRows()
    {
        DraftsFixture f;
        const QString id = f.makeDraft(QStringLiteral("saved-1"));
        // Overwrites single keys of the stored draft. The title is left as it was made, so the row
        // shows a cover letter's title beside another type, version and date.
        f.drafts().setDocumentKeys(id, json::object{{"doc_type", "press_release"}, {"current_version", 3},
                                                    {"updated_at", "2026-04-20T10:15:00Z"}});
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.draftsCard()->rows().size()), 1, 10000);
        auto *row = f.draftsCard()->rows().front();
        QVERIFY(row->title().startsWith(QLatin1String("Cover letter")));
        // An unknown type shows its code.
        QCOMPARE(row->subtitle(), QStringLiteral("press_release · v3 · ") + kit::formatDateTime(text::current(), QStringLiteral("2026-04-20T10:15:00Z")));
    }

    void failedList()
    {
        DraftsFixture f;
        // The fault is spent on the first reading, so the retry below gets the real answer.
        f.server->setFault("GET", QStringLiteral("/api/v1/saved/{id}/generated"), enginedouble::Fault{500, QStringLiteral("internal_error"), {}, {}, 1});
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        QTRY_VERIFY_WITH_TIMEOUT(f.draftsCard()->errorState(), 10000);
        // A failed reading must not look like a sheet without drafts, so the two states exclude
        // each other.
        QVERIFY(!f.draftsCard()->emptyLabel());
        QVERIFY(f.draftsCard()->errorState()->retryButton());
        f.draftsCard()->errorState()->retryButton()->click();
        // No draft was made in this test, so a successful retry ends on the empty label and not on
        // rows.
        QTRY_VERIFY_WITH_TIMEOUT(f.draftsCard()->emptyLabel(), 10000);
    }

    void editing()
    {
        DraftsFixture f;
        const QString id = f.makeDraft(QStringLiteral("saved-1"));
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        auto *editor = f.openFirstDraft();
        QVERIFY(editor);
        QCOMPARE(editor->versionLabel()->text(), QStringLiteral("v1"));
        QVERIFY(!editor->warningBox()->isVisibleTo(editor));
        // Two helpers rather than one and its negation: "not all enabled" would already be true
        // with a single button disabled, while the checks need the three to change together.
        const auto exportsEnabled = [&] {
            return editor->exportButton(QStringLiteral("docx"))->isEnabled() && editor->exportButton(QStringLiteral("pdf"))->isEnabled()
                   && editor->exportButton(QStringLiteral("md"))->isEnabled();
        };
        const auto exportsDisabled = [&] {
            return !editor->exportButton(QStringLiteral("docx"))->isEnabled() && !editor->exportButton(QStringLiteral("pdf"))->isEnabled()
                   && !editor->exportButton(QStringLiteral("md"))->isEnabled();
        };
        QVERIFY(exportsEnabled());
        // Saving and exporting are opposites here: unchanged text can be exported but not saved,
        // and edited text can be saved but not exported.
        QVERIFY(!editor->saveButton()->isEnabled());

        // One typed character.
        editor->field()->setFocus();
        QTest::keyClick(editor->field(), Qt::Key_X);
        QVERIFY(editor->edited());
        QVERIFY(exportsDisabled());
        QVERIFY(editor->saveButton()->isEnabled());

        // A failed save keeps the flag.
        const QString path = QStringLiteral("/generated/") + id + QStringLiteral("/versions");
        // The fault covers one request, so the first save fails and the next one goes through.
        f.server->setFault("POST", QStringLiteral("/api/v1/generated/{id}/versions"), enginedouble::Fault{500, QStringLiteral("internal_error"), {}, {}, 1});
        editor->saveButton()->click();
        QVERIFY(!editor->saveButton()->isEnabled()); // while it runs
        // The button comes back because the text is still unsaved, which lets the user try again.
        QTRY_VERIFY_WITH_TIMEOUT(editor->saveButton()->isEnabled(), 10000);
        QVERIFY(editor->edited());
        QVERIFY(exportsDisabled());
        QCOMPARE(f.dialogs.pending(), 0);

        // Saved as typed, spaces kept.
        const QString typed = QStringLiteral("  Dear team,\n\n  I apply.  ");
        // Replaces the whole text, including the character typed above. The outer spaces and the
        // blank line would show up any trimming on the way.
        editor->field()->setPlainText(typed);
        // The answer is held back so that the second click falls while the first save is still
        // running.
        f.server->setDelay("POST", QStringLiteral("/api/v1/generated/{id}/versions"), std::chrono::milliseconds(300));
        editor->saveButton()->click();
        editor->saveButton()->click(); // disabled: not sent twice
        QTRY_COMPARE_WITH_TIMEOUT(f.editorSnackbar(), QStringLiteral("Version saved"), 10000);
        // One request from the failed save and one from this save; a second click that got through
        // would make it 3.
        QCOMPARE(f.count("POST", path), 2);
        QCOMPARE(QString::fromStdString(std::string(f.bodies("POST", path).back().as_object().at("content").as_string())), typed);
        // From v1 to v2: the failed save did not use up a version number.
        QCOMPARE(editor->versionLabel()->text(), QStringLiteral("v2"));
        QCOMPARE(editor->field()->toPlainText(), typed);
        QVERIFY(!editor->edited());
        QVERIFY(exportsEnabled());
        QVERIFY(!editor->saveButton()->isEnabled());
    }

    void warnings_data()
    {
        QTest::addColumn<json::value>("versions");
        QTest::addColumn<QStringList>("lines");
        // "k:a:b" becomes "• a:b". "k" has no colon and so no text, yet it keeps its line, a
        // bullet with nothing after it.
        QTest::newRow("two colons, no colon") << json::value(json::array{json::object{{"integrity_flags", json::array{"k:a:b", "k"}}}})
                                              << QStringList{QStringLiteral("• a:b"), QStringLiteral("• ")};
        // The flag sits in the second entry of the array and is ignored, because the first entry
        // has none.
        QTest::newRow("only the first version counts")
            << json::value(json::array{json::object{{"integrity_flags", json::array{}}},
                                       json::object{{"integrity_flags", json::array{"old:flag"}}}})
            << QStringList{};
        // With no first version to read flags from, the editor must still open.
        QTest::newRow("empty versions: no box") << json::value(json::array{}) << QStringList{};
    }
    void warnings()
    {
        QFETCH(json::value, versions);
        QFETCH(QStringList, lines);
        DraftsFixture f;
        // An AI draft would show warnings by itself, as the creation test checks. Replacing its
        // versions makes the rows without lines prove that the box follows the flags and not the
        // use of AI.
        const QString id = f.makeDraft(QStringLiteral("saved-1"), true);
        f.drafts().setDocumentKeys(id, json::object{{"versions", versions}});
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        auto *editor = f.openFirstDraft();
        QVERIFY(editor);
        QCOMPARE(editor->warningBox()->isVisibleTo(editor), !lines.isEmpty());
        QCOMPARE(editor->warningLines(), lines);
    }

    // `starts` holds the first bytes expected in the file: the PDF header, the ZIP signature of a
    // docx, and the title as a Markdown heading.
    void exports_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("starts");
        QTest::newRow("pdf") << QStringLiteral("pdf") << QByteArray("%PDF");
        QTest::newRow("docx") << QStringLiteral("docx") << QByteArray("PK");
        QTest::newRow("md") << QStringLiteral("md") << QByteArray("# Cover letter");
    }
    void exports()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, starts);
        DraftsFixture f;
        const QString id = f.makeDraft(QStringLiteral("saved-1"));
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        auto *editor = f.openFirstDraft();
        QVERIFY(editor);
        const QString target = f.dir.filePath(QStringLiteral("out/document.") + format);
        // The file choice is queued before the click, which is what opens the question.
        f.chooseNextFile(target);
        f.server->setDelay("GET", QStringLiteral("/api/v1/generated/{id}/export"), std::chrono::milliseconds(300));
        editor->exportButton(format)->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.editorSnackbar(), QStringLiteral("Export saved"), 10000);
        // The suggested name is the title plus the format's extension. The chosen path has another
        // name, so the checks below also show that the user's choice is used.
        QCOMPARE(f.fileRequests().back().suggestedName, editor->document()->title + QLatin1Char('.') + format);
        const auto requests = f.received("GET", QStringLiteral("/generated/") + id + QStringLiteral("/export"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.front().query.queryItemValue(QStringLiteral("format")), format);
        const QByteArray written = DraftsFixture::readAll(target);
        // Compared with the bytes the double sent last, so nothing was changed on the way to the
        // disk. The check of the first bytes then tells that it was the right format.
        QCOMPARE(written, f.drafts().lastExport());
        QVERIFY(written.startsWith(starts));
        QVERIFY(editor->exportButton(format)->isEnabled());
    }

    // After an export the editor's row is the user's again at once: its "Export saved" covers
    // none of its buttons, and the focus is back on the button that exported, so the next
    // click or Enter does what the user meant (never Close).
    void exportLeavesTheActionRowToTheUser_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("pdf, clicked") << QStringLiteral("pdf") << false;
        QTest::newRow("md, Space on the button") << QStringLiteral("md") << true;
    }
    void exportLeavesTheActionRowToTheUser()
    {
        QFETCH(QString, format);
        QFETCH(bool, byKey);
        DraftsFixture f;
        f.makeDraft(QStringLiteral("saved-1"));
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        auto *editor = f.openFirstDraft();
        QVERIFY(editor);
        // The focus check further down needs the editor's window to be active.
        QTRY_VERIFY(editor->isActiveWindow());
        f.chooseNextFile(f.dir.filePath(QStringLiteral("letter.") + format));
        auto *button = editor->exportButton(format);
        if (byKey) {
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            // Real mouse and key events are sent here, because calling click() would bypass the
            // way the focus moves for a user.
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.editorSnackbar(), QStringLiteral("Export saved"), 10000);
        // A disabled widget cannot hold the focus, so the button has to be enabled again before
        // the focus can be back on it.
        QTRY_VERIFY(button->isEnabled());
        // The cast gives both sides the same type, which QCOMPARE requires.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
        // The buttons are mapped to the editor's coordinates, the frame in which the bar's
        // geometry is compared with them.
        const QRect bar = kit::Snackbar::shownIn(editor)->geometry();
        for (auto *rowButton : editor->findChildren<QPushButton *>()) {
            // Hidden buttons cannot be covered, and a button of the snackbar itself would overlap
            // it by its nature.
            if (!rowButton->isVisible() || kit::Snackbar::shownIn(editor)->isAncestorOf(rowButton))
                continue;
            const QRect place(rowButton->mapTo(editor, QPoint(0, 0)), rowButton->size());
            QVERIFY2(!bar.intersects(place), qPrintable(rowButton->objectName()));
        }
    }

    void exportCancelledOrFailed()
    {
        DraftsFixture f;
        const QString exportPath = QStringLiteral("/generated/") + f.makeDraft(QStringLiteral("saved-1")) + QStringLiteral("/export");
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        auto *editor = f.openFirstDraft();
        QVERIFY(editor);
        // No path stands for a file choice the user cancelled.
        f.chooseNextFile(std::nullopt);
        editor->exportButton(QStringLiteral("pdf"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(int(f.fileRequests().size()), 1, 10000);
        // Checked once the question has been asked and the button is back, so the count of 0 below
        // means the cancelled export sent nothing, not that it was still to come.
        QTRY_VERIFY_WITH_TIMEOUT(editor->exportButton(QStringLiteral("pdf"))->isEnabled(), 10000);
        QCOMPARE(f.count("GET", exportPath), 0);
        f.server->setFault("GET", QStringLiteral("/api/v1/generated/{id}/export"), enginedouble::Fault{500, QStringLiteral("internal_error"), {}, {}, 1});
        const QString target = f.dir.filePath(QStringLiteral("failed.pdf"));
        f.chooseNextFile(target);
        editor->exportButton(QStringLiteral("pdf"))->click();
        // The failure text itself is left open; it must exist and must not be the success message.
        QTRY_VERIFY_WITH_TIMEOUT(!f.editorSnackbar().isEmpty(), 10000);
        QVERIFY(f.editorSnackbar() != QStringLiteral("Export saved"));
        QTRY_VERIFY_WITH_TIMEOUT(editor->exportButton(QStringLiteral("pdf"))->isEnabled(), 10000);
        // A failed export leaves nothing at the chosen path, not even an empty file.
        QVERIFY(!QFile::exists(target));
    }

    // The question depends on unsaved text and not on the way of closing, so Close and Escape each
    // appear with and without typed text.
    void closing_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<std::optional<bool>>("discard"); // the question's answer; none: not asked
        QTest::newRow("nothing unsaved, Close: at once") << false << false << std::optional<bool>();
        QTest::newRow("nothing unsaved, Escape: at once") << false << true << std::optional<bool>();
        QTest::newRow("unsaved, Close, kept") << true << false << std::optional<bool>(false);
        QTest::newRow("unsaved, Escape, discarded") << true << true << std::optional<bool>(true);
    }
    void closing()
    {
        QFETCH(bool, typed);
        QFETCH(bool, escape);
        QFETCH(std::optional<bool>, discard);
        DraftsFixture f;
        f.makeDraft(QStringLiteral("saved-1"));
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        auto *editor = f.openFirstDraft();
        QVERIFY(editor);
        if (typed)
            QTest::keyClicks(editor->field(), QStringLiteral("more"));
        // This tests whether an answer is expected, not what it is: "kept" holds false and still
        // enters here. The inner value then selects Accepted, which discards, or Rejected, which
        // stays.
        if (discard)
            f.answerNextDialog(*discard ? QDialog::Accepted : QDialog::Rejected);
        if (escape)
            QTest::keyClick(editor, Qt::Key_Escape);
        else
            editor->closeButton()->click();
        if (!discard) {
            QTRY_VERIFY_WITH_TIMEOUT(!f.editor(), 10000);
            // An empty record shows that no dialog was answered on the way out.
            QVERIFY(f.dialogs.answered().isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
        // The whole list is compared, so exactly one question was asked and it was the
        // confirmation.
        QCOMPARE(f.dialogs.answered(), QStringList{QStringLiteral("tsy::kit::ConfirmDialog")});
        if (*discard) {
            QTRY_VERIFY_WITH_TIMEOUT(!f.editor(), 10000);
        } else {
            // Gives an editor that closes by mistake the time to do so before it is looked for.
            QTest::qWait(100);
            QVERIFY(f.editor());
            QVERIFY(f.editor()->isVisible());
            QVERIFY(f.editor()->field()->toPlainText().contains(QStringLiteral("more")));
        }
    }

    // Text not saved as a version comes back when the same draft is opened again, over the
    // loaded version, whether the sheet was left or the engine stopped while it was being
    // saved; Discard puts the saved version back, and a saved version is not offered again.
    void unsavedTextComesBack_data()
    {
        QTest::addColumn<bool>("engineStops");
        QTest::newRow("sheet left") << false;
        QTest::newRow("engine stopped while saving") << true;
    }
    void unsavedTextComesBack()
    {
        using namespace std::chrono_literals;
        QFETCH(bool, engineStops);
        DraftsFixture f;
        const QString id = f.makeDraft(QStringLiteral("saved-1"));
        const QString versions = QStringLiteral("/generated/") + id + QStringLiteral("/versions");
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        auto *editor = f.openFirstDraft();
        QVERIFY(editor);
        const QString loaded = editor->field()->toPlainText();
        // Nothing has been kept yet, so the first opening offers nothing.
        QVERIFY(editor->restoredNotice()->isHidden());
        editor->field()->setFocus();
        // The words are added after the loaded text, so the restored text differs from the saved
        // version at its end.
        editor->field()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->field(), QStringLiteral(" Kind regards."));
        const QString typed = editor->field()->toPlainText();
        if (engineStops) {
            // The held-back save ends in an error and so adds no version. If it did, the text put
            // back by Discard and the v2 expected at the end would both be different.
            f.server->setFault("POST", QStringLiteral("/api/v1/generated/{id}/versions"),
                               enginedouble::Fault{503, QStringLiteral("engine_busy"), {}, {}, 1});
            f.server->setDelay("POST", QStringLiteral("/api/v1/generated/{id}/versions"), 3000ms);
            editor->saveButton()->click();
            // The engine may stop only after the request has reached it, or the row would not test
            // a save under way.
            QVERIFY(waitUntil([&] { return f.count("POST", versions) == 1; }));
            f.engineGone();
            QVERIFY(waitUntil([&] { return f.location() == kit::locations::startup(); }));
            // The delay is lifted for the rest of the test, or the save further down would also
            // take three seconds.
            f.server->setDelay("POST", QStringLiteral("/api/v1/generated/{id}/versions"), 0ms);
            f.engineBackAndSignIn();
        } else {
            QVERIFY(f.show(kit::locations::saved()));
        }
        // The old editor is gone with its sheet; `editor` still points to it until it is assigned
        // again below.
        QVERIFY(!f.editor());
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        editor = f.openFirstDraft();
        QVERIFY(editor);
        QCOMPARE(editor->field()->toPlainText(), typed);
        QVERIFY(editor->restoredNotice()->isVisible());
        QVERIFY(editor->edited());
        QVERIFY(editor->saveButton()->isEnabled());

        // Discard: the saved version again, nothing unsaved.
        editor->restoredNotice()->discardButton()->click();
        // Compared at once, without waiting: the editor puts the loaded text back on the click
        // itself.
        QCOMPARE(editor->field()->toPlainText(), loaded);
        QVERIFY(!editor->edited());
        QVERIFY(editor->restoredNotice()->isHidden());

        // Typed again and saved: not offered again.
        QTest::keyClicks(editor->field(), QStringLiteral("!"));
        editor->saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.editorSnackbar(), QStringLiteral("Version saved"), 10000);
        QVERIFY(f.show(kit::locations::saved()));
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        editor = f.openFirstDraft();
        QVERIFY(editor);
        QVERIFY(editor->restoredNotice()->isHidden());
        QVERIFY(!editor->edited());
        // One version was added to v1, by the save just made; neither the restored text nor the
        // discarded one became a version.
        QCOMPARE(editor->versionLabel()->text(), QStringLiteral("v2"));
    }

    // Closed with its changes discarded, the editor offers nothing the next time.
    void discardedOnCloseIsNotOfferedAgain()
    {
        DraftsFixture f;
        f.makeDraft(QStringLiteral("saved-1"));
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        auto *editor = f.openFirstDraft();
        QVERIFY(editor);
        QTest::keyClicks(editor->field(), QStringLiteral("more"));
        // Accepting the confirmation is what discards the typed text.
        f.answerNextDialog(QDialog::Accepted);
        editor->closeButton()->click();
        // The old editor must be gone first, because openFirstDraft takes an open editor that
        // shows a document as the one it was waiting for.
        QTRY_VERIFY_WITH_TIMEOUT(!f.editor(), 10000);
        editor = f.openFirstDraft();
        QVERIFY(editor);
        QVERIFY(!editor->edited());
        QVERIFY(editor->restoredNotice()->isHidden());
        QVERIFY(!editor->field()->toPlainText().contains(QStringLiteral("more")));
    }

    void failedLoad()
    {
        DraftsFixture f;
        f.makeDraft(QStringLiteral("saved-1"));
        // The fault is on the route of a single document; the list has a route of its own and
        // still loads, so there is a row to click.
        f.server->setFault("GET", QStringLiteral("/api/v1/generated/{id}"), enginedouble::Fault{500, QStringLiteral("internal_error"), {}, {}, 1});
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.draftsCard()->rows().size()), 1, 10000);
        // Clicked by hand because openFirstDraft waits for the document and would give up on the
        // error state.
        f.draftsCard()->rows().front()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.editor() && f.editor()->shown() == GeneratedDocumentEditor::Shown::error, 10000);
        QVERIFY(f.editor()->errorState()->retryButton());
        f.editor()->errorState()->retryButton()->click();
        // The retry loads the document in the editor already open; the fault was spent on the
        // first request.
        QTRY_VERIFY_WITH_TIMEOUT(f.editor()->shown() == GeneratedDocumentEditor::Shown::document, 10000);
        // The opening words of the template draft show that the real text arrived, and not just an
        // empty field.
        QVERIFY(f.editor()->field()->toPlainText().startsWith(QLatin1String("Dear hiring team")));
    }
};

QTEST_MAIN(TestDrafts)
#include "tst_drafts.moc"
