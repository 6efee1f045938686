// Skills, languages, links and places on "My profile" against the double: the suggestions
// as typed (none for one letter, a late answer dropped), what each chip, row and menu sends
// (whole lists built from the profile read again), and what the cards show once read back.
#include "profile/links_locations_card.h"
#include "profile/skill_input.h"
#include "profile/skills_languages_card.h"

#include "kit/widgets/display.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "profile/record_form.h"
#include "profile_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using namespace tsy;
using namespace tsy::profile;
using testing::ProfileScreenFixture;
namespace json = boost::json;

namespace {

// "Go" is stored twice on purpose, with different levels and flags, so the tests can tell a change
// by name from a change by position. The number 1 and the absent keys test the normalising: the
// first entry goes back with is_primary true and level 3, the second with level null and
// is_primary false.
const char kSkills[] = R"({"skills":[{"name":"Go","is_primary":1,"level":3.0},{"name":"Go"},{"name":"SQL","level":2}]})";
// English has no level here. It shows as a level box with nothing chosen and goes back as an empty
// cefr_level, not as null or a missing key.
const char kLanguages[] = R"({"languages":[{"language_code":"fr","cefr_level":"C1"},{"language_code":"en"}]})";
// Addresses written with "\/": a "//" in a raw string would end moc's reading of this file.
// Addresses with "\/": a "//" in a raw string of several lines ends moc's reading of the file.
const char kPlaces[] = R"({"links":[{"kind":"github","url":"https:\/\/x"},{"kind":"zz","url":"https:\/\/y"},{"kind":"website","url":"https:\/\/x"}],
  "preferred_locations":[{"region_label":"Afrique centrale"},{"country_code":"CM"},{"region_label":"Afrique centrale"},
                         {"country_code":"CM","region_label":"Douala"},{"country_code":"QQ"}]})";

// Gives nullptr when no entry has that text. languages() relies on this to poll until the
// reference names have come; callers that trigger the entry directly need the label to be there
// already.
QAction *menuEntry(kit::AddFromMenuButton *button, const QString &label)
{
    for (QAction *a : button->optionsMenu()->actions())
        if (a->text() == label)
            return a;
    return nullptr;
}

// Keeps the order of the menu, so a comparison with a fixed list also checks the order of the
// entries and that there are no extra ones.
QStringList menuLabels(kit::AddFromMenuButton *button)
{
    QStringList out;
    for (QAction *a : button->optionsMenu()->actions())
        out << a->text();
    return out;
}

// Repeated labels are kept and the order is that of the chips, so two skills or places with the
// same name count as two.
QStringList chipLabels(const QList<kit::Chip *> &chips)
{
    QStringList out;
    for (auto *c : chips)
        out << c->label();
    return out;
}

} // namespace

// Tests that send something follow one path: put a stored profile in the double, open the page,
// act on a widget, wait for the PUT, compare its body, then look at the cards. After a save the
// page is asked for again through shown(), since the reload may have put another one in place of
// the pointer taken at the start.
class TestProfileLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Drives the field letter by letter and checks both the requests that leave and the list that
    // is offered. The second half changes another part of the same card, to see that a reload does
    // not disturb a text being typed.
    void suggestionsAsTyped()
    {
        ProfileScreenFixture f;
        f.replace(kSkills);
        ProfilePage *page = f.open();
        QVERIFY(page);
        SkillInput *input = page->skillsLanguages()->skillInput();
        QLineEdit *field = input->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("j"));
        // A check for zero requests would pass at once, so the test first leaves 50 ms in which a
        // wrong request could go out.
        QTest::qWait(50);
        QCOMPARE(f.count("GET", QStringLiteral("/ref/skills")), 0);
        // The answer for "ja" comes after the one for "jav": it no longer fits and is dropped.
        f.store().delaySkills(QStringLiteral("ja"), 300);
        QTest::keyClicks(field, QStringLiteral("a"));
        // The request for "ja" must have left before the "v" is typed; otherwise there would be no
        // late answer to drop.
        QTRY_COMPARE(f.count("GET", QStringLiteral("/ref/skills")), 1);
        QCOMPARE(f.received("GET", QStringLiteral("/ref/skills"))[0].query.toString(), QStringLiteral("q=ja&limit=12"));
        QTest::keyClicks(field, QStringLiteral("v"));
        QTRY_VERIFY(input->suggestions().contains(QStringLiteral("Java")));
        // 400 ms is longer than the 300 ms delay, so the answer for "ja" has had time to arrive.
        // "Jakarta EE" fits "ja" but not "jav", so finding it in the list would mean that the late
        // answer had replaced the right one.
        QTest::qWait(400);
        QVERIFY(!input->suggestions().contains(QStringLiteral("Jakarta EE")));
        QCOMPARE(input->suggestions().first(), QStringLiteral("Java"));

        // A reload of the profile (here after a chip's change) keeps the text and its suggestions.
        const QStringList offered = input->suggestions();
        // Chip 2 is SQL, stored without is_primary, so the click turns it to true. There are three
        // chips both before and after; it is the flag in the store that shows the change has been
        // made.
        page->skillsLanguages()->skillChips()[2]->click();
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/skills")), 1);
        QTRY_VERIFY(chipLabels(f.shown()->skillsLanguages()->skillChips()).size() == 3
                    && f.store().stored().at("skills").as_array()[2].as_object().at("is_primary") == json::value(true));
        QTest::qWait(50);
        // The same input object must survive the reload. This is checked before the text and the
        // suggestions, because the pointers used for those were taken before the reload.
        QCOMPARE(f.shown()->skillsLanguages()->skillInput(), input);
        QCOMPARE(field->text(), QStringLiteral("jav"));
        QCOMPARE(input->suggestions(), offered);
    }

    // The picked row types "go" in small letters and expects "Go", the suggestion's own spelling.
    // That name is stored twice already, and the skill is still added: the list sent has no check
    // for duplicates.
    void addingASkill_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pickFirst");
        QTest::addColumn<QString>("added"); // empty: nothing is sent
        QTest::newRow("Enter on spaces") << "   " << false << "";
        QTest::newRow("Enter, trimmed") << "  Rust " << false << "Rust";
        QTest::newRow("a suggestion picked") << "go" << true << "Go";
    }
    void addingASkill()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pickFirst);
        QFETCH(QString, added);
        ProfileScreenFixture f;
        f.replace(kSkills);
        ProfilePage *page = f.open();
        QVERIFY(page);
        SkillInput *input = page->skillsLanguages()->skillInput();
        // The suggestions show under the field that has the focus.
        f.window->activateWindow();
        // Without an active window the field would not get the focus, and the popup that the
        // picked row needs might never show.
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        input->field()->setFocus();
        QTest::keyClicks(input->field(), typed);
        if (pickFirst) {
            QTRY_VERIFY(!input->suggestions().isEmpty());
            QTRY_VERIFY(input->completer()->popup()->isVisible());
            // Down moves to the first suggestion. The key goes to the popup, which must be visible
            // by then, and the Return below goes to the same widget so that it accepts the chosen
            // row.
            QTest::keyClick(input->completer()->popup(), Qt::Key_Down);
        }
        QTest::keyClick(pickFirst ? static_cast<QWidget *>(input->completer()->popup()) : input->field(), Qt::Key_Return);
        // The field is emptied even when the text was only spaces and nothing is sent. A null
        // QString compares equal to an empty one.
        QTRY_COMPARE(input->field()->text(), QString());
        if (added.isEmpty()) {
            QTest::qWait(100);
            QCOMPARE(f.count("PUT", QStringLiteral("/profile/skills")), 0);
            return;
        }
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/skills")), 1);
        QTest::qWait(100);
        // Counted again after a pause, so that a second PUT for the same entry, say one for the
        // pick and one for Return, would be noticed.
        QCOMPARE(f.count("PUT", QStringLiteral("/profile/skills")), 1);
        // The stored skills sent back normalised, then the new one by its name alone.
        const json::value expected = json::parse(R"([{"name":"Go","level":3,"is_primary":true},{"name":"Go","level":null,"is_primary":false},
            {"name":"SQL","level":2,"is_primary":false},{"name":")" + added.toStdString() + R"("}])");
        // Boost.JSON compares objects whatever the order of their keys, but arrays in order. A
        // null level and a missing one differ, which is why the new skill must come with its name
        // and no other key.
        QCOMPARE(f.bodies("PUT", QStringLiteral("/profile/skills"))[0], expected);
        QTRY_COMPARE(chipLabels(f.shown()->skillsLanguages()->skillChips()), (QStringList{"Go", "Go", "SQL", added}));
    }

    // A click inverts each "Go" by itself instead of giving both the same value: true becomes
    // false and false becomes true. SQL must come through unchanged in both rows.
    void skillChipsChangeEverySkillOfTheirName_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("click inverts both") << false
            << QByteArray(R"([{"name":"Go","level":3,"is_primary":false},{"name":"Go","level":null,"is_primary":true},{"name":"SQL","level":2,"is_primary":false}])");
        QTest::newRow("delete removes both") << true << QByteArray(R"([{"name":"SQL","level":2,"is_primary":false}])");
    }
    void skillChipsChangeEverySkillOfTheirName()
    {
        QFETCH(bool, deleting);
        QFETCH(QByteArray, sent);
        ProfileScreenFixture f;
        f.replace(kSkills);
        ProfilePage *page = f.open();
        QVERIFY(page);
        kit::Chip *first = page->skillsLanguages()->skillChips()[0];
        QVERIFY(first->toolTip() == QStringLiteral("Mark as primary skill"));
        if (deleting)
            first->parentWidget()->findChild<kit::IconButton *>(QStringLiteral("deleteSkill"))->click();
        else
            QTest::mouseClick(first, Qt::LeftButton);
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/skills")), 1);
        QCOMPARE(f.bodies("PUT", QStringLiteral("/profile/skills"))[0], json::parse(sent.constData()));
        QTRY_COMPARE(chipLabels(f.shown()->skillsLanguages()->skillChips()).size(), deleting ? 1 : 3);
    }

    // Two skills added before the first answer: the second is built from the profile read after
    // the first, so both reach the engine.
    void twoSkillsWithinOneRoundTrip()
    {
        ProfileScreenFixture f;
        f.replace(kSkills);
        ProfilePage *page = f.open();
        QVERIFY(page);
        // The 200 ms hold the first answer back while "Zig" is typed and entered. Delays are set
        // on the full path with /api/v1, whereas count() and bodies() take the path without it.
        f.server->setDelay("PUT", QStringLiteral("/api/v1/profile/skills"), std::chrono::milliseconds(200));
        QLineEdit *field = page->skillsLanguages()->skillInput()->field();
        QTest::keyClicks(field, QStringLiteral("Rust"));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("Zig"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/skills")), 2);
        QTRY_COMPARE(chipLabels(f.shown()->skillsLanguages()->skillChips()), (QStringList{"Go", "Go", "SQL", "Rust", "Zig"}));
    }

    // A language added from the menu starts at B1. In all three rows the stored entries that
    // remain are sent too, since the PUT replaces the whole list.
    void languages_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("added from the menu") << "add"
            << QByteArray(R"([{"language_code":"fr","cefr_level":"C1"},{"language_code":"en","cefr_level":""},{"language_code":"es","cefr_level":"B1"}])");
        QTest::newRow("level chosen") << "level"
            << QByteArray(R"([{"language_code":"fr","cefr_level":"native"},{"language_code":"en","cefr_level":""}])");
        QTest::newRow("deleted") << "delete" << QByteArray(R"([{"language_code":"en","cefr_level":""}])");
    }
    void languages()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, sent);
        ProfileScreenFixture f;
        f.replace(kLanguages);
        ProfilePage *page = f.open();
        QVERIFY(page);
        SkillsLanguagesCard *card = page->skillsLanguages();
        // Names from the reference list once it came; the stored codes are not offered again.
        QTRY_VERIFY(menuEntry(card->addLanguageButton(), QStringLiteral("Spanish")));
        QCOMPARE(menuLabels(card->addLanguageButton()), (QStringList{"Arabic", "Spanish", "German", "Sango", "Fula"}));
        // Taken after the wait for the menu, since the row can read "French" instead of its code
        // only once the reference names are there.
        QWidget *french = card->languageRows()[0];
        QCOMPARE(french->findChild<QLabel *>(QStringLiteral("languageName"))->text(), QStringLiteral("French"));
        auto *level = french->findChild<QComboBox *>(QStringLiteral("level"));
        QCOMPARE(level->currentText(), QStringLiteral("C1"));
        // Index 6 is the last level, the one the End key reaches further down; it is sent as
        // "native", not as the text shown.
        QCOMPARE(level->itemText(6), QStringLiteral("Native language"));
        // An entry without a level leaves the box at -1, so that it does not look as if the first
        // level had been chosen.
        QCOMPARE(card->languageRows()[1]->findChild<QComboBox *>(QStringLiteral("level"))->currentIndex(), -1);
        if (action == QLatin1String("add")) {
            menuEntry(card->addLanguageButton(), QStringLiteral("Spanish"))->trigger();
        } else if (action == QLatin1String("level")) {
            level->setFocus();
            // End on the closed box jumps to its last entry as a user's choice would, so the
            // change is sent without opening the list.
            QTest::keyClick(level, Qt::Key_End);
        } else {
            french->findChild<kit::IconButton *>(QStringLiteral("deleteLanguage"))->click();
        }
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/languages")), 1);
        QCOMPARE(f.bodies("PUT", QStringLiteral("/profile/languages"))[0], json::parse(sent.constData()));
        QTRY_COMPARE(int(f.shown()->skillsLanguages()->languageRows().size()), int(json::parse(sent.constData()).as_array().size()));
    }

    void links_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("removing drops every link of that address") << false << QByteArray(R"([{"kind":"zz","url":"https:\/\/y"}])");
        QTest::newRow("added through the form") << true
            << QByteArray(R"([{"kind":"github","url":"https:\/\/x"},{"kind":"zz","url":"https:\/\/y"},{"kind":"website","url":"https:\/\/x"},
                             {"kind":"orcid","url":"https:\/\/orcid.org/1"}])");
    }
    void links()
    {
        QFETCH(bool, adding);
        QFETCH(QByteArray, sent);
        ProfileScreenFixture f;
        f.replace(kPlaces);
        ProfilePage *page = f.open();
        QVERIFY(page);
        LinksLocationsCard *card = page->linksLocations();
        const auto rows = card->linkRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->title(), QStringLiteral("https://x"));
        QCOMPARE(rows[0]->subtitle(), QStringLiteral("GitHub"));
        QCOMPARE(rows[1]->subtitle(), QStringLiteral("zz")); // a kind not in the table, as stored
        if (adding) {
            // The answer is set up before the click below, because that click is what opens the
            // dialog.
            f.answerNextDialog([](QDialog *d) {
                auto *form = static_cast<RecordFormDialog *>(d);
                QCOMPARE(form->windowTitle(), QStringLiteral("Add a link"));
                QComboBox *kind = form->choiceBox(QStringLiteral("kind"));
                kind->setCurrentIndex(kind->findText(QStringLiteral("ORCID")));
                // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by
                // the user, so the test emits it to have the form react as it would to a real
                // choice.
                emit kind->activated(kind->currentIndex());
                form->fieldWidget(QStringLiteral("url"))->findChild<QLineEdit *>(QStringLiteral("url"))->setText(QStringLiteral("https://orcid.org/1"));
                form->saveButton()->click();
            });
            card->addLinkButton()->click();
        } else {
            rows[0]->findChild<kit::IconButton *>(QStringLiteral("deleteLink"))->click();
        }
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/links")), 1);
        QCOMPARE(f.bodies("PUT", QStringLiteral("/profile/links"))[0], json::parse(sent.constData()));
        QTRY_COMPARE(int(f.shown()->linksLocations()->linkRows().size()), int(json::parse(sent.constData()).as_array().size()));
    }

    // Stored places go back with both keys, null where one is missing, while the new place carries
    // just the key it was made from. Removal goes by position, unlike skills and links: taking out
    // chip 2 keeps the equal one at position 0, so the list still begins with "Afrique centrale".
    void places_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("Central Africa added again") << "region"
            << QByteArray(R"([{"country_code":null,"region_label":"Afrique centrale"},{"country_code":"CM","region_label":null},
                             {"country_code":null,"region_label":"Afrique centrale"},{"country_code":"CM","region_label":"Douala"},
                             {"country_code":"QQ","region_label":null},{"region_label":"Afrique centrale"}])");
        QTest::newRow("a country added") << "country"
            << QByteArray(R"([{"country_code":null,"region_label":"Afrique centrale"},{"country_code":"CM","region_label":null},
                             {"country_code":null,"region_label":"Afrique centrale"},{"country_code":"CM","region_label":"Douala"},
                             {"country_code":"QQ","region_label":null},{"country_code":"SN"}])");
        QTest::newRow("one of two equal chips removed") << "remove"
            << QByteArray(R"([{"country_code":null,"region_label":"Afrique centrale"},{"country_code":"CM","region_label":null},
                             {"country_code":"CM","region_label":"Douala"},{"country_code":"QQ","region_label":null}])");
    }
    void places()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, sent);
        ProfileScreenFixture f;
        f.replace(kPlaces);
        ProfilePage *page = f.open();
        QVERIFY(page);
        LinksLocationsCard *card = page->linksLocations();
        // A region beats the country; a code without a name reads as itself.
        QTRY_COMPARE(chipLabels(card->locationChips()),
                     (QStringList{"Afrique centrale", "Cameroon", "Afrique centrale", "Douala", "QQ"}));
        // The region's menu text differs from what is stored: choosing it sends region_label
        // "Afrique centrale", which is also what the chip shows.
        QCOMPARE(menuLabels(card->addLocationButton()).first(), QStringLiteral("All of Central Africa (CEMAC)"));
        // The chips made again with the countries' names: "Add" still comes after the last.
        QTRY_VERIFY(card->addLocationButton()->geometry().left() > card->locationChips().last()->geometry().right());
        if (action == QLatin1String("region"))
            menuEntry(card->addLocationButton(), QStringLiteral("All of Central Africa (CEMAC)"))->trigger();
        else if (action == QLatin1String("country"))
            menuEntry(card->addLocationButton(), QStringLiteral("Senegal"))->trigger();
        else
            card->locationChips()[2]->removeButton()->click();
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/locations")), 1);
        QCOMPARE(f.bodies("PUT", QStringLiteral("/profile/locations"))[0], json::parse(sent.constData()));
        // From five stored places, adding gives six chips and removing one gives four, even with
        // two equal labels among them.
        QTRY_COMPARE(int(f.shown()->linksLocations()->locationChips().size()), int(json::parse(sent.constData()).as_array().size()));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output must be included after
// it or the program does not link.
QTEST_MAIN(TestProfileLists)
#include "tst_profile_lists.moc"
