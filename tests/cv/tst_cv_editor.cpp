// The CV editor against the engine double: the autosave and its one PUT in flight, edits
// made during a save, failed saves, leaving with unsaved edits, the body a save sends and
// the forms a structural change builds again.
#include "cv/cv_api.h"
#include "cv/cv_documents_screen.h"
#include "cv/cv_editor.h"

#include "cv_store.h"
#include "kit/dialogs/dialogs.h"
#include "kit/forms/form_field.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/settings/preferences.h"
#include "kit/widgets/icon_button.h"

#include "screen_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::cv;
using tsy::testing::ScreenFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

struct CvFixture : ScreenFixture {
    CvFixture()
    {
        kit::PreferencesStore(dir.filePath(QStringLiteral("preferences.json")))
            .setString(kit::prefkeys::whatsNewSeenVersion, QStringLiteral(TSY_APP_VERSION));
    }
    enginedouble::CvDouble &cvs() { return server->data<enginedouble::CvDouble>(); }
};

const QString kPut = QStringLiteral("/cv/documents/cv-1");

} // namespace

class TestCvEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<CvFixture> f;

    CvDocumentsScreen *screen() { return f->page<CvDocumentsScreen>(); }
    CvEditor *editor() { return screen() ? screen()->editor() : nullptr; }
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(f->window); }
    template <class T>
    T *field(const QString &name)
    {
        return editor() && editor()->editContent() ? editor()->editContent()->findChild<T *>(name) : nullptr;
    }
    QLineEdit *line(const QString &name)
    {
        auto *text = field<kit::TextField>(name);
        return text ? text->lineEdit() : nullptr;
    }
    int puts() { return f->count("PUT", kPut); }
    bj::object lastPut() { return f->bodies("PUT", kPut).back().as_object(); }

    void openCv(bj::object data = {}, const char *title = "Dev CV")
    {
        f->cvs().create(bj::object{{"title", title}, {"template", "student"}, {"language", "en"}, {"data", std::move(data)}});
        f->signIn();
        QVERIFY(f->show(kit::locations::cvDocuments()));
        QVERIFY(waitUntil([&] { return screen() && !screen()->findChildren<QWidget *>(QStringLiteral("CvDocumentCard")).isEmpty(); }));
        auto *edit = screen()->findChild<QWidget *>(QStringLiteral("CvDocumentCard"))->findChildren<kit::IconButton *>().at(0);
        edit->click();
        QVERIFY(waitUntil([&] { return editor() && editor()->editContent(); }));
    }
    void type(QLineEdit *into, const QString &text)
    {
        into->setFocus();
        QTest::keyClicks(into, text);
    }
    void failNextPut()
    {
        enginedouble::Fault fault;
        fault.code = QStringLiteral("internal_error");
        f->server->setFault("PUT", QString::fromLatin1(enginedouble::kApiPrefix) + QStringLiteral("/cv/documents/{id}"), fault);
    }
    void delayPuts(std::chrono::milliseconds by)
    {
        f->server->setDelay("PUT", QString::fromLatin1(enginedouble::kApiPrefix) + QStringLiteral("/cv/documents/{id}"), by);
    }

private Q_SLOTS:
    void init()
    {
        kit::Snackbar::setDuration(60s);
        CvEditor::setAutosaveDelay(60ms);
        f = std::make_unique<CvFixture>();
    }
    void cleanup() { f.reset(); }

    void typingSavesOnceAfterTheLastKey()
    {
        openCv();
        QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Saved"));
        CvEditor::setAutosaveDelay(400ms);
        type(line(QStringLiteral("cvIdentity_full_name")), QStringLiteral("Ada"));
        QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Unsaved changes"));
        QCOMPARE(puts(), 0);
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(puts(), 1);
        QCOMPARE(lastPut().at("data").at("identity").at("full_name").as_string(), "Ada");
        QCOMPARE(lastPut().at("title").as_string(), "Dev CV");
    }

    void saveWithNothingChangedSendsNothing()
    {
        openCv();
        editor()->saveButton()->click();
        QTest::qWait(100);
        QCOMPARE(puts(), 0);
    }

    void anEditDuringASaveReachesALaterSave()
    {
        openCv();
        delayPuts(300ms);
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saving; }));
        type(line(QStringLiteral("cvIdentity_country")), QStringLiteral("France"));
        // The first answer may not say "Saved": the country came after its body.
        QVERIFY(waitUntil([&] { return puts() >= 1 && editor()->saveState() != CvSaveState::saving; }, 5000));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }, 5000));
        QCOMPARE(lastPut().at("data").at("identity").at("country").as_string(), "France");
        QCOMPARE(lastPut().at("data").at("identity").at("city").as_string(), "Lyon");
        QCOMPARE(f->cvs().documents().front().data.at("identity").at("country").as_string(), "France");
    }

    void aFailedSaveKeepsTheEditorAndSendsNoExport()
    {
        openCv();
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        failNextPut();
        editor()->backButton()->click();
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Unsaved changes"));
        QVERIFY(screen()->editor());
        failNextPut();
        editor()->pdfButton()->click();
        QVERIFY(waitUntil([&] { return puts() == 2; }));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::dirty; }));
        QCOMPARE(f->count("GET", kPut + QStringLiteral("/export.pdf")), 0);
        // The working copy is still there: the next Save sends it.
        editor()->saveButton()->click();
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(lastPut().at("data").at("identity").at("city").as_string(), "Lyon");
    }

    void leavingSendsTheLastEdits()
    {
        openCv();
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvIdentity_phone")), QStringLiteral("0102"));
        kit::goTo(*f->container, kit::locations::help());
        QVERIFY(waitUntil([&] { return puts() == 1; }));
        QCOMPARE(lastPut().at("data").at("identity").at("phone").as_string(), "0102");
    }

    void anEmptyTitleIsLeftOut()
    {
        openCv({}, "");
        QCOMPARE(editor()->pageTitle(), QStringLiteral("My CV & Documents"));
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Nice"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QVERIFY(!lastPut().contains("title"));
    }

    void movingAnEntryUpShowsItsValuesInTheirNewPlace()
    {
        openCv(bj::object{{"experience", bj::array{bj::object{{"title", "First"}}, bj::object{{"title", "Second"}}}}});
        auto *second = editor()->editContent()->findChild<QWidget *>(QStringLiteral("cvEntry_experience_1"));
        QVERIFY(second);
        second->findChild<kit::IconButton *>(QStringLiteral("cvUp"))->click();
        const auto titleAt = [&](int i) {
            auto *card = editor()->editContent()->findChild<QWidget *>(QStringLiteral("cvEntry_experience_%1").arg(i));
            return card->findChild<kit::TextField *>(QStringLiteral("cvField_title"))->lineEdit()->text();
        };
        QCOMPARE(titleAt(0), QStringLiteral("Second"));
        QCOMPARE(titleAt(1), QStringLiteral("First"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(lastPut().at("data").at("experience").at(0).at("title").as_string(), "Second");
    }

    void anUntitledEntryStaysMarkedAndIsNeverSent()
    {
        openCv();
        editor()->editContent()->findChild<QPushButton *>(QStringLiteral("cvAdd_projects"))->click();
        auto *card = editor()->editContent()->findChild<QWidget *>(QStringLiteral("cvEntry_projects_0"));
        QVERIFY(card);
        QVERIFY(!card->findChild<QLabel *>(QStringLiteral("cvUntitled"))->isHidden());
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(lastPut().at("data").at("projects").as_array().size(), std::size_t(0));
        QVERIFY(editor()->editContent()->findChild<QWidget *>(QStringLiteral("cvEntry_projects_0")));
    }

    void theChoiceShownForAMissingLevelIsWrittenWhenPicked()
    {
        openCv(bj::object{{"languages", bj::array{bj::object{{"language", "German"}, {"level", ""}}}}});
        auto *card = editor()->editContent()->findChild<QWidget *>(QStringLiteral("cvEntry_languages_0"));
        auto *menu = card->findChild<QComboBox *>(QStringLiteral("cvField_level"));
        QCOMPARE(menu->currentData().toString(), QStringLiteral("A1"));
        menu->setCurrentIndex(0);
        Q_EMIT menu->activated(0);
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved && puts() == 1; }));
        QCOMPARE(lastPut().at("data").at("languages").at(0).at("level").as_string(), "A1");
    }

    void aStoredOneFlagSurvivesAnUnrelatedEdit()
    {
        openCv(bj::object{{"references_on_request", 1}, {"education", bj::array{bj::object{{"degree", "MSc"}, {"current", 1}}}}});
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Nice"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(lastPut().at("data").at("references_on_request").as_bool(), true);
        QCOMPARE(lastPut().at("data").at("education").at(0).at("current").as_bool(), true);
    }
};

QTEST_MAIN(TestCvEditor)
#include "tst_cv_editor.moc"
