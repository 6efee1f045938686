// "My profile" through the router against the double: "Resume setup" by the onboarding flag,
// the empty cards of missing lists, the general information shown, an item edited and
// deleted through the real form and confirmation, and the organisation's removal asking first.
#include "profile/profile_cards.h"
#include "profile/profile_screen.h"
#include "profile/record_form.h"

#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "profile_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::profile;
namespace json = boost::json;

namespace {

using testing::labelsIn;
using testing::ProfileScreenFixture;

// Some values are there for a single check: "ZZ" has no country name to show, the id "exp 1" has a
// space that must survive in the request path, and general has no city. The lists other than
// experiences are missing altogether.
const char kFilled[] = R"({"general":{"full_name":"Awa Ndiaye","willing_to_relocate":false,"experience_years":2.5,"country_code":"ZZ"},
  "experiences":[{"id":"exp 1","job_title":"Analyst","employer":"Acme","start_date":"2020-03","is_current":true,
                  "employment_type":"full_time","city":"Douala","end_date":null,"description":"Numbers"}],
  "organization":{"name":"Coop Sud","org_type":"cooperative","sector":"Farming"},
  "onboarding_completed":1})";

} // namespace

class TestProfileScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The flag may be stored as the number 1 or as true, and both count as completed. A missing
    // key counts as not completed, so the button shows.
    void resumeSetupByTheFlag_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("shown");
        QTest::newRow("completed as 1") << QByteArray(R"({"onboarding_completed":1})") << false;
        QTest::newRow("completed as true") << QByteArray(R"({"onboarding_completed":true})") << false;
        QTest::newRow("key missing") << QByteArray(R"({})") << true;
    }
    void resumeSetupByTheFlag()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, shown);
        ProfileScreenFixture f;
        f.replace(profile.constData());
        ProfilePage *page = f.open();
        QVERIFY(page);
        // isVisibleTo() tells whether the button would show if the page did, so the result does
        // not depend on the state of the window.
        QCOMPARE(page->resumeButton()->isVisibleTo(page), shown);
        QCOMPARE(page->importButton()->text(), QStringLiteral("Import a CV"));
        // Missing lists and organisation: the empty cards, not an error.
        for (const char *key : {"education", "experiences", "certifications", "projects"})
            QVERIFY(labelsIn(page->listCard(QString::fromLatin1(key))).contains(QStringLiteral("Nothing yet.")));
        QVERIFY(labelsIn(page->organisation()).contains(QStringLiteral("No organisation provided.")));
    }

    // The language changes the decimal sign as well as the words: 2.5 years reads "2,5" in French.
    void generalInformationAsShown_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("years");
        QTest::addColumn<QString>("relocate");
        QTest::newRow("English") << false << "2.5" << "No";
        QTest::newRow("French") << true << "2,5" << "Non";
    }
    void generalInformationAsShown()
    {
        QFETCH(bool, french);
        QFETCH(QString, years);
        QFETCH(QString, relocate);
        ProfileScreenFixture f;
        // Set before the page is opened, so that the cards are built with the French texts from
        // the start.
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        f.replace(kFilled);
        ProfilePage *page = f.open();
        QVERIFY(page);
        auto *card = page->generalInfo();
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("experience_years"))->text(), years);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("willing_to_relocate"))->text(), relocate);
        // A code without a known name is shown as it is. The city, which is not stored, gets no
        // label at all rather than an empty one.
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("country_code"))->text(), QStringLiteral("ZZ"));
        QVERIFY(!card->findChild<QLabel *>(QStringLiteral("city")));
        // The stored month 2020-03 is turned round to 03/2020, and is_current puts a word in the
        // place of the missing end date.
        const QString period = french ? QStringLiteral("03/2020 – En cours") : QStringLiteral("03/2020 – Ongoing");
        QVERIFY(labelsIn(page->listCard(QStringLiteral("experiences"))).contains(period));
        QVERIFY(labelsIn(page->organisation()).contains(QStringLiteral("Coop Sud · cooperative · Farming")));
    }

    // What a list row says under its title, for each section, from the item as stored.
    void itemSubtitles_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("item");
        // An expected text that begins with "amount:" is not compared as it stands;
        // itemSubtitles() first replaces it with what the formatter gives for that amount and
        // currency.
        QTest::addColumn<QString>("subtitle"); // "amount:<min>:<currency>": formatAmountRange's text
        QTest::newRow("experience, current") << "experiences" << QByteArray(R"({"start_date":"2020-03","is_current":true})")
                                             << "03/2020 – Ongoing";
        // Being current is not enough for a period: without a start date there is no subtitle, not
        // a lone "Ongoing". An end without a start does show, with "…" in front, and a bare year
        // stays a year.
        QTest::newRow("experience, no dates") << "experiences" << QByteArray(R"({"is_current":true})") << "";
        QTest::newRow("experience, no start") << "experiences" << QByteArray(R"({"end_date":"2021"})") << "… – 2021";
        QTest::newRow("education, nothing") << "education" << QByteArray(R"({"level":"Master"})") << "";
        QTest::newRow("education, place and months") << "education"
            << QByteArray(R"({"institution":"UDo","start_date":"2017-09","end_date":"2019-07"})") << "UDo · 09/2017 – 07/2019";
        // Unlike the months of experiences and education, this date is not rearranged.
        QTest::newRow("certification, date as stored") << "certifications"
            << QByteArray(R"({"issuer":"Coursera","obtained_on":"2022-06-01"})") << "Coursera · 2022-06-01";
        // Without a currency code the amount is taken as XAF. The stage "idea" is stored here too
        // but gives way to the amount; it shows only when there is none, as in the last row.
        QTest::newRow("project without currency") << "projects" << QByteArray(R"({"funding_min_minor":500000,"stage":"idea"})")
                                                  << "amount:500000:XAF";
        QTest::newRow("project in euros") << "projects"
            << QByteArray(R"({"funding_min_minor":500000,"currency_code":"EUR"})") << "amount:500000:EUR";
        QTest::newRow("project without amounts") << "projects" << QByteArray(R"({"stage":"idea"})") << "idea";
    }
    void itemSubtitles()
    {
        QFETCH(QString, section);
        QFETCH(QByteArray, item);
        QFETCH(QString, subtitle);
        ProfileScreenFixture f;
        // Wraps the item as the single entry of its section, for example
        // {"projects":[{"stage":"idea"}]}. The temporary string lives until the end of this
        // statement, so the pointer is valid during the call.
        f.replace((R"({")" + section.toStdString() + R"(":[)" + item.toStdString() + "]}").c_str());
        ProfilePage *page = f.open();
        QVERIFY(page);
        auto *row = page->listCard(section)->findChild<kit::ListRow *>();
        QVERIFY(row);
        if (subtitle.startsWith(QLatin1String("amount:"))) {
            const QStringList parts = subtitle.split(QLatin1Char(':'));
            // "amount:500000:XAF" splits into the marker, 500000 as the minimum in minor units and
            // XAF; there is no maximum. As the expected text comes from the formatter itself, the
            // next check makes sure that it does name the currency.
            subtitle = kit::formatAmountRange(text::current(), parts[1].toLongLong(), std::nullopt, parts[2]);
            QVERIFY(subtitle.contains(parts[2]));
        }
        QCOMPARE(row->subtitle(), subtitle);
    }

    void editingAnExperienceSendsItsFields()
    {
        ProfileScreenFixture f;
        f.replace(kFilled);
        ProfilePage *page = f.open();
        QVERIFY(page);
        // Counted before the edit, so that the check further down can ask for exactly one more
        // reading of the profile after the save.
        const int gets = f.count("GET", QStringLiteral("/profile"));
        f.answerNextDialog([](QDialog *d) {
            auto *form = static_cast<RecordFormDialog *>(d);
            auto *employer = form->fieldWidget(QStringLiteral("employer"))->findChild<QLineEdit *>(QStringLiteral("employer"));
            employer->setText(QStringLiteral("Globex"));
            form->saveButton()->click();
        });
        // A row's object name is "item:" followed by the id of its record, so the test finds this
        // experience by id and not by position.
        auto *row = page->listCard(QStringLiteral("experiences"))->findChild<kit::ListRow *>(QStringLiteral("item:exp 1"));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/experiences/exp 1")), 1);
        const json::object body = f.bodies("PUT", QStringLiteral("/profile/experiences/exp 1"))[0].as_object();
        // The stored experience has nine keys; without the id, which goes in the path, eight
        // remain. The form sends the whole record, not just the employer that was changed.
        QCOMPARE(body.size(), std::size_t(8));
        QVERIFY(!body.contains("id"));
        QCOMPARE(body.at("employer"), json::value("Globex"));
        QTRY_COMPARE(f.count("GET", QStringLiteral("/profile")), gets + 1);
        // The page is fetched anew from the screen, as the reload may have replaced the one opened
        // at the start. The row's title joins the job title and the employer.
        QTRY_VERIFY(labelsIn(f.page<ProfileScreen>()->page()->listCard(QStringLiteral("experiences"))).contains(QStringLiteral("Analyst — Globex")));
    }

    void deletingAsksFirst_data()
    {
        QTest::addColumn<bool>("organisation");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("item, cancelled") << false << false;
        QTest::newRow("item, confirmed") << false << true;
        QTest::newRow("organisation, cancelled") << true << false;
        QTest::newRow("organisation, confirmed") << true << true;
    }
    // One body serves both the list item and the organisation. The dialog must name what is about
    // to go, and a DELETE may leave only after it is accepted.
    void deletingAsksFirst()
    {
        QFETCH(bool, organisation);
        QFETCH(bool, confirm);
        ProfileScreenFixture f;
        f.replace(kFilled);
        ProfilePage *page = f.open();
        QVERIFY(page);
        QString message;
        // The message is captured by reference because the dialog's texts are read after the
        // dialog has closed; it has to outlive the callback.
        f.answerNextDialog([&message, confirm](QDialog *d) {
            auto *dialog = qobject_cast<kit::ConfirmDialog *>(d);
            QVERIFY(dialog);
            for (auto *l : dialog->findChildren<QLabel *>())
                message += l->text() + QLatin1Char('\n');
            confirm ? dialog->accept() : dialog->reject();
        });
        const QString path = organisation ? QStringLiteral("/profile/organization") : QStringLiteral("/profile/experiences/exp 1");
        // The two buttons come from different calls, so the cast gives both arms of the
        // conditional the same type.
        QAbstractButton *remove = organisation
                                      ? static_cast<QAbstractButton *>(page->organisation()->deleteButton())
                                      : page->listCard(QStringLiteral("experiences"))->findChild<kit::IconButton *>(QStringLiteral("deleteItem"));
        QVERIFY(remove);
        remove->click();
        QTRY_VERIFY(!message.isEmpty());
        QVERIFY(message.contains(organisation ? QStringLiteral("Coop Sud") : QStringLiteral("Analyst — Acme")));
        if (confirm) {
            QTRY_COMPARE(f.count("DELETE", path), 1);
        } else {
            // A short wait before the check for zero, so that a DELETE sent in spite of the
            // refusal would have time to be counted.
            QTest::qWait(50);
            QCOMPARE(f.count("DELETE", path), 0);
        }
    }

    // A change that fails once the page is left says nothing there and reads nothing again.
    void aFailureAfterLeavingSaysNothing()
    {
        ProfileScreenFixture f;
        // Nothing kept: the page is gone once left.
        f.container->setKeepUnwatchedFor(std::chrono::milliseconds(0));
        f.replace(kFilled);
        ProfilePage *page = f.open();
        QVERIFY(page);
        // Makes the coming DELETE fail with a 500. It has to be set before the button is clicked,
        // since it applies to the next change.
        f.server->data<enginedouble::ProfileDouble>().failNextChange(500, QStringLiteral("internal_error"));
        // Answered well after the page is left, however slowly the dashboard comes on a loaded machine.
        f.server->setDelay("DELETE", QStringLiteral("/api/v1/profile/organization"), std::chrono::milliseconds(1500));
        f.answerNextDialog([](QDialog *d) { d->accept(); });
        page->organisation()->deleteButton()->click();
        // The page is left only once the request is under way; otherwise the test would not show
        // what happens to an answer that comes afterwards. The readings of the profile are counted
        // from this point.
        QTRY_COMPARE(f.count("DELETE", QStringLiteral("/profile/organization")), 1);
        const int gets = f.count("GET", QStringLiteral("/profile"));
        QVERIFY(f.show(kit::locations::dashboard()));
        // 1800 ms is more than the 1500 ms delay, so the failure has had time to come in before
        // the two checks for silence.
        QTest::qWait(1800);
        QVERIFY(!kit::Snackbar::shownIn(f.window));
        QCOMPARE(f.count("GET", QStringLiteral("/profile")), gets);
    }
};

// Builds the test's main() with an application object, which the widgets need before the first of
// them is made.
QTEST_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
