// Each change "My profile" sends made to fail once, in French: the catalogue's text in the
// snackbar, the cards still showing the profile as it was read, and what was typed (into the
// record form or the skill field) there again.
#include "profile/links_locations_card.h"
#include "profile/profile_cards.h"
#include "profile/record_form.h"
#include "profile/skill_input.h"
#include "profile/skills_languages_card.h"

#include "kit/widgets/chip.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"

#include "failed_calls.h"
#include "profile_fixture.h"

#include <QLineEdit>

using namespace tsy;
using namespace tsy::profile;
using testing::Fault;
using testing::ProfileScreenFixture;
using testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// The action a row performs. The test switches on it twice, first to do the action and then to
// look for what was typed, so a new value needs a case in the first switch, and in the second if
// it involves typing.
enum class Step { addItem, editItem, deleteItem, editOrganisation, deleteOrganisation, editGeneral, addSkill, markSkill, deleteLanguage,
                  deleteLink, removePlace };

// Addresses with "\/": a "//" in a raw string of several lines ends moc's reading of the file.
const char kProfile[] = R"({"general":{"full_name":"Awa Ndiaye","country_code":"CM"},
  "experiences":[{"id":"exp 1","job_title":"Analyst","employer":"Acme","start_date":"2020-03","is_current":true}],
  "organization":{"name":"Coop Sud","org_type":"cooperative","sector":"Farming"},
  "skills":[{"name":"Go","level":3},{"name":"SQL","level":2}],
  "languages":[{"language_code":"fr","cefr_level":"C1"},{"language_code":"en"}],
  "links":[{"kind":"github","url":"https:\/\/x"},{"kind":"website","url":"https:\/\/y"}],
  "preferred_locations":[{"country_code":"CM"},{"region_label":"Douala"}],
  "onboarding_completed":1})";

} // namespace

// Lets a Step be stored in the test's data table and fetched again. It specialises a Qt template,
// so it has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Step)

class TestProfileFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<ProfileScreenFixture> f;

    // Asked of the fixture at each use instead of being kept in a member. It can be null while no
    // page is shown, which the first wait of the test allows for.
    ProfilePage *page() { return f->shown(); }
    // What every card shows: the profile as the person sees it.
    QStringList shown()
    {
        // The parts are appended in a fixed order, so two snapshots can be compared as plain
        // lists. Chips give their labels, link rows their titles, and the languages only their
        // number.
        QStringList all = testing::labelsIn(page()->listCard(QStringLiteral("experiences")));
        all << testing::labelsIn(page()->organisation()) << testing::labelsIn(page()->generalInfo());
        for (auto *chip : page()->skillsLanguages()->skillChips())
            all << chip->label();
        all << QString::number(page()->skillsLanguages()->languageRows().size());
        for (auto *row : page()->linksLocations()->linkRows())
            all << row->title();
        for (auto *chip : page()->linksLocations()->locationChips())
            all << chip->label();
        return all;
    }
    // The cast is unchecked, so the dialog has to be a record form. The line edit carries the same
    // object name as its key and sits inside the field's widget. The result is null when the form
    // has no such field or the field is not a line edit.
    QLineEdit *formLine(QDialog *d, const char *key)
    {
        auto *form = static_cast<RecordFormDialog *>(d);
        QWidget *field = form->fieldWidget(QString::fromLatin1(key));
        return field ? field->findChild<QLineEdit *>(QString::fromLatin1(key)) : nullptr;
    }
    // The next record form gets `typed` into `key` and is saved.
    void typeIntoNextForm(const char *key, QString typed)
    {
        // Has to be called before the click that opens the form, because it only registers the
        // answer. The text is captured by value since the answer runs after this function has
        // returned.
        f->answerNextDialog([this, key, typed](QDialog *d) {
            QLineEdit *line = formLine(d, key);
            QVERIFY(line);
            line->setText(typed);
            static_cast<RecordFormDialog *>(d)->saveButton()->click();
        });
    }
    // The next record form's text in `key`, read and the form cancelled.
    void readNextForm(const char *key, QString *into)
    {
        // The caller's string is written later, when the form opens, so it has to live until then.
        // A field that cannot be found gives a marker text instead of an empty one: the caller's
        // wait then ends at once and its comparison shows the cause.
        f->answerNextDialog([this, key, into](QDialog *d) {
            QLineEdit *line = formLine(d, key);
            *into = line ? line->text() : QStringLiteral("<no field>");
            // Cancelled rather than saved, so reading the text back sends no change.
            d->reject();
        });
    }
private Q_SLOTS:
    void initTestCase()
    {
        // Long enough that the message cannot vanish before a slow row has read it. init() removes
        // it by hand instead.
        kit::Snackbar::setDuration(60s);
        // One fixture serves all the rows, so a row must leave the stored profile as it found it.
        // A failed change does that by itself, but text left in a field would stay for the next
        // row.
        f = std::make_unique<ProfileScreenFixture>();
        f->replace(kProfile);
        // When a check fails in initTestCase, Qt Test runs none of the rows, so they can count on
        // an open page.
        QVERIFY(f->open());
        text::Localization::instance().setLanguage(text::Language::French);
    }
    void cleanupTestCase() { f.reset(); }
    // Runs before each row. With a duration of a minute, the message of the previous row would
    // still be up and could pass for this row's own. Deleting null does nothing when there is
    // none.
    void init() { delete kit::Snackbar::shownIn(f->window); }

    void aFailedChangeLeavesTheProfileAsItWas_data()
    {
        // Prepares the four columns filled below, in the order of the rows: method, path, fault
        // and step.
        testing::failedCallColumns<Step>();
        QTest::newRow("POST experience (record form)") << "POST" << "/profile/experiences" << Fault::internal << Step::addItem;
        // {id} stands in for the id of the item. The stored one is "exp 1", with a space, so it
        // cannot go into a URL as it is.
        QTest::newRow("PUT experience (record form)") << "PUT" << "/profile/experiences/{id}" << Fault::busy << Step::editItem;
        QTest::newRow("DELETE experience") << "DELETE" << "/profile/experiences/{id}" << Fault::conflict << Step::deleteItem;
        QTest::newRow("PUT organization") << "PUT" << "/profile/organization" << Fault::busy << Step::editOrganisation;
        QTest::newRow("DELETE organization") << "DELETE" << "/profile/organization" << Fault::internal << Step::deleteOrganisation;
        QTest::newRow("PUT general") << "PUT" << "/profile/general" << Fault::busy << Step::editGeneral;
        // The next row fails the same call. They differ in what follows: the typed name has to
        // come back into the field, while a pressed chip leaves nothing to give back.
        QTest::newRow("PUT skills (typed)") << "PUT" << "/profile/skills" << Fault::internal << Step::addSkill;
        QTest::newRow("PUT skills (chip)") << "PUT" << "/profile/skills" << Fault::conflict << Step::markSkill;
        QTest::newRow("PUT languages") << "PUT" << "/profile/languages" << Fault::internal << Step::deleteLanguage;
        QTest::newRow("PUT links") << "PUT" << "/profile/links" << Fault::busy << Step::deleteLink;
        QTest::newRow("PUT locations") << "PUT" << "/profile/locations" << Fault::internal << Step::removePlace;
    }
    void aFailedChangeLeavesTheProfileAsItWas()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        // Every card filled, the country names come.
        QVERIFY(waitUntil([&] {
            // Cameroun is awaited twice because CM is stored twice, as the person's country and as
            // a preferred place. A snapshot taken before both names are there would differ from
            // the later one for a reason unrelated to the failure.
            return page() && page()->linksLocations()->locationChips().size() == 2 && shown().contains(QStringLiteral("Analyst — Acme"))
                && shown().count(QStringLiteral("Cameroun")) == 2;
        }));
        const QStringList before = shown();
        // Looks the row up by its item id at each call, so the second click does not depend on a
        // pointer taken before the change.
        const auto rowOfExperience = [&] {
            return page()->listCard(QStringLiteral("experiences"))->findChild<kit::ListRow *>(QStringLiteral("item:exp 1"));
        };
        // Accepts the confirmation that deleting an experience or the organisation asks for. It is
        // registered before the click, like the answers to the forms.
        const auto confirmNext = [&] { f->answerNextDialog([](QDialog *d) { d->accept(); }); };
        QString typedBack;
        // Set once the page is filled and tied to one method and path, so the page's own reads
        // cannot use it up before the action.
        testing::failOnce(*f->server, method, path, fault);
        switch (step) {
        case Step::addItem:
            f->answerNextDialog([this](QDialog *d) {
                auto *form = static_cast<RecordFormDialog *>(d);
                QVERIFY(formLine(d, "job_title") && formLine(d, "employer"));
                formLine(d, "job_title")->setText(QStringLiteral("Comptable"));
                formLine(d, "employer")->setText(QStringLiteral("Globex"));
                // The start date is a field of its own kind and not a line edit, so formLine()
                // cannot reach it.
                auto *start = qobject_cast<DateField *>(form->fieldWidget(QStringLiteral("start_date")));
                QVERIFY(start);
                start->setValue(QStringLiteral("2021-05-01"));
                form->saveButton()->click();
            });
            page()->listCard(QStringLiteral("experiences"))->addButton()->click();
            break;
        case Step::editItem:
            typeIntoNextForm("employer", QStringLiteral("Globex"));
            // A point near the left edge is given because mouseClick would otherwise press the
            // middle of the widget.
            QTest::mouseClick(rowOfExperience(), Qt::LeftButton, {}, QPoint(20, 10));
            break;
        case Step::deleteItem:
            confirmNext();
            page()->listCard(QStringLiteral("experiences"))->findChild<kit::IconButton *>(QStringLiteral("deleteItem"))->click();
            break;
        case Step::editOrganisation:
            typeIntoNextForm("name", QStringLiteral("Coop Nord"));
            page()->organisation()->editButton()->click();
            break;
        case Step::deleteOrganisation:
            confirmNext();
            page()->organisation()->deleteButton()->click();
            break;
        case Step::editGeneral:
            typeIntoNextForm("full_name", QStringLiteral("Awa N."));
            page()->generalInfo()->editButton()->click();
            break;
        // The braces are needed: without them the later cases would jump past the initialisation
        // of field, which C++ does not allow.
        case Step::addSkill: {
            QLineEdit *field = page()->skillsLanguages()->skillInput()->field();
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("Rust"));
            QTest::keyClick(field, Qt::Key_Return);
            break;
        }
        case Step::markSkill: QTest::mouseClick(page()->skillsLanguages()->skillChips()[1], Qt::LeftButton); break;
        // No dialog answer is prepared for this step, nor for the link and the place below: these
        // deletions are sent without asking first.
        case Step::deleteLanguage:
            page()->skillsLanguages()->languageRows()[0]->findChild<kit::IconButton *>(QStringLiteral("deleteLanguage"))->click();
            break;
        case Step::deleteLink:
            page()->linksLocations()->linkRows()[0]->findChild<kit::IconButton *>(QStringLiteral("deleteLink"))->click();
            break;
        case Step::removePlace: page()->linksLocations()->locationChips()[1]->removeButton()->click(); break;
        }
        QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
        QVERIFY(!testing::engineWordsShownRaw(f->window));
        QTest::qWait(50); // a read again after a failure would land here
        // Compares the complete lists, so a card that showed the change early and did not take it
        // back is caught, as is a row that was lost or moved.
        QCOMPARE(shown(), before);

        // What was typed comes back where it was typed.
        switch (step) {
        case Step::addItem:
            // Opens the form a second time, with the failure already used up. The job title is
            // compared on behalf of the whole form.
            readNextForm("job_title", &typedBack);
            page()->listCard(QStringLiteral("experiences"))->addButton()->click();
            QVERIFY(waitUntil([&] { return !typedBack.isEmpty(); }));
            QCOMPARE(typedBack, QStringLiteral("Comptable"));
            break;
        case Step::editItem:
            readNextForm("employer", &typedBack);
            QTest::mouseClick(rowOfExperience(), Qt::LeftButton, {}, QPoint(20, 10));
            QVERIFY(waitUntil([&] { return !typedBack.isEmpty(); }));
            // The stored employer is still Acme, so Globex can only come from the refused form.
            // The organisation and the general information below work the same way, with Coop Sud
            // and Awa Ndiaye as the stored texts.
            QCOMPARE(typedBack, QStringLiteral("Globex"));
            break;
        case Step::editOrganisation:
            readNextForm("name", &typedBack);
            page()->organisation()->editButton()->click();
            QVERIFY(waitUntil([&] { return !typedBack.isEmpty(); }));
            QCOMPARE(typedBack, QStringLiteral("Coop Nord"));
            break;
        case Step::editGeneral:
            readNextForm("full_name", &typedBack);
            page()->generalInfo()->editButton()->click();
            QVERIFY(waitUntil([&] { return !typedBack.isEmpty(); }));
            QCOMPARE(typedBack, QStringLiteral("Awa N."));
            break;
        case Step::addSkill:
            QVERIFY(waitUntil([&] { return page()->skillsLanguages()->skillInput()->field()->text() == QStringLiteral("Rust"); }));
            // The fixture is shared, so the name has to be taken out before the next row starts.
            page()->skillsLanguages()->skillInput()->field()->clear();
            break;
        // The deletions and the pressed chip involve no typing, so the checks before this switch
        // are enough for them.
        default: break;
        }
    }
};

QTEST_MAIN(TestProfileFailures)
#include "tst_profile_failures.moc"
