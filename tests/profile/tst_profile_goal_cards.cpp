// The objectives, summary and completeness cards of "My profile" against the double: what
// each action sends, what stays typed across a reload or comes back after a refusal, the
// approval shown only for the text stored as approved, and the completeness as read.
#include "profile/completeness_card.h"
#include "profile/objectives_card.h"
#include "profile/profile_api.h"
#include "profile/profile_screen.h"
#include "profile/skills_languages_card.h"
#include "profile/summary_card.h"

#include "kit/dialogs/dialogs.h"
#include "kit/forms/unsent_texts.h"
#include "kit/navigation/locations.h"
#include "kit/widgets/chip.h"
#include "profile_store.h"
#include "failed_calls.h"
#include "screen_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::profile;
namespace json = boost::json;

namespace {

// A signed-in fixture that opens the profile screen on a given stored profile. replace() has to
// come before open(), as the page shows what it reads on opening.
struct CardsFixture : testing::ScreenFixture {
    CardsFixture() { signIn(); }
    enginedouble::ProfileDouble &store() { return server->data<enginedouble::ProfileDouble>(); }
    void replace(const char *profile) { store().replace(json::parse(profile).as_object()); }
    ProfilePage *open()
    {
        if (!show(kit::locations::profile()))
            return nullptr;
        auto *screen = page<ProfileScreen>();
        QElapsedTimer waited;
        waited.start();
        // The screen exists before its page does, because the page needs the profile to be read.
        // Polls every 10 ms for up to five seconds and then gives null, which the callers check
        // with QVERIFY.
        while (screen && !screen->page() && waited.elapsed() < 5000)
            QTest::qWait(10);
        return screen ? screen->page() : nullptr;
    }
    // The most recent PUT to the path, or an empty object when there was none. Callers wait for
    // the count first, since at() on the empty object would throw.
    json::object lastBody(const QString &path)
    {
        const auto all = bodies("PUT", path);
        return all.empty() ? json::object{} : all.back().as_object();
    }
};

// Finds a chip by the id it carries, so the tests depend neither on the order of the catalogue nor
// on its language. Null when there is no such chip, so callers first wait for the catalogue to be
// filled.
kit::Chip *catalogueChip(ObjectivesCard *card, std::int64_t id)
{
    for (auto *chip : card->catalogueChips())
        if (chip->property("objectiveId").toLongLong() == id)
            return chip;
    return nullptr;
}

QStringList labelsOf(const QList<kit::Chip *> &chips)
{
    QStringList out;
    for (auto *chip : chips)
        out << chip->label();
    return out;
}

json::value parsed(const char *text) { return json::parse(text); }

// The name shown for each language of the Skills and languages card.
QStringList languageNames(ProfilePage *page)
{
    QStringList out;
    // A row without a name label is skipped, so the result can be shorter than the number of rows.
    for (QWidget *row : page->skillsLanguages()->languageRows())
        if (auto *name = row->findChild<QLabel *>(QStringLiteral("languageName")))
            out << name->text();
    return out;
}

} // namespace

class TestProfileGoalCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The duration is a setting shared by all tests of the program. One test below raises it to a
    // minute, and without this reset the later ones would inherit that.
    void init() { kit::Snackbar::setDuration(std::chrono::milliseconds(4000)); }

    void objectivesChipsSendBothLists()
    {
        CardsFixture f;
        // One objective is chosen from the catalogue and three are free texts, two of them equal.
        // The equal pair shows that duplicates are kept when the lists are sent back.
        f.replace(R"({"objectives":{"items":[{"objective_id":1}],"custom":[{"label":"Mentor"},{"label":"Mentor"},{"label":"Remote"}]}})");
        ProfilePage *page = f.open();
        QVERIFY(page);
        ObjectivesCard *card = page->objectives();
        // The catalogue comes from a read of its own and can arrive after the page, hence the wait
        // before a chip is looked up.
        QTRY_COMPARE(card->catalogueChips().size(), 6);
        QCOMPARE(catalogueChip(card, 2)->label(), QStringLiteral("An internship"));
        QVERIFY(catalogueChip(card, 1)->isChecked());
        QCOMPARE(labelsOf(card->customChips()), (QStringList{"Mentor", "Mentor", "Remote"}));

        const QString path = QStringLiteral("/profile/objectives");
        catalogueChip(card, 3)->click();
        QTRY_COMPARE(f.count("PUT", path), 1);
        // The PUT replaces both lists, so pressing a catalogue chip also has to send the free
        // texts, although they did not change. Leaving them out would erase them.
        QCOMPARE(json::value(f.lastBody(path)), parsed(R"({"objective_ids":[1,3],"custom":["Mentor","Mentor","Remote"]})"));
        // The next click must start from the new state. Pressed before the chip is shown as
        // checked, it could send 3 again instead of removing it.
        QTRY_VERIFY(catalogueChip(card, 3)->isChecked());
        catalogueChip(card, 3)->click();
        QTRY_COMPARE(f.count("PUT", path), 2);
        QCOMPARE(json::value(f.lastBody(path)), parsed(R"({"objective_ids":[1],"custom":["Mentor","Mentor","Remote"]})"));
        QTRY_VERIFY(!catalogueChip(card, 3)->isChecked());

        // Of two equal labels, the first goes, whichever chip was pressed; the focus goes to the
        // chip now in its place.
        QTRY_COMPARE(card->customChips().size(), 3);
        // A widget reports focus only while its window is active, so the focus check at the end
        // depends on this.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        // click() called from code does not move the focus as a real press can, so it is put on
        // the button first.
        card->customChips()[1]->removeButton()->setFocus();
        card->customChips()[1]->removeButton()->click();
        QTRY_COMPARE(f.count("PUT", path), 3);
        QCOMPARE(json::value(f.lastBody(path)), parsed(R"({"objective_ids":[1],"custom":["Mentor","Remote"]})"));
        QTRY_COMPARE(labelsOf(card->customChips()), (QStringList{"Mentor", "Remote"}));
        // Index 1 held the second Mentor and now holds Remote. The focus must move to that chip so
        // that someone using the keyboard keeps their place in the list. The wait covers the time
        // until the chips have been updated.
        QTRY_VERIFY(card->customChips()[1]->removeButton()->hasFocus());
    }

    void catalogueInFrench()
    {
        CardsFixture f;
        // Set before the page is opened, so it is built in French from the start.
        text::Localization::instance().setLanguage(text::Language::French);
        ProfilePage *page = f.open();
        QVERIFY(page);
        QTRY_COMPARE(page->objectives()->catalogueChips().size(), 6);
        QCOMPARE(catalogueChip(page->objectives(), 6)->label(), QStringLiteral("Du bénévolat"));
        QCOMPARE(page->objectives()->customField()->placeholderText(), QStringLiteral("Autre objectif…"));
    }

    void customObjectiveTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: nothing is sent
        QTest::addColumn<QString>("left"); // the field's text once Enter was pressed
        // White space alone is no objective: nothing is sent, and the field is not cleared either.
        QTest::newRow("white space") << "   " << "" << "   ";
        QTest::newRow("trimmed") << " Mentor " << "Mentor" << "";
    }
    void customObjectiveTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, left);
        CardsFixture f;
        ProfilePage *page = f.open();
        QVERIFY(page);
        // Holds the answer back so that the field is examined while the request is still open.
        // Without it a quick answer could hide a field that is cleared too late.
        f.server->setDelay("PUT", QStringLiteral("/api/v1/profile/objectives"), std::chrono::milliseconds(300));
        QLineEdit *field = page->objectives()->customField();
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
        // Cleared at once, before the engine answers.
        QCOMPARE(field->text(), left);
        if (sent.isEmpty()) {
            // Nothing can be waited for when no request is expected, so the event loop is simply
            // given some time before the count is checked.
            QTest::qWait(100);
            QCOMPARE(f.count("PUT", QStringLiteral("/profile/objectives")), 0);
            return;
        }
        QCOMPARE(f.count("PUT", QStringLiteral("/profile/objectives")), 0);
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/objectives")), 1);
        // The profile had no free texts before, so the list sent holds just the trimmed one.
        QCOMPARE(f.lastBody(QStringLiteral("/profile/objectives")).at("custom"), json::value(json::array{json::string(sent.toStdString())}));
        QTRY_COMPARE(labelsOf(f.page<ProfileScreen>()->page()->objectives()->customChips()), QStringList{sent});
    }

    // A refused objective comes back in the field, unless something else was typed meanwhile.
    void refusedObjectiveComesBack_data()
    {
        QTest::addColumn<QString>("typedMeanwhile");
        QTest::addColumn<QString>("left");
        // The trailing space is part of the expected text: what comes back is the text as it was
        // typed, not the trimmed one that was sent.
        QTest::newRow("field still empty") << "" << "Mentor ";
        // Typing something new takes precedence: the refused text is dropped instead of
        // overwriting or joining it.
        QTest::newRow("something typed") << "Grants" << "Grants";
    }
    void refusedObjectiveComesBack()
    {
        QFETCH(QString, typedMeanwhile);
        QFETCH(QString, left);
        CardsFixture f;
        ProfilePage *page = f.open();
        QVERIFY(page);
        f.store().failNextChange(500, QStringLiteral("internal_error"));
        // Leaves time to type into the cleared field before the refusal arrives.
        f.server->setDelay("PUT", QStringLiteral("/api/v1/profile/objectives"), std::chrono::milliseconds(200));
        QLineEdit *field = page->objectives()->customField();
        field->setText(QStringLiteral("Mentor "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString());
        // In the row with an empty text this changes nothing, as the field is already empty.
        field->setText(typedMeanwhile);
        // The message marks the moment the refusal has been handled. Without this wait the row
        // with Grants would prove nothing, since the field holds that text from the start.
        QTRY_VERIFY(kit::Snackbar::shownIn(f.window));
        QTRY_COMPARE(field->text(), left);
        QVERIFY(page->objectives()->customChips().isEmpty());
    }

    void composeSendsTheLanguage_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("composed");
        // The composed text comes from the double, in the language asked for, and is built from
        // the name and the skill stored below.
        QTest::newRow("English") << false << "en" << "Awa Ndiaye. Skills: Go.";
        QTest::newRow("French") << true << "fr" << "Awa Ndiaye. Compétences : Go.";
    }
    void composeSendsTheLanguage()
    {
        QFETCH(bool, french);
        QFETCH(QString, lang);
        QFETCH(QString, composed);
        CardsFixture f;
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        // The stored summary starts as approved, so the test can show that replacing its text on
        // screen withdraws the approval.
        f.replace(R"({"general":{"full_name":"Awa Ndiaye","summary_text":"Old","summary_approved":true},"skills":[{"name":"Go"}]})");
        ProfilePage *page = f.open();
        QVERIFY(page);
        SummaryCard *card = page->summary();
        QCOMPARE(card->field()->toPlainText(), QStringLiteral("Old"));
        QVERIFY(card->showsApproved());
        const int gets = f.count("GET", QStringLiteral("/profile"));
        card->composeButton()->click();
        QTRY_COMPARE(card->field()->toPlainText(), composed);
        const auto sent = f.bodies("POST", QStringLiteral("/profile/summary/generate"));
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(sent[0], json::value(json::object{{"lang", lang.toStdString()}}));
        // Composing returns its text directly and needs no new read of the profile. The pause lets
        // an unwanted one show up before the count is compared.
        QTest::qWait(50);
        QCOMPARE(f.count("GET", QStringLiteral("/profile")), gets);
        // Composed, not approved: the button says so.
        QCOMPARE(card->approveButton()->text(), french ? QStringLiteral("Valider ce résumé") : QStringLiteral("Approve this summary"));
    }

    // The summary's two calls made to fail, in French: the catalogue's text, the text typed in
    // the field kept, and the summary not shown as approved.
    void failedSummaryCallKeepsTheTypedText_data()
    {
        // The method also decides which button is pressed: POST composes a summary, PUT approves
        // the one in the field.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<testing::Fault>("fault");
        QTest::newRow("POST summary generate (compose)") << "POST" << "/profile/summary/generate" << testing::Fault::busy;
        QTest::newRow("PUT summary (approve)") << "PUT" << "/profile/summary" << testing::Fault::internal;
    }
    void failedSummaryCallKeepsTheTypedText()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(testing::Fault, fault);
        // Keeps the message on screen while the checks run. init() puts the usual duration back
        // before the next row.
        kit::Snackbar::setDuration(std::chrono::seconds(60));
        CardsFixture f;
        text::Localization::instance().setLanguage(text::Language::French);
        f.replace(R"({"general":{"full_name":"Awa Ndiaye","summary_text":"Stored","summary_approved":true},"skills":[{"name":"Go"}]})");
        ProfilePage *page = f.open();
        QVERIFY(page);
        SummaryCard *card = page->summary();
        QPlainTextEdit *field = card->field();
        field->setFocus();
        // The text goes in after the stored one, so the field holds "Stored, retouché" and differs
        // from the approved summary.
        field->moveCursor(QTextCursor::End);
        field->insertPlainText(QStringLiteral(", retouché"));
        testing::failOnce(*f.server, method, path, fault);
        QPushButton *button = method == QLatin1String("POST") ? card->composeButton() : card->approveButton();
        button->click();
        QVERIFY2(testing::toldWriteError(f.window, fault), testing::toldText(f.window));
        QVERIFY(!testing::engineWordsShownRaw(f.window));
        // The button is disabled while its call is running. It has to become usable again after a
        // failure so that the person can retry.
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(f.page<ProfileScreen>()->page()->summary()->field()->toPlainText(), QStringLiteral("Stored, retouché"));
        // The stored text is approved, but the field no longer matches it, so the button still
        // offers the approval. A failed call must not change that in either direction.
        QCOMPARE(f.page<ProfileScreen>()->page()->summary()->approveButton()->text(), QStringLiteral("Valider ce résumé"));
        // Looks at the double itself: neither failure may have changed the stored summary.
        QCOMPARE(f.store().stored().at("general").as_object().at("summary_text"), json::value("Stored"));
    }

    // The reference lists are background reads: when they fail the page stays usable, the
    // languages show their codes and no objective is offered, nothing is told; the names and
    // the choices come once the lists are read again.
    void failedReferenceReadsLeaveThePageUsable()
    {
        CardsFixture f;
        text::Localization::instance().setLanguage(text::Language::French);
        f.replace(R"({"general":{"full_name":"Awa Ndiaye"},"languages":[{"language_code":"fr","cefr_level":"C1"}]})");
        // Set before the page is opened, because opening it is what starts these reads.
        testing::failOnce(*f.server, QStringLiteral("GET"), QStringLiteral("/ref/languages"), testing::Fault::internal);
        testing::failOnce(*f.server, QStringLiteral("GET"), QStringLiteral("/ref/objectives"), testing::Fault::busy);
        ProfilePage *page = f.open();
        QVERIFY(page);
        // Both lists must have been asked for before the checks that follow. Otherwise the absent
        // names and choices could simply mean that the reads had not started.
        QTRY_VERIFY(f.count("GET", QStringLiteral("/ref/languages")) >= 1 && f.count("GET", QStringLiteral("/ref/objectives")) >= 1);
        QTRY_COMPARE(languageNames(page), QStringList{QStringLiteral("fr")});
        QVERIFY(page->objectives()->catalogueChips().isEmpty());
        // Free objectives do not depend on the catalogue, so the field has to stay usable without
        // it.
        QVERIFY(page->objectives()->customField()->isEnabled());
        QVERIFY(!kit::Snackbar::shownIn(f.window));
        QVERIFY(!testing::shownErrorState(page));
        QVERIFY(!testing::engineWordsShownRaw(f.window));
        // Makes the two lists be read again. The failures were set for one call each and are used
        // up, so this time the reads succeed.
        f.container->invalidate(refLanguagesProvider);
        f.container->invalidate(refObjectivesProvider);
        QTRY_COMPARE(languageNames(f.page<ProfileScreen>()->page()), QStringList{QStringLiteral("Français")});
        QTRY_COMPARE(f.page<ProfileScreen>()->page()->objectives()->catalogueChips().size(), 6);
    }

    void approvalFollowsTheStoredText()
    {
        CardsFixture f;
        // The flag is stored as the number 1 and still has to count as approved.
        f.replace(R"({"general":{"summary_text":"Ready","summary_approved":1}})");
        ProfilePage *page = f.open();
        QVERIFY(page);
        SummaryCard *card = page->summary();
        QCOMPARE(card->approveButton()->text(), QStringLiteral("Summary approved"));
        QVERIFY(!card->approveButton()->icon().isNull());
        // No request is involved here: the button follows the field by comparing its text with the
        // stored one.
        card->field()->setPlainText(QStringLiteral("Ready, edited"));
        QCOMPARE(card->approveButton()->text(), QStringLiteral("Approve this summary"));
        QVERIFY(card->approveButton()->icon().isNull());
        // Typing the stored text again brings the approval back. This would break if the card
        // merely remembered that the field had been edited.
        card->field()->setPlainText(QStringLiteral("Ready"));
        QCOMPARE(card->approveButton()->text(), QStringLiteral("Summary approved"));
    }

    void approveSendsTheFieldAndReloadKeepsIt()
    {
        CardsFixture f;
        f.replace(R"({"general":{"summary_text":"Stored"}})");
        ProfilePage *page = f.open();
        QVERIFY(page);
        SummaryCard *card = page->summary();
        QCOMPARE(card->approveButton()->text(), QStringLiteral("Approve this summary"));
        // An empty summary can be approved too. It is sent as an empty string, with neither the
        // key left out nor a null.
        card->field()->clear();
        card->approveButton()->click();
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/summary")), 1);
        QCOMPARE(f.bodies("PUT", QStringLiteral("/profile/summary"))[0], parsed(R"({"text":"","approved":true})"));
        // Changes only once the engine has answered, hence the wait. The approval then belongs to
        // the empty text.
        QTRY_COMPARE(card->approveButton()->text(), QStringLiteral("Summary approved"));

        // A reload made by another card leaves the text being edited as it is.
        card->field()->setPlainText(QStringLiteral("Being written"));
        const int gets = f.count("GET", QStringLiteral("/profile"));
        // Adding an objective is a change from another card, and its success makes the whole
        // page's profile be read again.
        page->objectives()->customField()->setText(QStringLiteral("Mentor"));
        QTest::keyClick(page->objectives()->customField(), Qt::Key_Return);
        QTRY_COMPARE(f.count("GET", QStringLiteral("/profile")), gets + 1);
        // The new chip shows that the reload has reached the cards. Checked earlier, the summary
        // field could look untouched merely because the new profile had not arrived.
        QTRY_COMPARE(page->objectives()->customChips().size(), 1);
        QCOMPARE(f.page<ProfileScreen>()->page()->summary()->field()->toPlainText(), QStringLiteral("Being written"));
        QCOMPARE(card->approveButton()->text(), QStringLiteral("Approve this summary"));
    }

    // A summary edited and not approved yet outlives an engine restart (the signed-in frame
    // and its pages built again): it comes back over the stored one, with the notice. Once
    // approved, it is no longer kept.
    void editedSummaryOutlivesAnEngineRestart()
    {
        CardsFixture f;
        f.replace(R"({"general":{"summary_text":"Stored"}})");
        ProfilePage *page = f.open();
        QVERIFY(page);
        QPlainTextEdit *field = page->summary()->field();
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        // Added with real key events and left unapproved, so the stored summary stays "Stored" and
        // the longer text exists on the client side alone.
        QTest::keyClicks(field, QStringLiteral(", then edited"));
        f.engineGone();
        // The location changes to the startup page once the loss of the engine has been noticed.
        // Signing in again before that would not exercise the restart.
        QVERIFY(testing::waitUntil([&] { return f.location() == kit::locations::startup(); }));
        f.engineBackAndSignIn();
        // The earlier page and its field belong to the frame that was taken down, so they must not
        // be used from here on. The page and the card are fetched anew.
        page = f.open();
        QVERIFY(page);
        SummaryCard *card = page->summary();
        QCOMPARE(card->field()->toPlainText(), QStringLiteral("Stored, then edited"));
        auto *notice = card->findChild<kit::RestoredTextNotice *>();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(card->approveButton()->text(), QStringLiteral("Approve this summary"));

        card->approveButton()->click();
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/summary")), 1);
        QCOMPARE(f.bodies("PUT", QStringLiteral("/profile/summary"))[0], parsed(R"({"text":"Stored, then edited","approved":true})"));
        // Approval makes the text a stored one, so the kept copy has to go. If it stayed, it would
        // come back over the summary the next time the page is built.
        QTRY_VERIFY(f.container->read(kit::unsentTextsProvider)->empty());
        // The notice is hidden and not deleted, so the pointer found above can still be asked.
        QTRY_VERIFY(notice->isHidden());
    }

    void completenessAsRead_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QStringList>("lines");
        // A profile with no completeness section reads as 0 percent with nothing listed.
        QTest::newRow("none") << QByteArray("{}") << false << "Profile 0% complete" << 0 << QStringList{};
        // The fraction is cut and not rounded: 66.7 gives 66 in the title and in the bar, where
        // rounding would give 67.
        QTest::newRow("66.7") << QByteArray(R"({"completeness":{"percent":66.7,"missing":[]}})") << false
                              << "Profile 66% complete" << 66 << QStringList{};
        // The title repeats the engine's figure as it is, while the bar stops at 100. The absent
        // list of missing sections counts as empty.
        QTest::newRow("above 100") << QByteArray(R"({"completeness":{"percent":150}})") << false << "Profile 150% complete" << 100
                                   << QStringList{};
        // Of the six keys the first four are shown, in the order the engine gave them. Skills and
        // languages are left out.
        QTest::newRow("six keys") << QByteArray(R"({"completeness":{"percent":20,"missing":["identity","status","education","experience","skills","languages"]}})")
                                  << false << "Profile 20% complete" << 20
                                  << QStringList{"• your name and country", "• your professional status", "• your education",
                                                 "• your experience"};
        // A key without a wording of its own is shown as the engine wrote it, so a section added
        // there later would still be listed.
        QTest::newRow("unknown key") << QByteArray(R"({"completeness":{"percent":50,"missing":["organization","preferences"]}})")
                                     << false << "Profile 50% complete" << 50
                                     << QStringList{"• organization", "• your location preferences"};
        QTest::newRow("French") << QByteArray(R"({"completeness":{"percent":66.7,"missing":["objectives"]}})") << true
                                << "Profil complété à 66 %" << 66 << QStringList{"• vos objectifs"};
    }
    void completenessAsRead()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, french);
        QFETCH(QString, title);
        QFETCH(int, bar);
        QFETCH(QStringList, lines);
        CardsFixture f; // the container the card's cells live in
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        // The card is built directly from the text, without opening a page. The double works out
        // its own completeness for a stored profile, so figures such as 150 could not be tried
        // that way.
        ProfileCompletenessCard card(*f.container, readProfile(json::parse(profile.constData()).as_object()));
        QCOMPARE(card.titleLabel()->text(), title);
        QCOMPARE(card.bar()->value(), bar);
        QCOMPARE(card.missingLines(), lines);
        // The introductory sentence belongs to the list and must be absent when there is nothing
        // to list.
        const bool lead = !lines.isEmpty();
        bool shown = false;
        // The card has several labels and the sentence has no accessor of its own, so it is
        // searched for among them by its text.
        for (auto *label : card.findChildren<QLabel *>())
            shown = shown || label->text() == (french ? QStringLiteral("Pour des résultats plus pertinents, complétez :")
                                                      : QStringLiteral("For more relevant results, complete:"));
        QCOMPARE(shown, lead);
    }

    // The engine's figures, read again after a change: nothing is worked out on screen.
    void completenessFollowsAChange()
    {
        CardsFixture f;
        ProfilePage *page = f.open();
        QVERIFY(page);
        QCOMPARE(page->completeness()->titleLabel()->text(), QStringLiteral("Profile 0% complete"));
        // More sections than these are unfilled in a new profile, but the card stops at four.
        QCOMPARE(page->completeness()->missingLines().size(), 4);
        QVERIFY(page->completeness()->missingLines().contains(QStringLiteral("• your name and country")));
        page->objectives()->customField()->setText(QStringLiteral("Mentor"));
        QTest::keyClick(page->objectives()->customField(), Qt::Key_Return);
        // One added objective moves the figure from 0 to 12. That fits sections of equal weight:
        // two filled ones read as 25.0 in the API test, so one gives 12.5, and the title drops the
        // fraction.
        QTRY_COMPARE(f.page<ProfileScreen>()->page()->completeness()->titleLabel()->text(), QStringLiteral("Profile 12% complete"));
    }
};

QTEST_MAIN(TestProfileGoalCards)
#include "tst_profile_goal_cards.moc"
