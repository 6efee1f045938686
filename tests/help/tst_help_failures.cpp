// Each call of the support form not failed elsewhere made to fail once, in French: the
// catalogue's text in a snackbar, the buttons back, the attachments as they were, no mail
// program opened nor a hand-off claimed, and the request as it was typed.
#include "help/help_screen.h"
#include "help/support_request_form.h"

#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/navigation/locations.h"
#include "support_store.h"

#include "failed_calls.h"
#include "screen_fixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::help;
using tsy::testing::Fault;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Which call of the form is made to fail. The value decides what is prepared beforehand and which
// button is clicked; the last two share the mail button, since one click there leads to both
// calls.
enum class Step { saveAgain, attach, removeAttachment, mailtoLink, handOff };

} // namespace

Q_DECLARE_METATYPE(Step)

class TestHelpFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::ScreenFixture> f;

    // Looked up at each use, and null until the page exists and has built its form. The helpers
    // below that read fields need it to be there.
    SupportRequestForm *form() { return f->page<HelpScreen>() ? f->page<HelpScreen>()->form() : nullptr; }
    enginedouble::SupportDouble &support() { return f->server->data<enginedouble::SupportDouble>(); }
    // What the user has in the fields, in a fixed order, so that one comparison before and after a
    // failure covers all four.
    QStringList typed()
    {
        return {form()->nameField()->text(), form()->emailField()->text(), form()->subjectField()->text(),
                form()->bodyField()->edit()->toPlainText()};
    }
    // No banner reads as empty text, so a banner that appears after a failure also counts as a
    // change.
    QString banner() { return form()->statusBanner() ? form()->statusBanner()->text() : QString(); }

private Q_SLOTS:
    // One fixture serves every row, so a row starts from what the previous one left: the subject
    // edited by the first row is still there in the later ones.
    void initTestCase()
    {
        // Long enough that a message is still on screen when it is read.
        kit::Snackbar::setDuration(60s);
        f = std::make_unique<testing::ScreenFixture>();
        f->signIn();
        // Set before the page is shown, so that its texts are built in French.
        text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f->show(kit::locations::help()));
        QVERIFY(waitUntil([&] { return form() != nullptr; }));
        form()->nameField()->lineEdit()->setText(QStringLiteral("Ada"));
        form()->emailField()->lineEdit()->setText(QStringLiteral("ada@example.org"));
        form()->subjectField()->lineEdit()->setText(QStringLiteral("Sources"));
        form()->bodyField()->edit()->setPlainText(QStringLiteral("La page des sources ne se charge pas."));
        // Saved once: the request exists, so that every row below changes it.
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return form()->currentRequest().has_value() && !form()->busy(); }));
    }
    void cleanupTestCase() { f.reset(); }
    // A message left by the previous row could pass for the one the next row waits for. Deleting
    // null does nothing.
    void init() { delete kit::Snackbar::shownIn(f->window); }

    void aFailedCallLeavesTheRequestAsItWas_data()
    {
        testing::failedCallColumns<Step>();
        QTest::newRow("PUT support request (draft saved again)") << "PUT" << "/support/requests/{id}" << Fault::internal
                                                                << Step::saveAgain;
        QTest::newRow("POST attachments") << "POST" << "/support/requests/{id}/attachments" << Fault::busy << Step::attach;
        QTest::newRow("DELETE attachment") << "DELETE" << "/support/requests/{id}/attachments/{n}" << Fault::internal
                                           << Step::removeAttachment;
        QTest::newRow("GET mailto") << "GET" << "/support/requests/{id}/mailto" << Fault::conflict << Step::mailtoLink;
        QTest::newRow("POST handoff") << "POST" << "/support/requests/{id}/handoff" << Fault::internal << Step::handOff;
    }
    void aFailedCallLeavesTheRequestAsItWas()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        QVERIFY(waitUntil([&] { return !form()->busy(); }));
        // The edit comes before the snapshot below, so the row checks that an unsaved change
        // outlives the failed save.
        if (step == Step::saveAgain)
            form()->subjectField()->lineEdit()->setText(QStringLiteral("Sources, encore"));
        if (step == Step::removeAttachment) {
            // One attachment to delete.
            const QString file = f->dir.filePath(QStringLiteral("notes.txt"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("notes");
            out.close();
            f->chooseNextFile(file);
            QTest::mouseClick(form()->addFileButton(), Qt::LeftButton);
            // Expects exactly one attachment, which relies on the failed upload of the row before
            // having left none.
            QVERIFY(waitUntil([&] { return form()->attachmentTexts().size() == 1 && !form()->busy(); }));
            // The upload just made may have told its own success; only the message about the
            // failure may remain to be found.
            delete kit::Snackbar::shownIn(f->window);
        }
        // Taken after the preparation and before the click, so any difference later comes from the
        // failed call.
        const QStringList before = typed(), attachments = form()->attachmentTexts();
        const QString bannerBefore = banner();
        const int handOffs = support().handOffs;
        QPushButton *button = nullptr;
        // Armed only now: set earlier, it could be spent on a call of the preparation.
        testing::failOnce(*f->server, method, path, fault);
        switch (step) {
        case Step::saveAgain: button = form()->saveButton(); break;
        case Step::attach: {
            const QString file = f->dir.filePath(QStringLiteral("capture.txt"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("capture");
            // Closed first, so that the content is on disk when the form reads the file.
            out.close();
            f->chooseNextFile(file);
            button = form()->addFileButton();
            break;
        }
        // An empty list gives null here, which the check below reports instead of a crash.
        case Step::removeAttachment: button = form()->attachmentDeleteButtons().value(0); break;
        case Step::mailtoLink:
        case Step::handOff: button = form()->mailButton(); break;
        }
        QVERIFY(button);
        const auto opened = f->urlOpener->opened.size();
        QTest::mouseClick(button, Qt::LeftButton);
        // On failure the test log shows the text that was really told.
        QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
        QVERIFY(waitUntil([&] { return !form()->busy() && form()->sendButton()->isEnabled() && form()->mailButton()->isEnabled(); }));
        QVERIFY(!testing::engineWordsShownRaw(f->window));
        QCOMPARE(typed(), before);
        QCOMPARE(form()->attachmentTexts(), attachments);
        // The count is the double's own, so it shows whether a hand-off was recorded whatever the
        // form displays.
        QCOMPARE(support().handOffs, handOffs);
        // When recording the hand-off is what fails, the link may already have been opened, so the
        // count is compared for the mailto row alone.
        if (step == Step::mailtoLink)
            QCOMPARE(f->urlOpener->opened.size(), opened);
        // A hand-off the engine did not record is not shown as made.
        QCOMPARE(banner(), bannerBefore);
    }
};

QTEST_MAIN(TestHelpFailures)
#include "tst_help_failures.moc"
