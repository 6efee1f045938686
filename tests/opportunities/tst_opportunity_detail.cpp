// The detail page against the double: the header's Save and View tracking, the menu's
// entries, the one- and two-column layout, what the listing and the assessment sections show
// of odd records, the warning signs, the links, and a record that cannot be read.
#include "detail_fixture.h"
#include "tracking_store.h"

#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/collapsible_section.h"
#include "kit/widgets/expandable_text.h"
#include "kit/theme/theme.h"
#include "opportunities/assessment_column.h"
#include "opportunities/badge_chip.h"
#include "opportunities/detail_columns.h"
#include "opportunities/field_value_row.h"
#include "opportunities/listing_column.h"
#include "opportunities/warning_signs_panel.h"

#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::opportunities;
using tsy::testing::DetailFixture;
using tsy::testing::labelTexts;
using tsy::testing::waitUntil;
namespace json = boost::json;

namespace {

// Titles come out in the order the column holds its sections, so comparing the result with a list
// checks order as well as presence.
QStringList sectionTitles(const QList<kit::SectionCard *> &sections)
{
    QStringList out;
    for (auto *s : sections)
        out << s->titleLabel()->text();
    return out;
}

// Gives the first section with that title, or nullptr, which is how a test proves that a section
// is absent. The callers pass English titles; assessment(), which also runs in French, takes its
// sections by index instead.
kit::SectionCard *section(const QList<kit::SectionCard *> &sections, const QString &title)
{
    for (auto *s : sections)
        if (s->titleLabel()->text() == title)
            return s;
    return nullptr;
}

// Addresses in these records write "/" as "\/": moc reads "//" inside a raw string as a comment.
json::object parsed(const char *text) { return json::parse(text).as_object(); }

} // namespace

// The private slots are the tests. A slot whose name ends in _data fills the table of rows for the
// slot of the same name without the suffix, which then runs once per row and reads its columns
// with QFETCH.
class TestOpportunityDetail : public QObject {
    Q_OBJECT

private slots:

    void savedRecordShowsViewTracking()
    {
        DetailFixture f;
        // The record is put in place before the page opens, since the page reads it on opening.
        // The slash in the saved id is there to show up a missing encoding: unencoded, "s/1" would
        // make two path segments.
        f.opportunities().setRecord(QStringLiteral("kept"), parsed(R"({"overview": {"title": "Kept"}, "saved_id": "s/1"})"));
        auto *view = f.open(QStringLiteral("kept"));
        QVERIFY(view);
        QVERIFY(!view->saveButton());
        QVERIFY(view->trackingButton());
        QCOMPARE(view->trackingButton()->text(), QStringLiteral("View tracking"));
        view->trackingButton()->click();
        // On top of the detail, the saved id encoded as one segment.
        QVERIFY(waitUntil([&] { return f.location() == QLatin1String("/saved/s%2F1"); }));
        // Two entries: the detail page and the tracking page above it. Replacing the detail would
        // leave one, and going back would no longer lead to it.
        QCOMPARE(f.router()->depth(), 2);
    }

    void saveTurnsIntoViewTracking()
    {
        DetailFixture f;
        auto *view = f.open(QStringLiteral("opp-001"));
        QVERIFY(view && view->saveButton());
        QVERIFY(!view->trackingButton());
        // Counted before the click, so that the last check sees just the reads the save itself
        // caused.
        const int reads = f.count("GET", QStringLiteral("/opportunities/opp-001"));
        // Keeps the POST running for 400 ms; without the delay the answer could come before the
        // check that the button is disabled.
        f.server->setDelay("POST", QStringLiteral("/api/v1/saved"), std::chrono::milliseconds(400));
        // The widget on show before the save, which redrawn() needs as its reference. After it the
        // test asks f.view() again instead of using the earlier pointer, since the redraw may have
        // replaced the page.
        QWidget *before = view->scaffold();
        view->saveButton()->click();
        QVERIFY(!view->saveButton()->isEnabled()); // while its request runs
        QVERIFY(f.redrawn(before));
        QVERIFY(waitUntil([&] { return f.view() && f.view()->trackingButton(); }, 10000));
        QVERIFY(!f.view()->saveButton());
        // Compared as whole objects: an extra key in the request body fails as much as a wrong id.
        QCOMPARE(f.lastBody("POST", QStringLiteral("/saved")), parsed(R"({"opportunity_id": "opp-001"})"));
        QVERIFY(waitUntil([&] { return f.message() == QLatin1String("Opportunity saved"); }));
        // Exactly one more read: the page fetches the record again after saving, and does so once.
        QCOMPARE(f.count("GET", QStringLiteral("/opportunities/opp-001")), reads + 1);
    }

    void failedSaveKeepsSave()
    {
        DetailFixture f;
        auto *view = f.open(QStringLiteral("opp-001"));
        QVERIFY(view);
        // Arranged after the page has opened and before the click, so the failure meets the save
        // request.
        testing::failNext(*f.server, "POST", QStringLiteral("/api/v1/saved"), 500, QStringLiteral("internal_error"));
        view->saveButton()->click();
        // The error text marks the end of the request. Looking at the button sooner could find it
        // still disabled from the running save.
        QVERIFY(waitUntil([&] { return !f.error().isEmpty(); }));
        QVERIFY(f.view()->saveButton());
        QVERIFY(f.view()->saveButton()->isEnabled());
        QVERIFY(!f.view()->trackingButton());
    }

    void closedPageShowsNothing()
    {
        DetailFixture f;
        auto *view = f.open(QStringLiteral("opp-001"));
        QVERIFY(view);
        // Half a second leaves time to move to the settings while the save is still under way.
        f.server->setDelay("POST", QStringLiteral("/api/v1/saved"), std::chrono::milliseconds(500));
        view->saveButton()->click();
        f.router()->go(kit::locations::settings());
        // The page is gone, so the test watches the double's own store: once it holds a saved id
        // for opp-001, the request was carried out although nobody waits for it on screen.
        QVERIFY(waitUntil([&] { return f.server->data<enginedouble::TrackingDouble>().savedIdOf(QStringLiteral("opp-001")).has_value(); }));
        // Nothing can be waited for when the expected result is that nothing appears, so a fixed
        // pause gives the late answer time to arrive before the check.
        QTest::qWait(200);
        QVERIFY(!kit::Snackbar::shownIn(f.window));
    }

    // An empty string in the expected entries stands for a separator. With AI usable, the two AI
    // entries form a group of their own, which brings a second separator.
    void menuOffersAiOnlyWhenUsable_data()
    {
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("no AI") << false
                               << QStringList{"Re-check on the official site", "Add to a workspace", "", "Relevant", "Not relevant", "Dismiss"};
        QTest::newRow("AI usable") << true
                                   << QStringList{"Re-check on the official site", "Add to a workspace", "", "Analyse with AI",
                                                  "Translate", "", "Relevant", "Not relevant", "Dismiss"};
    }
    void menuOffersAiOnlyWhenUsable()
    {
        QFETCH(bool, usable);
        QFETCH(QStringList, entries);
        DetailFixture f;
        if (usable)
            f.enableAi();
        auto *view = f.open(QStringLiteral("opp-001"));
        QVERIFY(view);
        QCOMPARE(view->moreButton()->toolTip(), QStringLiteral("More actions"));
        QStringList shown;
        // The menu is filled again at each try, because whether AI is usable may become known
        // after the page has opened. The list is cleared each time, or entries from earlier tries
        // would pile up and never match.
        QVERIFY(waitUntil([&] {
            view->fillMoreMenu();
            shown.clear();
            for (QAction *a : view->moreMenu()->actions())
                shown << (a->isSeparator() ? QString() : a->text());
            return shown == entries;
        }));
    }

    // Tests the layout widget alone, without server or page; bodyWidthDecidesTheColumns checks the
    // same limit inside the real page.
    void columnsFollowTheWidth()
    {
        auto *left = new QWidget;
        auto *right = new QWidget;
        DetailColumns columns(left, right);
        // 980 is the widest size that keeps one column, 981 the narrowest that gives two, so the
        // pair pins the limit to the pixel.
        columns.resize(980, 400);
        columns.show();
        QVERIFY(waitUntil([&] { return columns.width() == 980; }));
        QVERIFY(!columns.isTwoColumns());
        columns.resize(981, 400);
        QVERIFY(waitUntil([&] { return columns.isTwoColumns() && right->x() > left->x(); }));
        // At 981 wide, 3 to 2 shares out as about 588 and 392, less any spacing.
        QVERIFY(left->width() > right->width()); // 3 parts to 2
        // Shrinking again proves the change works both ways. In one column the right part goes
        // below the left, hence y is compared instead of x.
        columns.resize(700, 400);
        QVERIFY(waitUntil([&] { return !columns.isTwoColumns() && right->y() > left->y(); }));
    }

    void pageLaysOutByItsWidth()
    {
        DetailFixture f;
        auto *view = f.open(QStringLiteral("opp-001"), 1400);
        QVERIFY(view);
        QVERIFY(waitUntil([&] { return f.view()->columns()->isTwoColumns(); }));
        // The open page is resized, not opened anew, so the columns must follow the window while
        // it is in use.
        f.window->resize(800, 800);
        QVERIFY(waitUntil([&] { return !f.view()->columns()->isTwoColumns(); }));
        // Whole lists are compared for both columns: a section added, dropped, renamed or moved
        // fails here.
        QCOMPARE(sectionTitles(f.view()->listing()->sections()),
                 (QStringList{"Overview", "Deadline", "Information extracted by AI", "Eligibility", "Required qualifications",
                              "Documents required", "Financial benefits", "Procedure"}));
        QCOMPARE(sectionTitles(f.view()->assessment()->sections()),
                 (QStringList{"Relevance for you", "Gaps and points to check", "Publisher & sources", "Verification"}));
    }

    // The page's body decides: exactly 980 wide one column, 981 two; and no width of the
    // window makes the page wider than its view (no sideways scrolling).
    void bodyWidthDecidesTheColumns_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("bodyWidth");
        QTest::addColumn<bool>("two");
        QTest::newRow("980") << "opp-001" << 980 << false;
        QTest::newRow("981") << "opp-001" << 981 << true;
        // These rows repeat the check with a record that shows the warning signs panel, whose
        // content must also fit the body at either layout.
        QTest::newRow("981 with warning signs") << QString::fromLatin1(enginedouble::OpportunityDouble::kHighRiskId) << 981 << true;
        QTest::newRow("700 with warning signs") << QString::fromLatin1(enginedouble::OpportunityDouble::kHighRiskId) << 700 << false;
    }
    void bodyWidthDecidesTheColumns()
    {
        QFETCH(QString, id);
        QFETCH(int, bodyWidth);
        QFETCH(bool, two);
        DetailFixture f;
        auto *view = f.open(id, 1400);
        QVERIFY(view);
        // The window widened or narrowed by what the body lacks, until the body has the width.
        for (int i = 0; i < 5 && f.view()->columns()->width() != bodyWidth; ++i) {
            const int before = f.view()->columns()->width();
            // If the body is, say, 1380 wide in a window of 1400 and 981 is wanted, the window
            // goes to 1400 + 981 - 1380 = 1001. The surrounding space may itself change with the
            // width, so the loop measures again, five times at most.
            f.window->resize(f.window->width() + bodyWidth - before, 900);
            // The result is left unused on purpose: a resize that does not change the body costs
            // two seconds and leads to the next round, and the comparison after the loop decides.
            waitUntil([&] { return f.view()->columns()->width() != before; }, 2000);
        }
        QCOMPARE(f.view()->columns()->width(), bodyWidth);
        QTRY_COMPARE_WITH_TIMEOUT(f.view()->columns()->isTwoColumns(), two, 3000);
        auto *area = f.view()->scaffold()->findChild<QScrollArea *>();
        QVERIFY(area);
        // A maximum of 0 means there is nothing to scroll to sideways, so the content is no wider
        // than the view.
        QTRY_COMPARE_WITH_TIMEOUT(area->horizontalScrollBar()->maximum(), 0, 3000);
    }

    // The subtitle joins its parts with " · ". A missing publisher is left out, while the other
    // missing part is still written as "Not specified".
    void recordWithoutOverview_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("nothing") << "{}" << "Not specified";
        QTest::newRow("a publisher") << R"({"publisher": {"organization_name": "Agence Nova"}})" << "Agence Nova · Not specified";
    }
    void recordWithoutOverview()
    {
        QFETCH(QString, record);
        QFETCH(QString, subtitle);
        DetailFixture f;
        f.opportunities().setRecord(QStringLiteral("bare"), json::parse(record.toStdString()).as_object());
        auto *view = f.open(QStringLiteral("bare"));
        QVERIFY(view);
        // A missing title leaves the heading empty; the "Not specified" text belongs to the
        // subtitle alone.
        QCOMPARE(view->scaffold()->titleLabel()->text(), QString());
        QVERIFY(labelTexts(view->scaffold()).contains(subtitle));
        QVERIFY(!view->warningSigns());
        QVERIFY(view->badgeChips().isEmpty());
    }

    // A description of a hundred thousand characters was laid out whole when its section opened:
    // the window froze for seconds and the page grew several screens high.
    void aHugeDescriptionShowsAFewLinesThenABoundedView()
    {
        // Built up by whole sentences until it reaches 100000 characters, with accents so that the
        // trip through UTF-8 and JSON is tested too.
        QString description;
        while (description.size() < 100000)
            description += QStringLiteral("Responsabilités et missions du poste à pourvoir. ");
        DetailFixture f;
        boost::json::object record = parsed(R"({"overview": {"title": "Long", "country_code": "CM"}})");
        record["overview"].as_object()["description"] = description.toStdString();
        f.opportunities().setRecord(QStringLiteral("long"), record);
        auto *view = f.open(QStringLiteral("long"));
        QVERIFY(view);
        auto *text = view->findChild<kit::ExpandableText *>(QStringLiteral("listingText"));
        QVERIFY(text);
        auto *section = qobject_cast<kit::CollapsibleSection *>(text->parentWidget());
        QVERIFY(section);
        // The toggle has to be visible on screen, which needs the section open and laid out, so
        // the test opens it and then waits.
        section->setExpanded(true);
        QVERIFY(waitUntil([&] { return text->toggle()->isVisible(); }));
        // Measured in lines of the body font, so the bound holds whatever font size the theme
        // gives.
        QVERIFY(text->height() < 12 * QFontMetrics(kit::textStylesOf().bodyMedium).lineSpacing());
        QTest::mouseClick(text->toggle(), Qt::LeftButton);
        QVERIFY(text->fullView());
        // The short form cuts only what is displayed: the full view must hold the description
        // unchanged, down to its last space.
        QCOMPARE(text->fullView()->toPlainText(), description);
        QVERIFY(waitUntil([&] { return text->fullView()->isVisible(); }));
        // Even opened in full, the text stays lower than the window, so the page cannot grow by
        // several screens again.
        QVERIFY(text->height() < f.view()->window()->height());
    }

    void listingShowsWhatTheRecordHas()
    {
        DetailFixture f;
        // Each field carries one oddity: zeta comes before alpha to show that nothing is sorted,
        // alpha has an empty excerpt, capital spells its extractor "AI", and target_audience has
        // no value. The skill list is empty and one badge is unknown.
        f.opportunities().setRecord(QStringLiteral("odd"), parsed(R"({
            "overview": {"title": "Odd", "country_code": "CM", "work_mode": "Remote", "description": ""},
            "fields": {"zeta": {"value_text": "Z", "extracted_by": "ai", "provenance": "inferred", "evidence_excerpt": "zz"},
                       "ai_summary": {"value_text": "Sum", "extracted_by": "ai"},
                       "alpha": {"value_text": "A", "extracted_by": "ai", "evidence_excerpt": ""},
                       "capital": {"value_text": "C", "extracted_by": "AI"},
                       "target_audience": {"extracted_by": "ai"}},
            "qualifications": {"skill": [], "education": [{"label": "bac", "original_text": "Le bac"}]},
            "badges": ["verified", "odd_badge"]})"));
        auto *view = f.open(QStringLiteral("odd"));
        QVERIFY(view);
        QCOMPARE(view->badgeChips().size(), 2);
        // A badge without a known text still gets a chip, labelled with its raw id.
        QCOMPARE(view->badgeChips().at(1)->label(), QStringLiteral("odd_badge"));
        auto *ai = section(view->listing()->sections(), QStringLiteral("Information extracted by AI"));
        QVERIFY(ai);
        // The first label is skipped in the comparison below, as it is not part of the fields.
        const QStringList aiTexts = labelTexts(ai);
        // In the record's order; the AI summary and the capitalised "AI" are not listed.
        QCOMPARE(aiTexts.mid(1), (QStringList{"zeta", "Z", "« zz »", "alpha", "A", "Target audience", "Not specified"}));
        const auto rows = ai->findChildren<FieldValueRow *>();
        // One row each for zeta, alpha and target_audience; a field without a value keeps its row
        // and reads "Not specified".
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.at(0)->excerptLabel() && rows.at(0)->provenanceChip());
        QVERIFY(!rows.at(1)->excerptLabel()); // an empty excerpt has no quote box
        QVERIFY(!rows.at(1)->provenanceChip());
        auto *overview = section(view->listing()->sections(), QStringLiteral("Overview"));
        const QStringList overviewTexts = labelTexts(overview);
        // The AI summary left out of the AI section turns up here, in the overview.
        QVERIFY(overviewTexts.contains(QStringLiteral("Sum")));
        // The country's name appears once the list of countries has loaded. The section is looked
        // up afresh at each try, and once more afterwards, because the page may have been rebuilt
        // in between.
        QVERIFY(waitUntil([&] {
            return labelTexts(section(f.view()->listing()->sections(), QStringLiteral("Overview"))).contains(QStringLiteral("Cameroon"));
        }));
        overview = section(f.view()->listing()->sections(), QStringLiteral("Overview"));
        QVERIFY(!overview->findChild<kit::CollapsibleSection *>()); // "" has no block
        QCOMPARE(labelTexts(overview).filter(QStringLiteral("Not specified")).size(), 2); // work mode, published on
        const QStringList quals = labelTexts(section(f.view()->listing()->sections(), QStringLiteral("Required qualifications")));
        // An empty skill list still has its "Skills" heading. The comparison is exact, so any
        // further label in this section would fail it.
        QCOMPARE(quals.mid(1), (QStringList{"Skills", "Education"}));
    }

    // The AI section depends on the fields it would list, not on whether AI extracted something: a
    // summary alone goes to the overview and leaves no empty section behind.
    void onlyAnAiSummaryHasNoAiSection()
    {
        DetailFixture f;
        f.opportunities().setRecord(QStringLiteral("sum"),
                                    parsed(R"({"fields": {"ai_summary": {"value_text": "S", "extracted_by": "ai"}}})"));
        auto *view = f.open(QStringLiteral("sum"));
        QVERIFY(view);
        QVERIFY(!section(view->listing()->sections(), QStringLiteral("Information extracted by AI")));
        QVERIFY(labelTexts(section(view->listing()->sections(), QStringLiteral("Eligibility")))
                    .contains(QStringLiteral("The listing does not publish precise eligibility criteria: check with the publisher.")));
    }

    void countryCodeUntilTheListLoads()
    {
        DetailFixture f;
        // Holding back the list for 1.5 seconds gives the test time to see the bare code, which
        // stands in for the name until the list arrives.
        f.server->setDelay("GET", QStringLiteral("/api/v1/ref/countries"), std::chrono::milliseconds(1500));
        f.opportunities().setRecord(QStringLiteral("cm"), parsed(R"({"overview": {"country_code": "CM"}})"));
        auto *view = f.open(QStringLiteral("cm"));
        QVERIFY(view);
        // Looks the section up at each call, so that it reads the page as it is now, even after a
        // redraw.
        auto location = [&] { return labelTexts(section(f.view()->listing()->sections(), QStringLiteral("Overview"))); };
        QVERIFY(location().contains(QStringLiteral("CM")));
        QVERIFY(waitUntil([&] { return location().contains(QStringLiteral("Cameroon")); }, 10000));
    }

    void assessment_data()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("en") << false;
        QTest::newRow("fr") << true;
    }
    void assessment()
    {
        QFETCH(bool, french);
        DetailFixture f;
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        // Many values have an unexpected type or are unknown codes, to fix how the page treats
        // them: numbers where booleans belong, a breakdown entry that is no object, a version
        // without a date.
        f.opportunities().setRecord(QStringLiteral("judged"), parsed(R"({
            "relevance": {"score": 72, "eligibility": "likely", "strengths": ["experience_ok:3"],
                          "breakdown": {"skills": {"score": 0.5, "evaluated": 0}, "language": {"score": 0.3},
                                        "deadline": {"score": 0.1, "evaluated": false}, "odd": 7}},
            "publisher": {"organization_name": "Agence Nova", "sources": [
                {"name": "Nova", "url": "https:\/\/nova.example.org/a", "is_original": 1, "is_official": true, "reliability": 87.9},
                {"name": "Copy", "url": "javascript:alert", "reliability": 40}]},
            "fraud_signals": {"high_risk": 1, "signals": [{"id": "application_fee"}, {"id": "odd"}]},
            "eligibility_gaps": {"gaps": ["salary:low"], "to_verify": ["no_published_criteria"]},
            "verification": {"versions": [{"detected_at": "", "changed_fields": ["a", "b"]}]}})"));
        auto *view = f.open(QStringLiteral("judged"));
        QVERIFY(view);
        auto *a = view->assessment();
        // Four entries but three bars: "odd" holds the number 7 instead of an object and is
        // skipped.
        QCOMPARE(a->breakdownBars().size(), 3);
        // The bars count in thousandths, so the score 0.5 gives 500.
        QCOMPARE(a->breakdownBars().at(0)->value(), 500);
        QCOMPARE(a->notEvaluatedIcons().size(), 1); // only the explicit false
        // Sections are taken by position because their titles change with the language: 0
        // relevance, 1 gaps, 2 publisher and sources, 3 verification.
        const QStringList sources = labelTexts(a->sections().at(2));
        // The reliability 87.9 is cut to 87, not rounded to 88. The number 1 in is_original is
        // enough for "Original publisher", unlike high_risk below, where 1 does not count as true.
        QVERIFY(sources.contains(french ? QStringLiteral("Éditeur d'origine · source officielle · Fiabilité de la source : 87 %")
                                        : QStringLiteral("Original publisher · official source · Source reliability: 87%")));
        QCOMPARE(a->sourceLinks().size(), 2);
        QVERIFY(a->sourceLinks().at(0)->isEnabled());
        QVERIFY(!a->sourceLinks().at(1)->isEnabled()); // an address openExternalUrl refuses
        a->sourceLinks().at(0)->click();
        QCOMPARE(f.urlOpener->opened, (QList<QUrl>{QUrl(QStringLiteral("https://nova.example.org/a"))}));
        // The code "experience_ok:3" is split at the colon: the first part picks the sentence, the
        // 3 is filled into it.
        QVERIFY(labelTexts(a->sections().at(0)).contains(french ? QStringLiteral("• Expérience suffisante (au moins 3 ans demandés)")
                                                                : QStringLiteral("• Enough experience (at least 3 years required)")));
        // A code without a known sentence is shown as it stands, so the user still sees that there
        // is a gap.
        QVERIFY(labelTexts(a->sections().at(1)).contains(QStringLiteral("salary:low")));
        // The empty date becomes a dash, followed by the separating dash and the changed fields
        // joined with commas.
        QVERIFY(labelTexts(a->sections().at(3)).contains(QStringLiteral("— — a, b")));

        auto *panel = view->warningSigns();
        QVERIFY(panel);
        QVERIFY(!panel->dangerTone()); // 1 is not true
        QCOMPARE(panel->introLabel()->text(), french ? QStringLiteral("Points à vérifier avant de candidater :")
                                                     : QStringLiteral("Points to check before applying:"));
        // The unknown sign "odd" keeps its line but has no text after the bullet, and its id is
        // not shown.
        QCOMPARE(panel->signLabels().at(1)->text(), QStringLiteral("• "));
        QCOMPARE(panel->accessibleName(), french ? QStringLiteral("Signaux d’alerte") : QStringLiteral("Warning signs"));
    }

    void highRiskAndLinks()
    {
        DetailFixture f;
        auto *view = f.open(QString::fromLatin1(enginedouble::OpportunityDouble::kHighRiskId));
        QVERIFY(view && view->warningSigns());
        QVERIFY(view->warningSigns()->dangerTone());
        // The introduction changes with the risk: assessment() expects the milder sentence for a
        // record whose high_risk is not true.
        QVERIFY(view->warningSigns()->introLabel()->text().startsWith(QStringLiteral("This listing shows several signs")));
        QVERIFY(view->officialLinkButton()->isEnabled());
        view->officialLinkButton()->click();
        // The fixture's opener records addresses, so the test can check that one click opens
        // exactly one.
        QCOMPARE(f.urlOpener->opened.size(), 1);
        QVERIFY(f.urlOpener->opened.first().toString().startsWith(QStringLiteral("https://")));

        // Two cases in one record: a file address, which must leave the link button disabled, and
        // a high risk without a single sign.
        f.opportunities().setRecord(QStringLiteral("bad-link"),
                                    parsed(R"({"official_link": "file:\/\/\/etc/passwd", "fraud_signals": {"high_risk": true, "signals": []}})"));
        view = f.open(QStringLiteral("bad-link"));
        QVERIFY(view);
        QVERIFY(!view->officialLinkButton()->isEnabled());
        QVERIFY(!view->warningSigns()); // no signs, no panel
    }

    void unreadableRecordShowsRetry()
    {
        DetailFixture f;
        // The title is a number where text is expected, so the answer arrives but cannot be read
        // as a record.
        f.opportunities().setRecord(QStringLiteral("bad"), parsed(R"({"overview": {"title": 42}})"));
        // Uses show() and then waits on the screen's async view, since this record yields no
        // detail view to work with.
        QVERIFY(f.show(QStringLiteral("/opportunities/bad")));
        QVERIFY(waitUntil([&] { return f.screen()->asyncView()->shown() == kit::AsyncView::Shown::Error; }));
        auto *error = qobject_cast<kit::ErrorState *>(f.screen()->asyncView()->content());
        QVERIFY(error && error->retryButton());
        // Replaced before the retry, so the page can succeed only by asking the server again;
        // reusing the first answer would fail once more.
        f.opportunities().setRecord(QStringLiteral("bad"), parsed(R"({"overview": {"title": "Fixed"}})"));
        error->retryButton()->click();
        QVERIFY(waitUntil([&] { return f.view() != nullptr; }));
        QCOMPARE(f.view()->scaffold()->titleLabel()->text(), QStringLiteral("Fixed"));

        // An id for which no record was set ends in the same error state as one that cannot be
        // read.
        QVERIFY(f.show(QStringLiteral("/opportunities/nope")));
        QVERIFY(waitUntil([&] { return f.screen()->asyncView()->shown() == kit::AsyncView::Shown::Error; }));
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOpportunityDetail)
#include "tst_opportunity_detail.moc"
