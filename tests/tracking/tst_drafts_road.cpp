// The whole road of a hand-made application through the real widgets: the sheet, a cover
// letter drafted with AI after the consent, an edit saved as a version, its PDF, the editor
// closed, the packet, a copied subject, the letter saved as PDF, "I have submitted" with a
// reference, and back on the sheet at "Submitted".
#include "drafts_fixture.h"

#include "kit/widgets/chip.h"
#include "kit/widgets/compact_row.h"
#include "tracking/packet_parts.h"
#include "tracking/status_card.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::DraftsFixture;
using tsy::testing::waitUntil;

class TestDraftsRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void road()
    {
        text::Localization::instance().setLanguage(text::Language::English);
        DraftsFixture f;
        f.makeAiUsable(false);
        TrackingSheetView *sheet = f.showSheet(QStringLiteral("saved-1"));
        QVERIFY(sheet);
        QCOMPARE(sheet->statusCard()->currentChip()->label(), QStringLiteral("Preparing"));
        GeneratedDraftsCard *card = sheet->draftsCard();
        QTRY_VERIFY_WITH_TIMEOUT(card->emptyLabel(), 10000);

        // A cover letter with AI: the choice, then the consent.
        f.answerNextDialog([](QDialog *dialog) {
            if (auto *source = qobject_cast<DraftSourceDialog *>(dialog))
                return source->aiButton()->click();
            dialog->reject();
        });
        f.answerNextDialog([](QDialog *dialog) {
            if (auto *consent = qobject_cast<ai::AiConsentDialog *>(dialog))
                return consent->allowButton()->click();
            dialog->reject();
        });
        QAction *coverLetter = card->createMenu()->actions().front();
        QCOMPARE(coverLetter->text(), QStringLiteral("Cover letter"));
        coverLetter->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(f.editor() && f.editor()->shown() == GeneratedDocumentEditor::Shown::document, 10000);
        GeneratedDocumentEditor *editor = f.editor();
        QCOMPARE(f.dialogs.answered(), (QStringList{QStringLiteral("tsy::tracking::DraftSourceDialog"), QStringLiteral("tsy::ai::AiConsentDialog")}));
        QCOMPARE(f.count("POST", QStringLiteral("/ai/providers/cloud/consents")), 1);
        QVERIFY(editor->warningBox()->isVisibleTo(editor));
        QCOMPARE(editor->warningLines().size(), 2);

        // An edit, saved as a version.
        editor->field()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->field(), QStringLiteral(" Thank you."));
        QVERIFY(!editor->exportButton(QStringLiteral("pdf"))->isEnabled());
        editor->saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(editor->versionLabel()->text(), QStringLiteral("v2"), 10000);
        QVERIFY(!editor->warningBox()->isVisibleTo(editor));

        // Its PDF.
        const QString exported = f.dir.filePath(QStringLiteral("document.pdf"));
        f.chooseNextFile(exported);
        editor->exportButton(QStringLiteral("pdf"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.editorSnackbar(), QStringLiteral("Export saved"), 10000);
        QVERIFY(DraftsFixture::readAll(exported).startsWith("%PDF"));

        editor->closeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.editor(), 10000);
        // The list read again once the editor closed: the row shows the saved version.
        QTRY_VERIFY_WITH_TIMEOUT(card->rows().size() == 1 && card->rows().front()->subtitle().left(17) == QStringLiteral("Cover letter · v2"), 10000);

        // The packet, with the saved letter.
        sheet->packetButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.packetView(), 10000);
        ApplicationPacketView *packet = f.packetView();
        QVERIFY(packet->packet().letterContent.endsWith(QLatin1String(" Thank you.")));
        PacketCopyRow *subject = packet->emailRows().at(1);
        subject->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), subject->value());

        const QString letter = f.dir.filePath(QStringLiteral("Cover letter.pdf"));
        f.chooseNextFile(letter);
        packet->letterPdfButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Letter saved"), 10000);
        QVERIFY(DraftsFixture::readAll(letter).startsWith("%PDF"));

        f.confirmNextSubmission(QStringLiteral(" REF-42 "));
        packet->submitButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Application marked as submitted"), 10000);
        QCOMPARE(f.tracking().applicationRecord(QStringLiteral("app-1"))->at("submission_ref").as_string(), "REF-42");

        // Back on the sheet: fetched again, at "Submitted".
        f.router()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(f.sheetView(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->statusCard()->currentChip()->label(), QStringLiteral("Submitted"), 10000);
    }
};

QTEST_MAIN(TestDraftsRoad)
#include "tst_drafts_road.moc"
