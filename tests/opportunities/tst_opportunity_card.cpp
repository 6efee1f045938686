// The opportunity card as the user sees it, drawn from the engine's summary record:
// the facts row, the badges, the relevance ring, Save and selection, opening; and the
// label tables the cards and the criteria share.
#include "kit/format/countries.h"
#include "kit/navigation/locations.h"
#include "kit/theme/theme.h"
#include "kit/widgets/clamped_text.h"
#include "opportunities/badge_chip.h"
#include "opportunities/opportunities_api.h"
#include "opportunities/opportunity_card.h"
#include "opportunities/opportunity_labels.h"
#include "opportunities/relevance_gauge.h"
#include "platform/text/text.h"

#include "manualevent.h"
#include "screen_fixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tsy;
using namespace tsy::opportunities;
namespace bj = boost::json;

namespace {

// Goes through the real reader, so a record that is mistyped throws here, before any card is
// built. The parsed value lives until the end of the full expression, long enough for the read,
// and the summary is returned by value.
OpportunitySummary summaryOf(const char *json) { return readOpportunitySummary(bj::parse(json).as_object()); }

// What a screen reader finds inside the card besides its widgets (the facts and badges it
// paints), in its order: names and sizes.
QList<std::pair<QString, QSize>> paintedPieces(OpportunityCard &card)
{
    // Pieces without a QObject behind them are the painted ones; real widgets such as the Save
    // button have an object and are passed over. The order is the one in which the card gives its
    // children.
    QList<std::pair<QString, QSize>> pieces;
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&card);
    // child() may give null, which the condition tests before asking for the object. rect() is in
    // screen coordinates, so just the size is kept: it does not depend on where the window stands.
    for (int i = 0; i < a->childCount(); ++i)
        if (QAccessibleInterface *child = a->child(i); child && !child->object())
            pieces.append({child->text(QAccessible::Name), child->rect().size()});
    return pieces;
}

// A container whose countries list answers when the test says so.
struct Countries {
    // Replaces the engine's JSON getter in this container: whatever path is asked for, the answer
    // is the one-country list, once the event is set. The lambdas hold this, so the object has to
    // stay where it was built for as long as a request can run.
    Countries()
    {
        container.overrideWith(kit::engineGetJsonProvider, [this](cells::Ref) {
            return kit::EngineGetJson([this](cells::Ref, QString) -> QCoro::Task<bj::value> {
                // The coroutine keeps its own copy of the event in its frame while it is
                // suspended. The set() in loaded() has to reach this copy, since that is what ends
                // the wait.
                testing::ManualEvent<int> event = answer;
                co_await event.wait();
                co_return bj::parse(R"({"items":[{"code":"CM","name_en":"Cameroon","name_fr":"Cameroun"}]})");
            });
        });
    }
    // Releases the answer, then lets the event loop run until the provider holds the list. It may
    // be called before a card exists; the read here is then the first to ask. On a timeout
    // QTRY_VERIFY records the failure and leaves this function, not its caller.
    void loaded()
    {
        answer.set(1);
        QTRY_VERIFY(container.read(kit::countriesProvider).hasData());
    }
    cells::Container container;
    testing::ManualEvent<int> answer;
};

} // namespace

// The cards read the language and the theme from application-wide singletons, so these are state
// shared between the tests. The light theme and English are set once at the start, the language is
// put back after each row, and a test that changes the theme restores it itself. Countries
// supplies the container where a country's name matters; elsewhere a plain container is enough.
class TestOpportunityCard : public QObject {
    Q_OBJECT

private slots:
    // The theme is fixed to light because relevanceRing compares exact colours and reads the rest
    // from the current scheme.
    void initTestCase()
    {
        kit::ThemeManager::instance().apply(false);
        text::Localization::instance().setLanguage(text::Language::English);
    }
    // QTest calls this after each row, also after one that failed, so a French row cannot hand its
    // language to the next.
    void cleanup() { text::Localization::instance().setLanguage(text::Language::English); }

    // The facts row and the badges: (record, language) → what the card shows, in order.
    void factsAndBadges_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("facts");
        QTest::addColumn<QStringList>("badges");
        // The first fact is the organisation, and it keeps its place with these words when the
        // record has none. The deadline also has a wording for "missing"; the category, country,
        // amount and sources appear only when the record gives them.
        const QString notSpecified = QStringLiteral("Not specified");
        // The words come from days_left and the date from deadline_on. The card does not count
        // days from today's date, so the rows stay valid on whatever day they run: the same 12
        // March is "last day" with 0, "1 day left" with 1 and "deadline passed" with -3.
        QTest::newRow("last day") << QByteArray(R"({"title":"T","deadline_on":"2026-03-12","days_left":0})") << false
                                  << QStringList{notSpecified, "12/03/2026 · last day"} << QStringList{};
        QTest::newRow("one day left") << QByteArray(R"({"deadline_on":"2026-03-12","days_left":1})") << false
                                      << QStringList{notSpecified, "12/03/2026 · 1 day left"} << QStringList{};
        // The days are enough to show a deadline; the dash takes the place of the missing date.
        QTest::newRow("five days without a date") << QByteArray(R"({"days_left":5})") << false
                                                  << QStringList{notSpecified, "— · 5 days left"} << QStringList{};
        // The reverse does not hold: without days_left the date is not shown, even though the
        // record has it.
        QTest::newRow("days missing, date present") << QByteArray(R"({"deadline_on":"2026-03-12"})") << false
                                                    << QStringList{notSpecified, "Deadline not specified"} << QStringList{};
        QTest::newRow("days passed") << QByteArray(R"({"deadline_on":"2026-03-12","days_left":-3})") << false
                                     << QStringList{notSpecified, "12/03/2026 · deadline passed"} << QStringList{};
        QTest::newRow("fr days passed") << QByteArray(R"({"deadline_on":"2026-03-12","days_left":-12})") << true
                                        << QStringList{"Non précisé", "12/03/2026 · date limite dépassée"} << QStringList{};
        QTest::newRow("fr last day") << QByteArray(R"({"deadline_on":"2026-03-12","days_left":0})") << true
                                     << QStringList{"Non précisé", "12/03/2026 · dernier jour"} << QStringList{};
        QTest::newRow("fr one day") << QByteArray(R"({"days_left":1})") << true
                                    << QStringList{"Non précisé", "— · 1 jour restant"} << QStringList{};
        QTest::newRow("fr five days, no date") << QByteArray(R"({"days_left":5})") << true
                                               << QStringList{"Non précisé", "— · 5 jours restants"} << QStringList{};
        QTest::newRow("fr days missing") << QByteArray(R"({})") << true
                                         << QStringList{"Non précisé", "Date limite non précisée"} << QStringList{};
        // is_new adds a chip of its own and is not merged with a "new" in the badge list, so the
        // word appears twice.
        QTest::newRow("new and a new badge: two chips") << QByteArray(R"({"is_new":true,"badges":["new"]})") << false
                                                        << QStringList{notSpecified, "Deadline not specified"}
                                                        << QStringList{"New", "New"};
        // The number 1 counts as true for is_new, and that chip comes before those of the list.
        QTest::newRow("new as 1, fr") << QByteArray(R"({"is_new":1,"badges":["verified"]})") << true
                                      << QStringList{"Non précisé", "Date limite non précisée"}
                                      << QStringList{"Nouvelle", "Vérifiée"};
        QTest::newRow("a code outside the vocabulary") << QByteArray(R"({"badges":["xyz","deadline_soon"]})") << false
                                                       << QStringList{notSpecified, "Deadline not specified"}
                                                       << QStringList{"xyz", "Deadline soon"};
        // The sources item starts at two: 1 shows nothing, 2 shows "2 sources".
        QTest::newRow("one source: no sources item") << QByteArray(R"({"sources_count":1})") << false
                                                     << QStringList{notSpecified, "Deadline not specified"} << QStringList{};
        QTest::newRow("two sources") << QByteArray(R"({"sources_count":2})") << false
                                     << QStringList{notSpecified, "Deadline not specified", "2 sources"} << QStringList{};
        QTest::newRow("two sources, fr, same words") << QByteArray(R"({"sources_count":2})") << true
                                                     << QStringList{"Non précisé", "Date limite non précisée", "2 sources"}
                                                     << QStringList{};
        // Values out of their field's range read "—" there, and the rest of the card stays.
        QTest::newRow("a deadline in the year 99999") << QByteArray(R"({"deadline_on":"99999-01-01","sources_count":2})") << false
                                                      << QStringList{notSpecified, "—", "2 sources"} << QStringList{};
        // 40,000,000 days is more than 100,000 years. The whole deadline then reads as a dash, its
        // valid date included.
        QTest::newRow("days left beyond any sane date") << QByteArray(R"({"deadline_on":"2026-03-12","days_left":40000000})")
                                                        << false << QStringList{notSpecified, "—"} << QStringList{};
        // 300000 as the minimum lies above 150000 as the maximum. The amount is not left out but
        // reads as a dash, which keeps it distinct from a record that has no amount.
        QTest::newRow("a maximum below the minimum")
            << QByteArray(R"({"amount":{"min_minor":300000,"max_minor":150000,"currency":"EUR"}})") << false
            << QStringList{notSpecified, "Deadline not specified", "—"} << QStringList{};
        QTest::newRow("a negative amount") << QByteArray(R"({"amount":{"min_minor":-5,"currency":"EUR"}})") << false
                                           << QStringList{notSpecified, "Deadline not specified", "—"} << QStringList{};
        // Fixes the order: organisation, category, country, deadline, amount, sources. It also
        // shows that an unknown category falls back to "Other opportunities", that "cm" in small
        // letters finds its country, and that 150000 minor units are divided by 100 and grouped
        // into "1,500".
        QTest::newRow("every fact, in order")
            << QByteArray(R"({"organization_name":"Université de Douala","category":"zzz.sub","country_code":"cm",)"
                          R"("deadline_on":"2026-03-12","days_left":9,"amount":{"min_minor":150000,"max_minor":300000,"currency":"EUR"},)"
                          R"("sources_count":3})")
            << false
            << QStringList{"Université de Douala", "Other opportunities", "Cameroon", "12/03/2026 · 9 days left",
                           "1,500 – 3,000 EUR", "3 sources"}
            << QStringList{};
    }

    // The card is checked twice: by the texts it reports, then by what the accessibility tree
    // gives a reader, so the two cannot drift apart unnoticed.
    void factsAndBadges()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, french);
        QFETCH(QStringList, facts);
        QFETCH(QStringList, badges);
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        // The list is loaded before the card is made, so the expected facts hold the country's
        // name and not its code.
        Countries countries;
        countries.loaded();
        OpportunityCard card(countries.container, summaryOf(json.constData()));
        QCOMPARE(card.factTexts(), facts);
        QCOMPARE(card.badgeTexts(), badges);
        // A reader finds each badge, as large as a compact chip, then each fact, in order.
        card.resize(900, card.heightForWidth(900));
        // The expected sizes come from compact chips made for the same codes. cardBadges gives
        // those codes from the summary, with the "new" of is_new among them.
        QList<std::pair<QString, QSize>> expected;
        for (const QString &code : cardBadges(card.opportunity()))
            expected.append({badgeLabel(text::current(), code), BadgeChip(code, true).sizeHint()});
        const QList<std::pair<QString, QSize>> read = paintedPieces(card);
        // Badges are read before facts, so the first badges.size() pieces are chips and the rest
        // are facts. mid() returns a shorter list when there are too few pieces, so a missing one
        // fails the comparison instead of reading past the end.
        QCOMPARE(read.mid(0, badges.size()), expected);
        // Facts are compared by name alone; their size depends on the text and the width.
        QStringList readFacts;
        for (const auto &[name, size] : read.mid(badges.size()))
            readFacts << name;
        QCOMPARE(readFacts, facts);
    }

    // The country shows its code until the list arrives, then its name; the language follows.
    void countryFollowsTheListAndTheLanguage()
    {
        Countries countries;
        // The card is made before the list has answered. With no category in the record, the
        // country is the second fact, at index 1.
        OpportunityCard card(countries.container, summaryOf(R"({"country_code":"CM"})"));
        QCOMPARE(card.factTexts().at(1), QStringLiteral("CM"));
        countries.loaded();
        QCOMPARE(card.factTexts().at(1), QStringLiteral("Cameroon"));
        // The card already built has to change: the text is read straight after the call, with no
        // turn of the event loop in between.
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(card.factTexts().at(1), QStringLiteral("Cameroun"));
        QCOMPARE(card.factTexts().at(0), QStringLiteral("Non précisé"));
    }

    // A card whose language or theme changed shows what a card made afterwards shows: the same
    // facts and badges, at the same places and heights for every width, painted the same; and it
    // asks its list to measure it again.
    void aSwitchedCardMatchesAFreshOne_data()
    {
        // One switch per row, so a failure tells whether the language or the theme was not
        // followed.
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("dark");
        QTest::newRow("to French") << true << false;
        QTest::newRow("to the dark theme") << false << true;
    }
    void aSwitchedCardMatchesAFreshOne()
    {
        QFETCH(bool, french);
        QFETCH(bool, dark);
        Countries countries;
        countries.loaded();
        // A long title, every kind of fact and four chips make the card wrap differently at the
        // three widths, and French words of another length move the breaks again.
        const char *json = R"({"title":"Data analyst in a research team of a university hospital","organization_name":"Université de Douala",)"
                           R"("category":"scholarship","country_code":"CM","deadline_on":"2026-03-12","days_left":9,)"
                           R"("amount":{"min_minor":150000,"max_minor":300000,"currency":"EUR"},"sources_count":3,)"
                           R"("summary":"Reporting and dashboards.","badges":["verified","eligibility_uncertain","deadline_soon"],"is_new":true,"score":87})";
        // Nothing to press (neither card takes the focus as its window shows), no Save (a tool
        // button's size hint changes with the style sheet of another theme, whatever holds it).
        const CardOptions options{};
        const QList<int> widths{300, 520, 1000};
        OpportunityCard card(countries.container, summaryOf(json), options);
        // The heights are asked for once before the switch, so a height the card kept from the old
        // language or theme would show in the comparison below.
        for (const int width : widths)
            card.heightForWidth(width);
        card.resize(520, card.heightForWidth(520));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QStringList before = card.factTexts() + card.badgeTexts();
        // Counts the layout requests that reach the card. Returning false lets each event go on to
        // the card, so watching it changes nothing.
        struct LayoutRequests : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::LayoutRequest;
                return false;
            }
        } requests;
        // Installed after the window is exposed, to leave the layout work of the first showing out
        // of the count.
        card.installEventFilter(&requests);
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        if (dark)
            kit::ThemeManager::instance().apply(true);
        // The request is expected through the event loop, so the test waits for it rather than
        // reading the count at once.
        QTRY_VERIFY(requests.count > 0);

        OpportunityCard fresh(countries.container, summaryOf(json), options);
        // The texts must differ from the earlier ones exactly when the language changed. This
        // catches a language switch that did nothing, and a theme switch that touched the words.
        QCOMPARE(card.factTexts() + card.badgeTexts() != before, french);
        QCOMPARE(card.factTexts(), fresh.factTexts());
        QCOMPARE(card.badgeTexts(), fresh.badgeTexts());
        for (const int width : widths)
            QCOMPARE(card.heightForWidth(width), fresh.heightForWidth(width));
        fresh.resize(card.width(), fresh.heightForWidth(card.width()));
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        // The window system may give a window another size than the one asked for, so the first
        // card takes the size the fresh one really got. Places and pixels can be compared only at
        // equal sizes.
        card.resize(fresh.size());
        // pieceRect takes false for a fact and true for a badge, with the index counted within
        // that group.
        for (int i = 0; i < card.factTexts().size(); ++i)
            QCOMPARE(card.pieceRect(false, i), fresh.pieceRect(false, i));
        for (int i = 0; i < card.badgeTexts().size(); ++i)
            QCOMPARE(card.pieceRect(true, i), fresh.pieceRect(true, i));
        // The rendered images are compared pixel by pixel, which also catches a colour or font
        // left from before the switch that the texts and places would not show.
        QCOMPARE(card.grab().toImage(), fresh.grab().toImage());
        // cleanup() restores the language but not the theme, so the light one is put back here for
        // the tests that follow.
        kit::ThemeManager::instance().apply(false);
    }

    // The height follows the width: narrower, the facts and badges wrap onto more lines and
    // the card grows; each stays inside the card, beside the ring and apart from the others.
    void heightFollowsTheWidth()
    {
        Countries countries;
        countries.loaded();
        // The score gives the card its ring and onSave its button, so both are there to be avoided
        // by the facts and badges.
        OpportunityCard card(countries.container,
                             summaryOf(R"({"title":"T","organization_name":"Université de Douala","category":"job","country_code":"CM",)"
                                       R"("days_left":4,"deadline_on":"2026-03-12","sources_count":2,"score":50,)"
                                       R"("badges":["verified","eligibility_uncertain","deadline_soon","ai_generated"]})"),
                             CardOptions{.onOpen = [] {}, .onSave = [] {}});
        int previous = 0;
        // The widths go down, so each height must be at least the one before. Equal heights are
        // allowed, since a narrower card need not gain a line at every step.
        for (const int width : {1000, 600, 420, 320}) {
            const int height = card.heightForWidth(width);
            QVERIFY2(height >= previous, qPrintable(QString::number(width)));
            previous = height;
            // The places follow the card's actual size, so it is resized before they are read.
            card.resize(width, height);
            // Facts and badges go into one list, so that a fact lying over a badge is found as
            // well as two of a kind.
            QList<QRect> pieces;
            for (int i = 0; i < card.factTexts().size(); ++i)
                pieces << card.pieceRect(false, i);
            for (int i = 0; i < card.badgeTexts().size(); ++i)
                pieces << card.pieceRect(true, i);
            for (int i = 0; i < pieces.size(); ++i) {
                QVERIFY(card.rect().contains(pieces[i]));
                // geometry() is in the parent's coordinates, so this comparison holds as long as
                // the ring and the button are direct children of the card.
                QVERIFY(!pieces[i].intersects(card.gauge()->geometry()));
                QVERIFY(!pieces[i].intersects(card.saveButton()->geometry()));
                for (int j = 0; j < i; ++j)
                    QVERIFY(!pieces[i].intersects(pieces[j]));
            }
        }
        // The loop would also accept a card whose height never changed; this asks for real growth
        // between the widest and the narrowest.
        QVERIFY(card.heightForWidth(320) > card.heightForWidth(1000));
    }

    // The ring: colour by score, the number or "—", and what a screen reader hears.
    void relevanceRing_data()
    {
        // An int column cannot hold "no score", so -1 stands for it and the test turns it into an
        // empty optional.
        QTest::addColumn<int>("score"); // -1: none
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        const kit::ColorScheme light = kit::currentTheme().scheme;
        // Green starts at 70 and amber at 45; below that the ring takes the theme's error colour.
        // The rows stand on both sides of each limit, 70 and 69, then 45 and 44, so an off-by-one
        // comparison shows.
        QTest::newRow("70 green") << 70 << QColor("#1E9E4A") << "70" << "Relevance 70 out of 100" << "Pertinence 70 sur 100";
        QTest::newRow("69 amber") << 69 << QColor("#F2A900") << "69" << "Relevance 69 out of 100" << "Pertinence 69 sur 100";
        QTest::newRow("45 amber") << 45 << QColor("#F2A900") << "45" << "Relevance 45 out of 100" << "Pertinence 45 sur 100";
        QTest::newRow("44 error") << 44 << light.error << "44" << "Relevance 44 out of 100" << "Pertinence 44 sur 100";
        QTest::newRow("100 green") << 100 << QColor("#1E9E4A") << "100" << "Relevance 100 out of 100" << "Pertinence 100 sur 100";
        // Without a score the eye sees a dash and the outline colour, while the spoken name says
        // 0.
        QTest::newRow("none") << -1 << light.outline << "—" << "Relevance 0 out of 100" << "Pertinence 0 sur 100";
    }

    void relevanceRing()
    {
        QFETCH(int, score);
        QFETCH(QColor, colour);
        QFETCH(QString, centre);
        QFETCH(QString, english);
        QFETCH(QString, french);
        const std::optional<std::int64_t> value = score < 0 ? std::nullopt : std::optional<std::int64_t>(score);
        RelevanceGauge gauge(value, 64);
        QCOMPARE(RelevanceGauge::ringColor(value), colour);
        QCOMPARE(gauge.centreText(), centre);
        QCOMPARE(gauge.size(), QSize(64, 64));
        QCOMPARE(QAccessible::queryAccessibleInterface(&gauge)->text(QAccessible::Name), english);
        // The gauge exists already, so its spoken name has to follow the language without being
        // rebuilt.
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(gauge.accessibleName(), french);

        // In a card: a gauge of 52 only when there is a score.
        cells::Container container;
        // Builds {"score":70} for a score and {} for none: the key is left out, not set to null.
        const QByteArray json = score < 0 ? QByteArray("{}") : QByteArray(R"({"score":)") + QByteArray::number(score) + "}";
        OpportunityCard card(container, summaryOf(json.constData()));
        // A card whose record has no score has no ring at all. That differs from a gauge given an
        // empty score, which draws the dash, and from a score out of range below.
        QCOMPARE(card.gauge() != nullptr, score >= 0);
        if (card.gauge())
            QCOMPARE(card.gauge()->size(), QSize(52, 52));
    }

    // A score outside 0..100 is no score to draw: the gauge reads "—" and the card stays.
    void scoreOutOfRangeReadsDash_data()
    {
        // These records do give a score, so the card keeps its ring. The score itself is dropped
        // rather than held to the nearest end: 250 does not become 100, unlike the breakdown
        // scores of the detail page.
        QTest::addColumn<QByteArray>("score");
        QTest::newRow("negative") << QByteArray("-12");
        QTest::newRow("above 100") << QByteArray("250");
        // 1e300 does not fit 64 bits, and converting it without a range check first is undefined
        // in C++.
        QTest::newRow("beyond 64 bits") << QByteArray("1e300");
    }
    void scoreOutOfRangeReadsDash()
    {
        QFETCH(QByteArray, score);
        cells::Container container;
        OpportunityCard card(container, summaryOf(QByteArray(R"({"title":"T","score":)" + score + "}").constData()));
        // QVERIFY leaves the slot when there is no ring, so the two lines below do not use a null
        // pointer.
        QVERIFY(card.gauge());
        QCOMPARE(card.gauge()->score(), std::nullopt);
        QCOMPARE(card.gauge()->centreText(), QStringLiteral("—"));
    }

    // Save: shown only when the screen gives it; a saved item shows a disabled "Saved".
    void saveButton_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("withSave");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("not saved") << QByteArray(R"({"title":"T"})") << true << true << "Save";
        QTest::newRow("saved as 1") << QByteArray(R"({"title":"T","is_saved":1})") << true << false << "Saved";
        QTest::newRow("saved as true") << QByteArray(R"({"title":"T","is_saved":true})") << true << false << "Saved";
        // Without onSave there is no button even for a saved item. The test returns early for this
        // row, so its last two cells are not compared.
        QTest::newRow("no save given") << QByteArray(R"({"title":"T","is_saved":true})") << false << false << "";
    }

    void saveButton()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, withSave);
        QFETCH(bool, enabled);
        QFETCH(QString, tooltip);
        cells::Container container;
        int saves = 0;
        int opens = 0;
        CardOptions options;
        // onOpen is given in every row, so a press that slips through the button to the card would
        // be counted.
        options.onOpen = [&opens] { ++opens; };
        if (withSave)
            options.onSave = [&saves] { ++saves; };
        OpportunityCard card(container, summaryOf(json.constData()), options);
        card.resize(600, card.heightForWidth(600));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(card.saveButton() != nullptr, withSave);
        if (!withSave)
            return;
        QCOMPARE(card.saveButton()->isEnabled(), enabled);
        QCOMPARE(card.saveButton()->toolTip(), tooltip);
        QTest::mouseClick(card.saveButton(), Qt::LeftButton);
        // The press is also made on the disabled button of a saved item: it must neither save
        // again nor, by the next check, open the card beneath.
        QCOMPARE(saves, enabled ? 1 : 0);
        QCOMPARE(opens, 0); // a press on Save does not open the card
        text::Localization::instance().setLanguage(text::Language::French);
        // The tooltip of the existing button changes with the language, and a saved item keeps its
        // own word.
        QCOMPARE(card.saveButton()->toolTip(), enabled ? QStringLiteral("Sauvegarder") : QStringLiteral("Sauvegardée"));
    }

    void selectionBox()
    {
        cells::Container container;
        const OpportunitySummary item = summaryOf(R"({"title":"Data analyst"})");
        // selected alone does not bring the box: it takes onSelectChanged, since without it a tick
        // would have nobody to tell.
        OpportunityCard without(container, item, CardOptions{.selected = true});
        QVERIFY(!without.selectBox());

        QList<bool> changes;
        OpportunityCard with(container, item, CardOptions{.selected = true, .onSelectChanged = [&changes](bool on) { changes << on; }});
        QVERIFY(with.selectBox());
        QVERIFY(with.selectBox()->isChecked());
        // The title is part of the spoken name, so a reader can tell one card's box from another's
        // in a list.
        QCOMPARE(with.selectBox()->accessibleName(), QStringLiteral("Select: Data analyst"));
        with.selectBox()->click();
        with.selectBox()->click();
        // The box starts ticked, so two clicks report false, then true. Exactly two entries also
        // shows that setting the first state is not reported as a change.
        QCOMPARE(changes, (QList<bool>{false, true}));
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(with.selectBox()->accessibleName(), QStringLiteral("Sélectionner : Data analyst"));
    }

    // A press on the card, or Enter or Space once Tab has reached it, opens it.
    void openedByMouseAndKeyboard()
    {
        // The container is declared before the window and so outlives it: the window deletes the
        // card, its child, while the container the card was given still exists.
        cells::Container container;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Gives the Tab key a place to start from, just before the card.
        auto *before = new QToolButton(&window);
        before->setFocusPolicy(Qt::StrongFocus);
        int opens = 0;
        auto *card = new OpportunityCard(container, summaryOf(R"({"title":"Data analyst","summary":"A summary"})"),
                                         CardOptions{.onOpen = [&opens] { ++opens; }}, &window);
        layout->addWidget(before);
        layout->addWidget(card);
        window.resize(640, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The press lands on the summary text, a widget inside the card, and still has to open the
        // card.
        QTest::mouseClick(card->summaryText(), Qt::LeftButton);
        QCOMPARE(opens, 1);
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        // A single Tab reaches the card itself: neither the title nor the summary is a stop of its
        // own.
        QCOMPARE(QApplication::focusWidget(), card);
        QTest::keyClick(card, Qt::Key_Return);
        QTest::keyClick(card, Qt::Key_Space);
        // One opening by mouse plus one each for Enter and Space makes three, so each key opened
        // the card exactly once.
        QCOMPARE(opens, 3);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(card);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Data analyst"));
        // The spoken name is the title alone; the facts go into the description.
        QVERIFY(a->text(QAccessible::Description).contains(QStringLiteral("Deadline not specified")));
        // Without onOpen the card is no Tab stop and a press does nothing.
        OpportunityCard inert(container, summaryOf(R"({"title":"T"})"));
        QCOMPARE(inert.focusPolicy(), Qt::NoFocus);
    }

    // A long title stays on two lines, cut with an ellipsis; engine text is never markup.
    void titleOnTwoLinesAsPlainText()
    {
        cells::Container container;
        // About 230 characters, far more than two lines of 300 pixels hold. The title has no quote
        // or backslash, so it can be pasted into the JSON below without escaping.
        const QString title = QStringLiteral("<b>Bold?</b> ") + QStringLiteral("A very long title of an opportunity ").repeated(6);
        OpportunityCard card(container, summaryOf(QByteArray(R"({"title":")" + title.toUtf8() + R"("})").constData()));
        const QStringList lines = card.titleText()->shownLines(300);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // The tags must appear as typed. Read as rich text, the line would start with "Bold?"
        // instead.
        QVERIFY(lines.first().startsWith(QStringLiteral("<b>Bold?</b>")));
        // The height is exactly two line spacings of the title's font, so the text that was cut
        // leaves no empty room.
        QCOMPARE(card.titleText()->heightForWidth(300), 2 * QFontMetrics(kit::textStylesOf().titleMedium).lineSpacing());
        // Two lines are a ceiling, not a fixed height: with enough width the same title takes one.
        QCOMPARE(card.titleText()->shownLines(5000).size(), 1);
    }

    // The card opens "/opportunities/" + the id as one encoded segment, over the current page.
    void opensTheDetailOfItsId_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("location"); // "" : nothing opens
        QTest::newRow("plain id") << QByteArray(R"({"id":"opp-1"})") << "/opportunities/opp-1";
        // Left as it is, the slash would split the id into two path segments, so it becomes %2F.
        QTest::newRow("id with a slash") << QByteArray(R"({"id":"a/b"})") << "/opportunities/a%2Fb";
        // A bare "?" would end the path and begin a query; it becomes %3F, and the space %20.
        QTest::newRow("id with a space and ?") << QByteArray(R"({"id":"a b?c"})") << "/opportunities/a%20b%3Fc";
        QTest::newRow("no id") << QByteArray(R"({"title":"T"})") << "";
        QTest::newRow("empty id") << QByteArray(R"({"id":""})") << "";
        // In a path ".." means one level up, so an id of that form gives no location, like a
        // missing or empty one.
        QTest::newRow("dot dot") << QByteArray(R"({"id":".."})") << "";
    }

    void opensTheDetailOfItsId()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, location);
        const OpportunitySummary item = summaryOf(json.constData());
        // The address is checked first on its own, then by really opening it, so a failure tells a
        // wrong address from a wrong navigation.
        QCOMPARE(opportunityLocation(item).value_or(QString()), location);
        testing::ScreenFixture f;
        f.signIn();
        QVERIFY(f.show(kit::locations::dashboard()));
        openOpportunity(*f.container, item);
        if (location.isEmpty()) {
            // That nothing opens cannot be waited for as an event, so a navigation started by
            // mistake gets a short time to show before the location is checked.
            QTest::qWait(50);
            QCOMPARE(f.location(), kit::locations::dashboard());
        } else {
            QTRY_COMPARE(f.location(), location);
            f.router()->pop();
            QTRY_COMPARE(f.location(), kit::locations::dashboard()); // pushed: back returns to the list
        }
    }

    // The reader: lenient on missing keys, strict on types, one bad item alone in a list.
    void readerOfTheSummary()
    {
        // One record gathers the lenient cases: null reads as missing, numbers are cut to whole
        // ones, a badge that is a number becomes its text, 1 is true, and "yes" is not true but
        // does not throw.
        const OpportunitySummary o = summaryOf(R"({"title":null,"days_left":5.7,"score":87.9,"badges":[3,"new"],)"
                                               R"("is_saved":1,"is_new":"yes","sources_count":null})");
        QCOMPARE(o.title, QString());
        // 5.7 is cut to 5, not rounded to 6, and 87.9 below becomes 87, not 88.
        QCOMPARE(o.daysLeft, std::optional<std::int64_t>(5));
        QCOMPARE(o.score, std::optional<std::int64_t>(87));
        QCOMPARE(o.badges, (QStringList{"3", "new"}));
        QVERIFY(o.isSaved);
        QVERIFY(!o.isNew);
        QCOMPARE(o.sourcesCount, std::int64_t(0));
        // Null is accepted as a missing title, but a number is a wrong type and fails the whole
        // record; so does an amount written as text.
        QVERIFY_THROWS_EXCEPTION(kit::JsonTypeError, summaryOf(R"({"title":7})"));
        QVERIFY_THROWS_EXCEPTION(kit::JsonTypeError, summaryOf(R"({"amount":"12 EUR"})"));
        // The second item has a text where a number of days belongs. It becomes an ItemReadFailure
        // at its own index, so the list keeps its three entries and the item after it is still
        // read.
        const auto list = bj::parse(R"({"items":[{"id":"1"},{"id":"2","days_left":"soon"},{"id":"3"}]})");
        const auto items = readOpportunitySummaries(kit::readItems(list.as_object()));
        QCOMPARE(items.size(), std::size_t(3));
        QVERIFY(std::holds_alternative<OpportunitySummary>(items[0]));
        QVERIFY(std::holds_alternative<kit::ItemReadFailure>(items[1]));
        QCOMPARE(std::get<OpportunitySummary>(items[2]).id, std::optional<QString>(QStringLiteral("3")));
    }

    void badgeVocabulary_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        // The tone travels as an int because the enum has no meta-type declaration here, which a
        // table column of its own type would rely on.
        QTest::addColumn<int>("tone");
        using T = BadgeTone;
        QTest::newRow("verified") << "verified" << "Verified" << "Vérifiée" << int(T::success);
        QTest::newRow("modified") << "modified" << "Modified" << "Modifiée" << int(T::warning);
        QTest::newRow("ai_generated") << "ai_generated" << "AI-generated" << "Généré par IA" << int(T::accent);
        QTest::newRow("expired") << "expired" << "Expired" << "Expirée" << int(T::danger);
        QTest::newRow("deadline_soon") << "deadline_soon" << "Deadline soon" << "Échéance proche" << int(T::warning);
        QTest::newRow("eligibility_uncertain") << "eligibility_uncertain" << "Eligibility uncertain" << "Éligibilité incertaine" << int(T::info);
        QTest::newRow("deadline_unknown") << "deadline_unknown" << "Deadline unknown" << "Date limite inconnue" << int(T::neutral);
        QTest::newRow("new") << "new" << "New" << "Nouvelle" << int(T::info);
        QTest::newRow("inferred") << "inferred" << "Inferred" << "Déduit" << int(T::neutral);
        QTest::newRow("explicit") << "explicit" << "Explicit" << "Explicite" << int(T::success);
        QTest::newRow("generated") << "generated" << "Generated" << "Généré" << int(T::accent);
        QTest::newRow("not_specified") << "not_specified" << "Not specified" << "Non précisé" << int(T::neutral);
        QTest::newRow("unverifiable") << "unverifiable" << "Unverifiable" << "Non vérifiable" << int(T::warning);
        // An unknown code is its own label in both languages and takes the neutral tone.
        QTest::newRow("other") << "xyz" << "xyz" << "xyz" << int(T::neutral);
        // The English label alone would prove nothing, as it equals the code. The untranslated
        // French and the neutral tone show that "Verified" did not match "verified".
        QTest::newRow("capitals are another code") << "Verified" << "Verified" << "Verified" << int(T::neutral);
    }

    void badgeVocabulary()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QFETCH(int, tone);
        // The label functions get their language as an argument, while the chip below reads the
        // application's current one, which is English here thanks to cleanup().
        QCOMPARE(badgeLabel({text::Language::English}, code), english);
        QCOMPARE(badgeLabel({text::Language::French}, code), french);
        QCOMPARE(int(badgeTone(code)), tone);
        BadgeChip chip(code, false);
        QCOMPARE(QAccessible::queryAccessibleInterface(&chip)->text(QAccessible::Name), english);
        // The second argument asks for the compact form, which has to be lower than the normal
        // one.
        QVERIFY(chip.sizeHint().height() > BadgeChip(code, true).sizeHint().height());
        // Every icon is in the embedded icon font.
        QVERIFY(kit::loadEmbeddedFonts());
        // The font is asked for by family name, which works once the embedded fonts are loaded,
        // hence the check just before.
        QFont iconFont(kit::iconFontFamily());
        // inFontUcs4 takes a full code point, so an icon beyond the 16 bits of a QChar is looked
        // up correctly too.
        QVERIFY(QFontMetrics(iconFont).inFontUcs4(badgeIcon(code).codepoint));
        // The generated codes share one icon; the others each have one of their own.
        if (code == QLatin1String("ai_generated"))
            QCOMPARE(badgeIcon(code), badgeIcon(QStringLiteral("generated")));
    }

    // The two tables treat an unknown code differently: a contract type becomes "Other", an empty
    // one included, while an education level comes back unchanged.
    void labelTables_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("fixed_term") << "contract" << "fixed_term" << "Fixed-term (CDD)" << "CDD";
        QTest::newRow("permanent") << "contract" << "permanent" << "Permanent (CDI)" << "CDI";
        QTest::newRow("temporary") << "contract" << "temporary" << "Temporary" << "Intérim";
        QTest::newRow("seasonal: other") << "contract" << "seasonal" << "Other" << "Autre";
        QTest::newRow("empty contract: other") << "contract" << "" << "Other" << "Autre";
        QTest::newRow("bachelor") << "education" << "bachelor" << "Bachelor's degree" << "Licence / Bachelor";
        QTest::newRow("bac_plus_2") << "education" << "bac_plus_2" << "Associate degree (BTS, DUT, HND)" << "Bac+2 (BTS, DUT, HND)";
        QTest::newRow("postdoc") << "education" << "postdoc" << "Postdoctoral" << "Post-doctorat";
        QTest::newRow("phd: unchanged") << "education" << "phd" << "phd" << "phd";
    }

    void labelTables()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // Both functions have the same signature, so one pointer serves both tables. Any kind
        // other than "contract" goes to the education labels, a mistyped one included.
        auto label = kind == QLatin1String("contract") ? contractTypeLabel : educationLevelLabel;
        QCOMPARE(label({text::Language::English}, code), english);
        QCOMPARE(label({text::Language::French}, code), french);
    }
};

// As Q_OBJECT is used in this .cpp, the moc output has to be included below, after the class it
// describes.
QTEST_MAIN(TestOpportunityCard)
#include "tst_opportunity_card.moc"
