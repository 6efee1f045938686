// The assisted application packet against the engine double: the reading of its answer
// (answers of every kind, flags given as false or 0), the warning boxes, the e-mail and the
// reusable details, the copies, the letter as PDF, the official site, and recording the
// submission with its reference.
#include "drafts_fixture.h"

#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/states.h"
#include "tracking/packet_api.h"
#include "tracking/packet_parts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QScrollBar>
#include <QtTest>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::DraftsFixture;

namespace json = boost::json;

// QTest::addColumn and QFETCH carry their values through QVariant, so both JSON types must be
// declared as metatypes, at global scope, before a data table can hold them.
Q_DECLARE_METATYPE(boost::json::object)
Q_DECLARE_METATYPE(boost::json::value)

namespace {

// Path as the fixture counts requests, without the "/api/v1" prefix. The faults set on the server
// below use the prefixed route instead.
const QString kPacket = QStringLiteral("/applications/packet");

// Keeps the order of warningBoxes(), so comparing with an expected list checks the order of the
// boxes as well as which ones are there.
QStringList boxTitles(ApplicationPacketView *view)
{
    QStringList out;
    for (auto *box : view->warningBoxes())
        out << box->title();
    return out;
}

// The English wording in full, compared character by character with the box titles. A change to
// one of these texts in the app has to be made here too.
const QString cvTitle = QStringLiteral("The tailored CV contains items that are not in your original CV. Check them before sending anything.");
const QString criteriaTitle = QStringLiteral("No published eligibility criteria: check the conditions on the official site.");
const QString manualTitle = QStringLiteral("To check or fill in yourself on the official site");
const QString letterTitle = QStringLiteral("Points to check in the letter");

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Tests that show a packet build their own DraftsFixture, so request
// counts and queued dialog answers are not shared between rows. The language lives in a single
// shared Localization instance, so a test that changes it has to mind the ones after it.
class TestPacket : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // At the window's smallest size in French, the packet page scrolls in one place: the
    // packet's own column, which the wheel over a card moves.
    void packetScrollsInOnePlace()
    {
        DraftsFixture f;
        // Set before the page is shown, so that the packet is laid out with the French texts from
        // the start.
        text::Localization::instance().setLanguage(text::Language::French);
        f.makeDraft(QStringLiteral("saved-1"), true);
        auto *view = f.showPacket(QStringLiteral("saved-1"), 960);
        QVERIFY(view);
        f.window->resize(960, 640);
        // Gives the layout time to settle at the new size; the scroll bar ranges read below depend
        // on it.
        QTest::qWait(50);
        QList<QAbstractScrollArea *> scrolling;
        // A maximum above 0 means the area really has something to scroll. The sidebar is left out
        // by its object name, as it is not part of the packet page.
        for (auto *area : f.window->findChildren<QAbstractScrollArea *>())
            if (area->isVisible() && area->verticalScrollBar()->maximum() > 0 && area->objectName() != QLatin1String("sidebarScroll"))
                scrolling << area;
        QCOMPARE(scrolling.size(), 1);
        // QCOMPARE wants the same type on both sides, hence the cast. The size check above returns
        // on failure, so first() is not reached on an empty list.
        QCOMPARE(scrolling.first(), static_cast<QAbstractScrollArea *>(view));
        // The wheel turns over the letter's text, but it is the outer view that must move: a
        // letter widget that kept the wheel to itself would leave the value at 0.
        testing::wheelDown(view->letterText());
        QVERIFY(view->verticalScrollBar()->value() > 0);
        // The language outlives the fixture, so English is put back for the tests that follow.
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // One row for each kind of JSON value an answer can hold. Spaces around a text are kept, list
    // items are joined with ", ", and null gives an empty text.
    void answerText_data()
    {
        QTest::addColumn<json::value>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("text kept as it is") << json::value("  Lyon ") << QStringLiteral("  Lyon ");
        QTest::newRow("whole number") << json::value(4) << QStringLiteral("4");
        QTest::newRow("fraction") << json::value(2.5) << QStringLiteral("2.5");
        QTest::newRow("list joined") << json::value(json::array{"French", "English"}) << QStringLiteral("French, English");
        QTest::newRow("list of numbers") << json::value(json::array{1, 2}) << QStringLiteral("1, 2");
        QTest::newRow("null") << json::value(nullptr) << QString();
    }
    void answerText()
    {
        QFETCH(json::value, value);
        QFETCH(QString, text);
        QCOMPARE(packetAnswerText(&value), text);
        // The function takes a pointer, so an answer that is absent altogether (null pointer)
        // reads the same as one present with a JSON null.
        QCOMPARE(packetAnswerText(nullptr), QString());
    }

    // The expected bodies are compared as exact text, key order included. A reference that is
    // empty once trimmed leaves submission_ref out of the body instead of sending "".
    void submissionBodies_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("body");
        QTest::newRow("trimmed") << QStringLiteral("  ABC-1 ") << QStringLiteral(R"({"status":"submitted","submission_ref":"ABC-1"})");
        QTest::newRow("empty") << QString() << QStringLiteral(R"({"status":"submitted"})");
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral(R"({"status":"submitted"})");
    }
    void submissionBodies()
    {
        QFETCH(QString, reference);
        QFETCH(QString, body);
        DraftsFixture f;
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        // Showing the page prepares the packet once; the count of 2 further down is measured
        // against this one.
        QCOMPARE(f.count("POST", kPacket), 1);
        QCOMPARE(view->packet().applicationId, QStringLiteral("app-1"));
        // The answer must be queued before the click, which is what brings up the confirmation
        // dialog.
        f.confirmNextSubmission(reference);
        view->submitButton()->click();
        // The id in the path is the packet's applicationId, app-1, and not saved-1, the id the
        // page was opened with.
        const QString path = QStringLiteral("/tracking/applications/app-1/status");
        QTRY_COMPARE_WITH_TIMEOUT(f.count("POST", path), 1, 10000);
        QCOMPARE(f.lastBody("POST", path), body);
        // The packet is prepared again, then the message.
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Application marked as submitted"), 10000);
        // The second preparation follows the recorded submission, so the page shows the packet as
        // it stands afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("POST", kPacket), 2, 10000);
        QCOMPARE(f.tracking().applicationRecord(QStringLiteral("app-1"))->at("status").as_string(), "submitted");
        // The view is asked for again instead of using the pointer from the start, so the check
        // does not rely on the first widget surviving the second preparation.
        QTRY_VERIFY_WITH_TIMEOUT(f.packetView() && f.packetView()->submitButton()->isEnabled(), 10000);
        // Checked last, once everything has settled: preparing the packet again must not send the
        // status a second time.
        QCOMPARE(f.count("POST", path), 1);
    }

    // Both ways out of the dialog, its own button and the Escape key, must have the same result.
    void submissionDismissed_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void submissionDismissed()
    {
        QFETCH(bool, escape);
        DraftsFixture f;
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        // A dialog of another type is rejected rather than left open, so the test goes on to fail
        // at a check instead of waiting on it.
        f.answerNextDialog([escape](QDialog *dialog) {
            auto *confirm = qobject_cast<ConfirmSubmissionDialog *>(dialog);
            if (!confirm)
                return dialog->reject();
            // The field is filled before leaving, to show that a typed reference is dropped along
            // with the dialog.
            confirm->referenceField()->setText(QStringLiteral("XYZ"));
            if (escape)
                QTest::keyClick(confirm, Qt::Key_Escape);
            else
                confirm->cancelButton()->click();
        });
        view->submitButton()->click();
        QVERIFY(!view->submitButton()->isEnabled()); // one question at a time
        // Waits until the queued answer has been used. Only then does an enabled button mean that
        // the dialog is over.
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->submitButton()->isEnabled(), 10000);
        // Counts requests to all paths under /tracking/, so no other tracking call may slip out
        // either. The packet is not prepared again, since nothing has changed.
        QCOMPARE(f.countUnder(QStringLiteral("/tracking/")), 0);
        QCOMPARE(f.count("POST", kPacket), 1);
    }

    // The packet for saved-3 carries no application id, so there is no record whose status could
    // be set. The click must end in an error message before the dialog is even asked for, and
    // without a tracking request.
    void submissionWithoutApplication()
    {
        DraftsFixture f;
        auto *view = f.showPacket(QStringLiteral("saved-3"));
        QVERIFY(view);
        QVERIFY(view->packet().applicationId.isEmpty());
        view->submitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        QVERIFY(f.dialogs.answered().isEmpty());
        QCOMPARE(f.countUnder(QStringLiteral("/tracking/")), 0);
    }

    void submissionFailure()
    {
        DraftsFixture f;
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        // The fault is set on the route pattern with {id}, not on a concrete path, and after the
        // page is shown, so only the submission meets it.
        f.server->setFault("POST", QStringLiteral("/api/v1/tracking/applications/{id}/status"),
                           enginedouble::Fault{500, QStringLiteral("internal_error"), {}, {}, 1});
        f.confirmNextSubmission(QString());
        view->submitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->submitButton()->isEnabled(), 10000);
        // Still the first preparation alone: the packet is prepared again after a success, not
        // after a failure. The button coming back lets the user try once more.
        QCOMPARE(f.count("POST", kPacket), 1);
    }

    // The keys are laid over the double's own packet. Setting manual_fields to null keeps the
    // manual box out of the way in all rows but the last, which leaves the double's value in place
    // and therefore expects manualTitle. cvLines is the number of lines in the CV box and is
    // looked at only when that box comes first.
    void warnings_data()
    {
        QTest::addColumn<json::object>("keys");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("cvLines");
        const json::object none{{"manual_fields", nullptr}};
        // A missing integrity_ok is not a failure: the box needs an explicit false or 0.
        QTest::newRow("cv without integrity_ok: none") << json::object{{"manual_fields", nullptr}, {"cv", json::object{}}} << QStringList{} << 0;
        // Each integrity issue becomes one line, so "A" and "B" give 2.
        QTest::newRow("cv false, two issues")
            << json::object{{"manual_fields", nullptr}, {"cv", json::object{{"integrity_ok", false}, {"integrity_issues", json::array{"A", "B"}}}}}
            << QStringList{cvTitle} << 2;
        // 0 counts as false. With no issues listed the box still appears, with its title and 0
        // lines.
        QTest::newRow("cv 0") << json::object{{"manual_fields", nullptr}, {"cv", json::object{{"integrity_ok", 0}}}} << QStringList{cvTitle} << 0;
        QTest::newRow("cv true") << json::object{{"manual_fields", nullptr}, {"cv", json::object{{"integrity_ok", true}}}} << QStringList{} << 0;
        // Same rule as for the CV: null raises no warning, while false and 0 in the next two rows
        // do.
        QTest::newRow("criteria missing: none") << json::object{{"manual_fields", nullptr}, {"criteria_published", nullptr}} << QStringList{} << 0;
        QTest::newRow("criteria false") << json::object{{"manual_fields", nullptr}, {"criteria_published", false}} << QStringList{criteriaTitle} << 0;
        QTest::newRow("criteria 0") << json::object{{"manual_fields", nullptr}, {"criteria_published", 0}} << QStringList{criteriaTitle} << 0;
        // The boxes follow a fixed order of their own: CV, letter, manual fields, criteria. The CV
        // has no integrity_issues here, hence 0 lines.
        QTest::newRow("every box, in order")
            << json::object{{"cv", json::object{{"integrity_ok", false}}},
                            {"letter", json::object{{"content", "Hello"}, {"integrity_flags", json::array{"claim:x"}}}},
                            {"criteria_published", false}}
            << QStringList{cvTitle, letterTitle, manualTitle, criteriaTitle} << 0;
    }
    void warnings()
    {
        QFETCH(json::object, keys);
        QFETCH(QStringList, titles);
        QFETCH(int, cvLines);
        DraftsFixture f;
        // The keys must be in place before showPacket, since that is when the packet is requested.
        f.packets().setKeys(keys);
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        QCOMPARE(boxTitles(view), titles);
        // value(0) gives an empty string for an empty list, so rows that expect no box skip this
        // check.
        if (titles.value(0) == cvTitle)
            QCOMPARE(view->warningBoxes().front()->lines().size(), cvLines);
        // The only row with a letter box also has the CV box before it, hence index 1. Each flag
        // is shown as written, behind a bullet.
        if (titles.contains(letterTitle))
            QCOMPARE(view->warningBoxes().at(1)->lines(), QStringList{QStringLiteral("• claim:x")});
    }

    // With an empty "to" list the label takes the place of all the e-mail rows, even though a
    // subject and a body are given.
    void emailWithoutAddress()
    {
        DraftsFixture f;
        f.packets().setKeys(json::object{{"email", json::object{{"to", json::array{}}, {"subject", "Hi"}, {"body", "Body"}}}});
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        QVERIFY(view->noAddressLabel());
        QCOMPARE(view->noAddressLabel()->text(), QStringLiteral("No application address was found in the posting."));
        QVERIFY(view->emailRows().isEmpty());
    }

    void reusableDetails()
    {
        DraftsFixture f;
        json::object answers = enginedouble::PacketDouble::seededAnswers();
        // Two ways for a detail to be absent: a text of spaces only, and a key that is not there.
        // Neither may leave a row, so the list below has no phone and no links.
        answers["phone"] = "   ";
        answers.erase("links");
        f.packets().setKeys(json::object{{"answers", answers}});
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        QStringList labels;
        QStringList values;
        for (auto *row : view->detailRows()) {
            labels << row->labelText();
            values << row->value();
        }
        QCOMPARE(labels, (QStringList{QStringLiteral("Full name"), QStringLiteral("Professional headline"), QStringLiteral("Email"),
                                      QStringLiteral("City"), QStringLiteral("Country"), QStringLiteral("Highest education"),
                                      QStringLiteral("Years of experience"), QStringLiteral("Languages")}));
        // Positions in the label list above: 6 is the years of experience, a number in the
        // answers, and 7 the languages, a list. They are written out as answerText expects.
        QCOMPARE(values.at(6), QStringLiteral("4"));
        QCOMPARE(values.at(7), QStringLiteral("French, English"));
    }

    void copies()
    {
        DraftsFixture f;
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        QCOMPARE(view->emailRows().size(), 3);
        PacketCopyRow *subject = view->emailRows().at(1);
        // Checks that index 1 is the subject, so that a change in the order of the rows fails here
        // and not on the clipboard.
        QCOMPARE(subject->labelText(), QStringLiteral("Subject"));
        subject->copyButton()->click();
        // The clipboard is compared straight after the click, as the copy is immediate; the
        // message is waited for.
        QCOMPARE(QGuiApplication::clipboard()->text(), subject->value());
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Copied"), 10000);
        view->letterCopyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), view->packet().letterContent);
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Letter copied"), 10000);
        QCOMPARE(view->letterCard()->titleLabel()->text(), QStringLiteral("Cover letter"));
    }

    // There is no French row for the cancelled case, which shows no message to translate.
    void letterPdf_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("saved") << false << false;
        QTest::newRow("saved, French") << true << false;
        QTest::newRow("cancelled") << false << true;
    }
    void letterPdf()
    {
        QFETCH(bool, french);
        QFETCH(bool, cancel);
        DraftsFixture f;
        // Each row sets the language itself, before the page is shown, and so does not depend on
        // the row before it.
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        const QByteArray pdf("%PDF-1.4\n% the letter of the double\n%%EOF\n");
        f.packets().setLetterBytes(pdf);
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        const QString target = f.dir.filePath(QStringLiteral("letters/letter.pdf"));
        // nullopt stands for a file dialog closed without a choice.
        f.chooseNextFile(cancel ? std::nullopt : std::optional<QString>(target));
        view->letterPdfButton()->click();
        // Disabled from the click until the save or the cancel is over, so a second click cannot
        // start another fetch meanwhile.
        QVERIFY(!view->letterPdfButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(int(f.fileRequests().size()), 1, 10000);
        // The letter was fetched before the dialog opened.
        QCOMPARE(f.count("GET", QStringLiteral("/applications/saved-1/letter.pdf")), 1);
        // The suggested file name and the dialog title both follow the app's language.
        const kit::FileDialogRequest request = f.fileRequests().front();
        QCOMPARE(request.suggestedName, french ? QStringLiteral("Lettre de motivation.pdf") : QStringLiteral("Cover letter.pdf"));
        QCOMPARE(request.title, french ? QStringLiteral("Enregistrer la lettre (PDF)") : QStringLiteral("Save the letter (PDF)"));
        QTRY_VERIFY_WITH_TIMEOUT(view->letterPdfButton()->isEnabled(), 10000);
        // Cancelling is silent: no file and no message, neither success nor error. The wait for
        // the button above makes sure the whole action has ended before these are checked.
        if (cancel) {
            QVERIFY(!QFile::exists(target));
            QVERIFY(f.snackbar().isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), french ? QStringLiteral("Lettre enregistrée") : QStringLiteral("Letter saved"), 10000);
        // The file must hold the served bytes unchanged, not merely start like a PDF.
        QCOMPARE(DraftsFixture::readAll(target), pdf);
    }

    void letterPdfFailure()
    {
        DraftsFixture f;
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        f.server->setFault("GET", QStringLiteral("/api/v1/applications/{id}/letter.pdf"), enginedouble::Fault{500, QStringLiteral("internal_error"), {}, {}, 1});
        view->letterPdfButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        // The fetch comes before the file dialog, so when it fails the user is not asked for a
        // place to save.
        QVERIFY(f.fileRequests().empty());
        QTRY_VERIFY_WITH_TIMEOUT(view->letterPdfButton()->isEnabled(), 10000);
    }

    // Two different refusals: an address with a scheme such as file: keeps the button but
    // disabled, while no address at all means no button.
    void officialSite_data()
    {
        QTest::addColumn<json::value>("url");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("https") << json::value("https://example.org/apply") << true;
        QTest::newRow("file: refused") << json::value("file:///etc/passwd") << false;
        QTest::newRow("missing: no button") << json::value(nullptr) << false;
    }
    void officialSite()
    {
        QFETCH(json::value, url);
        QFETCH(bool, enabled);
        DraftsFixture f;
        json::object opportunity{{"title", "Data analyst"}, {"organization", "Acme"}, {"deadline", "2026-06-30"}, {"channel", "Online form"}};
        // For the null row the key is left out of the opportunity altogether instead of being sent
        // as null.
        if (!url.is_null())
            opportunity["official_url"] = url;
        f.packets().setKeys(json::object{{"opportunity", opportunity}});
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        QCOMPARE(view->opportunityCard()->titleLabel()->text(), QStringLiteral("Data analyst"));
        if (url.is_null()) {
            QVERIFY(!view->officialButton());
            return;
        }
        QCOMPARE(view->officialButton()->isEnabled(), enabled);
        if (!enabled)
            return;
        view->officialButton()->click();
        // The fixture's opener keeps a list of what it was asked to open. Comparing the whole list
        // also shows that one click opens the address once.
        QCOMPARE(f.urlOpener->opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/apply"))});
    }

    // The subtitle in each language: its own colon, the channel by its name where the
    // app knows it, else as the engine wrote it.
    void opportunitySubtitle_data()
    {
        // The rows pass plain string literals; Qt Test turns them into QString from UTF-8, which
        // the accents and the middle dots need.
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("English name") << "Online form" << "Acme · Deadline: 30/06/2026 · Channel: Online form"
                                      << "Acme · Échéance : 30/06/2026 · Canal : Formulaire en ligne";
        // The code and the English name of a channel lead to the same translated name, whichever
        // the engine sends.
        QTest::newRow("code") << "online_form" << "Acme · Deadline: 30/06/2026 · Channel: Online form"
                              << "Acme · Échéance : 30/06/2026 · Canal : Formulaire en ligne";
        QTest::newRow("e-mail") << "E-mail" << "Acme · Deadline: 30/06/2026 · Channel: E-mail"
                                << "Acme · Échéance : 30/06/2026 · Canal : E-mail";
        QTest::newRow("unknown, as written") << "Guichet unique" << "Acme · Deadline: 30/06/2026 · Channel: Guichet unique"
                                             << "Acme · Échéance : 30/06/2026 · Canal : Guichet unique";
    }
    void opportunitySubtitle()
    {
        QFETCH(QString, channel);
        QFETCH(QString, english);
        QFETCH(QString, french);
        DraftsFixture f;
        f.packets().setKeys(json::object{{"opportunity", json::object{{"title", "Data analyst"}, {"organization", "Acme"},
                                                                        {"deadline", "2026-06-30"},
                                                                        {"channel", json::string(channel.toStdString())}}}});
        auto *view = f.showPacket(QStringLiteral("saved-1"));
        QVERIFY(view);
        // Looks the labels up anew at each call, so the second call reads whatever the card shows
        // after the language change.
        const auto texts = [view] {
            QStringList out;
            for (QLabel *label : view->opportunityCard()->findChildren<QLabel *>())
                out << testing::shownText(label->text());
            return out;
        };
        QVERIFY2(texts().contains(english), qPrintable(texts().join(u'|')));
        // The page is not shown again: the card that is already open must change its subtitle to
        // French by itself.
        text::Localization::instance().setLanguage(text::Language::French);
        const QStringList shown = texts();
        // English is put back before the check, because a failing QVERIFY2 returns at once and
        // would leave French on.
        text::Localization::instance().setLanguage(text::Language::English);
        QVERIFY2(shown.contains(french), qPrintable(shown.join(u'|')));
    }

    void checklistAndFailure()
    {
        DraftsFixture f;
        f.server->setFault("POST", QStringLiteral("/api/v1/applications/packet"), enginedouble::Fault{500, QStringLiteral("internal_error"), {}, {}, 1});
        // Opens the location directly instead of calling showPacket, which hands back a packet
        // view: here there is none until the retry succeeds.
        QVERIFY(f.show(*kit::locations::packet(QStringLiteral("saved-1"))));
        auto *screen = f.page<ApplicationPacketScreen>();
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(screen->asyncView()->shown(), kit::AsyncView::Shown::Error, 10000);
        auto *error = qobject_cast<kit::ErrorState *>(screen->asyncView()->content());
        QVERIFY(error && error->retryButton());
        // The fault has been used up by the first request, so the retry gets a real packet.
        error->retryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.packetView(), 10000);
        // The application's checklist, done as true or 1.
        const auto items = kit::readRecords(f.packetView()->packet().checklist);
        QCOMPARE(items.size(), std::size_t(3));
        QVERIFY(items[0].done);
        QVERIFY(!items[1].done);
        QVERIFY(f.packetView()->checklistCard());
        // One failed request and one retry: the page does not try again by itself.
        QCOMPARE(f.count("POST", kPacket), 2);
    }
};

// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included after its definition
// for the test to link.
QTEST_MAIN(TestPacket)
#include "tst_packet.moc"
