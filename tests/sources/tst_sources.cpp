// The sources catalogue: the texts and the filter as tables, then the screen against the
// double: rows and their controls, the filter chips and count, the switch, the settings
// dialog, delete and add.
#include "sources/add_source_dialog.h"
#include "sources/source_row.h"
#include "sources/source_settings_dialog.h"
#include "sources/sources_api.h"
#include "sources/sources_screen.h"

#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/pageparts/async_view.h"
#include "kit/forms/form_field.h"
#include "kit/navigation/locations.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/toggle_switch.h"

#include "page_fixture.h"
#include "sources_store.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::sources;
using tsy::testing::PageFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// The flag picks between the two languages the tables below check, so one value can be read
// against its English and its French column in the same test.
text::AppLocalizations lang(bool french)
{
    return text::AppLocalizations{french ? text::Language::French : text::Language::English};
}

// Builds a small source record whose id doubles as its name. The keys of `extra` are written over
// the defaults one by one, so a caller can replace a default as well as add a key: giving
// `access_method` as "manual_link" leaves no trace of "rss".
json::object source(const char *id, json::object extra = {})
{
    json::object o{{"id", id}, {"name", id}, {"domain", "example.org"}, {"access_method", "rss"}};
    for (const auto &e : extra)
        o[e.key()] = e.value();
    return o;
}

// A signed-in page with the sources store behind it. What the first load has to show (other items,
// a failing GET) must be set after construction and before the page is opened, since opening is
// what fetches the catalogue.
struct SourcesPage : PageFixture {
    SourcesPage()
    {
        // The tests poll until a message appears and then read its text. A minute on screen keeps
        // it from going away between the two.
        kit::Snackbar::setDuration(std::chrono::milliseconds(60000));
        signIn();
    }
    // Returned by reference, so `setItems` and `setPreviewCount` change the data the server holds
    // and not a copy of it.
    enginedouble::SourcesDouble &store() { return server->data<enginedouble::SourcesDouble>(); }
    // Navigates to the catalogue and waits for the count label, which is null until the list has
    // loaded. Gives null if the page or the label does not come, so callers verify the pointer
    // before they use it. A test of a failed load cannot go through here: it would wait for a
    // label that never appears.
    SourcesScreen *open()
    {
        if (!show(kit::locations::sources()))
            return nullptr;
        auto *screen = page<SourcesScreen>();
        if (!screen || !waitUntil([screen] { return screen->countLabel() != nullptr; }))
            return nullptr;
        return screen;
    }
    // Empty when no bar is shown, which lets the tests wait for a message, or rule one out, with
    // `isEmpty()`.
    QString snackbar()
    {
        auto *bar = kit::Snackbar::shownIn(window);
        return bar ? bar->text() : QString();
    }
};

} // namespace

// Qt Test runs each private slot as a test, once per row when a slot of the same name ending in
// `_data` fills a table. Each test that needs the screen makes its own `SourcesPage`, so changes
// to the store and injected faults belong to that test's server.
class TestSources : public QObject {
    Q_OBJECT

private slots:
    // Whole days have wordings of their own: 1440 minutes is one day, 10080 is seven days and
    // reads as weekly, 43200 is thirty days and reads as monthly. Shorter intervals are told in
    // hours, rounded up: 90 minutes is 1.5 h and reads "every 2 h". One hour keeps the same
    // pattern, with no singular form.
    void frequencyText_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("fr");
        QTest::newRow("1440") << 1440 << "daily" << "tous les jours";
        QTest::newRow("2880") << 2880 << "every 2 days" << "tous les 2 jours";
        QTest::newRow("4320") << 4320 << "every 3 days" << "tous les 3 jours";
        QTest::newRow("10080") << 10080 << "weekly" << "chaque semaine";
        QTest::newRow("43200") << 43200 << "monthly" << "tous les mois";
        QTest::newRow("720") << 720 << "every 12 h" << "toutes les 12 h";
        QTest::newRow("90 rounds up") << 90 << "every 2 h" << "toutes les 2 h";
        QTest::newRow("60") << 60 << "every 1 h" << "toutes les 1 h";
    }
    void frequencyText()
    {
        QFETCH(int, minutes);
        QFETCH(QString, en);
        QFETCH(QString, fr);
        QCOMPARE(sourceFrequencyText(lang(false), minutes), en);
        QCOMPARE(sourceFrequencyText(lang(true), minutes), fr);
    }

    // Each item leaves out some keys, so the defaults are checked along with the values: no score
    // reads 50%, no failure count means not failing, no interval means 1440. The French texts
    // carry a narrow no-break space (U+202F) before the percent sign, which an ordinary space
    // would not match.
    void recordReading_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("reliabilityEn");
        QTest::addColumn<QString>("reliabilityFr");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<int>("interval");
        // 0.874 is 87.4%, shown as 87%.
        QTest::newRow("0.874, no failure") << R"({"reliability_score":0.874,"consecutive_failures":0})"
                                           << "Reliability 87%" << "Fiabilité 87\u202F%" << false << 1440;
        // The fraction of an interval is cut off, not rounded: 720.9 gives 720, where rounding
        // would give 721.
        QTest::newRow("missing score and failures") << R"({"min_interval_minutes":720.9})" << "Reliability 50%"
                                                    << "Fiabilité 50\u202F%" << false << 720;
        // A score written as an integer is accepted like a fraction, and a single failure is
        // enough for the failing filter.
        QTest::newRow("one failure") << R"({"reliability_score":1,"consecutive_failures":1})" << "Reliability 100%"
                                     << "Fiabilité 100\u202F%" << true << 1440;
        // Out of range for the field: it reads "—", the source stays.
        QTest::newRow("a score beyond 64 bits") << R"({"reliability_score":-9.3e18})" << "Reliability —"
                                                << "Fiabilité —" << false << 1440;
        // The score is a fraction from 0 to 1. A value of 87 is neither taken for a percentage nor
        // brought down to 100%.
        QTest::newRow("a score above 1") << R"({"reliability_score":87})" << "Reliability —" << "Fiabilité —" << false << 1440;
        // A negative count does not make the source failing, and the rest of the record is read as
        // usual.
        QTest::newRow("negative failures") << R"({"consecutive_failures":-2})" << "Reliability 50%" << "Fiabilité 50\u202F%"
                                           << false << 1440;
    }
    void recordReading()
    {
        QFETCH(QString, item);
        QFETCH(QString, reliabilityEn);
        QFETCH(QString, reliabilityFr);
        QFETCH(bool, failing);
        QFETCH(int, interval);
        const SourceRecord r = readSourceRecord(json::parse(item.toStdString()).as_object());
        QCOMPARE(reliabilityText(lang(false), r.reliability), reliabilityEn);
        QCOMPARE(reliabilityText(lang(true), r.reliability), reliabilityFr);
        // The typed text is left empty here, so the failing condition alone decides the result.
        QCOMPARE(sourceMatchesFilter(r, SourceFilter::failing, {}), failing);
        QCOMPARE(r.intervalMinutes, interval);
    }

    // The subtitle of values out of their range: each reads "—" where it stands.
    void subtitleOfMalformedValues()
    {
        // The interval, the score and the date are each out of range and leave a dash. The count
        // of -4 adds no part to the line: the expected text ends with the last success.
        const SourceRecord r = readSourceRecord(json::parse(
            R"({"domain":"a.org","access_method":"rss","min_interval_minutes":-60,"reliability_score":2.5,)"
            R"("last_success_at":"99999-01-01T00:00:00Z","opportunities_count":-4})").as_object());
        QCOMPARE(testing::shownText(sourceSubtitle(lang(false), r)), QStringLiteral("a.org · RSS · — · Reliability — · Last success: —"));
    }

    // The texts are tried on the name "Grants blog" and the domain "grants.example.org". The row
    // across the blank passes only if the two are searched as one string joined by a single space:
    // "blog grants.ex" is found in neither of them alone.
    void textFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("passes");
        QTest::newRow("name, any case") << "GRANTS B" << true;
        QTest::newRow("domain") << "example.org" << true;
        QTest::newRow("across the blank") << "blog grants.ex" << true;
        QTest::newRow("no match") << "tenders" << false;
        QTest::newRow("empty") << "" << true;
    }
    void textFilter()
    {
        QFETCH(QString, typed);
        QFETCH(bool, passes);
        // Just the name and domain are filled in. The record is therefore not a custom one, which
        // the last check relies on to be refused whatever was typed.
        SourceRecord r;
        r.name = QStringLiteral("Grants blog");
        r.domain = QStringLiteral("grants.example.org");
        QCOMPARE(sourceMatchesFilter(r, SourceFilter::all, typed), passes);
        // The chip's condition still decides after the text.
        QVERIFY(!sourceMatchesFilter(r, SourceFilter::custom, typed));
    }

    void intervalsAndCategories()
    {
        // The source's own interval has to be among the choices, or the dialog could not show it.
        // 720 is not one of the five standard values and comes in front of them, while 1440 is one
        // already and is not listed twice.
        QCOMPARE(offeredIntervals(720), (QList<int>{720, 1440, 2880, 4320, 10080, 43200}));
        QCOMPARE(offeredIntervals(1440), (QList<int>{1440, 2880, 4320, 10080, 43200}));
        // A code's top level is what stands before its dot. "grant", "grant.x" and the repeated
        // "grant" therefore give a single "grant", the chip that stands for all three.
        const QStringList original{QStringLiteral("grant"), QStringLiteral("grant.x"), QStringLiteral("grant")};
        QCOMPARE(topLevelCategories(original), QStringList{QStringLiteral("grant")});
        // An unchanged Save keeps the sub-category; unchoosing the code drops it; a new code is added alone.
        QCOMPARE(categoriesToSend({QStringLiteral("grant")}, original), (QStringList{QStringLiteral("grant"), QStringLiteral("grant.x")}));
        QCOMPARE(categoriesToSend({}, original), QStringList{});
        // "grant" stands for the stored "grant.x", so the stored code is sent and plain "grant" is
        // not added beside it. "tender" has no stored code and follows as it is.
        QCOMPARE(categoriesToSend({QStringLiteral("grant"), QStringLiteral("tender")}, {QStringLiteral("grant.x")}),
                 (QStringList{QStringLiteral("grant.x"), QStringLiteral("tender")}));
        // Three cases of wording: a plural, a singular, and zero, which has its own sentence
        // instead of "0 items".
        QCOMPARE(addedSourceText(lang(false), 3), QStringLiteral("Source added: 3 items detected"));
        QCOMPARE(addedSourceText(lang(true), 1), QStringLiteral("Source ajoutée : 1 élément détecté"));
        QCOMPARE(addedSourceText(lang(false), 0), QStringLiteral("Source added (no item detected yet)"));
    }

    // The row's accessors give null for a control the row does not have, so the tests below read
    // the presence of a button or switch from the pointer itself.
    void rowsShowWhatEachSourceAllows()
    {
        SourcesPage f;
        auto *screen = f.open();
        QVERIFY(screen);
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("6 of 6"));
        auto *api = screen->row(QStringLiteral("src-france-travail"));
        QVERIFY(api && api->hasBadge());
        // The date is expected through the same formatter the application has, so this checks
        // where it stands in the line and not how a date is written.
        QCOMPARE(testing::shownText(api->subtitleLabel()->text()), QStringLiteral("francetravail.fr · API · daily · Reliability 87% · Last success: ")
                                              + kit::formatDateTime(lang(false), QStringLiteral("2026-12-15T08:30:00Z"))
                                              + QStringLiteral(" · 128 opportunities"));
        QVERIFY(api->settingsButton() && api->enabledSwitch() && !api->deleteButton() && !api->officialLinkButton());
        QVERIFY(api->enabledSwitch()->isChecked());
        QCOMPARE(api->enabledSwitch()->accessibleName(), QStringLiteral("Turn on or off: France Travail"));

        auto *link = screen->row(QStringLiteral("src-marches-publics"));
        QVERIFY(link);
        // A source that is just an official link has nothing to fetch or tune here: the link
        // button replaces the settings and the switch.
        QVERIFY(!link->settingsButton() && !link->enabledSwitch() && !link->deleteButton());
        QVERIFY(link->officialLinkButton());
        QVERIFY(testing::shownText(link->subtitleLabel()->text()).startsWith(QStringLiteral("marchespublics.cm · Official link only · Reliability 50%")));
        link->officialLinkButton()->click();
        // The whole list is compared, so a click that opened the address twice would fail too.
        QCOMPARE(f.urlOpener->opened, QList<QUrl>{QUrl(QStringLiteral("https://marchespublics.cm/recherche"))});

        // Delete only for "custom" true or 1; a method the screen does not know is shown as it is.
        QVERIFY(screen->row(QStringLiteral("src-grants-blog"))->deleteButton());
        auto *other = screen->row(QStringLiteral("src-startup-feed"));
        QVERIFY(other->deleteButton());
        QVERIFY(testing::shownText(other->subtitleLabel()->text()).contains(QStringLiteral("scraper · every 2 h · Reliability 30%")));
        QVERIFY(!screen->row(QStringLiteral("src-reliefweb"))->deleteButton());
        QVERIFY(!screen->row(QStringLiteral("src-grants-blog"))->enabledSwitch()->isChecked());
    }

    // A custom source's Delete does not push its switch and settings out of the column the
    // built-in sources' stand in.
    void rightHandControlsStandInOneColumn()
    {
        SourcesPage f;
        auto *screen = f.open();
        QVERIFY(screen);
        auto *builtIn = screen->row(QStringLiteral("src-france-travail"));
        auto *custom = screen->row(QStringLiteral("src-grants-blog"));
        QVERIFY(builtIn && custom && custom->deleteButton() && !builtIn->deleteButton());
        // The controls sit in different rows, so their own x values cannot be compared. Each right
        // edge is mapped to window coordinates first.
        const auto right = [&](QWidget *w) { return w->mapTo(f.window, QPoint(w->width(), 0)).x(); };
        QCOMPARE(right(custom->enabledSwitch()), right(builtIn->enabledSwitch()));
        QCOMPARE(right(custom->settingsButton()), right(builtIn->settingsButton()));
        // Delete must still end inside the row's width: the column may not be kept by letting the
        // button hang over the edge.
        QVERIFY(right(custom->deleteButton()) <= right(builtIn));
    }

    // The row still offers its link button for a `file:` address; it is the click that must open
    // nothing. The list can be checked at once, as the opening of a web address is also seen right
    // after the click in the test of the rows.
    void officialLinkOpensOnlyWebAddresses()
    {
        SourcesPage f;
        f.store().setItems({source("bad", {{"access_method", "manual_link"}, {"official_search_url", "file:///etc/passwd"}})});
        auto *screen = f.open();
        QVERIFY(screen);
        screen->row(QStringLiteral("bad"))->officialLinkButton()->click();
        QVERIFY(f.urlOpener->opened.isEmpty());
    }

    void chipsAndTextFilterTheRows()
    {
        SourcesPage f;
        // s0 to s2 carry "custom" as the number 1, the other nine as false, so three pass the
        // chip. Twelve are needed for the text filter below: "s1" is also found in s10 and s11.
        std::vector<json::object> twelve;
        for (int i = 0; i < 12; ++i)
            twelve.push_back(source(QStringLiteral("s%1").arg(i).toUtf8().constData(), {{"custom", i < 3 ? json::value(1) : json::value(false)}}));
        f.store().setItems(twelve);
        auto *screen = f.open();
        QVERIFY(screen);
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("12 of 12"));
        screen->filterChips().at(3)->click(); // Added by me
        // The first number follows the filter, the second stays the size of the catalogue.
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("3 of 12"));
        QCOMPARE(screen->rows().size(), 3);
        screen->filterChips().at(3)->click(); // the chosen chip stays chosen
        QVERIFY(screen->filterChips().at(3)->isChecked());
        QCOMPARE(screen->filter(), SourceFilter::custom);
        // Typed in capitals and on top of the chip. The text alone would leave s1, s10 and s11;
        // with the chip only s1 remains, so "1 of 12" shows that both conditions hold together.
        QTest::keyClicks(screen->searchField(), QStringLiteral("S1"));
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("1 of 12"));
        // A fetch again keeps the filter and what was typed.
        f.container->invalidate(sourcesProvider);
        // The second GET shows that the fetch took place. The row count belongs in the same wait,
        // since the rows may still be on their way when the request is counted.
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/sources")) >= 2 && screen->rows().size() == 1; }));
        QCOMPARE(screen->searchField()->text(), QStringLiteral("S1"));
    }

    void failingChipOnTheSeed()
    {
        SourcesPage f;
        auto *screen = f.open();
        QVERIFY(screen);
        screen->filterChips().at(4)->click();
        QStringList ids;
        for (SourceRow *row : screen->rows())
            ids << row->source().id;
        // Comparing whole lists checks the order of the rows as well as which ones are shown.
        QCOMPARE(ids, (QStringList{QStringLiteral("src-campus-france"), QStringLiteral("src-grants-blog")}));
    }

    void switchPatchesAndFollowsTheEngine_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("answered") << false;
        QTest::newRow("refused") << true;
    }
    void switchPatchesAndFollowsTheEngine()
    {
        QFETCH(bool, fails);
        SourcesPage f;
        auto *screen = f.open();
        QVERIFY(screen);
        if (fails)
            f.server->setFault("PATCH", QStringLiteral("/api/v1/sources/{id}"), testing::serverError());
        // Counted before the click, so the refused case can show that the failure caused no
        // further read of the catalogue.
        const int reads = f.count("GET", QStringLiteral("/sources"));
        screen->row(QStringLiteral("src-france-travail"))->enabledSwitch()->click();
        QVERIFY(waitUntil([&] { return f.count("PATCH", QStringLiteral("/sources/src-france-travail")) == 1; }));
        // The body holds the changed field and nothing else, so the switch cannot overwrite the
        // interval or categories with older values.
        QCOMPARE(f.bodies("PATCH", QStringLiteral("/sources/src-france-travail")).front(), json::value(json::object{{"enabled", false}}));
        if (fails) {
            // The message is awaited first because it tells that the refusal has been handled.
            // Before that, the switch could still show the state the click gave it.
            QVERIFY(waitUntil([&] { return !f.snackbar().isEmpty(); }));
            QVERIFY(screen->row(QStringLiteral("src-france-travail"))->enabledSwitch()->isChecked());
            QCOMPARE(f.count("GET", QStringLiteral("/sources")), reads);
        } else {
            QVERIFY(waitUntil([&] {
                // The row is looked up again on each poll and may be null: the list can be rebuilt
                // after the answer, and a pointer taken before the click could then dangle.
                auto *row = screen->row(QStringLiteral("src-france-travail"));
                return row && !row->enabledSwitch()->isChecked();
            }));
        }
    }

    // Both rows save without touching anything, so the expected body is the source's own settings.
    // For the blog, the chosen chip is "grant" while "grant.research" is still sent along with it.
    void settingsDialogSendsIntervalAndCategories_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("sent");
        QTest::newRow("unchanged keeps the sub-code") << "src-grants-blog" << QList<int>{1440, 2880, 4320, 10080, 43200}
                                                     << QStringList{"grant"}
                                                     << R"({"min_interval_minutes":2880,"categories":["grant","grant.research"]})";
        QTest::newRow("720 offered first") << "src-reliefweb" << QList<int>{720, 1440, 2880, 4320, 10080, 43200}
                                          << QStringList{"employment", "volunteering"}
                                          << R"({"min_interval_minutes":720,"categories":["employment","volunteering"]})";
    }
    void settingsDialogSendsIntervalAndCategories()
    {
        QFETCH(QString, id);
        QFETCH(QList<int>, offered);
        QFETCH(QStringList, chosen);
        QFETCH(QString, sent);
        SourcesPage f;
        auto *screen = f.open();
        QVERIFY(screen);
        QList<int> seen;
        // Holds plain codes. A chip's object name is "category:" followed by its code, and
        // dropping those nine characters turns "category:grant" into "grant".
        QStringList selected;
        // Set up before the click that opens the dialog, so the answer is ready when it appears.
        // The handler only gathers values; they are compared afterwards, because a failing
        // `QCOMPARE` inside the lambda would just return from the lambda and leave the dialog
        // open.
        f.answerNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<SourceSettingsDialog *>(d);
            // Another kind of dialog is closed instead of left waiting, and the test then fails on
            // the missing PATCH.
            if (!dialog)
                return d->reject();
            for (int i = 0; i < dialog->intervalBox()->count(); ++i)
                seen << dialog->intervalBox()->itemData(i).toInt();
            // The chips come from the reference list; the chosen ones are the source's top-level codes.
            if (waitUntil([dialog] { return !dialog->categoryChips().isEmpty(); }))
                for (kit::Chip *chip : dialog->categoryChips())
                    if (chip->isChecked())
                        selected << chip->objectName().mid(9);
            dialog->saveButton()->click();
        });
        screen->row(id)->settingsButton()->click();
        QVERIFY(waitUntil([&] { return f.count("PATCH", QStringLiteral("/sources/") + id) == 1; }));
        QCOMPARE(seen, offered);
        QCOMPARE(selected, chosen);
        QCOMPARE(f.bodies("PATCH", QStringLiteral("/sources/") + id).front(), json::parse(sent.toStdString()));
    }

    void settingsCancelAndNewCategory()
    {
        SourcesPage f;
        auto *screen = f.open();
        QVERIFY(screen);
        f.answerNextDialog(QDialog::Rejected);
        screen->row(QStringLiteral("src-grants-blog"))->settingsButton()->click();
        QVERIFY(waitUntil([&] { return f.dialogs.pending() == 0; }));
        // The absence of a request cannot be waited for, so a PATCH sent by mistake gets 50 ms to
        // show up before the count is read.
        QTest::qWait(50);
        QCOMPARE(f.count("PATCH", QStringLiteral("/sources/src-grants-blog")), 0);

        f.answerNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<SourceSettingsDialog *>(d);
            // The chips arrive after the dialog opens. Without this wait the loop below could find
            // none and change no category.
            waitUntil([dialog] { return !dialog->categoryChips().isEmpty(); });
            // The blog is offered 1440, 2880, 4320, 10080 and 43200, so index 3 is the weekly
            // interval expected in the body.
            dialog->intervalBox()->setCurrentIndex(3);
            // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the
            // user, so it is emitted by hand to stand for that choice.
            emit dialog->intervalBox()->activated(3);
            // A click toggles a chip: "grant" was chosen and goes off, taking "grant.research"
            // with it, and "tender" goes on. What is left to send is "tender" alone.
            for (kit::Chip *chip : dialog->categoryChips())
                if (chip->objectName() == QLatin1String("category:tender") || chip->objectName() == QLatin1String("category:grant"))
                    chip->click();
            dialog->saveButton()->click();
        });
        screen->row(QStringLiteral("src-grants-blog"))->settingsButton()->click();
        QVERIFY(waitUntil([&] { return f.count("PATCH", QStringLiteral("/sources/src-grants-blog")) == 1; }));
        QCOMPARE(f.bodies("PATCH", QStringLiteral("/sources/src-grants-blog")).front(),
                 json::parse(R"({"min_interval_minutes":10080,"categories":["tender"]})"));
    }

    void deleteAsksAndTellsAFailure_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("deleted") << false;
        QTest::newRow("refused") << true;
    }
    void deleteAsksAndTellsAFailure()
    {
        QFETCH(bool, fails);
        SourcesPage f;
        auto *screen = f.open();
        QVERIFY(screen);
        if (fails)
            f.server->setFault("DELETE", QStringLiteral("/api/v1/sources/{id}"), testing::serverError());
        // Gathers the text of each label in the dialog, each followed by a bar. Looking for
        // "|Grants blog|" therefore asks for a label that is exactly the name, with another label
        // before it, and not for the name somewhere in a sentence.
        QString message;
        f.answerNextDialog([&](QDialog *d) {
            if (auto *confirm = qobject_cast<kit::ConfirmDialog *>(d)) {
                for (QLabel *label : confirm->findChildren<QLabel *>())
                    message += label->text() + QLatin1Char('|');
                confirm->confirmButton()->click();
            } else {
                d->reject();
            }
        });
        screen->row(QStringLiteral("src-grants-blog"))->deleteButton()->click();
        QVERIFY(waitUntil([&] { return f.count("DELETE", QStringLiteral("/sources/src-grants-blog")) == 1; }));
        QVERIFY(message.contains(QStringLiteral("|Grants blog|")));
        if (fails) {
            QVERIFY(waitUntil([&] { return !f.snackbar().isEmpty(); }));
            QVERIFY(screen->row(QStringLiteral("src-grants-blog")));
        } else {
            // The row is also missing while the list is empty, so the wait asks for other rows
            // too. An empty list during a reload is then not taken for the deletion.
            QVERIFY(waitUntil([&] { return screen->row(QStringLiteral("src-grants-blog")) == nullptr && !screen->rows().isEmpty(); }));
            QCOMPARE(screen->countLabel()->text(), QStringLiteral("5 of 5"));
        }
    }

    // An empty `sent` marks the cases where no request may leave: a cancel, even with a valid
    // address, and an address of blanks. In the others the address and name are trimmed, and a
    // name of blanks is left out of the body instead of being sent empty.
    void addSource_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("previews");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancel") << false << "https://a.example" << "" << 3 << "" << "";
        QTest::newRow("blank URL") << true << "   " << "A" << 3 << "" << "";
        QTest::newRow("no name, 3 previews") << true << "  https://feeds.example/jobs " << "  " << 3
                                             << R"({"url":"https://feeds.example/jobs"})" << "Source added: 3 items detected";
        QTest::newRow("named, none yet") << true << "https://b.example" << " Bee " << 0
                                         << R"({"url":"https://b.example","name":"Bee"})" << "Source added (no item detected yet)";
    }
    void addSource()
    {
        QFETCH(bool, accept);
        QFETCH(QString, url);
        QFETCH(QString, name);
        QFETCH(int, previews);
        QFETCH(QString, sent);
        QFETCH(QString, message);
        SourcesPage f;
        f.store().setPreviewCount(previews);
        auto *screen = f.open();
        QVERIFY(screen);
        // Read inside the handler, while the dialog is open and its focus can be asked for, and
        // checked once the dialog is done.
        bool urlFocused = false;
        f.answerNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<AddSourceDialog *>(d);
            if (!dialog)
                return d->reject();
            urlFocused = dialog->focusWidget() == dialog->urlField()->lineEdit();
            dialog->urlField()->lineEdit()->setText(url);
            dialog->nameField()->lineEdit()->setText(name);
            accept ? dialog->addButton()->click() : dialog->cancelButton()->click();
        });
        screen->addButton()->click();
        QVERIFY(waitUntil([&] { return f.dialogs.pending() == 0; }));
        if (sent.isEmpty()) {
            // Gives an unwanted request or message time to appear before both are ruled out.
            QTest::qWait(100);
            QCOMPARE(f.count("POST", QStringLiteral("/sources")), 0);
            QVERIFY(f.snackbar().isEmpty());
            return;
        }
        // The message carries the number of items found, so it comes after the engine's answer; by
        // then the POST has been recorded and its body can be read.
        QVERIFY(waitUntil([&] { return !f.snackbar().isEmpty(); }));
        QCOMPARE(f.bodies("POST", QStringLiteral("/sources")).front(), json::parse(sent.toStdString()));
        QCOMPARE(f.snackbar(), message);
        QVERIFY(urlFocused);
        // The label may be null while the catalogue loads again, hence the check before its text.
        // Six seeded sources and the new one make seven.
        QVERIFY(waitUntil([&] { return screen->countLabel() && screen->countLabel()->text() == QLatin1String("7 of 7"); }));
    }

    void catalogueErrorOffersRetry()
    {
        SourcesPage f;
        // Set before the page is shown, so that the first load is the one that fails.
        f.server->setFault("GET", QStringLiteral("/api/v1/sources"), testing::serverError());
        QVERIFY(f.show(kit::locations::sources()));
        auto *screen = f.page<SourcesScreen>();
        QVERIFY(waitUntil([&] { return screen->view()->shown() == kit::AsyncView::Shown::Error; }));
        auto *retry = screen->view()->content()->findChild<QPushButton *>();
        QVERIFY(retry);
        // Nothing lifts the fault before this click, so the last check counts on it no longer
        // applying to the second GET.
        retry->click();
        QVERIFY(waitUntil([&] { return screen->countLabel() != nullptr; }));
    }
};

// Makes the `QApplication` the widgets need and runs the slots. The moc file is included after it
// because a class with `Q_OBJECT` declared in a .cpp has its generated code compiled in the same
// unit.
QTEST_MAIN(TestSources)
#include "tst_sources.moc"
