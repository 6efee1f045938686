// "Import a CV" against the engine double: the upload (multipart read back, with AI only
// while AI is usable, asked again without AI when consent is refused), the review grouped by
// type, the values and confidence of an item, the edit dialog keeping the values' types, the
// applied count and the way to the profile, and what a failed or impossible action keeps.
#include "profile/cv_import_api.h"
#include "profile/cv_import_edit_dialog.h"
#include "profile/cv_import_review.h"
#include "profile/cv_import_screen.h"

#include "ai/ai_api.h"
#include "ai/ai_consent.h"
#include "ai_store.h"
#include "cv_import_store.h"
#include "kit/dialogs/dialogs.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/navigation/locations.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/toggle_switch.h"
#include "multipart.h"
#include "profile_store.h"
#include "failed_calls.h"
#include "screen_fixture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::profile;
using tsy::testing::ScreenFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;
namespace json = boost::json;
using Typed = QHash<QString, QString>;

namespace {

// Opens the import screen with the user already signed in and gives the tests their shortcuts:
// what the engine double will extract, which file the dialog returns, and what was uploaded.
// Answers to dialogs are queued before the click that opens them.
struct CvImportFixture : ScreenFixture {
    CvImportFixture()
    {
        signIn();
    }
    enginedouble::CvImportDouble &imports() { return server->data<enginedouble::CvImportDouble>(); }
    // The text must be a JSON array, otherwise parsing or as_array() throws. The next upload then
    // shows these items, whatever the uploaded file says.
    void nextItems(const char *items) { imports().setNextItems(json::parse(items).as_array()); }
    // AI switched on and a provider that is on, without the consent an upload with AI needs.
    void aiUsable()
    {
        server->data<enginedouble::AiStore>().setEnabled(true);
        server->data<enginedouble::AiStore>().seedProvider(
            json::object{{"id", "cloud"}, {"kind", "mistral"}, {"display_name", "Nuage IA"}, {"enabled", true}});
    }
    CvImportScreen *open()
    {
        // A null result means the route was not reached, so tests check the pointer before they
        // use it.
        if (!show(kit::locations::profileCv()))
            return nullptr;
        return page<CvImportScreen>();
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // WriteOnly empties an existing file, so writing the same name twice in one test leaves
        // only the last bytes. The file is closed when the function returns, before the screen
        // reads it.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the test file");
        file.write(bytes);
        return path;
    }
    // Picks a TXT file through the file dialog and waits for the review.
    bool upload(CvImportScreen *screen, const QByteArray &text = "Skills: Python, SQL\n")
    {
        // The answer is queued before the click, since the click is what asks for a file. The
        // result is false when no review appears in time, so this helper suits only uploads that
        // are expected to succeed.
        chooseNextFile(writeFile(QStringLiteral("cv.txt"), text));
        screen->chooseButton()->click();
        return waitUntil([screen] { return screen->reviewList() != nullptr; });
    }
    // The multipart fields of every upload, in order.
    QList<QHash<QString, QByteArray>> uploads() const
    {
        QList<QHash<QString, QByteArray>> out;
        for (const auto &r : received("POST", QStringLiteral("/cv-imports"))) {
            QHash<QString, QByteArray> fields;
            // For the file part the file's name is kept in place of its bytes, so a test compares
            // "cv.txt"; the other parts keep their data. A name sent twice in one request would
            // keep only its last value.
            for (const auto &part : enginedouble::parseMultipart(r.header("content-type"), r.body))
                fields.insert(part.name, part.name == QLatin1String("file") ? part.fileName.toUtf8() : part.data);
            out << fields;
        }
        return out;
    }
    // Null while no snackbar is shown, hence the check for a pointer before its kind or text is
    // read.
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(window); }
};

// Comparing serialized text also checks the order of the keys, which Boost.JSON keeps as inserted,
// and the type of each value: 2022 and "2022" differ here.
QString serialized(const json::value &v) { return QString::fromStdString(json::serialize(v)); }

} // namespace

// Every test and every data row gets a new fixture from init(), with its own engine double. That
// is why the first import can be addressed as "imp-1" and its items by numbers from 1, and why
// request counts start from nothing.
class TestCvImport : public QObject {
    Q_OBJECT

    std::unique_ptr<CvImportFixture> f;

private Q_SLOTS:
    void init()
    {
        // A minute outlasts the waits in these tests, so a message cannot vanish before it is
        // read.
        kit::Snackbar::setDuration(60s);
        f = std::make_unique<CvImportFixture>();
    }
    void cleanup() { f.reset(); }

    void aiUploadAsksConsentThenSendsAgain_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArrayList>("useAi");
        QTest::newRow("refused: sent again without AI") << int(QDialog::Rejected) << QByteArrayList{"true", "false"};
        QTest::newRow("allowed: sent again with AI") << int(QDialog::Accepted) << QByteArrayList{"true", "true"};
    }
    void aiUploadAsksConsentThenSendsAgain()
    {
        QFETCH(int, answer);
        QFETCH(QByteArrayList, useAi);
        f->aiUsable();
        auto *screen = f->open();
        QVERIFY(screen);
        // The row depends on AI settings fetched from the engine, so it appears some time after
        // the screen does. Clicking its switch before that would test nothing.
        QVERIFY(waitUntil([&] { return screen->aiRow()->isVisible(); }));
        // Looks for a label with exactly this text inside the file choice. It does not ask whether
        // the label is visible.
        const auto shows = [&](const QString &text) {
            for (auto *l : screen->fileChoice()->findChildren<QLabel *>())
                if (l->text() == text)
                    return true;
            return false;
        };
        QVERIFY(shows(QStringLiteral("PDF, DOCX or TXT, up to 10 MB. Parsing happens on this computer, nothing is sent online.")));
        screen->aiSwitch()->click();
        // With AI on, the card no longer says nothing leaves the computer.
        QVERIFY(shows(QStringLiteral("PDF, DOCX or TXT, up to 10 MB. With AI analysis, the CV text is sent to your AI provider.")));
        screen->keepSwitch()->click();
        // Queued before the upload because the consent question comes up between the two requests,
        // while upload() is still waiting for the review.
        f->answerNextDialog(answer);
        QVERIFY(f->upload(screen));
        // A single entry also proves that consent is asked once, not again for the second request.
        QCOMPARE(f->dialogs.answered(), QStringList{QStringLiteral("tsy::ai::AiConsentDialog")});
        const auto uploads = f->uploads();
        // One file was chosen but two requests went out: the second reuses the file and the "keep"
        // choice without asking the user again. Only use_ai may differ, and it follows the answer
        // to the consent dialog.
        QCOMPARE(uploads.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(uploads[i].value(QStringLiteral("use_ai")), useAi[i]);
            QCOMPARE(uploads[i].value(QStringLiteral("keep_file")), QByteArray("true"));
            QCOMPARE(uploads[i].value(QStringLiteral("file")), QByteArray("cv.txt"));
        }
        QVERIFY(!screen->busy());
        QVERIFY(screen->chooseButton()->isEnabled());
    }

    void aiOnlyWhileUsable_data()
    {
        QTest::addColumn<bool>("usableAtFirst");
        QTest::addColumn<bool>("switchOn");
        QTest::newRow("never usable: no switch") << false << false;
        QTest::newRow("switched on, then AI turned off") << true << true;
    }
    // The second row is the delicate one: the user's switch is already on when AI goes away. The
    // upload must then say "false", so the value sent depends on AI being usable now and not only
    // on the switch.
    void aiOnlyWhileUsable()
    {
        QFETCH(bool, usableAtFirst);
        QFETCH(bool, switchOn);
        if (usableAtFirst)
            f->aiUsable();
        auto *screen = f->open();
        QVERIFY(screen);
        if (usableAtFirst) {
            QVERIFY(waitUntil([&] { return screen->aiRow()->isVisible(); }));
            if (switchOn)
                screen->aiSwitch()->click();
            f->server->data<enginedouble::AiStore>().setEnabled(false);
            // The setting was changed directly in the double, which the client has no way to
            // notice. Invalidating the provider makes it read the settings again, and only then
            // can the row disappear.
            f->container->invalidate(ai::aiSettingsProvider);
            QVERIFY(waitUntil([&] { return !screen->aiRow()->isVisible(); }));
        } else {
            // A row that must not appear cannot be waited for. The test waits for the settings to
            // be requested, then leaves 50 ms for the answer to be handled; checked earlier, the
            // row would be hidden merely because nothing had loaded.
            QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/ai/settings")) > 0; }));
            QTest::qWait(50);
            QVERIFY(!screen->aiRow()->isVisible());
        }
        QVERIFY(f->upload(screen));
        const auto uploads = f->uploads();
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads[0].value(QStringLiteral("use_ai")), QByteArray("false"));
        // Nobody touched the "keep" switch here, so this is its default: the file is not kept
        // unless the user asks for it.
        QCOMPARE(uploads[0].value(QStringLiteral("keep_file")), QByteArray("false"));
    }

    void cancelledFileDialogSendsNothing()
    {
        auto *screen = f->open();
        QVERIFY(screen);
        // An empty optional stands for a file dialog closed without a choice.
        f->chooseNextFile(std::nullopt);
        screen->chooseButton()->click();
        // First the dialog must have been asked for, then a short pause gives a wrong upload the
        // time to reach the double. Without both, the count of zero would prove nothing.
        QVERIFY(waitUntil([&] { return f->fileRequests().size() == 1; }));
        QTest::qWait(50);
        QCOMPARE(f->count("POST", QStringLiteral("/cv-imports")), 0);
        QCOMPARE(f->fileRequests()[0].nameFilter, QStringLiteral("CV (*.pdf *.docx *.txt)"));
        QVERIFY(!screen->reviewList());
        QVERIFY(screen->chooseButton()->isEnabled());
    }

    // "Up to 10 MB" holds: a larger file is refused with the limit before it is read, and a
    // program renamed .pdf by its first bytes; neither reaches the engine.
    void fileRefusedBeforeItIsSent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        // The first bytes fit the extension, so the size alone can cause the refusal.
        QTest::newRow("52 MB") << "cv.pdf" << QByteArray("%PDF-1.7\n") << qint64(52) * 1024 * 1024
                               << "This file is larger than the 10 MB limit: choose a smaller one.";
        // The length is given because the bytes contain zeros: without it the array would stop
        // after three bytes. At 4096 bytes the file is far below the limit, so only its content
        // can cause the refusal.
        QTest::newRow("a program renamed .pdf") << "cv.pdf" << QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8) << qint64(4096)
                                                << "This file does not match its extension '.pdf': it was not sent.";
    }
    void fileRefusedBeforeItIsSent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        auto *screen = f->open();
        QVERIFY(screen);
        const QString path = f->writeFile(name, head);
        {
            // Resizing gives the file its length without building 52 MB in memory. The block
            // closes the file before the screen opens it.
            QFile file(path);
            QVERIFY(file.resize(size));
        }
        f->chooseNextFile(path);
        screen->chooseButton()->click();
        QVERIFY(waitUntil([&] { return f->snackbar() && f->snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(f->snackbar()->text(), message);
        QCOMPARE(f->count("POST", QStringLiteral("/cv-imports")), 0);
        QVERIFY(!screen->reviewList());
        // Waited for and not checked at once, as the message may show a moment before the screen
        // is ready for another file.
        QVERIFY(waitUntil([&] { return !screen->busy() && screen->chooseButton()->isEnabled(); }));
    }

    void groupsByTypeInOrderOfFirstItem_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("titles");
        const QByteArray three = R"([{"item_type":"skill","payload":{"name":"Go"}},{"item_type":"identity","payload":{"full_name":"A"}},
                                     {"item_type":"skill","payload":{"name":"SQL"}}])";
        // The third item joins the first group instead of opening a new one, so three items give
        // two titles, ordered by where each type first occurs.
        QTest::newRow("skill, identity, skill") << three << false << QStringList{"Skills", "Identity"};
        QTest::newRow("the same in French") << three << true << QStringList{"Compétences", "Identité"};
        // A type without a known label keeps its raw name and does not lose its items. The link
        // has an empty payload and still gets its group.
        QTest::newRow("a type of its own, shown as it is")
            << QByteArray(R"([{"item_type":"hobby","payload":{"text":"Chess"}},{"item_type":"link","payload":{}}])") << false
            << QStringList{"hobby", "Links"};
        QTest::newRow("nothing extracted") << QByteArray("[]") << false << QStringList{};
    }
    void groupsByTypeInOrderOfFirstItem()
    {
        QFETCH(QByteArray, items);
        QFETCH(bool, french);
        QFETCH(QStringList, titles);
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        f->nextItems(items.constData());
        auto *screen = f->open();
        // The && keeps upload() from being called with a null screen when the page did not open.
        QVERIFY(screen && f->upload(screen));
        QCOMPARE(screen->reviewList()->groupTitles(), titles);
        auto *empty = screen->reviewList()->findChild<kit::EmptyState *>();
        // Checks both directions: the empty state is there when no group is, and absent as soon as
        // one exists.
        QCOMPARE(empty != nullptr, titles.isEmpty());
        // The header's actions stay, with or without items.
        QVERIFY(screen->applyButton()->isVisible());
        QVERIFY(screen->discardButton()->isVisible());
        QVERIFY(!screen->chooseButton()->isVisible());
    }

    void itemShowsItsValuesAndConfidence_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("confidence");
        // Only the name makes it into the line: the false value and the empty city are left out,
        // so no separator trails behind "X".
        QTest::newRow("0.8") << QByteArray(R"({"item_type":"x","payload":{"name":"X","current":false,"city":""},"confidence":0.8})")
                             << false << "X" << "Extraction confidence: 80%";
        QTest::newRow("0.8 in French") << QByteArray(R"({"item_type":"x","payload":{"name":"X"},"confidence":0.8})") << true << "X"
                                       << "Confiance de l'extraction : 80 %";
        // 0.125 gives 12.5, shown as 13%. The value is exact in binary, so the row really tests a
        // half and not a number just beside it. The null is skipped and the number 3 is written as
        // text, giving "A · 3".
        QTest::newRow("0.125 rounds up") << QByteArray(R"({"item_type":"x","payload":{"a":"A","b":null,"c":3},"confidence":0.125})")
                                         << false << "A · 3" << "Extraction confidence: 13%";
        // A list is joined with commas inside its own value, and true is shown although false is
        // not. An item without a confidence reads as 0% and still has its subtitle.
        QTest::newRow("missing") << QByteArray(R"({"item_type":"x","payload":{"names":["Go","SQL"],"ok":true}})") << false
                                 << "Go, SQL · true" << "Extraction confidence: 0%";
    }
    void itemShowsItsValuesAndConfidence()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, french);
        QFETCH(QString, line);
        QFETCH(QString, confidence);
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        f->nextItems(("[" + item + "]").constData());
        auto *screen = f->open();
        QVERIFY(screen && f->upload(screen));
        QCOMPARE(screen->reviewList()->tiles().size(), std::size_t(1));
        auto *tile = screen->reviewList()->tiles()[0];
        QCOMPARE(tile->row()->title(), line);
        QCOMPARE(tile->row()->subtitle(), confidence);
        // An item nobody has decided yet carries the empty circle; icons are compared by their
        // codepoint.
        QCOMPARE(tile->mark()->icon().codepoint, kit::icons::radioButtonUnchecked.codepoint);
        QCOMPARE(tile->acceptButton()->toolTip(), french ? QStringLiteral("Accepter") : QStringLiteral("Accept"));
    }

    // Codes read as their labels in the active language, in the lines and in the edit dialog's
    // field labels: never "fr · C2", "website" or "job_title".
    void reviewSaysCodesInWords_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("english") << false
                                 << QStringList{"Data analyst · Acme · 2019-01", "French · C2", "Website · https://example.org/awa"}
                                 << QStringList{"Job title", "Employer", "Start", "End"};
        QTest::newRow("french") << true
                                << QStringList{"Data analyst · Acme · 2019-01", "Français · C2", "Site web · https://example.org/awa"}
                                << QStringList{"Intitulé du poste", "Employeur", "Début", "Fin"};
    }
    void reviewSaysCodesInWords()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, labels);
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        auto *screen = f->open();
        // No items are set here, so the double reads them from the text: one item a line, with "|"
        // between the values of the experience.
        QVERIFY(screen && f->upload(screen, "Experience: Data analyst | Acme | 2019-01\nLanguages: fr C2\nLink: https://example.org/awa\n"));
        const auto shown = [&] {
            QStringList titles;
            for (auto *tile : screen->reviewList()->tiles())
                titles << tile->row()->title();
            return titles;
        };
        QVERIFY(waitUntil([&] { return shown() == lines; }));
        QStringList seen;
        // The handler gets the open dialog, notes its labels and must close it itself. It rejects,
        // so that reading the labels changes nothing. "End" is expected too, although the uploaded
        // line gives only a start date.
        f->answerNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<CvImportItemEditDialog *>(d);
            for (auto *field : dialog->fields())
                seen << field->label()->text();
            dialog->reject();
        });
        screen->reviewList()->tiles()[0]->editButton()->click();
        QVERIFY(waitUntil([&] { return !seen.isEmpty(); }));
        QCOMPARE(seen, labels);
    }

    void decisionsShowTheEnginesAnswer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("decision");
        QTest::addColumn<int>("icon");
        QTest::newRow("accept") << "acceptItem" << "accepted" << int(kit::icons::checkCircle.codepoint);
        QTest::newRow("reject") << "rejectItem" << "rejected" << int(kit::icons::cancel.codepoint);
    }
    void decisionsShowTheEnginesAnswer()
    {
        QFETCH(QString, button);
        QFETCH(QString, decision);
        QFETCH(int, icon);
        auto *screen = f->open();
        QVERIFY(screen && f->upload(screen, "Skills: Go\nLink: https://example.org\n"));
        // Tiles count from 0 and the engine's items from 1, so this second tile is item 2 in the
        // request paths below. Using the second one also shows that the decision goes to the item
        // clicked.
        auto *tile = screen->reviewList()->tiles()[1];
        auto *pressed = tile->findChild<kit::IconButton *>(button);
        // Calling click() in code does not move the focus as a mouse would, so it is set first;
        // otherwise the last check would have nothing to compare.
        pressed->setFocus();
        pressed->click();
        QVERIFY(waitUntil([&] { return tile->item().decision == decision; }));
        QCOMPARE(f->received("PUT", QStringLiteral("/cv-imports/imp-1/items/2")).size(), 1);
        // The body holds the decision alone: accepting or rejecting does not send the item's
        // values back.
        QCOMPARE(serialized(f->bodies("PUT", QStringLiteral("/cv-imports/imp-1/items/2"))[0]),
                 QStringLiteral(R"({"decision":"%1"})").arg(decision));
        QCOMPARE(int(tile->mark()->icon().codepoint), icon);
        // Shown in place: the same tile, the focus still on the button pressed.
        QCOMPARE(screen->reviewList()->tiles()[1], tile);
        QCOMPARE(QApplication::focusWidget(), pressed);
    }

    // A refused decision, in French: the catalogue's text, the tile still undecided and its
    // buttons usable, the review still shown.
    void refusedDecisionLeavesTheTileUndecided()
    {
        text::Localization::instance().setLanguage(text::Language::French);
        auto *screen = f->open();
        QVERIFY(screen && f->upload(screen, "Skills: Go\nLink: https://example.org\n"));
        auto *tile = screen->reviewList()->tiles()[1];
        // The decision is noted before the click and compared afterwards, so the test does not
        // depend on how the engine writes "undecided".
        const QString before = tile->item().decision;
        // Must be set before the click. The path is the route's pattern with its placeholders, not
        // the address of this import.
        testing::failOnce(*f->server, QStringLiteral("PUT"), QStringLiteral("/cv-imports/{id}/items/{item}"),
                          testing::Fault::conflict);
        auto *accept = tile->findChild<kit::IconButton *>(QStringLiteral("acceptItem"));
        accept->click();
        QVERIFY2(testing::toldWriteError(f->window, testing::Fault::conflict), testing::toldText(f->window));
        QVERIFY(!testing::engineWordsShownRaw(f->window));
        // Exactly one request: a refused decision is not silently tried again.
        QCOMPARE(f->received("PUT", QStringLiteral("/cv-imports/imp-1/items/2")).size(), 1);
        // The tile is looked up again from the list, so the check holds whether the refusal left
        // the tiles in place or rebuilt them.
        QCOMPARE(screen->reviewList()->tiles()[1]->item().decision, before);
        QVERIFY(screen->reviewList()->isVisible());
        QVERIFY(waitUntil([&] { return screen->reviewList()->tiles()[1]->findChild<kit::IconButton *>(QStringLiteral("acceptItem"))->isEnabled(); }));
        QVERIFY(screen->applyButton()->isEnabled());
    }

    void editDialogKeepsTypes_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<Typed>("typed");
        QTest::addColumn<QString>("sent");
        // Two blanks typed into the name count as empty and become null, and so does the city,
        // which was empty from the start and left alone. The false value has no field in the
        // dialog, yet it comes back unchanged.
        QTest::newRow("name emptied, false kept")
            << QByteArray(R"({"name":"X","current":false,"city":""})") << QStringList{"name", "city"}
            << Typed{{"name", "  "}} << R"({"name":null,"current":false,"city":null})";
        // The list is edited one entry a line: "a", an empty line and "  c " give ["a","c"],
        // trimmed and without the gap. " 2022 " is trimmed too and stays a number. The object and
        // the true value get no field and pass through as they were.
        QTest::newRow("list by lines, number stays a number, object and true kept")
            << QByteArray(R"({"names":["a","b"],"year":2021,"where":{"city":"Douala"},"ok":true})") << QStringList{"names", "year"}
            << Typed{{"names", "a\n\n  c \n"}, {"year", " 2022 "}}
            << R"({"names":["a","c"],"year":2022,"where":{"city":"Douala"},"ok":true})";
        // "soon" cannot be read as a number, so it is sent as text, while "0.75" stays a number.
        // Boost.JSON writes that one as 7.5E-1, hence the odd look of the expected text.
        QTest::newRow("a number typed as words becomes text, a fraction stays one")
            << QByteArray(R"({"year":2021,"score":0.5})") << QStringList{"year", "score"}
            << Typed{{"year", "soon"}, {"score", "0.75"}} << R"({"year":"soon","score":7.5E-1})";
        // Saving without typing still sends the whole payload, equal to the original; the test
        // expects "accepted" for it and not "edited".
        QTest::newRow("untouched list") << QByteArray(R"({"names":["a","b"]})") << QStringList{"names"}
                                        << Typed{} << R"({"names":["a","b"]})";
    }
    void editDialogKeepsTypes()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, shown);
        // QFETCH is a macro and would split QHash<QString, QString> at its comma, so the type
        // needs the one-word alias.
        QFETCH(Typed, typed);
        QFETCH(QString, sent);
        f->nextItems(("[{\"item_type\":\"x\",\"payload\":" + payload + "}]").constData());
        auto *screen = f->open();
        QVERIFY(screen && f->upload(screen));
        auto *tile = screen->reviewList()->tiles()[0];
        QStringList seen;
        f->answerNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<CvImportItemEditDialog *>(d);
            // The item's type "x" has no labels of its own, so the fields show the payload's keys
            // as they are. The order matters: it must follow the payload.
            for (auto *field : dialog->fields())
                seen << field->label()->text();
            for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
                // The input of a field carries the payload key as its object name. A single value
                // is a line edit and a list is a multi-line edit, so both are tried; a key found
                // in neither is skipped, and the comparison of the body then fails.
                if (auto *line = dialog->findChild<QLineEdit *>(it.key()))
                    line->setText(it.value());
                else if (auto *multi = dialog->findChild<QPlainTextEdit *>(it.key()))
                    multi->setPlainText(it.value());
            }
            dialog->saveButton()->click();
        });
        tile->editButton()->click();
        // The request is sent only after the dialog was saved, so once it has arrived the handler
        // has run and the labels are complete.
        QVERIFY(waitUntil([&] { return f->count("PUT", QStringLiteral("/cv-imports/imp-1/items/1")) == 1; }));
        QCOMPARE(seen, shown);
        const auto body = f->bodies("PUT", QStringLiteral("/cv-imports/imp-1/items/1"))[0].as_object();
        QCOMPARE(serialized(body.at("decision")), QStringLiteral("\"accepted\""));
        QCOMPARE(serialized(body.at("payload")), sent);
        QVERIFY(waitUntil([&] { return !tile->item().decision.isEmpty() && tile->item().decision != QLatin1String("pending"); }));
        // The request said "accepted" in every row, yet the tile reads "edited" once values were
        // changed: the tile shows the decision the engine answered, not the one sent.
        QCOMPARE(tile->item().decision, typed.isEmpty() ? QStringLiteral("accepted") : QStringLiteral("edited"));
        // "edited" and "accepted" share the same check mark, since both items will go into the
        // profile.
        QCOMPARE(tile->mark()->icon().codepoint, kit::icons::checkCircle.codepoint);
    }

    void cancelledEditSendsNothing()
    {
        auto *screen = f->open();
        QVERIFY(screen && f->upload(screen));
        f->answerNextDialog(QDialog::Rejected);
        screen->reviewList()->tiles()[0]->editButton()->click();
        // The dialog must have been opened and answered before the pause starts; only then does a
        // count of zero show that cancelling sends nothing.
        QVERIFY(waitUntil([&] { return !f->dialogs.answered().isEmpty(); }));
        QTest::qWait(50);
        QCOMPARE(f->count("PUT", QStringLiteral("/cv-imports/imp-1/items/1")), 0);
    }

    void applyTellsTheCountAndGoesToTheProfile_data()
    {
        QTest::addColumn<int>("accepted");
        QTest::addColumn<QString>("message");
        // The three rows cover the three wordings: none, the singular and the plural with its
        // number.
        QTest::newRow("0") << 0 << "No item added to the profile";
        QTest::newRow("1") << 1 << "1 item added to the profile";
        QTest::newRow("3") << 3 << "3 items added to the profile";
    }
    void applyTellsTheCountAndGoesToTheProfile()
    {
        QFETCH(int, accepted);
        QFETCH(QString, message);
        auto *screen = f->open();
        // Four lines give four items in this order: experience, education, certification, link.
        // The loop accepts the first ones and the last is always rejected, so at most three can be
        // accepted here.
        QVERIFY(screen && f->upload(screen,
                                    "Experience: Analyst | Acme | 2020-03\nEducation: Master | Economics | Douala\n"
                                    "Certification: PMP | PMI | 2021\nLink: https://example.org\n"));
        for (int i = 0; i < accepted; ++i) {
            auto *tile = screen->reviewList()->tiles()[std::size_t(i)];
            tile->acceptButton()->click();
            // Each decision must be answered before the next step, otherwise the apply could run
            // while one is still on its way and the count would vary.
            QVERIFY(waitUntil([&] { return tile->item().decision == QLatin1String("accepted"); }));
        }
        screen->reviewList()->tiles()[3]->rejectButton()->click();
        QVERIFY(waitUntil([&] { return screen->reviewList()->tiles()[3]->item().decision == QLatin1String("rejected"); }));
        screen->applyButton()->click();
        // The import page has been left at this point, so the checks below read the fixture and
        // the double and no longer use the screen.
        QVERIFY(waitUntil([&] { return f->location() == kit::locations::profile(); }));
        QVERIFY(f->snackbar());
        QCOMPARE(f->snackbar()->text(), message);
        QCOMPARE(f->count("POST", QStringLiteral("/cv-imports/imp-1/apply")), 1);
        const auto &stored = f->server->data<enginedouble::ProfileDouble>().stored();
        // The experience is the first item, so it is stored as soon as one item is accepted. The
        // rejected link must not be stored in any row.
        QCOMPARE(int(stored.at("experiences").as_array().size()), accepted >= 1 ? 1 : 0);
        QCOMPARE(int(stored.at("links").as_array().size()), 0);
    }

    // "Add to profile" adds no skill twice: not one the profile holds, whatever its case or
    // accents, nor one two items name. An item left with nothing new is rejected.
    void addsNoSkillTwice()
    {
        auto &profile = f->server->data<enginedouble::ProfileDouble>();
        // The two skills already held differ from the uploaded ones in case and in an accent,
        // which are the differences the comparison has to ignore.
        profile.replaceList("skills", json::array{json::object{{"name", "Python"}, {"level", nullptr}, {"is_primary", true}},
                                                  json::object{{"name", "Gestion de projet"}, {"level", nullptr}, {"is_primary", false}}});
        auto *screen = f->open();
        // Item 1 loses "python" and "gestion de projét", both held already, and keeps SQL. Item 2
        // loses "sql", which item 1 now brings, and keeps Excel. Item 3 has only "PYTHON" and ends
        // up empty. Items are thus treated in order, the first to name a skill keeping it.
        QVERIFY(screen && f->upload(screen, "Skills: python, SQL, gestion de projét\nSkills: sql, Excel\nSkills: PYTHON\n"));
        for (auto *tile : screen->reviewList()->tiles()) {
            tile->acceptButton()->click();
            QVERIFY(waitUntil([&] { return tile->item().decision == QLatin1String("accepted"); }));
        }
        screen->applyButton()->click();
        QVERIFY(waitUntil([&] { return f->location() == kit::locations::profile(); }));
        QStringList names;
        for (const auto &skill : profile.stored().at("skills").as_array())
            names << QString::fromStdString(std::string(skill.at("name").as_string()));
        // Existing skills keep their place and spelling, and new ones follow in the order of the
        // items. The extra parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(names, (QStringList{"Python", "Gestion de projet", "SQL", "Excel"}));
        // What each item was left with, as the engine was told before the apply.
        const auto first = f->bodies("PUT", QStringLiteral("/cv-imports/imp-1/items/1"));
        // The last request counts: the first one was the plain acceptance from the click, and the
        // shortened list of names followed when "Add to profile" was pressed.
        QCOMPARE(serialized(first.back()), QStringLiteral(R"({"decision":"accepted","payload":{"names":["SQL"]}})"));
        const auto second = f->bodies("PUT", QStringLiteral("/cv-imports/imp-1/items/2"));
        QCOMPARE(serialized(second.back()), QStringLiteral(R"({"decision":"accepted","payload":{"names":["Excel"]}})"));
        const auto third = f->bodies("PUT", QStringLiteral("/cv-imports/imp-1/items/3"));
        QCOMPARE(serialized(third.back()), QStringLiteral(R"({"decision":"rejected"})"));
        // Item 3 was turned into a rejection, so it is not counted, although the user had accepted
        // it.
        QCOMPARE(f->snackbar()->text(), QStringLiteral("2 items added to the profile"));
    }

    void failuresKeepTheReview_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("apply") << "apply";
        QTest::newRow("discard") << "discard";
    }
    void failuresKeepTheReview()
    {
        QFETCH(QString, action);
        auto *screen = f->open();
        QVERIFY(screen && f->upload(screen));
        // The row's text names the action the double will fail, so the same word selects both the
        // failure and the button pressed below.
        f->imports().failNext(action, 500, QStringLiteral("internal_error"));
        (action == QLatin1String("apply") ? screen->applyButton() : screen->discardButton())->click();
        QVERIFY(waitUntil([&] { return f->snackbar() && f->snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        // Neither action may let go of the import before the engine agrees: the review, the page
        // and both buttons must stay so that the user can try again.
        QVERIFY(screen->currentImport());
        QVERIFY(screen->reviewList()->isVisible());
        QCOMPARE(f->location(), kit::locations::profileCv());
        QVERIFY(screen->applyButton()->isEnabled());
        QVERIFY(screen->discardButton()->isEnabled());
    }

    void failedUploadKeepsTheFileChoice()
    {
        auto *screen = f->open();
        QVERIFY(screen);
        f->imports().failNext(QStringLiteral("upload"), 500, QStringLiteral("internal_error"));
        // The file is chosen by hand because the fixture's upload() waits for a review, which must
        // not appear here.
        f->chooseNextFile(f->writeFile(QStringLiteral("cv.txt"), "Skills: Go\n"));
        screen->chooseButton()->click();
        QVERIFY(waitUntil([&] { return f->snackbar() && f->snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QVERIFY(!screen->reviewList());
        QVERIFY(waitUntil([&] { return !screen->busy() && screen->chooseButton()->isEnabled(); }));
    }

    void discardShowsTheFileChoiceAgain()
    {
        auto *screen = f->open();
        QVERIFY(screen && f->upload(screen));
        screen->discardButton()->click();
        // The import is let go of only after the engine's answer, so this wait also covers the
        // request counted next.
        QVERIFY(waitUntil([&] { return !screen->currentImport(); }));
        QCOMPARE(f->count("DELETE", QStringLiteral("/cv-imports/imp-1")), 1);
        QVERIFY(!screen->reviewList());
        QVERIFY(screen->chooseButton()->isVisible());
        QVERIFY(!screen->applyButton()->isVisible());
        // The double's own list is checked as well: the import is gone from the engine and not
        // merely hidden on the screen.
        QVERIFY(f->imports().imports().empty());
    }

    void importIdsGoIntoPathsEncoded_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("rawPath");
        // Left as it is, the slash would cut the id into two path segments and the request would
        // address something else. Encoded, "a/b c" becomes "a%2Fb%20c" and stays one segment.
        QTest::newRow("slash and space") << "a/b c" << "/api/v1/cv-imports/a%2Fb%20c/items/1";
        // An empty id would leave a hole in the path, so the action has to end in an error message
        // without any request.
        QTest::newRow("empty: nothing sent") << "" << "";
    }
    void importIdsGoIntoPathsEncoded()
    {
        QFETCH(QString, id);
        QFETCH(QString, rawPath);
        f->imports().setNextId(id);
        auto *screen = f->open();
        QVERIFY(screen && f->upload(screen));
        // Requests up to here, the upload among them, belong to the setup; only later ones may be
        // held against the empty id.
        const int before = int(f->server->requests().size());
        screen->reviewList()->tiles()[0]->acceptButton()->click();
        if (rawPath.isEmpty()) {
            QVERIFY(waitUntil([&] { return f->snackbar() && f->snackbar()->kind() == kit::Snackbar::Kind::Error; }));
            // Discarding needs the id in its path too, so it must not send anything either, and
            // the import stays on the screen.
            screen->discardButton()->click();
            QTest::qWait(50);
            for (int i = before; i < int(f->server->requests().size()); ++i)
                QVERIFY(!f->server->requests()[i].path.contains(QLatin1String("cv-imports")));
            QVERIFY(screen->currentImport());
        } else {
            QVERIFY(waitUntil([&] { return screen->reviewList()->tiles()[0]->item().decision == QLatin1String("accepted"); }));
            bool seen = false;
            // All requests are searched because others may come before or after the one wanted.
            // The raw path is compared, as the encoding is the very thing under test.
            for (const auto &r : f->server->requests())
                seen = seen || (r.method == "PUT" && r.rawPath == rawPath);
            QVERIFY(seen);
        }
    }

    // Pictures for docs/profile/: the file choice and the review of an import with a decided
    // item of each kind, light and dark (TSY_SCREENSHOT_DIR, under Xvfb for real fonts).
    void pictures_data()
    {
        QTest::addColumn<bool>("review");
        QTest::addColumn<bool>("dark");
        QTest::newRow("cv-import-light") << false << false;
        QTest::newRow("cv-import-dark") << false << true;
        QTest::newRow("cv-import-review-light") << true << false;
        QTest::newRow("cv-import-review-dark") << true << true;
    }
    void pictures()
    {
        QFETCH(bool, review);
        QFETCH(bool, dark);
        // The fixture from init() was built in the current theme. It is dropped before the theme
        // changes, so that the window in the picture is built entirely in the wanted one.
        f.reset();
        kit::ThemeManager::instance().apply(dark);
        f = std::make_unique<CvImportFixture>();
        f->aiUsable();
        f->nextItems(R"([{"item_type":"identity","payload":{"full_name":"Awa Ndiaye","email":"awa.ndiaye@example.org"},"confidence":0.95},
            {"item_type":"experience","payload":{"job_title":"Data analyst","employer":"Acme Cameroun","start_date":"2019-01","is_current":false},
             "decision":"accepted","confidence":0.75},
            {"item_type":"experience","payload":{"job_title":"Intern","employer":"Coop Sud","start_date":"2018-02"},"decision":"edited","confidence":0.5},
            {"item_type":"skill","payload":{"names":["Python","SQL","Data analysis"]},"confidence":0.9},
            {"item_type":"certification","payload":{"name":"PMP","issuer":"PMI","year":2021},"decision":"rejected","confidence":0.7}])");
        auto *screen = f->open();
        QVERIFY(screen);
        // A fixed size keeps the four pictures comparable with each other.
        f->window->resize(1280, 900);
        QVERIFY(waitUntil([&] { return screen->aiRow()->isVisible(); }));
        if (review)
            QVERIFY(f->upload(screen));
        // Gives the layout and the painting time to settle before the picture is taken.
        QTest::qWait(150);
        // The picture takes its name from the data row, so row names must stay unique and usable
        // as file names.
        QVERIFY(!testing::savePicture(f->window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        // The theme belongs to a single shared manager that outlives the fixture, so light is put
        // back for whatever runs next.
        kit::ThemeManager::instance().apply(false);
    }
};

// Widgets need a running application object, which this main creates. The generated moc file is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestCvImport)
#include "tst_cv_import.moc"
