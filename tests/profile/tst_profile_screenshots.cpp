// Pictures of "My profile", light and dark: the page filled in, and the form of an experience
// open over it. With TSY_SCREENSHOT_DIR set (under Xvfb for real fonts) they go there, for
// docs/profile/; otherwise into a temporary folder.
#include "profile/profile_cards.h"
#include "profile/record_form.h"
#include "profile/skills_languages_card.h"

#include "kit/theme/theme.h"
#include "kit/widgets/list_row.h"
#include "profile_fixture.h"
#include "testsupport.h"

using namespace tsy;
using namespace tsy::testing;

namespace {

// Addresses with "\/": a "//" in a raw string of several lines ends moc's reading of the file.
const char kFilled[] = R"({"general":{"full_name":"Awa Ndiaye","country_code":"CM","city":"Douala","professional_status":"employed",
    "current_occupation":"Data analyst","highest_education":"master","experience_years":4.5,"work_mode_pref":"hybrid",
    "willing_to_relocate":true,"contact_phone":"+237 6 12 34 56 78","bio":"I turn field data into decisions for farming cooperatives."},
  "education":[{"id":"edu-1","level":"Master","field_of_study":"Statistics","institution":"Université de Douala","start_date":"2017-09","end_date":"2019-07"}],
  "experiences":[{"id":"exp-1","job_title":"Data analyst","employer":"Coop Sud","start_date":"2021-03","is_current":true,"city":"Douala"},
                 {"id":"exp-2","job_title":"Intern","employer":"INS Cameroun","start_date":"2019-02","end_date":"2019-08"}],
  "skills":[{"name":"Python","is_primary":true,"level":4},{"name":"SQL","level":3},{"name":"Data analysis"},{"name":"Public speaking"}],
  "languages":[{"language_code":"fr","cefr_level":"native"},{"language_code":"en","cefr_level":"C1"},{"language_code":"es"}],
  "certifications":[{"id":"cert-1","name":"Google Data Analytics","issuer":"Coursera","obtained_on":"2022-06-01"}],
  "links":[{"kind":"linkedin","url":"https:\/\/www.linkedin.com/in/awa-ndiaye"},{"kind":"github","url":"https:\/\/github.com/awandiaye"}],
  "preferred_locations":[{"region_label":"Afrique centrale"},{"country_code":"SN"},{"country_code":"FR"}],
  "projects":[{"id":"prj-1","title":"Market prices by SMS","stage":"prototype","funding_min_minor":5000000,"funding_max_minor":15000000}],
  "organization":{"name":"Coop Sud","org_type":"cooperative","sector":"Agriculture"},
  "onboarding_completed":false})";

} // namespace

// Takes four pictures, one for each row of pictures_data(), which pairs the form switch with the
// dark switch. pictures() sets the shared theme, loads kFilled into a new fixture, waits until the
// page is complete, optionally opens the form, and hands a single widget to savePicture().
class TestProfileScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("dark");
        // The row names are also the picture names, passed on through currentDataTag(), so
        // renaming a row renames its picture.
        QTest::newRow("profile-page-light") << false << false;
        QTest::newRow("profile-page-dark") << false << true;
        QTest::newRow("profile-form-light") << true << false;
        QTest::newRow("profile-form-dark") << true << true;
    }
    void pictures()
    {
        QFETCH(bool, form);
        QFETCH(bool, dark);
        // Set before the fixture exists, so that the window and page are built under the row's
        // theme.
        kit::ThemeManager::instance().apply(dark);
        ProfileScreenFixture f;
        f.replace(kFilled);
        profile::ProfilePage *page = f.open();
        QVERIFY(page);
        f.window->resize(1280, form ? 900 : 1980);
        // The names of countries and languages come after the profile.
        QVERIFY(waitUntil([&] {
            // "Cameroon" stands for the CM of kFilled and "English" for its en. Without this wait
            // the picture could be taken before those names are in place.
            return labelsIn(page->generalInfo()).contains(QStringLiteral("Cameroon"))
                   && labelsIn(page->skillsLanguages()).contains(QStringLiteral("English"));
        }));
        // The window is the subject unless the form is asked for; the wait below then points this
        // at the dialog.
        QWidget *shot = f.window;
        if (form) {
            // A row's object name is "item:" followed by the record's id, so this is the current
            // job at Coop Sud.
            auto *row = page->listCard(QStringLiteral("experiences"))->findChild<kit::ListRow *>(QStringLiteral("item:exp-1"));
            QVERIFY(row);
            row->activate();
            QVERIFY(waitUntil([&] {
                // activate() hands back no dialog, so it is looked for among the top-level
                // windows. The comma expression stores it in shot and ends the wait.
                for (auto *w : QApplication::topLevelWidgets())
                    if (qobject_cast<profile::RecordFormDialog *>(w) && w->isVisible())
                        return (shot = w), true;
                return false;
            }));
        }
        // Runs the event loop a little longer, so that pending layout and painting are done before
        // the picture.
        QTest::qWait(150);
        QVERIFY(!savePicture(shot, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        if (form)
            static_cast<profile::RecordFormDialog *>(shot)->reject();
        // The theme outlives the fixture, so it is put back to light here.
        kit::ThemeManager::instance().apply(false);
    }
};

QTEST_MAIN(TestProfileScreenshots)
#include "tst_profile_screenshots.moc"
