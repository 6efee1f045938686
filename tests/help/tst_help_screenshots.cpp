// Pictures of the About tab during a download, the help screen and a business request
// in its form, light and dark. With TSY_SCREENSHOT_DIR set (under Xvfb for real fonts)
// they go there, for docs/help/; otherwise into a temporary folder.
#include "help/help_screen.h"
#include "help/support_request_form.h"
#include "settings/about_api.h"
#include "settings/about_tab.h"
#include "settings/updates_section.h"

#include "kit/forms/form_field.h"
#include "kit/navigation/locations.h"
#include "kit/theme/theme.h"
#include "support_store.h"
#include "updates_store.h"

#include "page_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;
using namespace std::chrono_literals;

// QtTest runs pictures() once for each row of pictures_data(), and each run builds its own
// PageFixture, so what one row seeds is not carried into the next. Theme and language are held by
// singletons instead, which is why every run sets both again.
class TestHelpScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:

    // The row name becomes the picture's name through currentDataTag(), so renaming a row renames
    // its picture. Theme and language are crossed: the light About tab is French and the dark one
    // English, while the help and form rows do the reverse.
    void pictures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("french");
        QTest::newRow("about-downloading") << "about" << false << true;
        QTest::newRow("about-downloading-dark") << "about" << true << false;
        QTest::newRow("help") << "help" << false << false;
        QTest::newRow("help-dark") << "help" << true << true;
        QTest::newRow("request-form") << "form" << false << false;
        QTest::newRow("request-form-dark") << "form" << true << true;
    }
    void pictures()
    {
        QFETCH(QString, what);
        QFETCH(bool, dark);
        QFETCH(bool, french);
        kit::ThemeManager::instance().apply(dark);
        PageFixture f;
        // data() hands out a reference, so these assignments change the double the fixture's
        // server holds. They are made before signIn() and show(), so the page loads with the
        // download already part-way.
        auto &updates = f.server->data<enginedouble::UpdatesDouble>();
        updates.updateAvailable = true;
        updates.latestVersion = QStringLiteral("2.2.0");
        updates.assetName = QStringLiteral("tessaryn-2.2.0-linux-x86_64.tar.gz");
        updates.releaseNotes = QStringLiteral("Faster searches.\nA clearer sources page.\nFixes for the calendar export.");
        updates.lastCheckedAt = 1797250800;
        updates.downloadState = QStringLiteral("downloading");
        updates.downloadProgress = 0.456;
        updates.downloadDuration = 0ms;
        updates.history = boost::json::array{
            boost::json::object{{"event", "available"}, {"at", "2026-12-16T10:20:00Z"}, {"version", "2.2.0"}},
            boost::json::object{{"event", "installed_verified"}, {"at", "2026-11-02T08:05:00Z"}, {"version", "2.1.0"}}};
        auto &support = f.server->data<enginedouble::SupportDouble>();
        const boost::json::object seed{{"category", "bug"}, {"contact_name", "Ada"}, {"contact_email", "ada@example.org"},
                                       {"org_name", nullptr}, {"org_type", nullptr},
                                       {"subject", "The calendar export skips a day"},
                                       {"body", "Exported .ics files miss the last day of the month."},
                                       {"language", "en"}, {"include_diagnostics", true}};
        // The first request is only created. The second is a copy of the seed with another
        // subject, created and then sent under the id read from the create response, so the list
        // holds one of each.
        support.create(seed);
        auto second = seed;
        second["subject"] = "Sources page is slow";
        support.send(QString::fromStdString(std::string(support.create(second).json.at("id").as_string())));
        f.signIn();
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);

        if (what == QLatin1String("about")) {
            QVERIFY(f.show(kit::locations::settings(7), 1280));
            f.window->resize(1280, 1500);
            auto *tab = f.page<settings::AboutTab>();
            QVERIFY(tab);
            // The label pointer may still be null while the state loads, so it is tested before
            // isVisible() on each try.
            QVERIFY(waitUntil([&] { return tab->updates()->progressLabel() && tab->updates()->progressLabel()->isVisible(); }));
            QVERIFY(waitUntil([&] { return tab->versionLabel()->text().contains(QStringLiteral("14")); }));
        } else {
            QVERIFY(f.show(kit::locations::help(), 1280));
            // The form picture gets 70 more pixels in height than the help one, 1250 against 1180.
            f.window->resize(1280, what == QLatin1String("form") ? 1250 : 1180);
            auto *screen = f.page<help::HelpScreen>();
            QVERIFY(screen);
            QVERIFY(waitUntil([&] { return screen->form() != nullptr; }));
            // The seeded requests are awaited for the form picture too, so the list is filled in
            // both.
            QVERIFY(waitUntil([&] { return !screen->requests()->rows().isEmpty(); }));
            if (what == QLatin1String("form")) {
                auto *form = screen->form();
                QComboBox *category = form->categoryChoice();
                category->setCurrentIndex(category->findData(QStringLiteral("custom_work")));
                // QComboBox emits activated only for a choice made by the user, not for
                // setCurrentIndex(), so it is emitted by hand to let the form react as to a real
                // pick.
                emit category->activated(category->currentIndex());
                form->nameField()->lineEdit()->setText(QStringLiteral("Ada Lovelace"));
                form->emailField()->lineEdit()->setText(QStringLiteral("ada@example.org"));
                form->orgNameField()->lineEdit()->setText(QStringLiteral("Analytical Engines Ltd"));
                QComboBox *type = form->orgTypeChoice();
                type->setCurrentIndex(type->findData(QStringLiteral("company")));
                emit type->activated(type->currentIndex());
                form->subjectField()->lineEdit()->setText(QStringLiteral("Our own templates"));
                form->bodyField()->edit()->setPlainText(
                    QStringLiteral("We would like our letterhead on every CV we export, and a training day for ten people."));
            }
        }
        // qWait() keeps the event loop running, so pending layout and paint work is done before
        // the picture is taken.
        QTest::qWait(200);
        // An empty result fails the row.
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }
};

QTEST_MAIN(TestHelpScreenshots)
#include "tst_help_screenshots.moc"
