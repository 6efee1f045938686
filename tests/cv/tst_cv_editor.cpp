// The CV editor against the engine double: the autosave and its one PUT in flight, edits
// made during a save, failed saves sent again when the engine or the network is back and
// their outcome said to readers, leaving and quitting with unsaved edits (the question
// quitting asks), the body a save sends and the forms a structural change builds again; a
// CV of 200 entries made as it comes into view, styled once, in reading order; its
// Preview, Quality, Version history and Tailor tabs.
#include "cv/cv_api.h"
#include "cv/cv_documents_screen.h"
#include "cv/cv_edit_form.h"
#include "cv/cv_editor.h"
#include "cv/cv_section_editor.h"
#include "cv/cv_review_api.h"
#include "cv/cv_versions_tab.h"
#include "cv/tailor_cv_tab.h"

#include "cv_store.h"
#include "search_store.h"
#include "tracking_store.h"
#include "kit/actions/last_writes.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/form_field.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/states.h"
#include "kit/pageparts/tabbed_page.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/icon_button.h"
#include "platform/async/async.h"
#include "engine_connection/connectivity.h"
#include "shell/root/quit.h"

#include "a11y_probe.h"
#include "screen_fixture.h"

#include <QComboBox>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <map>

using namespace tsy;
using namespace tsy::cv;
using tsy::testing::ScreenFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

// Gives the tests typed access to the CV part of the engine double, through which they put
// documents in, replace its answers and read back what it stored. Reading the stored document
// proves more than reading a request body, since it shows the save was applied.
struct CvFixture : ScreenFixture {
    enginedouble::CvDouble &cvs() { return server->data<enginedouble::CvDouble>(); }
};

// The path of the first document the double makes, which openCv creates. The same path serves GET,
// and the export, compare, restore and tailor requests are built by adding to it.
const QString kPut = QStringLiteral("/cv/documents/cv-1");

// Twenty titled entries in each of the ten sections: 200, numbered in their titles.
bj::object bigCv()
{
    // Every title comes out as the section key, a space and the index, such as "skills 5", so a
    // test can tell from one string both which section an entry belongs to and whether it kept its
    // place.
    bj::object data{{"summary", "Ten years of Qt."}};
    for (const CvSectionSpec &section : cvSections()) {
        bj::array entries;
        for (int i = 0; i < 20; ++i) {
            bj::object entry = newCvEntry(section);
            entry[section.titleField] = std::string(section.key) + " " + std::to_string(i);
            entries.push_back(std::move(entry));
        }
        data[section.key] = std::move(entries);
    }
    return data;
}

// Counts the style changes of every widget, as Qt makes them (a widget made in its parent
// gets one; one moved under another parent is styled again).
struct StyleChanges : QObject {
    // A filter on the application sees the events of all objects in its thread, so the counter
    // must exist before the widgets it is to judge are made. What was styled earlier is missing
    // from its counts.
    StyleChanges() { QCoreApplication::instance()->installEventFilter(this); }
    ~StyleChanges() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false in both places lets the event go on to its widget: the counter watches
        // and changes nothing.
        if (event->type() != QEvent::StyleChange || !watched->isWidgetType())
            return false;
        // The first style change of a widget also ties its entry to the widget's life. Without the
        // erase, a new widget made at the address of a deleted one would inherit its count and
        // look styled twice.
        if (counts[watched]++ == 0)
            connect(watched, &QObject::destroyed, this, [this, watched] { counts.erase(watched); });
        return false;
    }
    // Keyed by address and holding live widgets alone, so a test may go through the keys and use
    // them as widgets.
    std::map<QObject *, int> counts;
};

} // namespace

// Each test gets a new fixture from init(), opens a CV through the list page with openCv(), acts
// on the widgets as a user would, and then checks the editor's state together with the requests
// the double received. The private helpers look widgets up at each call instead of keeping
// pointers, because the editor and its form can be replaced during a test.
class TestCvEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<CvFixture> f;

    // Null while the CV page is not shown. editor() passes that on, and is also null when the page
    // shows its list of cards, so both can be used directly in a wait.
    CvDocumentsScreen *screen() { return f->page<CvDocumentsScreen>(); }
    CvEditor *editor() { return screen() ? screen()->editor() : nullptr; }
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(f->window); }
    // Looks within the edit form alone, and gives null while there is no editor or its content has
    // not been read. Tests that open a CV again rely on this to poll for a field that does not
    // exist yet.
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
    // A quit the user asks for (the window closed), until it ended or stayed.
    bool quitAsUserAndWait()
    {
        // The flag is shared with the coroutine and not kept on the stack: if the wait times out,
        // this method returns while the quit may still be running and will write to the flag
        // later.
        auto ended = std::make_shared<bool>(false);
        async::spawn(QStringLiteral("quit"), [container = f->container.get(), ended]() -> QCoro::Task<> {
            QCoro::Task<> quitting = shell::quitAfterAsking(*container);
            co_await std::move(quitting);
            *ended = true;
        });
        // True means the quit came to an end, not that the application left: a cancelled question
        // ends it too. Callers look at windowManager->destroyed to know which it was.
        return waitUntil([&] { return *ended; });
    }
    QScrollArea *editScroll() { return editor()->findChild<QScrollArea *>(QStringLiteral("cvEditScroll")); }
    // The entry's card, scrolled into view as a user would, once its fields are made.
    QWidget *entry(const QString &section, int index)
    {
        // An entry has a rectangle before it has a card, so the position to scroll to comes from
        // the section's layout, mapped into the form's coordinates. The scroll brings the entry
        // near the view, which is what gets its fields made, and the card is asked for after that.
        CvEditForm *form = this->editor()->editForm();
        CvSectionEditor *editor = form->section(section);
        // A section that is not there or an index past its last entry gives null, which the
        // callers check with QVERIFY before they use the card.
        if (!editor || index >= editor->entryCount())
            return nullptr;
        const QPoint centre = editor->mapTo(form, editor->entryRect(index).center());
        editScroll()->ensureVisible(centre.x(), centre.y());
        if (!waitUntil([&] { return editor->isBuilt(index); }))
            return nullptr;
        return editor->entryCard(index);
    }
    // The entry card holding the focus, as "section index", or what has it.
    QString focusedEntry()
    {
        // Walks up from the focused widget, so a field anywhere inside a card counts as that card.
        // The name returned looks like "cvEntry_skills_5". With the focus outside the cards the
        // widget's own name comes back, which makes a failed comparison readable.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w->objectName().startsWith(QLatin1String("cvEntry_")))
                return w->objectName();
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing");
    }
    // Counts the requests the double received, failed ones included. The count can rise before the
    // editor has handled the answer, which is why many tests wait for the save state as well.
    int puts() { return f->count("PUT", kPut); }
    // A copy of the newest body. At least one PUT must have been received, since back() on an
    // empty list is undefined; the tests wait for a save first.
    bj::object lastPut() { return f->bodies("PUT", kPut).back().as_object(); }

    void openCv(bj::object data = {}, const char *title = "Dev CV")
    {
        // The document is stored before signing in and showing the page, so the first read of the
        // list already has it. Tests that override an answer of the double do that before calling
        // openCv for the same reason.
        f->cvs().create(bj::object{{"title", title}, {"template", "student"}, {"language", "en"}, {"data", std::move(data)}});
        f->signIn();
        QVERIFY(f->show(kit::locations::cvDocuments()));
        QVERIFY(waitUntil([&] { return screen() && !screen()->findChildren<QWidget *>(QStringLiteral("CvDocumentCard")).isEmpty(); }));
        // The edit action is taken as the first icon button of the card. A button placed before it
        // would make this helper, and the tests that open a CV again, click something else.
        auto *edit = screen()->findChild<QWidget *>(QStringLiteral("CvDocumentCard"))->findChildren<kit::IconButton *>().at(0);
        edit->click();
        QVERIFY(waitUntil([&] { return editor() && editor()->editContent(); }));
    }
    void type(QLineEdit *into, const QString &text)
    {
        // Keys go in at the cursor, after the text already there: typing "-Est" into a field that
        // holds "Lyon" gives "Lyon-Est". To replace a text, a test would have to clear it first.
        into->setFocus();
        QTest::keyClicks(into, text);
    }
    void failNextPut(int count = 1)
    {
        // The fault is used up after the given number of PUTs and the next one is answered
        // normally, so a test that expects two failures at different moments either sets it twice
        // or passes 2. The route is named with its {id} pattern, while puts() counts on the real
        // path.
        enginedouble::Fault fault;
        fault.code = QStringLiteral("internal_error");
        fault.count = count;
        f->server->setFault("PUT", QString::fromLatin1(enginedouble::kApiPrefix) + QStringLiteral("/cv/documents/{id}"), fault);
    }
    void delayPuts(std::chrono::milliseconds by)
    {
        // The delay stays in force for later PUTs until another one is set.
        f->server->setDelay("PUT", QString::fromLatin1(enginedouble::kApiPrefix) + QStringLiteral("/cv/documents/{id}"), by);
    }
    // Shows the editor's tab and waits for its content to be read.
    QWidget *showTab(int index)
    {
        // Used with 1 for Preview, 2 for Quality, 3 for Version history and 4 for Tailor. The null
        // result covers a page without an async view and one whose data did not arrive in time,
        // for instance because it shows an error.
        editor()->tabs()->selectTab(index);
        QWidget *page = editor()->tabs()->currentPage();
        auto *view = page ? page->findChild<kit::AsyncView *>() : nullptr;
        if (!view || !waitUntil([&] { return view->shown() == kit::AsyncView::Shown::Data; }))
            return nullptr;
        return page;
    }
    QStringList labelTexts(QWidget *in, const QString &name)
    {
        // The texts come in the order of the object tree, which the tests compare with the order
        // of the entries in the engine's answer.
        QStringList texts;
        for (QLabel *label : in->findChildren<QLabel *>(name))
            texts << label->text();
        return texts;
    }
    QPushButton *versionButton(QWidget *tab, int version, const QString &name)
    {
        // Null when there is no card for that version or when the card does not offer that button,
        // so the result itself can be the check. If two cards carry the same version number, the
        // first one found is used.
        auto *card = tab->findChild<QWidget *>(QStringLiteral("cvVersion_%1").arg(version));
        return card ? card->findChild<QPushButton *>(name) : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        // Both settings are static and outlive a fixture, so they are set again before each test;
        // several tests change the autosave delay. Messages stay for 60 s so that a wait cannot
        // miss one, and the 60 ms autosave keeps the tests that rely on it short.
        kit::Snackbar::setDuration(60s);
        CvEditor::setAutosaveDelay(60ms);
        f = std::make_unique<CvFixture>();
    }
    // The page, the window and the double go with the fixture, so the request counts of the next
    // test start at zero.
    void cleanup() { f.reset(); }

    void typingSavesOnceAfterTheLastKey()
    {
        openCv();
        QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Saved"));
        // Longer than typing three letters takes, so the checks right after typing come before the
        // autosave. It is set after the CV is open and still applies, because the editor was
        // already built with the shorter one in force.
        CvEditor::setAutosaveDelay(400ms);
        type(line(QStringLiteral("cvIdentity_full_name")), QStringLiteral("Ada"));
        QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Unsaved changes"));
        QCOMPARE(puts(), 0);
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        // Three keys gave one PUT: each key puts the save off again instead of adding one of its
        // own.
        QCOMPARE(puts(), 1);
        QCOMPARE(lastPut().at("data").at("identity").at("full_name").as_string(), "Ada");
        // The body carries the whole document, the untouched title included, and not just the
        // field that changed.
        QCOMPARE(lastPut().at("title").as_string(), "Dev CV");
    }

    void saveWithNothingChangedSendsNothing()
    {
        openCv();
        editor()->saveButton()->click();
        // Longer than the 60 ms autosave, so a save started by the click or by a timer would have
        // been counted by now.
        QTest::qWait(100);
        QCOMPARE(puts(), 0);
    }

    void anEditDuringASaveReachesALaterSave()
    {
        openCv();
        // Keeps the first PUT in flight long enough to type the country while it is on its way.
        // The state is awaited as "saving" before the second edit, or both edits could end up in
        // one body.
        delayPuts(300ms);
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saving; }));
        type(line(QStringLiteral("cvIdentity_country")), QStringLiteral("France"));
        // The first answer may not say "Saved": the country came after its body.
        QVERIFY(waitUntil([&] { return puts() >= 1 && editor()->saveState() != CvSaveState::saving; }, 5000));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }, 5000));
        QCOMPARE(lastPut().at("data").at("identity").at("country").as_string(), "France");
        QCOMPARE(lastPut().at("data").at("identity").at("city").as_string(), "Lyon");
        // The store is checked too: if the older body were applied after the newer one, the last
        // request would look right and the document would still have lost the country.
        QCOMPARE(f->cvs().documents().front().data.at("identity").at("country").as_string(), "France");
    }

    void aFailedSaveKeepsTheEditorAndSendsNoExport()
    {
        openCv();
        // With the autosave a minute away, the PUTs counted below come from the Back, PDF and Save
        // buttons alone.
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        failNextPut();
        // Going back saves first, and the page is left if that save succeeds. Here it fails, so
        // the editor must stay with its edit.
        editor()->backButton()->click();
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Unsaved changes"));
        QVERIFY(screen()->editor());
        // The first fault was used up by Back, so the save that the export makes needs one of its
        // own.
        failNextPut();
        editor()->pdfButton()->click();
        QVERIFY(waitUntil([&] { return puts() == 2; }));
        // The double counts the PUT before the editor has read the answer, so the return to dirty
        // is awaited before checking that no export was asked for. An export now would hold the
        // document without the city.
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::dirty; }));
        QCOMPARE(f->count("GET", kPut + QStringLiteral("/export.pdf")), 0);
        // The working copy is still there: the next Save sends it.
        editor()->saveButton()->click();
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(lastPut().at("data").at("identity").at("city").as_string(), "Lyon");
    }

    // A save the engine never answers gives up at the brief limit: "Unsaved changes" and the
    // catalogue's text, not a silent "Saving…" for minutes; the next save waits for that PUT.
    void aSaveWithoutAnswerGivesUp()
    {
        // Must come before the editor is opened, so that its saves run under the 300 ms limit.
        f->container->overrideWithValue(kit::actionLimitsProvider, kit::ActionLimits{300ms});
        openCv();
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        // Five times the limit: the editor has given up long before the double answers, and the
        // PUT is still open when the next save is asked for.
        f->server->setDelay("PUT", QString::fromLatin1(enginedouble::kApiPrefix) + QStringLiteral("/cv/documents/{id}"), 1500ms);
        editor()->saveButton()->click();
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saving; }));
        // The wait ends before the 1500 ms answer, so an error seen here can only come from the
        // limit and not from the late reply.
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }, 1400));
        QCOMPARE(snackbar()->text(), QStringLiteral("The local engine did not answer in time. Try again."));
        QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Unsaved changes"));
        // Saved again: sent once the late PUT is over, never beside it.
        f->server->setDelay("PUT", QString::fromLatin1(enginedouble::kApiPrefix) + QStringLiteral("/cv/documents/{id}"), 0ms);
        editor()->saveButton()->click();
        // The longer wait includes what is left of the first PUT, since the second is held back
        // until that one is over. The count of 2 below shows that nothing else was sent.
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }, 5000));
        QCOMPARE(puts(), 2);
        QCOMPARE(lastPut().at("data").at("identity").at("city").as_string(), "Lyon");
    }

    void leavingSendsTheLastEdits()
    {
        openCv();
        // Rules the autosave timer out as the sender: the PUT seen below can only come from
        // leaving the page.
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvIdentity_phone")), QStringLiteral("0102"));
        kit::goTo(*f->container, kit::locations::help());
        QVERIFY(waitUntil([&] { return puts() == 1; }));
        QCOMPARE(lastPut().at("data").at("identity").at("phone").as_string(), "0102");
    }

    void aFailedSaveOnLeavingIsTold()
    {
        openCv();
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvIdentity_phone")), QStringLiteral("0102"));
        failNextPut();
        kit::goTo(*f->container, kit::locations::help());
        // The message belongs to the window and not to the editor, so it reaches the user on the
        // Help page, where the editor is no longer in view.
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(puts(), 1);
    }

    // Opened again a moment later, the CV shows what it had while it reads again; a failed
    // read then shows the error with Retry.
    void reopenedWhileTheReadFailsOffersRetry()
    {
        openCv();
        editor()->backButton()->click();
        // Nothing was edited, so Back has nothing to save and the list returns. The fault is set
        // after this point because the first opening needed a working read.
        QVERIFY(waitUntil([&] { return !screen()->editor(); }));
        enginedouble::Fault fault;
        fault.code = QStringLiteral("internal_error");
        // The fault is on the path of this one CV. The list is read from another path, so its card
        // still appears and can be clicked.
        f->server->setFault("GET", QString::fromLatin1(enginedouble::kApiPrefix) + kPut, fault);
        QVERIFY(waitUntil([&] { return !screen()->findChildren<QWidget *>(QStringLiteral("CvDocumentCard")).isEmpty(); }));
        screen()->findChild<QWidget *>(QStringLiteral("CvDocumentCard"))->findChildren<kit::IconButton *>().at(0)->click();
        QVERIFY(waitUntil([&] { return editor() && editor()->findChild<kit::ErrorState *>(); }));
    }

    // Opened again a moment later, the CV shows what its last editor saved, not what was
    // first read: an edit made from the older copy would undo that save.
    void reopenedShowsWhatWasSaved()
    {
        openCv();
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        editor()->backButton()->click();
        QVERIFY(waitUntil([&] { return !screen()->editor(); }));
        QVERIFY(waitUntil([&] { return !screen()->findChildren<QWidget *>(QStringLiteral("CvDocumentCard")).isEmpty(); }));
        screen()->findChild<QWidget *>(QStringLiteral("CvDocumentCard"))->findChildren<kit::IconButton *>().at(0)->click();
        // Waits for the text and not just for the field, because the form may first be there with
        // an older copy and be filled again after the new read.
        QVERIFY(waitUntil([&] { return line(QStringLiteral("cvIdentity_city")) && line(QStringLiteral("cvIdentity_city"))->text() == QStringLiteral("Lyon"); }));
        // The second edit is what would do the damage: a save sends the whole document, so one
        // made from the first copy, without a city, would erase "Lyon" in the engine.
        type(line(QStringLiteral("cvIdentity_country")), QStringLiteral("France"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved && puts() == 2; }));
        QCOMPARE(lastPut().at("data").at("identity").at("city").as_string(), "Lyon");
    }

    void anEmptyTitleIsLeftOut()
    {
        openCv({}, "");
        QCOMPARE(editor()->pageTitle(), QStringLiteral("My CV & Documents"));
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Nice"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        // The key is absent from the body instead of holding an empty string.
        QVERIFY(!lastPut().contains("title"));
        // The export suggests the title as typed: nothing but the format.
        f->chooseNextFile(std::nullopt);
        editor()->pdfButton()->click();
        QVERIFY(waitUntil([&] { return !f->fileRequests().empty(); }));
        QCOMPARE(f->fileRequests().back().suggestedName, QStringLiteral(".pdf"));
    }

    void movingAnEntryUpShowsItsValuesInTheirNewPlace()
    {
        openCv(bj::object{{"experience", bj::array{bj::object{{"title", "First"}}, bj::object{{"title", "Second"}}}}});
        QWidget *second = entry(QStringLiteral("experience"), 1);
        QVERIFY(second);
        second->findChild<kit::IconButton *>(QStringLiteral("cvUp"))->click();
        // Cards are looked up by position again after the move, because their names go with the
        // place and not with the entry. The pointer taken before the click is not used any more
        // for that reason.
        const auto titleAt = [&](int i) {
            auto *card = editor()->editContent()->findChild<QWidget *>(QStringLiteral("cvEntry_experience_%1").arg(i));
            return card->findChild<kit::TextField *>(QStringLiteral("cvField_title"))->lineEdit()->text();
        };
        // Compared without waiting: the form shows the new order as soon as the click returns,
        // before the save.
        QCOMPARE(titleAt(0), QStringLiteral("Second"));
        QCOMPARE(titleAt(1), QStringLiteral("First"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(lastPut().at("data").at("experience").at(0).at("title").as_string(), "Second");
    }

    void anUntitledEntryStaysMarkedAndIsNeverSent()
    {
        // Adding an entry counts as an edit, so a save follows although nothing was typed. The
        // entry has no title yet, so that save sends an empty projects array while the form keeps
        // the card for the user to go on with.
        openCv();
        editor()->editContent()->findChild<QPushButton *>(QStringLiteral("cvAdd_projects"))->click();
        auto *card = editor()->editContent()->findChild<QWidget *>(QStringLiteral("cvEntry_projects_0"));
        QVERIFY(card);
        // isHidden() looks at the label's own flag. isVisible() would also depend on its parents
        // and on the window being shown.
        QVERIFY(!card->findChild<QLabel *>(QStringLiteral("cvUntitled"))->isHidden());
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(lastPut().at("data").at("projects").as_array().size(), std::size_t(0));
        QVERIFY(editor()->editContent()->findChild<QWidget *>(QStringLiteral("cvEntry_projects_0")));
    }

    void theChoiceShownForAMissingLevelIsWrittenWhenPicked()
    {
        // The stored level is empty, yet a combo box has to show something and shows its first
        // choice, A1. The user sees a value that the document does not have.
        openCv(bj::object{{"languages", bj::array{bj::object{{"language", "German"}, {"level", ""}}}}});
        QWidget *card = entry(QStringLiteral("languages"), 0);
        QVERIFY(card);
        auto *menu = card->findChild<QComboBox *>(QStringLiteral("cvField_level"));
        QCOMPARE(menu->currentData().toString(), QStringLiteral("A1"));
        menu->setCurrentIndex(0);
        // The index is already 0, so setCurrentIndex changes nothing and no index change is
        // signalled. Picking the item already shown gives just activated(), which Qt does not emit
        // for changes made by code, so the test emits it. An editor that listened to
        // currentIndexChanged would miss this choice.
        Q_EMIT menu->activated(0);
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved && puts() == 1; }));
        QCOMPARE(lastPut().at("data").at("languages").at(0).at("level").as_string(), "A1");
    }

    void aStoredOneFlagSurvivesAnUnrelatedEdit()
    {
        // The flags are stored as the number 1 and not as true. The save sends them back as real
        // booleans, which as_bool() insists on: it throws for a number.
        openCv(bj::object{{"references_on_request", 1}, {"education", bj::array{bj::object{{"degree", "MSc"}, {"current", 1}}}}});
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Nice"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(lastPut().at("data").at("references_on_request").as_bool(), true);
        QCOMPARE(lastPut().at("data").at("education").at(0).at("current").as_bool(), true);
    }

    void quittingSendsTheLastEditsBeforeTheEngineStops()
    {
        openCv();
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvIdentity_email")), QStringLiteral("a@b.c"));
        // Gives finishAll something to wait for. With an immediate answer the test could pass even
        // if the wait ended without looking at the PUT.
        delayPuts(200ms);
        bool finished = false;
        async::spawn(QStringLiteral("quit"), [&]() -> QCoro::Task<> {
            // The same object the application uses to finish writes before it goes. The 5 s limit
            // is far above the 200 ms answer, so running out of time cannot be what ends the wait.
            const std::shared_ptr<kit::LastWrites> writes = f->container->read(kit::lastWritesProvider);
            QCoro::Task<> finishing = writes->finishAll(5s);
            co_await std::move(finishing);
            finished = true;
        });
        QVERIFY(waitUntil([&] { return finished; }));
        // The PUT was answered before the wait ended: the engine could stop now.
        QCOMPARE(f->cvs().documents().front().data.at("identity").at("email").as_string(), "a@b.c");
        QCOMPARE(editor()->saveState(), CvSaveState::saved);
    }

    // A save that failed goes again once the network is back, and the editor says
    // "Unsaved changes" until one succeeds.
    void aFailedSaveGoesAgainWhenTheNetworkIsBack()
    {
        openCv();
        failNextPut();
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        // Both conditions are needed: the state is dirty from the first key on, and the PUT is
        // counted before its failure is known.
        QVERIFY(waitUntil([&] { return puts() == 1 && editor()->saveState() == CvSaveState::dirty; }));
        QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Unsaved changes"));
        auto connectivity = f->container->notifier(engine::connectivityProvider);
        engine::ConnectivityStatus status;
        status.loaded = true;
        status.state = engine::NetState::offline;
        connectivity->replace(status);
        // Longer than the 60 ms autosave, so this shows two things: a failed save is not repeated
        // on the timer, and going offline does not send it either. The change to online below is
        // what does.
        QTest::qWait(100);
        QCOMPARE(puts(), 1);
        QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Unsaved changes"));
        status.state = engine::NetState::online;
        connectivity->replace(status);
        QVERIFY(waitUntil([&] { return puts() == 2 && editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(lastPut().at("data").at("identity").at("city").as_string(), "Lyon");
    }

    // The engine going takes the editor away with its page: what it had not sent is kept and
    // sent once the engine is back, and the CV opened again shows it.
    void editsLeftWhenTheEngineWentAreSentWhenItIsBack()
    {
        openCv();
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvIdentity_phone")), QStringLiteral("0102"));
        // A QPointer turns null when the editor is deleted, which makes its end something the test
        // can wait for.
        QPointer<CvEditor> gone = editor();
        f->engineGone();
        QVERIFY(waitUntil([&] { return !gone; }));
        QCOMPARE(puts(), 0);
        // The edit has outlived its editor: it is held by the last writes of the container, where
        // quitting and the return of the engine find it.
        QVERIFY(f->container->read(kit::lastWritesProvider)->anyUnsent());
        f->engineBackAndSignIn();
        // The PUT leaves before the test shows the CV page again, so it does not depend on an
        // editor being opened.
        QVERIFY(waitUntil([&] { return puts() == 1; }));
        QCOMPARE(lastPut().at("data").at("identity").at("phone").as_string(), "0102");
        // The double has the body before the answer is handled here, so the edit still counts as
        // unsent for a moment after the PUT is seen.
        QVERIFY(waitUntil([&] { return !f->container->read(kit::lastWritesProvider)->anyUnsent(); }));
        QVERIFY(f->show(kit::locations::cvDocuments()));
        QVERIFY(waitUntil([&] { return screen() && screen()->findChild<QWidget *>(QStringLiteral("CvDocumentCard")); }));
        screen()->findChild<QWidget *>(QStringLiteral("CvDocumentCard"))->findChildren<kit::IconButton *>().at(0)->click();
        QVERIFY(waitUntil([&] { return line(QStringLiteral("cvIdentity_phone")) && line(QStringLiteral("cvIdentity_phone"))->text() == QStringLiteral("0102"); }));
    }

    // A CV opened again while the edits its last editor left have not gone yet: they go
    // first, and the editor starts from them.
    void aCvOpenedAgainSendsWhatItsLastEditorLeftFirst()
    {
        openCv();
        CvEditor::setAutosaveDelay(60s);
        // The page left is not kept: the editor goes with it.
        f->container->setKeepUnwatchedFor(0ms);
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Oran"));
        // Two PUTs are expected to fail before the CV is opened again, so that the edit is still
        // unsent by then. The third is the one that must get through.
        failNextPut(2);
        QPointer<CvEditor> gone = editor();
        kit::goTo(*f->container, kit::locations::help());
        QVERIFY(waitUntil([&] { return !gone && puts() == 2; }));
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QVERIFY(f->container->read(kit::lastWritesProvider)->anyUnsent());
        QVERIFY(f->show(kit::locations::cvDocuments()));
        // The third PUT leaves when the CV page is shown, before a card is clicked. The document
        // is read for the editor after that, so it already holds "Oran".
        QVERIFY(waitUntil([&] { return puts() == 3; }));
        QCOMPARE(lastPut().at("data").at("identity").at("city").as_string(), "Oran");
        QVERIFY(waitUntil([&] { return screen() && screen()->findChild<QWidget *>(QStringLiteral("CvDocumentCard")); }));
        screen()->findChild<QWidget *>(QStringLiteral("CvDocumentCard"))->findChildren<kit::IconButton *>().at(0)->click();
        QVERIFY(waitUntil([&] { return line(QStringLiteral("cvIdentity_city")) && line(QStringLiteral("cvIdentity_city"))->text() == QStringLiteral("Oran"); }));
        QCOMPARE(editor()->saveState(), CvSaveState::saved);
        QVERIFY(!f->container->read(kit::lastWritesProvider)->anyUnsent());
    }

    // How each save ends is said to readers; typing itself says nothing.
    void eachSaveOutcomeIsAnnounced()
    {
        openCv();
        // Made once the CV is open, so what was announced while opening does not count.
        testing::A11yEvents said;
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        // Checked right after the last key, before the autosave is due: the label already says
        // "Unsaved changes", but it is not spoken while the user types.
        QCOMPARE(said.announcements(), QStringList{});
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(said.announcements(), QStringList{QStringLiteral("Saved")});
        said.clear();
        failNextPut();
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral(" 2"));
        QVERIFY(waitUntil([&] { return puts() == 2 && editor()->saveState() == CvSaveState::dirty; }));
        // Asks for this text among the announcements and not for an exact list, since a failed
        // save also shows a message that may be spoken.
        QVERIFY2(said.announcements().contains(QStringLiteral("Unsaved changes")), qPrintable(said.announcements().join(QLatin1Char('|'))));
    }

    // Quitting with edits the engine has not taken asks first, as an editor does.
    void quittingWithUnsavedEditsAsksFirst_data()
    {
        // The answer is the result code the dialog ends with. putsAfter counts attempts and not
        // successes: in the last row the save is tried once, fails, and the application stays
        // open.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<int>("putsAfter");
        QTest::newRow("cancel") << int(QDialog::Rejected) << false << false << 0;
        QTest::newRow("quit without saving") << kit::ConfirmDialog::kAlternative << false << true << 0;
        QTest::newRow("save and quit") << int(QDialog::Accepted) << false << true << 1;
        QTest::newRow("save and quit, the save fails") << int(QDialog::Accepted) << true << false << 1;
    }
    void quittingWithUnsavedEditsAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, quits);
        QFETCH(int, putsAfter);
        openCv();
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvIdentity_email")), QStringLiteral("a@b.c"));
        if (saveFails)
            failNextPut();
        QStringList buttons;
        bool startsOnSave = false;
        // The answer has to be in place before the quit starts, because the dialog opens in the
        // middle of it and the quit waits for its result.
        f->answerNextDialog([&](QDialog *dialog) {
            auto *ask = qobject_cast<kit::ConfirmDialog *>(dialog);
            QVERIFY(ask);
            buttons = QStringList{ask->alternativeButton()->text(), ask->cancelButton()->text(), ask->confirmButton()->text()};
            // Return saves: the keyboard never starts on the way that drops the edits.
            startsOnSave = ask->focusWidget() == ask->confirmButton() && ask->confirmButton()->isDefault();
            // Ends the dialog with the code its button would give, so one test covers the three
            // ways out. The button texts and the focus were noted before, since the dialog may be
            // gone afterwards.
            dialog->done(answer);
        });
        QVERIFY(quitAsUserAndWait());
        QCOMPARE(buttons, (QStringList{"Quit without saving", "Cancel", "Save and quit"}));
        QVERIFY(startsOnSave);
        QCOMPARE(f->windowManager->destroyed, quits ? 1 : 0);
        QCOMPARE(puts(), putsAfter);
        // The store is checked just where the save succeeded. Both other outcomes leave the
        // document as it was.
        if (putsAfter == 1 && !saveFails)
            QCOMPARE(f->cvs().documents().front().data.at("identity").at("email").as_string(), "a@b.c");
        if (!quits) {
            // Still open with its edits, and asked about again at the next quit.
            QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Unsaved changes"));
            QVERIFY(f->container->read(kit::lastWritesProvider)->anyUnsent());
        }
    }

    void theQuitQuestionSpeaksFrench()
    {
        openCv();
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvIdentity_email")), QStringLiteral("a@b.c"));
        // Switched while the editor is open and its label is already in English, so the last check
        // proves that the label follows the language. The question gets its texts when it opens,
        // after the switch.
        text::Localization::instance().setLanguage(text::Language::French);
        QStringList buttons;
        f->answerNextDialog([&](QDialog *dialog) {
            auto *ask = static_cast<kit::ConfirmDialog *>(dialog);
            buttons = QStringList{ask->alternativeButton()->text(), ask->cancelButton()->text(), ask->confirmButton()->text()};
            // Cancelling keeps the editor open, so its label can still be read.
            dialog->reject();
        });
        QVERIFY(quitAsUserAndWait());
        QCOMPARE(buttons, (QStringList{"Quitter sans enregistrer", "Annuler", "Enregistrer et quitter"}));
        QCOMPARE(editor()->saveStateLabel()->text(), QStringLiteral("Modifications non enregistrées"));
    }

    void quittingWithEverythingSavedAsksNothing()
    {
        openCv();
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QVERIFY(quitAsUserAndWait());
        // No dialog was answered because none opened: edits that have been saved must not hold a
        // quit up.
        QVERIFY(f->dialogs.answered().isEmpty());
        QCOMPARE(f->windowManager->destroyed, 1);
    }

    // 200 entries: the first frame has the fields of what is in view, the rest come as they
    // come near it; every widget made in its final parent, styled once.
    void aLongCvIsMadeAsItComesIntoView()
    {
        // Created before the CV is opened, so it counts the widgets of the form from their very
        // first style change.
        StyleChanges styled;
        openCv(bigCv());
        CvEditForm *form = editor()->editForm();
        QCOMPARE(form->entryCount(), 200);
        // Ten sections of twenty make 200 entries, and fewer than 40 may have fields at first. The
        // bound is loose on purpose: how many fit the view depends on fonts and on the window
        // size.
        QVERIFY2(form->builtEntryCount() < 40, qPrintable(QString::number(form->builtEntryCount())));
        // An entry out of view holds its room, and has no widget until it comes near.
        const QString lastSection = QLatin1String(cvSections().back().key);
        CvSectionEditor *section = form->section(lastSection);
        QCOMPARE(section->entryCount(), 20);
        QVERIFY(!section->entryCard(19));
        // The room held for entries without widgets keeps the scroll bar's range and the positions
        // below them meaningful. entry() and the jump to the end both depend on it.
        QVERIFY(section->entryRect(19).height() > 0);
        QVERIFY(section->entryRect(19).top() > section->entryRect(18).bottom());
        // A jump straight to the end, which passes over the middle. The check that fewer than 200
        // are built shows that the entries passed over were not made on the way.
        editScroll()->verticalScrollBar()->setValue(editScroll()->verticalScrollBar()->maximum());
        QVERIFY(waitUntil([&] { return section->isBuilt(19); }));
        QVERIFY(form->builtEntryCount() < 200);
        auto *last = section->entryCard(19);
        const auto *titleField =
            last->findChild<kit::TextField *>(QStringLiteral("cvField_") + QLatin1String(cvSections().back().titleField));
        QCOMPARE(titleField->lineEdit()->text(), lastSection + QStringLiteral(" 19"));
        // (The scroll bars and their boxes a text area makes for itself are Qt's own affair.)
        QStringList twice;
        for (const auto &[object, count] : styled.counts) {
            // The counter records widgets alone and drops them when they are destroyed, so the
            // cast holds for each key.
            auto *widget = static_cast<QWidget *>(object);
            // A second style change means that a widget was made first and then moved under
            // another parent, which costs time on a long form. The form itself and what lies
            // outside it are left out.
            if (count > 1 && widget != form && form->isAncestorOf(widget) && !widget->objectName().startsWith(QLatin1String("qt_"))
                && !qobject_cast<QScrollBar *>(widget))
                twice << widget->objectName() + QStringLiteral("/") + QString::fromLatin1(widget->metaObject()->className());
        }
        QVERIFY2(twice.isEmpty(), qPrintable(twice.mid(0, 12).join(QStringLiteral(", "))));
    }

    // Tab and Shift+Tab go through the entries in reading order, those whose fields are not
    // made yet included: reached, an entry gets its fields and the focus goes into them.
    void tabGoesThroughEveryEntryInReadingOrder()
    {
        openCv(bigCv());
        // Qt reports no focus widget while no window of the application is active, so without this
        // the key presses below would have no target.
        f->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->window));
        CvSectionEditor *skills = editor()->editForm()->section(QStringLiteral("skills"));
        // The entry must start without fields, or reaching it with Tab would not show that Tab
        // gets them made.
        QVERIFY(!skills->isBuilt(5));
        // The Add button stands before the first entry in the tab order, so the first Tab lands in
        // entry 0.
        skills->addButton()->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // An entry has several stops, and one already reached is not listed twice. With n stops
        // each, entry 5 is reached at press 5n + 1, so 32 presses are enough for up to six stops
        // per entry.
        for (int i = 0; i < 8 * 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (!reached.contains(focusedEntry()))
                reached << focusedEntry();
        }
        QCOMPARE(reached.mid(0, 6), (QStringList{"cvEntry_skills_0", "cvEntry_skills_1", "cvEntry_skills_2", "cvEntry_skills_3",
                                                 "cvEntry_skills_4", "cvEntry_skills_5"}));
        QVERIFY(skills->isBuilt(5));
        // Back from the next section's Add into the last skill, at its last field.
        CvSectionEditor *projects = editor()->editForm()->section(QStringLiteral("projects"));
        projects->addButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedEntry(), QStringLiteral("cvEntry_skills_19"));
        // Going backwards enters an entry at its end. Entry 19 was far from the view, so its
        // fields had to be made before the last of them could take the focus.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cvField_level"));
    }

    // Typing while the entries further down are still being made: nothing is lost or out of
    // order, and the save sends every entry, made or not.
    void aSaveSendsEveryEntryWhileTheRestIsStillBeingMade()
    {
        openCv(bigCv());
        CvEditor::setAutosaveDelay(60s);
        type(line(QStringLiteral("cvTitle")), QStringLiteral(" A"));
        // Scrolling between the keys starts new entries being made while the title is edited. A
        // form built again at that point would lose the cursor or the text, and "Dev CV ABCD"
        // would come out broken.
        editScroll()->verticalScrollBar()->setValue(editScroll()->verticalScrollBar()->maximum() / 2);
        QTest::keyClicks(line(QStringLiteral("cvTitle")), QStringLiteral("BC"));
        editScroll()->verticalScrollBar()->setValue(editScroll()->verticalScrollBar()->maximum());
        QTest::keyClicks(line(QStringLiteral("cvTitle")), QStringLiteral("D"));
        // Some entries must still be without fields when the save is asked for. Otherwise the test
        // would not show that the body comes from the document instead of from the widgets.
        QVERIFY(editor()->editForm()->builtEntryCount() < 200);
        editor()->saveButton()->click();
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        QCOMPARE(lastPut().at("title").as_string(), "Dev CV ABCD");
        // Copied, because lastPut() returns a temporary that is gone at the end of the line.
        const bj::object data = lastPut().at("data").as_object();
        for (const CvSectionSpec &section : cvSections()) {
            const bj::array &entries = data.at(section.key).as_array();
            QCOMPARE(int(entries.size()), 20);
            for (int i = 0; i < 20; ++i)
                QCOMPARE(entries.at(std::size_t(i)).at(section.titleField).as_string(),
                         bj::string(std::string(section.key) + " " + std::to_string(i)));
        }
    }

    void theTabsShowTheLastSavedState()
    {
        openCv(bj::object{{"summary", "Ten years of Qt."}});
        QCOMPARE(editor()->tabs()->count(), 5);
        QCOMPARE(editor()->tabs()->tabBar()->tabText(4), QStringLiteral("Tailor for an opportunity"));
        QWidget *preview = showTab(1);
        QVERIFY(preview);
        auto *text = preview->findChild<QTextEdit *>(QStringLiteral("cvPreviewText"));
        QVERIFY(text->toPlainText().contains(QStringLiteral("Ten years of Qt.")));
        QVERIFY(text->isReadOnly());
        // A save refreshes the preview in place.
        editor()->tabs()->selectTab(0);
        type(line(QStringLiteral("cvIdentity_full_name")), QStringLiteral("Ada Lovelace"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        // Shown a second time, the tab may still hold the text from before the save for a moment.
        // The new name is therefore awaited and not compared at once.
        preview = showTab(1);
        QVERIFY(waitUntil([&] {
            return preview->findChild<QTextEdit *>(QStringLiteral("cvPreviewText"))->toPlainText().contains(QStringLiteral("Ada Lovelace"));
        }));
    }

    void qualityShowsScoresAndIssues_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("scores");
        QTest::addColumn<QStringList>("severities");
        // Missing indicators are shown as 0% instead of leaving a gap, and with no issues a label
        // says so in place of the list.
        QTest::newRow("no indicators") << QByteArray("{}") << QStringList{"0%", "0%", "0%"} << QStringList{};
        // Scores are cut and not rounded, so 72.8 gives 72%, and one above 100 is shown as it
        // came. An issue without a severity is a "Tip", and the issues keep the engine's order.
        QTest::newRow("issues in order")
            << QByteArray(R"({"indicators":{"completeness":72.8,"clarity":100,"ats_readability":140},)"
                          R"("issues":[{"severity":"error","message":"a"},{"severity":"warning","message":"b"},{"message":"c"}]})")
            << QStringList{"72%", "100%", "140%"} << QStringList{"Important", "To fix", "Tip"};
    }
    void qualityShowsScoresAndIssues()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, scores);
        QFETCH(QStringList, severities);
        // Set before the CV is opened, so that the first read of the Quality tab gets it.
        f->cvs().qualityOverride = bj::parse(answer.constData());
        openCv();
        QWidget *quality = showTab(2);
        QVERIFY(quality);
        QCOMPARE(labelTexts(quality, QStringLiteral("cvScore")), scores);
        QCOMPARE(labelTexts(quality, QStringLiteral("cvIssueSeverity")), severities);
        QCOMPARE(bool(quality->findChild<QLabel *>(QStringLiteral("cvNoIssue"))), severities.isEmpty());
    }

    void onlyOlderVersionsOfferCompareAndRestore()
    {
        // Version 3 is the current one, so version 2 alone can be compared or restored, and the
        // repeated 3 offers neither. Origins are matched by exact case: "manual" is a manual edit,
        // "Manual" falls under other origins. An integrity_ok of 0 gives the warning, while a
        // missing one does not. Version 2 has no date and shows a dash.
        f->cvs().versionsOverride = bj::parse(R"([{"version":3,"origin":"manual","created_at":"2026-03-01T10:00:00Z"},
            {"version":2,"origin":"restored_from_1","diff_summary":"summary changed","integrity_ok":0},
            {"version":3,"origin":"Manual"}])");
        // The "before" value is an object with one empty field: its texts are shown without the
        // empty one, leaving "word". The second section has additions, a removal and a new order,
        // each of which gets its own line.
        f->cvs().comparisonOverride = bj::parse(R"({"sections":[{"section":"summary","before":{"x":"word","y":""},"after":"new"},
            {"section":"skills","added":["Rust"],"removed":["Perl"],"reordered":true}]})");
        openCv();
        QWidget *versions = showTab(3);
        QVERIFY(versions);
        QCOMPARE(versions->findChildren<QPushButton *>(QStringLiteral("cvCompare")).size(), 1);
        QCOMPARE(versions->findChildren<QPushButton *>(QStringLiteral("cvRestore")).size(), 1);
        QVERIFY(versionButton(versions, 2, QStringLiteral("cvCompare")));
        const QStringList titles = labelTexts(versions, QStringLiteral("cvVersionTitle"));
        QCOMPARE(titles, (QStringList{"Version 3 · Manual edit", "Version 2 · Restored version", "Version 3 · Other origin"}));
        const QStringList details = labelTexts(versions, QStringLiteral("cvVersionDetails"));
        QVERIFY(details.at(1).startsWith(QStringLiteral("— · summary changed · This version contains items that are not in the original CV")));
        QVERIFY(!details.at(0).contains(QStringLiteral("original CV")));

        versionButton(versions, 2, QStringLiteral("cvCompare"))->click();
        CvCompareDialog *dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = f->window->findChild<CvCompareDialog *>()) != nullptr; }));
        const auto asked = f->received("GET", kPut + QStringLiteral("/compare"));
        QCOMPARE(asked.size(), 1);
        // The older version goes in as a and the current one as b, which gives "Before" and
        // "After" in the dialog their meaning. Swapped, the additions would read as removals.
        QCOMPARE(asked.at(0).query.queryItemValue(QStringLiteral("a")), QStringLiteral("2"));
        QCOMPARE(asked.at(0).query.queryItemValue(QStringLiteral("b")), QStringLiteral("3"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Version 2 → Version 3"));
        QCOMPARE(dialog->shownLines(), (QStringList{"Professional summary", "Before: word", "After: new", "Skills", "Added: Rust",
                                                    "Removed: Perl", "Order changed"}));
        dialog->closeButton()->click();
    }

    void restoringDropsUnsavedEditsAndReadsTheDocumentAgain()
    {
        openCv(bj::object{{"summary", "First"}});
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        // This save makes the first version an older one, which is what gives it a Restore button.
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved && puts() == 1; }));
        CvEditor::setAutosaveDelay(60s);
        // The new project and the longer city stay unsent behind the 60 s delay. They are the
        // edits that the restore has to drop.
        editor()->editContent()->findChild<QPushButton *>(QStringLiteral("cvAdd_projects"))->click();
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral(" sud"));
        // Taken before the restore, so that a higher count later proves a new read and not the one
        // made at opening.
        const int reads = f->count("GET", kPut);
        QWidget *versions = showTab(3);
        QVERIFY(versions);
        versionButton(versions, 1, QStringLiteral("cvRestore"))->click();
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->text() == QStringLiteral("Version restored"); }));
        QCOMPARE(f->count("POST", kPut + QStringLiteral("/versions/1/restore")), 1);
        // The read again leaves once the restore is told; the double hears it a moment later.
        QVERIFY(waitUntil([&] { return f->count("GET", kPut) > reads; }));
        // Still the first save: the edits were dropped and not sent before or after the restore,
        // where they would have covered the restored version.
        QCOMPARE(puts(), 1);
        QCOMPARE(editor()->saveState(), CvSaveState::saved);
        editor()->tabs()->selectTab(0);
        // The first version had a summary and no identity, so an empty city shows that the form
        // was filled from it.
        QVERIFY(waitUntil([&] { return line(QStringLiteral("cvIdentity_city")) && line(QStringLiteral("cvIdentity_city"))->text().isEmpty(); }));
        // The untitled project was never sent and is gone with the reload.
        QVERIFY(!editor()->editContent()->findChild<QWidget *>(QStringLiteral("cvEntry_projects_0")));
    }

    void aRestoreDuringASaveLeavesTheRestoredVersionCurrent()
    {
        openCv(bj::object{{"summary", "First"}});
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("Lyon"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved; }));
        // Keeps the second save in flight while the history tab loads and Restore is clicked.
        delayPuts(400ms);
        type(line(QStringLiteral("cvIdentity_city")), QStringLiteral("-Est"));
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saving; }));
        QWidget *versions = showTab(3);
        QVERIFY(versions);
        auto *restore = versionButton(versions, 1, QStringLiteral("cvRestore"));
        QVERIFY(restore);
        restore->click();
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->text() == QStringLiteral("Version restored"); }, 5000));
        const auto &document = f->cvs().documents().front();
        // The restored version must be the newest. Had the restore overtaken the open PUT, that
        // PUT would have been applied last and "Lyon-Est" would be current.
        QVERIFY(document.versions.back().origin.startsWith(QStringLiteral("restored_from_1")));
        QVERIFY(!document.data.contains("identity"));
        // Gives a leftover save time to appear: 200 ms is more than the autosave delay. The two
        // PUTs are the one for "Lyon" and the one for "Lyon-Est".
        QTest::qWait(200);
        QCOMPARE(puts(), 2);
        QCOMPARE(editor()->saveState(), CvSaveState::saved);
    }

    void tailoringOffersSavedOpportunitiesAndOpensTheResult()
    {
        // The targets are the saved items; one of them keeps an opportunity without an id.
        auto &tracking = f->server->data<enginedouble::TrackingDouble>();
        auto &search = f->server->data<enginedouble::SearchDouble>();
        tracking.seedFrom(search);
        tracking.setSavedKeys(QStringLiteral("saved-3"), bj::object{{"opportunity", bj::object{{"title", "Sans identifiant"}}}});
        // Taken from the double, so the request can be compared with the opportunity behind the
        // second item of the menu.
        const std::string second(tracking.savedRecord(QStringLiteral("saved-2"))->at("opportunity").at("id").as_string());
        openCv();
        QWidget *tab = showTab(4);
        QVERIFY(tab);
        auto *tailor = static_cast<TailorCvTab *>(tab);
        QCOMPARE(tailor->targetMenu()->count(), 2); // the saved item without an opportunity id is not offered
        QVERIFY(!tailor->tailorButton()->isEnabled());
        // Keeps the request open long enough to see the button disabled, which stops a second
        // click from making another CV.
        f->server->setDelay("POST", QString::fromLatin1(enginedouble::kApiPrefix) + QStringLiteral("/cv/documents/{id}/tailor"), 200ms);
        tailor->targetMenu()->setCurrentIndex(1);
        // Emitted by hand for the same reason as with the language level: setting the index from
        // code is not a user's choice.
        Q_EMIT tailor->targetMenu()->activated(1);
        QVERIFY(tailor->tailorButton()->isEnabled());
        tailor->tailorButton()->click();
        QVERIFY(!tailor->tailorButton()->isEnabled());
        QVERIFY(waitUntil([&] { return tailor->resultPanel() != nullptr; }));
        QVERIFY(tailor->tailorButton()->isEnabled());
        QCOMPARE(f->bodies("POST", kPut + QStringLiteral("/tailor")).back().at("opportunity_id").as_string(), second);
        QCOMPARE(snackbar()->text(), QStringLiteral("Tailored CV created"));
        QCOMPARE(tailor->resultPanel()->findChildren<kit::Chip *>().size(), 3);
        QVERIFY(!tailor->resultPanel()->findChild<QLabel *>(QStringLiteral("cvIntegrityWarning")));
        tailor->resultPanel()->findChild<QPushButton *>(QStringLiteral("cvOpenTailored"))->click();
        // An editor is already there with cv-1, so the wait has to look at the document id and at
        // the content, not just at the editor.
        QVERIFY(waitUntil([&] { return editor() && editor()->documentId() == QStringLiteral("cv-2") && editor()->editContent(); }));
    }

    void tailoringReportsWhatTheEngineSaid_data()
    {
        // The engine may give the flag as a boolean or as a number: false and 0 both warn, 1 does
        // not, and neither does a missing report. Each unmet requirement gets a chip, and a report
        // without that list gives none.
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<int>("chips");
        QTest::newRow("no report") << QByteArray("null") << false << 0;
        QTest::newRow("integrity false") << QByteArray(R"({"integrity_ok":false})") << true << 0;
        QTest::newRow("integrity 0") << QByteArray(R"({"integrity_ok":0,"unmet_requirements":["Go"]})") << true << 1;
        QTest::newRow("integrity 1") << QByteArray(R"({"integrity_ok":1})") << false << 0;
    }
    void tailoringReportsWhatTheEngineSaid()
    {
        QFETCH(QByteArray, report);
        QFETCH(bool, warning);
        QFETCH(int, chips);
        f->cvs().tailorReportOverride = bj::parse(report.constData());
        openCv();
        auto *tailor = static_cast<TailorCvTab *>(showTab(4));
        QVERIFY(tailor);
        tailor->targetMenu()->setCurrentIndex(0);
        Q_EMIT tailor->targetMenu()->activated(0);
        tailor->tailorButton()->click();
        QVERIFY(waitUntil([&] { return tailor->resultPanel() != nullptr; }));
        QCOMPARE(bool(tailor->resultPanel()->findChild<QLabel *>(QStringLiteral("cvIntegrityWarning"))), warning);
        QCOMPARE(int(tailor->resultPanel()->findChildren<kit::Chip *>().size()), chips);
        // The tailored CV can be opened in every row, with a warning or without a report: the
        // report informs the user and does not hold the result back.
        QVERIFY(tailor->resultPanel()->findChild<QPushButton *>(QStringLiteral("cvOpenTailored")));
    }
};

// Makes the application object and runs the slots of the class. The include after it brings in
// what moc generates, which is needed here because the Q_OBJECT class is declared in a source file
// and not in a header.
QTEST_MAIN(TestCvEditor)
#include "tst_cv_editor.moc"
