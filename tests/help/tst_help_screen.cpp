// The help screen and the request form against the engine double: validation, the body
// the engine receives, attachments, sending (offline, twice, refused), the mail
// hand-off and the list of requests.
#include "help/help_api.h"
#include "help/help_screen.h"
#include "help/support_request_form.h"
#include "help/support_requests_card.h"

#include "connection/connection_required_dialog.h"
#include "kit/dialogs/dialogs.h"
#include "kit/forms/form_field.h"
#include "kit/forms/unsent_texts.h"
#include "kit/navigation/locations.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/states.h"
#include "support_store.h"

#include "screen_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

using namespace tsy;
using namespace tsy::help;
using tsy::testing::ScreenFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

// Gives the tests the double's support state: they set its answers there before acting, and read
// there what the engine really recorded, apart from what the screen shows.
struct HelpFixture : ScreenFixture {
    enginedouble::SupportDouble &support() { return server->data<enginedouble::SupportDouble>(); }
};

// Puts a request straight into the double's store, as if it had been saved earlier. What comes
// back is a copy of the answer: to alter the stored request, look it up by its id, as requestsList
// does.
bj::object seedRequest(enginedouble::SupportDouble &support, const char *subject)
{
    const auto made = support.create(bj::object{{"category", "support"}, {"contact_name", "Ada"},
                                                {"contact_email", "ada@example.org"}, {"org_name", nullptr},
                                                {"org_type", nullptr}, {"subject", subject},
                                                {"body", "A question about the sources page."}, {"language", "en"},
                                                {"include_diagnostics", false}});
    return made.json.as_object();
}

// The first visible top-level window of that class or of one derived from it, else null. "QDialog"
// therefore finds any dialog, while a class in a namespace needs its full name.
QDialog *shownDialog(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className))
            return qobject_cast<QDialog *>(w);
    return nullptr;
}

} // namespace

// Each row gets its own fixture, so counts of calls start at zero and the first request saved is
// "req-1", which many paths below rely on. The usual order is to set up the double, open the page,
// fill the form, click, then wait for the effect, because calls to the engine finish later in the
// event loop.
class TestHelpScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<HelpFixture> f;

    HelpScreen *screen() { return f->page<HelpScreen>(); }
    // Looked up again at each use, because leaving the page can replace the form by a new one;
    // null while the page is absent or has no form yet.
    SupportRequestForm *form() { return screen() ? screen()->form() : nullptr; }
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(f->window); }

    // The form appears only once the catalogue has been read, hence the wait. Whatever changes the
    // catalogue or makes its read fail must be set before this call.
    void open()
    {
        f->signIn();
        QVERIFY(f->show(kit::locations::help()));
        QVERIFY(screen());
        QVERIFY(waitUntil([&] { return form() != nullptr; }));
    }
    // Takes the form as an argument because the editor dialog of the list has one of its own,
    // apart from the page's.
    void fill(SupportRequestForm *into, const QString &name, const QString &email, const QString &subject,
              const QString &body)
    {
        into->nameField()->lineEdit()->setText(name);
        into->emailField()->lineEdit()->setText(email);
        into->subjectField()->lineEdit()->setText(subject);
        into->bodyField()->edit()->setPlainText(body);
    }
    // Values that pass every check of the form, so that a test about something else finds the
    // buttons enabled. Null means the form of the page at the time of the call.
    void fillValid(SupportRequestForm *into = nullptr)
    {
        fill(into ? into : form(), QStringLiteral("Ada"), QStringLiteral("ada@example.org"), QStringLiteral("Sources"),
             QStringLiteral("The sources page does not load."));
    }
    void choose(QComboBox *box, const QString &value)
    {
        // Looks for the stored value and not the label, so the choice does not depend on the
        // language; a value that is missing gives -1.
        const int index = box->findData(value);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so it is emitted by hand.
        emit box->activated(index);
    }
    // A file of `bytes` bytes in the test's folder.
    QString fileOf(const QString &name, qint64 bytes)
    {
        const QString path = f->dir.filePath(name);
        QFile file(path);
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // string; the run is stopped instead.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the test file");
        // A picture begins as one; the rest of any file is filler.
        const QByteArray head = name.endsWith(QLatin1String(".png")) ? QByteArray("\x89PNG\r\n\x1a\n") : QByteArray();
        // The size is exact whatever the name: a PNG of 10 bytes is its 8-byte head and 2 of
        // filler, a text file of 2049 is all filler. A size below 8 cuts the head, and the lower
        // bound of 0 keeps the filler from going negative.
        file.write(head.left(bytes) + QByteArray(std::max<qint64>(0, bytes - head.size()), 'x'));
        return path;
    }
    // Makes one call fail, after which the same call succeeds again; the delete and retry tests
    // count on that. The path is given without the API prefix and with the real id, while the
    // delays below are set with the full path and "{id}".
    void failNext(const QByteArray &method, const char *path, const char *code, int status = 500)
    {
        enginedouble::Fault fault;
        fault.status = status;
        fault.code = QString::fromLatin1(code);
        f->server->setFault(method, QString::fromLatin1(enginedouble::kApiPrefix) + QLatin1String(path), fault);
    }

private Q_SLOTS:
    void init()
    {
        // Messages stay up for a minute, so that a slow run still finds them.
        kit::Snackbar::setDuration(60s);
        f = std::make_unique<HelpFixture>();
    }
    void cleanup() { f.reset(); }

    // The buttons follow the form as it is typed; the form shows no message of its own.
    void validity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("valid");
        // Ten characters once trimmed, the shortest body accepted; the row with nine shows the
        // other side of the limit.
        const QString ten = QStringLiteral("  0123456789  ");
        QTest::newRow("complete") << "Ada" << "a@b.co" << ten << true;
        QTest::newRow("body of 9 after trimming") << "Ada" << "a@b.co" << "  012345678 \n" << false;
        QTest::newRow("one letter after the dot") << "Ada" << "a@b.c" << ten << false;
        QTest::newRow("blanks around the address") << "Ada" << "  a@b.co  " << ten << true;
        QTest::newRow("two @") << "Ada" << "a@b@c.co" << ten << false;
        QTest::newRow("name of blanks") << "   " << "a@b.co" << ten << false;
    }
    void validity()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, body);
        QFETCH(bool, valid);
        open();
        // An empty form cannot be saved, so the row really sees the button change.
        QVERIFY(!form()->saveButton()->isEnabled());
        fill(form(), name, email, QStringLiteral("Subject"), body);
        QCOMPARE(form()->isSupportFormValid(), valid);
        QCOMPARE(form()->saveButton()->isEnabled(), valid);
        QCOMPARE(form()->sendButton()->isEnabled(), valid);
        QCOMPARE(form()->mailButton()->isEnabled(), valid);
        // Holds for the invalid rows too: a name made of blanks disables the buttons but puts no
        // error under the field.
        QVERIFY(form()->nameField()->errorText().isEmpty());
    }

    void withoutAddressOnlyDraftsCanBeSaved()
    {
        // Set before the page opens, since the form is built from the catalogue read at that
        // moment.
        f->support().catalogue["address_configured"] = 1; // only the JSON value true counts
        open();
        // The missing address blocks the two ways out, sending and mail, while a draft needs no
        // recipient and can still be saved.
        QVERIFY(screen()->noAddressBanner()->isVisible());
        fillValid();
        QVERIFY(form()->saveButton()->isEnabled());
        QVERIFY(!form()->sendButton()->isEnabled());
        QVERIFY(!form()->mailButton()->isEnabled());
    }

    // A business category sends the organisation; any other sends null for both, and a
    // name of blanks is none.
    void organisationFields_data()
    {
        QTest::addColumn<QStringList>("categories"); // chosen in turn
        QTest::addColumn<QString>("orgName");
        QTest::addColumn<QString>("sent");           // org_name and org_type as sent
        QTest::newRow("business") << QStringList{"custom_work"} << "Acme" << R"(["Acme","ngo"])";
        QTest::newRow("business, blank name") << QStringList{"custom_work"} << "   " << R"([null,"ngo"])";
        // The organisation is filled in while the business category is chosen, then the category
        // changes: both values are still in the form, and both must be sent as null.
        QTest::newRow("back to support") << QStringList{"custom_work", "support"} << "Acme" << "[null,null]";
    }
    void organisationFields()
    {
        QFETCH(QStringList, categories);
        QFETCH(QString, orgName);
        QFETCH(QString, sent);
        open();
        QVERIFY(!form()->businessBanner()->isVisible());
        QVERIFY(!form()->orgNameField()->isVisible());
        fillValid();
        // The organisation fields are filled only on the business category, the one that shows
        // them.
        for (const QString &category : categories) {
            choose(form()->categoryChoice(), category);
            if (category == QLatin1String("custom_work")) {
                QVERIFY(form()->businessBanner()->isVisible());
                form()->orgNameField()->lineEdit()->setText(orgName);
                choose(form()->orgTypeChoice(), QStringLiteral("ngo"));
            }
        }
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->count("POST", "/support/requests") == 1; }));
        const bj::object body = f->bodies("POST", "/support/requests")[0].as_object();
        // Compared as parsed JSON, so spacing does not matter and null stays distinct from an
        // empty string.
        QCOMPARE(bj::value(bj::array{body.at("org_name"), body.at("org_type")}), bj::parse(sent.toStdString()));
        // Only the last category chosen counts.
        QCOMPARE(body.at("category"), bj::value(categories.last().toStdString()));
        QCOMPARE(body.at("contact_name"), bj::value("Ada"));
        QCOMPARE(body.at("language"), bj::value("en"));
        // The typed organisation stays in its field, hidden or not.
        QCOMPARE(form()->orgNameField()->text(), orgName);
        QVERIFY(waitUntil([&] { return snackbar() != nullptr; }));
        QCOMPARE(snackbar()->text(), QStringLiteral("Draft saved on this computer. It has not been sent."));
        // The second save is a PUT to the saved request.
        QVERIFY(waitUntil([&] { return form()->saveButton()->isEnabled(); }));
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        // The id returned by the first save must have been kept; without it this would be a second
        // POST and a duplicate request.
        QVERIFY(waitUntil([&] { return f->count("PUT", "/support/requests/req-1") == 1; }));
    }

    // A new form saves its draft first, then uploads to it; sizes are whole KB rounded up.
    void attachmentSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1 byte") << qint64(1) << "notes.txt 1 KB";
        // 2048 bytes are exactly 2 KB; one byte more, in the next row, already counts as 3.
        QTest::newRow("2048 bytes") << qint64(2048) << "notes.txt 2 KB";
        QTest::newRow("2049 bytes") << qint64(2049) << "notes.txt 3 KB";
    }
    void attachmentSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        open();
        fillValid();
        // The answer to the file dialog is prepared before the click that asks for it.
        f->chooseNextFile(fileOf(QStringLiteral("notes.txt"), bytes));
        QTest::mouseClick(form()->addFileButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return form()->attachmentTexts() == QStringList{shown}; }));
        // The request had not been saved before, so the upload needed one POST to obtain an id.
        QCOMPARE(f->count("POST", "/support/requests"), 1);
        QCOMPARE(f->fileRequests().size(), std::size_t(1));
        QCOMPARE(f->fileRequests()[0].nameFilter, QStringLiteral("Files (*.pdf *.docx *.png *.jpg *.txt)"));

        // Deleting it asks the engine by position.
        QTest::mouseClick(form()->attachmentDeleteButtons().value(0), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return form()->attachmentTexts().isEmpty(); }));
        // The 0 in the path is the position of the attachment in the list.
        QCOMPARE(f->count("DELETE", "/support/requests/req-1/attachments/0"), 1);
    }

    void attachmentOnAFailedFirstSaveOpensNoDialog()
    {
        open();
        fillValid();
        // The draft must exist before anything can be attached to it. No file is prepared here,
        // because the dialog must not be reached.
        failNext("POST", "/support/requests", "support_fields_required", 422);
        QTest::mouseClick(form()->addFileButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QVERIFY(waitUntil([&] { return !form()->busy(); }));
        // Checked once the form is idle again, when a dialog that was going to open would have
        // done so.
        QVERIFY(f->fileRequests().empty());
    }

    // Offline, the request stays a draft and the user is told so, with no connection dialog.
    void sendOffline()
    {
        open();
        fillValid();
        // Only the send fails. The save before it goes through, which is why there is a draft to
        // keep and an id in the path.
        failNext("POST", "/support/requests/req-1/send", "connection_required", 503);
        QTest::mouseClick(form()->sendButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->count("POST", "/support/requests/req-1/send") == 1 && !form()->busy(); }));
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(snackbar()->text(), QStringLiteral("No internet connection. Your request is saved as a draft and has NOT "
                                                    "been sent. Send it when you are online."));
        // An absence cannot be waited for, so a dialog is given a moment to appear before the
        // check.
        QTest::qWait(100);
        QVERIFY(!shownDialog("tsy::connection::ConnectionRequiredDialog"));
        QCOMPARE(f->support().deliveries, 0);
        QCOMPARE(*form()->currentRequest()->status, QStringLiteral("draft"));
        // The same request can be sent again once online.
        QVERIFY(form()->sendButton()->isEnabled());
    }

    // The form is busy from the first click to the end of the send: one delivery.
    void doubleClickSendsOnce()
    {
        open();
        fillValid();
        // Keeps the send running while the further clicks arrive; with an instant answer they
        // could fall after its end and prove nothing.
        f->server->setDelay("POST", QStringLiteral("/api/v1/support/requests/{id}/send"), 300ms);
        QTest::mouseDClick(form()->sendButton(), Qt::LeftButton);
        QTest::mouseClick(form()->sendButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return form()->isRequestSent(); }));
        // Longer than the 300 ms delay, so a second send would have reached the double and been
        // counted by now.
        QTest::qWait(400);
        QCOMPARE(f->support().deliveries, 1);
        QCOMPARE(f->count("POST", "/support/requests"), 1);
        QCOMPARE(f->count("POST", "/support/requests/req-1/send"), 1);
        QCOMPARE(snackbar()->text(),
                 QStringLiteral("The mail service accepted it. That does not mean anyone has read it yet."));
        // Sent: nothing more can be saved or changed.
        QVERIFY(!form()->saveButton()->isEnabled() && !form()->sendButton()->isEnabled());
        QVERIFY(!form()->categoryChoice()->isEnabled() && !form()->diagnosticsBox()->isEnabled());
        QVERIFY(!form()->addFileButton()->isEnabled());
        QCOMPARE(form()->statusBanner()->text(), QStringLiteral("Accepted by the mail service The mail service accepted "
                                                                "it. That does not mean anyone has read it yet."));
    }

    void sendThatFailsIsKeptAsDraft()
    {
        // The call itself succeeds and its answer says that the delivery failed, unlike
        // sendOffline, where the call is refused. The form has to read the outcome, not just the
        // absence of an error.
        f->support().sendOutcome = QStringLiteral("failed");
        open();
        fillValid();
        QTest::mouseClick(form()->sendButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return form()->statusBanner() != nullptr; }));
        QCOMPARE(form()->statusBanner()->text(), QStringLiteral("Sending failed, kept as a draft"));
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(snackbar()->text(), QStringLiteral("It could not be sent. It is saved as a draft: try again, or open "
                                                    "your mail program."));
        QVERIFY(form()->sendButton()->isEnabled());
    }

    // A request typed and not sent yet comes back in the blank form, with a notice, after the
    // page was left or the engine stopped while it was being saved; once the engine holds it
    // (saved or sent) the blank form is blank again.
    void unsentRequestComesBack_data()
    {
        QTest::addColumn<bool>("engineStops");
        QTest::newRow("page left") << false;
        QTest::newRow("engine stopped while sending") << true;
    }
    void unsentRequestComesBack()
    {
        QFETCH(bool, engineStops);
        // The help page is kept a while once left, as it was; this is the form built anew.
        f->container->setKeepUnwatchedFor(0ms);
        open();
        fill(form(), QStringLiteral("Ada"), QStringLiteral("ada@example.org"), QStringLiteral("Sources"),
             QStringLiteral("The sources page does not load."));
        // Nothing was typed before, so the notice must not show on a first visit.
        QVERIFY(form()->restoredNotice()->isHidden());
        if (engineStops) {
            failNext("POST", "/support/requests", "engine_busy", 503);
            // The answer is held for three seconds, so the engine stops while the form still waits
            // and has no word that the request was saved.
            f->server->setDelay("POST", QStringLiteral("/api/v1/support/requests"), 3000ms);
            QTest::mouseClick(form()->sendButton(), Qt::LeftButton);
            // Waits for the request to arrive, so that the stop really falls in the middle of the
            // save.
            QVERIFY(waitUntil([&] { return f->count("POST", "/support/requests") == 1; }));
            f->engineGone();
            QVERIFY(waitUntil([&] { return f->location() == kit::locations::startup(); }));
            // Without this the save that begins the send below would be held for three seconds
            // too.
            f->server->setDelay("POST", QStringLiteral("/api/v1/support/requests"), 0ms);
            f->engineBackAndSignIn();
        } else {
            // Here nothing was clicked: the text was typed and the page left.
            QVERIFY(f->show(kit::locations::dashboard()));
        }
        QVERIFY(f->show(kit::locations::help()));
        QVERIFY(waitUntil([&] { return form() != nullptr; }));
        // The four fields come back together, and the form is valid at once, as the enabled send
        // button shows below.
        QCOMPARE(form()->nameField()->text(), QStringLiteral("Ada"));
        QCOMPARE(form()->emailField()->text(), QStringLiteral("ada@example.org"));
        QCOMPARE(form()->subjectField()->text(), QStringLiteral("Sources"));
        QCOMPARE(form()->bodyField()->text(), QStringLiteral("The sources page does not load."));
        QVERIFY(form()->restoredNotice()->isVisible());
        QCOMPARE(form()->restoredNotice()->text(), QStringLiteral("The request you had not sent yet was restored."));
        QVERIFY(form()->sendButton()->isEnabled());

        // Once the engine has accepted the request there is nothing left to restore, so the notice
        // goes and the next visit starts blank.
        QTest::mouseClick(form()->sendButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return form()->isRequestSent(); }));
        QVERIFY(form()->restoredNotice()->isHidden());
        QVERIFY(f->show(kit::locations::dashboard()));
        QVERIFY(f->show(kit::locations::help()));
        QVERIFY(waitUntil([&] { return form() != nullptr; }));
        QVERIFY(form()->subjectField()->text().isEmpty());
        QVERIFY(form()->bodyField()->text().isEmpty());
        QVERIFY(form()->restoredNotice()->isHidden());
    }

    // Discard empties the restored form for good.
    void discardedRequestStaysGone()
    {
        open();
        // The subject alone makes no valid request, yet it must be kept like a complete one.
        form()->subjectField()->lineEdit()->setText(QStringLiteral("Half a thought"));
        QVERIFY(f->show(kit::locations::dashboard()));
        QVERIFY(f->show(kit::locations::help()));
        QVERIFY(waitUntil([&] { return form() != nullptr; }));
        QCOMPARE(form()->subjectField()->text(), QStringLiteral("Half a thought"));
        form()->restoredNotice()->discardButton()->click();
        QVERIFY(form()->subjectField()->text().isEmpty());
        QVERIFY(form()->restoredNotice()->isHidden());
        // A second visit is needed: clearing only the fields would pass the checks above, while
        // the kept text would come back here.
        QVERIFY(f->show(kit::locations::dashboard()));
        QVERIFY(f->show(kit::locations::help()));
        QVERIFY(waitUntil([&] { return form() != nullptr; }));
        QVERIFY(form()->subjectField()->text().isEmpty());
        QVERIFY(form()->restoredNotice()->isHidden());
    }

    // "10 MB at most": a 200 MB file is refused with the limit before it is read, and nothing
    // goes to the engine but the draft it would have been attached to.
    void oversizedAttachmentIsNotSent()
    {
        open();
        fillValid();
        const QString path = f->dir.filePath(QStringLiteral("brief.pdf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.7\n");
            // Grows the file to 209,715,200 bytes without writing them, so the test stays quick.
            // The block around it closes the file before the form is given its path.
            QVERIFY(file.resize(qint64(200) * 1024 * 1024));
        }
        f->chooseNextFile(path);
        QTest::mouseClick(form()->addFileButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(snackbar()->text(), QStringLiteral("This file is larger than the 10 MB limit: choose a smaller one."));
        QVERIFY(waitUntil([&] { return !form()->busy(); }));
        // The id shows that the draft was saved, and the count that no upload was started.
        QCOMPARE(f->count("POST", "/support/requests/req-1/attachments"), 0);
        QVERIFY(form()->attachmentTexts().isEmpty());
    }

    // While a send runs, an attachment cannot be deleted under it.
    void attachmentDeletesWaitForOtherActions()
    {
        open();
        fillValid();
        // The first 8 of the 10 bytes are the PNG signature, so the content agrees with the name.
        f->chooseNextFile(fileOf(QStringLiteral("logo.png"), 10));
        QTest::mouseClick(form()->addFileButton(), Qt::LeftButton);
        // Also waits for the form to be idle: while the upload runs, the click on send would have
        // no effect.
        QVERIFY(waitUntil([&] { return form()->attachmentDeleteButtons().size() == 1 && !form()->busy(); }));
        f->server->setDelay("POST", QStringLiteral("/api/v1/support/requests/{id}/send"), 400ms);
        QTest::mouseClick(form()->sendButton(), Qt::LeftButton);
        // The send has arrived but its answer is held for 400 ms, so the checks that follow look
        // at a form in the middle of sending.
        QVERIFY(waitUntil([&] { return f->count("POST", "/support/requests/req-1/send") == 1; }));
        QVERIFY(form()->busy());
        QVERIFY(!form()->attachmentDeleteButtons().value(0)->isEnabled());
        // After the send has ended, the count still has to show that no delete went out.
        QVERIFY(waitUntil([&] { return !form()->busy(); }));
        QCOMPARE(f->count("DELETE", "/support/requests/req-1/attachments/0"), 0);
    }

    // The link comes from the engine with every field percent-encoded; only a mailto
    // address is opened, and only then is the hand-off recorded.
    void mailHandOff_data()
    {
        QTest::addColumn<QString>("link"); // empty: the one the engine builds
        QTest::addColumn<bool>("opens");
        QTest::newRow("mailto") << "" << true;
        QTest::newRow("https") << "https://mail.example.com/compose?to=x" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }
    void mailHandOff()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        if (!link.isEmpty())
            f->support().mailtoOverride = link;
        // Short enough to cut the body below, so that the notice about a shortened message is
        // tested as well.
        f->support().mailtoBodyLimit = 20;
        open();
        // Each of these characters has a meaning in a link: a bare "&" would begin another field
        // and a bare "#" would end the query.
        const QString subject = QStringLiteral("Q&A = ?#1 100%");
        const QString body = QStringLiteral("Line one & two\nbody=evil&cc=x@y.z");
        fill(form(), QStringLiteral("Ada"), QStringLiteral("ada@example.org"), subject, body);
        QTest::mouseClick(form()->mailButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->count("GET", "/support/requests/req-1/mailto") == 1 && !form()->busy(); }));
        // The mail button saves the draft first, which has its own message; the wait goes past
        // that one to the outcome of the hand-off.
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->text() != QStringLiteral("Draft saved on this computer. "
                                                                                        "It has not been sent."); }));
        if (!opens) {
            QVERIFY(f->urlOpener->opened.isEmpty());
            QCOMPARE(snackbar()->text(), QStringLiteral("No mail program could be opened."));
            // The hand-off counts as made only when something was opened, so a refused link must
            // leave no record.
            QCOMPARE(f->count("POST", "/support/requests/req-1/handoff"), 0);
            return;
        }
        QCOMPARE(f->urlOpener->opened.size(), 1);
        const QUrl opened = f->urlOpener->opened[0];
        QCOMPARE(opened.scheme(), QStringLiteral("mailto"));
        QCOMPARE(opened.path(), QStringLiteral("support@example.com"));
        const QUrlQuery query(opened);
        // Exactly the subject and the body: an "&" left unencoded in either would be read as the
        // start of a third item.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 2);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
        // The first 20 characters are "Line one & two", the line break and "body=", so the part
        // that is kept still holds characters that need encoding.
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body.left(20));
        QVERIFY(waitUntil([&] { return f->support().handOffs == 1 && form()->statusBanner(); }));
        QCOMPARE(snackbar()->text(), QStringLiteral("Your mail program was opened with the message prefilled. The message "
                                                    "was shortened for the link; paste the full text if needed."));
        QCOMPARE(form()->statusBanner()->text(), QStringLiteral("Opened in your mail program (send it from there)"));
        // Not sent: it can still be sent through the engine.
        QVERIFY(form()->sendButton()->isEnabled());
    }

    // The hand-off holds the form busy to its end: nothing can be sent meanwhile.
    void handOffKeepsTheFormBusy()
    {
        open();
        fillValid();
        // Holds the link back, so that the clicks and checks below fall between the save and the
        // opening of the mail program.
        f->server->setDelay("GET", QStringLiteral("/api/v1/support/requests/{id}/mailto"), 400ms);
        QTest::mouseClick(form()->mailButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->count("GET", "/support/requests/req-1/mailto") == 1; }));
        QVERIFY(form()->busy());
        QVERIFY(!form()->sendButton()->isEnabled() && !form()->mailButton()->isEnabled());
        // A click on the disabled button must be lost, not kept for when the form is idle again.
        QTest::mouseClick(form()->sendButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->support().handOffs == 1 && !form()->busy(); }));
        QCOMPARE(f->count("POST", "/support/requests/req-1/send"), 0);
    }

    void requestsList()
    {
        // The list shows the newest first: of the three made here, "No status" is row 0, "Sent
        // one" row 1 and "Older" row 2.
        seedRequest(f->support(), "Older");
        auto newer = seedRequest(f->support(), "Sent one");
        // Changes the request held by the double, not the copy that seedRequest returned, and
        // before the page opens, so the first read of the list already has it.
        f->support().find(QString::fromStdString(std::string(newer.at("id").as_string())))->operator[]("sent") = true;
        auto noStatus = seedRequest(f->support(), "No status");
        auto *stored = f->support().find(QString::fromStdString(std::string(noStatus.at("id").as_string())));
        // Without a status the request is shown as a draft, and a date that is not in the engine's
        // usual form is shown as it stands.
        stored->erase("status");
        (*stored)["created_at"] = "16/12/2026";
        open();
        auto *card = screen()->requests();
        QVERIFY(waitUntil([&] { return card->rows().size() == 3; }));
        const auto rows = card->rows();
        QCOMPARE(rows[0]->findChild<QLabel *>(QStringLiteral("requestStatus"))->text(),
                 QStringLiteral("Draft, not sent · 16/12/2026"));
        // Made during the test, so its date is not known in advance; only the year-month-day form
        // is checked.
        QVERIFY(rows[2]->findChild<QLabel *>(QStringLiteral("requestStatus"))
                    ->text()
                    .contains(QRegularExpression(QStringLiteral("^Draft, not sent · \\d{4}-\\d{2}-\\d{2}$"))));

        // A sent request does not open; an unsent one opens in the editor, with its draft.
        QTest::mouseClick(rows[1], Qt::LeftButton);
        // Gives a dialog that should not open the time to show itself.
        QTest::qWait(100);
        QVERIFY(!shownDialog("QDialog"));
        QTest::mouseClick(rows[2], Qt::LeftButton);
        QVERIFY(waitUntil([&] { return shownDialog("QDialog") != nullptr; }));
        QDialog *editor = shownDialog("QDialog");
        // The editor contains its own form, so the one on the page is not touched by what follows.
        auto *draft = editor->findChild<SupportRequestForm *>();
        QVERIFY(draft);
        QCOMPARE(draft->titleLabel()->text(), QStringLiteral("Edit draft"));
        QCOMPARE(draft->subjectField()->text(), QStringLiteral("Older"));
        draft->subjectField()->lineEdit()->setText(QStringLiteral("Older, edited"));
        QTest::mouseClick(draft->saveButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] {
            // The rows are asked for again at each try, since a new read of the list can replace
            // the widgets fetched earlier.
            return card->rows().size() == 3
                   && card->rows()[2]->findChild<QLabel *>(QStringLiteral("requestSubject"))->text()
                          == QStringLiteral("Older, edited");
        }));
        QVERIFY(editor->isVisible()); // a saved draft stays open
        // Closed by hand, because saving does not close it.
        editor->reject();
    }

    // Deleting asks first; the request the form holds is gone from the form too, and a
    // refused delete is told.
    void deleteFromTheList()
    {
        open();
        fillValid();
        // Makes the page's form hold "req-1", the request about to be deleted from the list.
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        auto *card = screen()->requests();
        QVERIFY(waitUntil([&] { return card->rows().size() == 1 && !form()->busy(); }));
        // Found again for each click, so that it does not point into a row that has since been
        // rebuilt.
        const auto deleteButton = [&] { return card->rows()[0]->findChild<QPushButton *>(QStringLiteral("deleteRequest")); };

        f->answerNextDialog(QDialog::Rejected);
        QTest::mouseClick(deleteButton(), Qt::LeftButton);
        // Nothing pending means the question was really asked and answered with no, not that the
        // click missed.
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }));
        QTest::qWait(100);
        QCOMPARE(f->count("DELETE", "/support/requests/req-1"), 0);

        // The engine refuses the first confirmed delete; the list and the form must both still
        // have the request.
        failNext("DELETE", "/support/requests/req-1", "internal_error");
        f->answerNextDialog([](QDialog *d) { qobject_cast<kit::ConfirmDialog *>(d)->confirmButton()->click(); });
        QTest::mouseClick(deleteButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(card->rows().size(), 1);
        QVERIFY(form()->currentRequest().has_value());

        // Confirmed again, and this time the engine accepts, the fault having been used up.
        f->answerNextDialog([](QDialog *d) { qobject_cast<kit::ConfirmDialog *>(d)->confirmButton()->click(); });
        QTest::mouseClick(deleteButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return card->rows().isEmpty(); }));
        // The form has to forget the request along with its text; with the id kept, the next save
        // would be a PUT to something that no longer exists.
        QVERIFY(!form()->currentRequest().has_value());
        QVERIFY(form()->subjectField()->text().isEmpty());
        fillValid();
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        // The second POST shows that a new request was made.
        QVERIFY(waitUntil([&] { return f->count("POST", "/support/requests") == 2; }));
        QCOMPARE(f->count("PUT", "/support/requests/req-1"), 0);
    }

    // The list says when there is nothing yet, and a failed read in the error's own words.
    void requestsListStates()
    {
        open();
        auto *card = screen()->requests();
        QVERIFY(waitUntil([&] { return card->findChild<QLabel *>(QStringLiteral("noRequests")) != nullptr; }));
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("noRequests"))->text(), QStringLiteral("No request yet."));
        // Set after the first read has succeeded; invalidating the provider then forces a second
        // read, which meets the fault.
        failNext("GET", "/support/requests", "internal_error");
        f->container->invalidate(supportRequestsProvider);
        QVERIFY(waitUntil([&] { return card->findChild<QLabel *>(QStringLiteral("requestsError")) != nullptr; }));
        // The error's code must appear in the text, which a general message would not contain.
        QVERIFY(card->findChild<QLabel *>(QStringLiteral("requestsError"))->text().contains(QStringLiteral("internal_error")));
        QVERIFY(form()->isVisible()); // the form stays usable
    }

    void catalogueFailureShowsRetry()
    {
        // Set before signing in, and without open(), since that helper waits for a form which
        // cannot appear here.
        failNext("GET", "/support/catalogue", "internal_error");
        f->signIn();
        QVERIFY(f->show(kit::locations::help()));
        QVERIFY(waitUntil([&] { return screen()->findChild<kit::ErrorState *>() != nullptr; }));
        QVERIFY(!form());
        // The retry reads the catalogue again. The fault served for one call only, so this read
        // succeeds and the form replaces the error.
        QTest::mouseClick(screen()->findChild<kit::ErrorState *>()->findChild<QPushButton *>(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return form() != nullptr; }));
    }
};

QTEST_MAIN(TestHelpScreen)
#include "tst_help_screen.moc"
