// Draws opportunity cards in a list, and the kit's shared widgets, in the light and the
// dark theme: card_samples <output folder>. Run under xvfb-run for real fonts.
#include "kit/format/countries.h"
#include "kit/widgets/display.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/collapsible_section.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/item_list_model.h"
#include "kit/widgets/item_list_view.h"
#include "kit/widgets/segmented_choice.h"
#include "kit/widgets/toggle_switch.h"
#include "opportunities/opportunities_api.h"
#include "opportunities/opportunity_card.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tsy;
using namespace tsy::opportunities;
namespace bj = boost::json;

namespace {

// Four pictures are drawn and saved without an engine or a user: sample opportunity cards and a
// strip of shared widgets, both in the light and the dark theme. These items are parsed by the
// application's own readers into one model, which a list view turns into cards. For each theme a
// new page and a new strip are built, shown, given time to settle and then grabbed. The samples
// vary on purpose in what they leave out, with missing organisation, amount, deadline or badges, a
// long title, an unknown badge and a title that is a number.
const char *kItems = R"json({"items":[
 {"id":"o1","title":"PhD scholarship in computational biology (3 years, fully funded)","organization_name":"Université de Douala",
  "category":"scholarship","country_code":"CM","deadline_on":"2027-01-15","days_left":30,
  "amount":{"min_minor":150000,"max_minor":300000,"currency":"EUR"},"sources_count":3,
  "summary":"Funded doctoral position on protein folding models, with a research stay abroad and a yearly conference budget. Applicants need a master's degree in biology, computer science or a related field.",
  "badges":["verified","deadline_soon"],"is_new":true,"score":87},
 {"id":"o2","title":"Junior data analyst","organization_name":"Banque Atlantique","category":"job","country_code":"SN",
  "deadline_on":"2026-12-17","days_left":1,"sources_count":1,"summary":"Reporting and dashboards for the retail network.",
  "badges":["eligibility_uncertain","ai_generated"],"is_saved":true,"score":62},
 {"id":"o3","title":"Research grant for young entrepreneurs","category":"grant","days_left":0,"deadline_on":"2026-12-16",
  "amount":{"min_minor":5000000,"currency":"XAF"},"badges":["modified","xyz"],"score":31},
 {"id":"o4","title":"Volunteer teaching assistant","organization_name":"Éducation pour tous","country_code":"FR","badges":["deadline_unknown"]},
 {"id":"o5","title":7},
 {"id":"o6","title":"Summer internship in renewable energy","organization_name":"SolarTech","category":"internship",
  "country_code":"MA","deadline_on":"2027-03-01","days_left":75,"sources_count":2,"score":70}
]})json";

// The strip is returned without a parent, so the caller must put it in a layout or delete it. The
// widgets and inner layouts made here end up owned by the strip through its column.
QWidget *widgetsStrip()
{
    using namespace tsy::kit;
    auto *strip = new QWidget;
    auto *column = new QVBoxLayout(strip);
    column->setSpacing(Spacing::section);
    auto *chips = new FlowLayout;
    chips->addWidget(new Chip(Chip::Kind::action, QStringLiteral("Add a keyword")));
    auto *on = new Chip(Chip::Kind::filter, QStringLiteral("Remote"));
    // Checked and unchecked chips stand side by side so that one picture shows both states; the
    // switches further down do the same.
    on->setChecked(true);
    chips->addWidget(on);
    chips->addWidget(new Chip(Chip::Kind::filter, QStringLiteral("Hybrid")));
    chips->addWidget(new Chip(Chip::Kind::removable, QStringLiteral("python")));
    // Qt's buttons and labels normally read an ampersand as the mark of a shortcut letter, so this
    // text shows whether it is drawn as written.
    chips->addWidget(new Chip(Chip::Kind::removable, QStringLiteral("R&D")));
    column->addLayout(chips);
    auto *row = new QHBoxLayout;
    // The two modes differ in whether the choice may be empty. No option is picked in either, so
    // the picture shows how each one starts.
    auto *always = new SegmentedChoice(SegmentedChoice::Mode::alwaysOne);
    always->setOptions({{"relevance", "Relevance"}, {"deadline", "Deadline"}, {"amount", "Amount"}});
    auto *emptiable = new SegmentedChoice(SegmentedChoice::Mode::emptiable);
    emptiable->setOptions({{"remote", "Remote"}, {"hybrid", "Hybrid"}, {"onsite", "On site"}});
    row->addWidget(always);
    row->addSpacing(Spacing::page);
    row->addWidget(emptiable);
    row->addSpacing(Spacing::page);
    auto *toggleOn = new ToggleSwitch(QStringLiteral("On"));
    toggleOn->setChecked(true);
    row->addWidget(toggleOn);
    row->addWidget(new ToggleSwitch(QStringLiteral("Off")));
    row->addStretch(1);
    column->addLayout(row);
    auto *banner = new InfoBanner(InfoBanner::InfoTone{}, QStringLiteral("These are the stored results of an earlier run."));
    banner->addButton()->setText(QStringLiteral("Retry"));
    column->addWidget(banner);
    auto *section = new CollapsibleSection(QStringLiteral("More criteria"), true);
    section->setContent(new QLabel(QStringLiteral("The content of an open section.")));
    column->addWidget(section);
    column->addWidget(new CollapsibleSection(QStringLiteral("A closed section")));
    return strip;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first argument is the output folder, the current folder when none is given. It is
    // created if needed, because saving a picture does not create folders.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    text::Localization::instance().setLanguage(text::Language::English);
    cells::Container container;
    // The country names come from this fixed answer instead of an engine. It lists the four codes
    // used by the samples, CM, SN, FR and MA, and is set before any card is built with the
    // container.
    container.overrideWith(kit::engineGetJsonProvider, [](cells::Ref) {
        return kit::EngineGetJson([](cells::Ref, QString) -> QCoro::Task<bj::value> {
            co_return bj::parse(R"({"items":[{"code":"CM","name_en":"Cameroon"},{"code":"SN","name_en":"Senegal"},)"
                                R"({"code":"FR","name_en":"France"},{"code":"MA","name_en":"Morocco"}]})");
        });
    });
    const auto answer = bj::parse(kItems);
    // One model serves both themes. It is declared outside the loop so that it outlives the views
    // that point to it.
    kit::ItemListModel<OpportunitySummary> model;
    model.reset(readOpportunitySummaries(kit::readItems(answer.as_object())));

    for (const bool dark : {false, true}) {
        // The theme is applied before the widgets are made, and they are built anew for each round
        // instead of being restyled.
        kit::ThemeManager::instance().apply(dark);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");

        QWidget page;
        page.setProperty("tsyPage", true);
        // Makes a plain widget paint the background that the style gives it; otherwise the grabbed
        // picture could lack the page colour.
        page.setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(kit::Padding::page);
        auto *view = new kit::ItemListView;
        // The view calls this to build the card for a row. It captures the model and the container
        // by reference, and both live longer than the view, which is destroyed with its page at
        // the end of the round.
        view->setModel(&model, [&](int row) {
            const OpportunitySummary &item = *model.item(row);
            // The handlers do nothing, as no one clicks here. Rows count from 0, so row 3 is the
            // fourth sample, the one card that also gets a selection handler.
            CardOptions options{.onOpen = [] {}, .onSave = [] {}};
            if (row == 3)
                options.onSelectChanged = [](bool) {};
            return new OpportunityCard(container, item, options);
        });
        auto *more = new QPushButton(QStringLiteral("Show more"));
        view->setFooter(more);
        layout->addWidget(view);
        page.resize(960, 1180);
        page.show();
        // There is no running event loop in this program, so a few rounds of event processing let
        // posted layout, loading and paint work finish.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        // Lays the list out at once, after the pending events and just before the grab, so that
        // the cards are in their final places.
        view->layoutNow();
        // A picture that cannot be written ends the program with 1, and the remaining ones are not
        // drawn. The names carry the theme, as in cards-light.png and cards-dark.png.
        if (!page.grab().save(out + QStringLiteral("/cards-") + suffix + QStringLiteral(".png")))
            return 1;

        QWidget strip;
        strip.setProperty("tsyPage", true);
        strip.setAttribute(Qt::WA_StyledBackground);
        auto *stripLayout = new QVBoxLayout(&strip);
        stripLayout->setContentsMargins(kit::Padding::page);
        // Adding the strip to this layout gives it a parent, so it is deleted together with the
        // stack widget at the end of the round.
        stripLayout->addWidget(widgetsStrip());
        strip.resize(960, 420);
        strip.show();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        if (!strip.grab().save(out + QStringLiteral("/kit-widgets-") + suffix + QStringLiteral(".png")))
            return 1;
    }
    return 0;
}
