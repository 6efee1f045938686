// The onboarding wizard against the double: the seven steps and their cards, Back, Skip and
// Continue, Finish marking the account (busy while it runs, again pressable after a refusal),
// "Later" leaving the onboarding pending, and every visit starting at the first step.
#include "profile/onboarding_wizard.h"

#include "profile/completeness_card.h"
#include "profile/objectives_card.h"
#include "profile/profile_cards.h"
#include "profile/profile_screen.h"
#include "profile/summary_card.h"

#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/states.h"
#include "profile_store.h"
#include "a11y_probe.h"
#include "page_fixture.h"
#include "screen_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::profile;

namespace {

// Signs in on construction, so a test can go straight to open(). Each test makes its own fixture
// and so begins with a fresh window and an account whose onboarding is still pending.
struct WizardFixture : testing::ScreenFixture {
    WizardFixture() { signIn(); }
    enginedouble::ProfileDouble &store() { return server->data<enginedouble::ProfileDouble>(); }
    // Shows the wizard and polls up to five seconds for its page, which exists only once the
    // profile has been read. qWait keeps the event loop running meanwhile, so the answer can
    // arrive. Null means the location was not shown, the wizard was not found or the page never
    // came, so callers check the result before using it.
    OnboardingPage *open()
    {
        if (!show(kit::locations::onboarding()))
            return nullptr;
        auto *wizard = page<OnboardingWizard>();
        QElapsedTimer waited;
        waited.start();
        while (wizard && !wizard->page() && waited.elapsed() < 5000)
            QTest::qWait(10);
        return wizard ? wizard->page() : nullptr;
    }
    // Reads the flag from the client's own state, not from the double, so it shows whether the app
    // took in the answer. Needs a signed-in account, since the result of signedIn() is
    // dereferenced unchecked.
    bool onboarded() { return accounts::signedIn(state())->account.onboardingCompleted; }
};

// Keeps the order of cards(), so a comparison catches a card out of place as well as a missing
// one.
QStringList cardNames(const OnboardingPage *page)
{
    QStringList out;
    for (const ProfileCard *card : page->cards())
        out << card->objectName();
    return out;
}

// Goes forward only, and does nothing when the page is already at or past the step. From step 0,
// walkTo(page, 6) clicks six times, the last on step 5 where the button still reads Continue, so
// Finish is not pressed.
void walkTo(OnboardingPage *page, int step)
{
    while (page->step() < step)
        page->nextButton()->click();
}

} // namespace

class TestOnboardingWizard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void steps_data()
    {
        // Counts from zero while the line shown counts from one: 3 goes with "Step 4 of 7".
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("1") << 0 << "Step 1 of 7 — General information and links" << QStringList{"generalInfoCard", "linksLocationsCard"};
        QTest::newRow("2") << 1 << "Step 2 of 7 — Education" << QStringList{"educationCard"};
        QTest::newRow("3") << 2 << "Step 3 of 7 — Experience" << QStringList{"experiencesCard", "certificationsCard"};
        QTest::newRow("4") << 3 << "Step 4 of 7 — Skills and languages" << QStringList{"skillsLanguagesCard"};
        QTest::newRow("5") << 4 << "Step 5 of 7 — Objectives" << QStringList{"objectivesCard"};
        QTest::newRow("6") << 5 << "Step 6 of 7 — Project or organisation" << QStringList{"projectsCard", "organisationCard"};
        QTest::newRow("7") << 6 << "Step 7 of 7 — Summary" << QStringList{"completenessCard", "summaryCard"};
    }
    void steps()
    {
        QFETCH(int, step);
        QFETCH(QString, line);
        QFETCH(QStringList, cards);
        WizardFixture f;
        OnboardingPage *page = f.open();
        QVERIFY(page);
        walkTo(page, step);
        QCOMPARE(page->step(), step);
        QCOMPARE(page->stepLine()->text(), line);
        // The title is what follows the first dash: "Step 2 of 7 — Education" gives "Education".
        QCOMPARE(page->stepTitle()->text(), line.section(QStringLiteral(" — "), 1));
        QCOMPARE(page->progress()->value(), step + 1);
        QCOMPARE(page->progress()->maximum(), 7);
        QCOMPARE(cardNames(page), cards);
        const bool last = step == 6;
        // isVisibleTo asks whether the button would show if the page did, so the result does not
        // depend on the window being on screen.
        QCOMPARE(page->backButton()->isVisibleTo(page), step > 0);
        QVERIFY(page->skipButton()->isVisibleTo(page));
        // Skip keeps its place on the last step but can't be pressed there.
        QCOMPARE(page->skipButton()->isEnabled(), !last);
        QCOMPARE(page->nextButton()->text(), last ? QStringLiteral("Finish") : QStringLiteral("Continue"));
        // Moving through the steps, even up to the last, must not mark the account; that takes a
        // press on Finish.
        QCOMPARE(f.count("POST", QStringLiteral("/profile/onboarding/complete")), 0);
    }

    void backAndSkipMove()
    {
        WizardFixture f;
        OnboardingPage *page = f.open();
        QVERIFY(page);
        // Created before the clicks, so both moves are recorded, and compared before Back is
        // pressed, which would add to the list.
        testing::A11yEvents events;
        page->skipButton()->click();
        page->skipButton()->click();
        QCOMPARE(page->step(), 2);
        // Each move says the step reached.
        QCOMPARE(events.announcements(), (QStringList{"Step 2 of 7 — Education", "Step 3 of 7 — Experience"}));
        page->backButton()->click();
        QCOMPARE(page->step(), 1);
        // Back gone on the first step while it held the focus: the focus goes to Continue.
        f.window->activateWindow();
        // A widget has the focus only while its window is active, so the focus checks below would
        // fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        page->backButton()->setFocus();
        QTRY_VERIFY(page->backButton()->hasFocus());
        page->backButton()->click();
        QCOMPARE(page->step(), 0);
        QTRY_VERIFY(page->nextButton()->hasFocus());
    }

    void frenchHeader()
    {
        WizardFixture f;
        // Set before the page is opened, so its texts are built in French from the start.
        text::Localization::instance().setLanguage(text::Language::French);
        OnboardingPage *page = f.open();
        QVERIFY(page);
        QCOMPARE(page->stepLine()->text(), QStringLiteral("Étape 1 sur 7 — Informations générales et liens"));
        QCOMPARE(page->laterButton()->text(), QStringLiteral("Plus tard"));
        walkTo(page, 6);
        QCOMPARE(page->nextButton()->text(), QStringLiteral("Terminer"));
        QCOMPARE(page->skipButton()->text(), QStringLiteral("Passer"));
    }

    void finishMarksTheAccount_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("welcome");
        QTest::newRow("English") << false << "Profile saved. Welcome!";
        QTest::newRow("French") << true << "Profil enregistré. Bienvenue !";
    }
    void finishMarksTheAccount()
    {
        QFETCH(bool, french);
        QFETCH(QString, welcome);
        WizardFixture f;
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        OnboardingPage *page = f.open();
        QVERIFY(page);
        walkTo(page, 6);
        QVERIFY(!f.onboarded());
        // Holds the answer back so the request is still running when the button is looked at. The
        // full path is given here, while count() and received() are asked without the /api/v1
        // prefix.
        f.server->setDelay("POST", QStringLiteral("/api/v1/profile/onboarding/complete"), std::chrono::milliseconds(200));
        page->nextButton()->click();
        // One request at a time: Finish waits for the answer.
        QVERIFY(!page->nextButton()->isEnabled());
        // The wizard leaves for the dashboard once the answer is in, so the count and the
        // account's flag are checked after this wait.
        QTRY_COMPARE(f.location(), kit::locations::dashboard());
        QCOMPARE(f.count("POST", QStringLiteral("/profile/onboarding/complete")), 1);
        QVERIFY(f.received("POST", QStringLiteral("/profile/onboarding/complete"))[0].body.isEmpty());
        QVERIFY(f.onboarded());
        // Looked up in the window after the move to the dashboard, so the welcome has to outlive
        // the wizard's page.
        auto *snackbar = kit::Snackbar::shownIn(f.window);
        QVERIFY(snackbar);
        QCOMPARE(snackbar->text(), welcome);
    }

    void finishRefused()
    {
        WizardFixture f;
        OnboardingPage *page = f.open();
        QVERIFY(page);
        walkTo(page, 6);
        // Refuses one completion only, so the second press below succeeds with nothing to reset.
        f.store().failNextCompletion(500, QStringLiteral("internal_error"));
        page->nextButton()->click();
        QVERIFY(!page->nextButton()->isEnabled());
        // The message and the button's return are each waited for, so the test does not depend on
        // which comes first.
        QTRY_VERIFY(kit::Snackbar::shownIn(f.window));
        QTRY_VERIFY(page->nextButton()->isEnabled());
        QCOMPARE(f.location(), kit::locations::onboarding());
        QCOMPARE(page->step(), 6);
        QVERIFY(!f.onboarded());
        // Pressed again, it goes through.
        page->nextButton()->click();
        QTRY_COMPARE(f.location(), kit::locations::dashboard());
        // Two requests in all: the refused one and the one that went through.
        QCOMPARE(f.count("POST", QStringLiteral("/profile/onboarding/complete")), 2);
        QVERIFY(f.onboarded());
    }

    // Leaves from step 3, in the middle of the wizard, then comes back by the profile page's
    // resume button, which is there because the account is not marked.
    void laterLeavesItPending()
    {
        WizardFixture f;
        OnboardingPage *page = f.open();
        QVERIFY(page);
        walkTo(page, 3);
        page->laterButton()->click();
        QTRY_COMPARE(f.location(), kit::locations::dashboard());
        QCOMPARE(f.count("POST", QStringLiteral("/profile/onboarding/complete")), 0);
        QVERIFY(!f.onboarded());
        QVERIFY(f.show(kit::locations::profile()));
        auto *screen = f.page<ProfileScreen>();
        QTRY_VERIFY(screen->page());
        QVERIFY(screen->page()->resumeButton()->isVisibleTo(screen->page()));
        screen->page()->resumeButton()->click();
        QTRY_COMPARE(f.location(), kit::locations::onboarding());
        // The wizard may be there before its page, so both are waited for; the left side keeps the
        // right from using a null wizard.
        QTRY_VERIFY(f.page<OnboardingWizard>() && f.page<OnboardingWizard>()->page());
        // Left at step 3 and back at 0: the position is not kept between visits.
        QCOMPARE(f.page<OnboardingWizard>()->page()->step(), 0);
    }

    // A card saves at once; the next steps are built from the profile read again.
    void aStepsChangeShowsLater()
    {
        WizardFixture f;
        OnboardingPage *page = f.open();
        QVERIFY(page);
        walkTo(page, 4);
        QLineEdit *field = page->card<ObjectivesCard>()->customField();
        field->setText(QStringLiteral("Mentor"));
        QTest::keyClick(field, Qt::Key_Return);
        // The card is asked for again at each try instead of being held in a variable, so the
        // check follows the page if its cards are rebuilt after the save.
        QTRY_COMPARE(page->card<ObjectivesCard>()->customChips().size(), 1);
        // Saving and reading the profile again must not move the user off the step.
        QCOMPARE(page->step(), 4);
        walkTo(page, 6);
        // A last step built from the profile as first read would miss the objective just added on
        // step 4, and its percentage with it.
        QCOMPARE(page->card<ProfileCompletenessCard>()->titleLabel()->text(), QStringLiteral("Profile 12% complete"));
    }

    void unreadProfileShowsRetry()
    {
        WizardFixture f;
        // Set before the wizard is shown, so its first read fails. open() is not used here, as it
        // would spend its five seconds waiting for a page that can't come.
        f.server->setFault("GET", QStringLiteral("/api/v1/profile"), testing::serverError());
        QVERIFY(f.show(kit::locations::onboarding()));
        auto *wizard = f.page<OnboardingWizard>();
        QVERIFY(wizard);
        QTRY_VERIFY(wizard->findChild<kit::ErrorState *>());
        QVERIFY(!wizard->page());
        // The retry reads the profile again and this time gets it, so the same wizard now builds
        // its page at the first step.
        wizard->findChild<kit::ErrorState *>()->retryButton()->click();
        QTRY_VERIFY(wizard->page());
        QCOMPARE(wizard->page()->step(), 0);
    }
};

QTEST_MAIN(TestOnboardingWizard)
#include "tst_onboarding_wizard.moc"
