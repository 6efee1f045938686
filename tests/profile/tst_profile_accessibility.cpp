// My profile as a screen reader and a keyboard meet it: the profile page, its record form, the
// CV import and its review, and the onboarding wizard, named, with the focus where the user
// arrives and their headings; every control reached by Tab; the review decided by keyboard
// alone; the goal cards and the wizard's bar named by what they show.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "kit/navigation/locations.h"
#include "kit/widgets/buttons.h"
#include "profile/completeness_card.h"
#include "profile/cv_import_review.h"
#include "profile/cv_import_screen.h"
#include "profile/objectives_card.h"
#include "profile/onboarding_wizard.h"
#include "profile/profile_cards.h"
#include "profile/profile_screen.h"
#include "profile/record_form.h"
#include "profile/summary_card.h"
#include "shell/frame/app_frame.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { profile, cvImport, cvImportReview, profileForm, onboarding, onboardingLast };

// Brings the fixture to `stop`; the widget whose tree a reader walks there.
QWidget *reach(Stop stop, FrameFixture &f)
{
    switch (stop) {
    case Stop::profile:
    case Stop::profileForm: {
        f.signInAndShow(kit::locations::profile());
        if (!activate(f.window))
            return nullptr;
        const bool shown = waitUntil([&] {
            auto *s = f.page<profile::ProfileScreen>();
            return s && s->page();
        }, 10000);
        if (!shown || stop == Stop::profile)
            return shown ? f.window : nullptr;
        // The general information's form, opened by the keyboard.
        QPushButton *edit = f.page<profile::ProfileScreen>()->page()->generalInfo()->editButton();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        return shownTopLevel<profile::RecordFormDialog>();
    }
    case Stop::cvImport:
    case Stop::cvImportReview: {
        f.signInAndShow(kit::locations::profileCv());
        if (!activate(f.window))
            return nullptr;
        auto *s = f.page<profile::CvImportScreen>();
        if (!s)
            return nullptr;
        if (stop == Stop::cvImport)
            return f.window;
        const QString path = f.dir.filePath(QStringLiteral("cv.txt"));
        QFile cv(path);
        if (!cv.open(QIODevice::WriteOnly))
            return nullptr;
        cv.write("Skills: Python, SQL\nExperience: Analyst | Acme | 2020-03\n");
        cv.close();
        f.chooseNextFile(path);
        s->chooseButton()->click();
        return waitUntil([&] { return s->reviewList() != nullptr; }, 10000) ? f.window : nullptr;
    }
    case Stop::onboarding:
    case Stop::onboardingLast: {
        f.signIn();
        if (!f.show(kit::locations::onboarding()) || !activate(f.window))
            return nullptr;
        profile::OnboardingPage *wizard = nullptr;
        if (!waitUntil([&] { return (wizard = f.page<profile::OnboardingPage>()) != nullptr; }, 10000))
            return nullptr;
        if (stop == Stop::onboardingLast) {
            // Continue by keyboard to the last step, where the same button reads Finish.
            wizard->nextButton()->setFocus(Qt::TabFocusReason);
            for (int step = 1; step < profile::OnboardingPage::kSteps; ++step)
                QTest::keyClick(wizard->nextButton(), Qt::Key_Return);
            if (wizard->step() != profile::OnboardingPage::kSteps - 1)
                return nullptr;
        }
        return f.window;
    }
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestProfileAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Every screen of My profile: nothing that takes the focus is nameless, the focus is where
    // the user arrives, and the page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("my profile") << Stop::profile << "My profile" << "Import a CV";
        QTest::newRow("cv import") << Stop::cvImport << "Import a CV" << "Choose a file";
        QTest::newRow("cv import review") << Stop::cvImportReview << "Skills" << "Accept 'Python, SQL'";
        QTest::newRow("my profile's record form") << Stop::profileForm << "General information" << "Full name *";
        QTest::newRow("onboarding, first step") << Stop::onboarding << "Set up your profile" << "Import a CV";
        QTest::newRow("onboarding, last step") << Stop::onboardingLast << "Summary" << "Finish";
    }
    void roadScreens() { roadScreenCase(reach); }

    // The review of a CV import by keyboard alone: it opens on the first item's Accept; Tab
    // reaches each item's actions, named for their item; Space decides and leaves the focus there; Return on Edit opens the dialog
    // with the focus in its first field, and Escape closes it.
    void cvImportReviewByKeyboard()
    {
        FrameFixture f;
        QVERIFY(reach(Stop::cvImportReview, f));
        auto *screen = f.page<profile::CvImportScreen>();
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("Accept 'Python, SQL'"), 10000);
        const auto tabTo = [](const QString &name) {
            for (int i = 0; i < 40; ++i) {
                if (focusName() == name)
                    return true;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            return false;
        };
        QWidget *accept = QApplication::focusWidget();
        QTest::keyClick(accept, Qt::Key_Space);
        auto *tile = screen->reviewList()->tiles()[0];
        QVERIFY(waitUntil([&] { return tile->item().decision == QLatin1String("accepted"); }));
        QCOMPARE(QApplication::focusWidget(), accept);
        QVERIFY(tabTo(QStringLiteral("Edit 'Analyst · Acme · 2020-03'")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("Job title"), 5000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("Edit 'Analyst · Acme · 2020-03'"), 5000);
        QCOMPARE(f.count("PUT", QStringLiteral("/cv-imports/imp-1/items/2")), 0);
        // The header's actions come by Shift+Tab.
        for (int i = 0; i < 40 && focusName() != QLatin1String("Add to profile"); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(), QStringLiteral("Add to profile"));
    }

    // On My profile and both ends of the wizard, Tab reaches every control of the page, one
    // after the other, and comes back to where it began.
    void tabReachesEveryControl_data()
    {
        stopColumn<Stop>();
        QTest::newRow("my profile") << Stop::profile;
        QTest::newRow("onboarding, first step") << Stop::onboarding;
        QTest::newRow("onboarding, last step") << Stop::onboardingLast;
    }
    void tabReachesEveryControl()
    {
        // Both arrive on Import a CV.
        tabReachesEveryControlCase(reach, [](Stop stop) {
            return stop == Stop::profile || stop == Stop::onboarding ? QStringLiteral("Import a CV") : QString();
        });
    }

    // The completeness, objectives and summary cards of My profile: each headed by its title, its
    // field and bar named by what they hold, and the wizard's bar by the step it shows.
    void profileGoalCardsAreNamed()
    {
        FrameFixture f;
        QVERIFY(reach(Stop::profile, f));
        auto *page = f.page<profile::ProfileScreen>()->page();
        const QStringList shown = headings(page);
        for (const char *title : {"Profile 0% complete", "Objectives", "Profile summary"})
            QVERIFY2(shown.contains(QString::fromUtf8(title)), qPrintable(shown.join(QStringLiteral(" | "))));
        QCOMPARE(a11yNode(page->objectives()->customField()).name, QStringLiteral("Other objective…"));
        QCOMPARE(a11yNode(page->summary()->field()).name, QStringLiteral("Profile summary"));
        QCOMPARE(a11yNode(page->completeness()->bar()).name, QStringLiteral("Profile 0% complete"));
        QCOMPARE(a11yNode(page->summary()->approveButton()).role, QAccessible::Button);
        QVERIFY(f.show(kit::locations::onboarding()));
        profile::OnboardingPage *wizard = nullptr;
        QVERIFY(waitUntil([&] { return (wizard = f.page<profile::OnboardingPage>()) != nullptr; }, 10000));
        QCOMPARE(a11yNode(wizard->progress()).name, QStringLiteral("Step 1 of 7 — General information and links"));
    }
};

QTEST_MAIN(TestProfileAccessibility)
#include "tst_profile_accessibility.moc"
