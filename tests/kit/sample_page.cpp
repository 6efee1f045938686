// Draws every page part on one sample page, in the light and the dark theme, and
// saves the pictures: sample_page <output folder>. Run under xvfb-run for real fonts.
#include "engine_connection/api_exception.h"
#include "platform/text/text.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace tsy;
using namespace tsy::kit;

namespace {

// Builds a page of fixed sample content and grabs it once per theme. buildPage fills a two-column
// grid with cards, the first of which takes its content from statesRow, and main applies the
// theme, lets the layout settle and saves the picture. The widgets start without a parent and get
// one as they are placed. Nothing asks an engine for data: even the error is constructed on the
// spot.
QWidget *statesRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto framed = [](QWidget *w) {
        auto *card = new SectionCard({.child = w});
        // The minimum height keeps a state with little content from shrinking into a flat strip.
        card->setMinimumHeight(230);
        return card;
    };
    layout->addWidget(framed(new LoadingState));
    // make_exception_ptr yields the exception object without a throw. The retry callback is empty,
    // as nobody presses the button here.
    layout->addWidget(framed(new ErrorState(std::make_exception_ptr(engine::ApiException(QStringLiteral("engine_unreachable"))),
                                            [] {})));
    auto *action = new QPushButton(QStringLiteral("New monitor"));
    action->setProperty(kVariant, "filled");
    layout->addWidget(framed(new EmptyState(icons::inbox, QStringLiteral("No monitors yet"),
                                            QStringLiteral("A monitor reruns a search and tells you what is new."), action)));
    return row;
}

QWidget *buildPage()
{
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    // Layouts come with margins of their own, which would indent the cards against the page. The
    // nested containers below are set to zero for the same reason.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(20);

    // Spans both columns, since the three states stand side by side.
    grid->addWidget(new SectionCard({.title = QStringLiteral("Async view states"),
                                     .subtitle = QStringLiteral("LoadingState, ErrorState with Retry, EmptyState"),
                                     .child = statesRow()}),
                    0, 0, 1, 2);

    auto *services = new QWidget;
    auto *servicesColumn = new QVBoxLayout(services);
    servicesColumn->setContentsMargins(0, 0, 0, 0);
    auto *chip = new QPushButton(QStringLiteral("Details"));
    chip->setProperty(kVariant, "text");
    // Each of the four tiles carries a different status code, so their looks can be compared in
    // one card. Only this one has a button at its end.
    servicesColumn->addWidget(new StatusTile(QStringLiteral("Sync server"), QStringLiteral("ok"), QStringLiteral("Reached 2 min ago"), chip));
    servicesColumn->addWidget(new StatusTile(QStringLiteral("Built-in AI"), QStringLiteral("unknown"), QStringLiteral("Not checked yet")));
    servicesColumn->addWidget(new StatusTile(QStringLiteral("Job board"), QStringLiteral("rate_limited"), QStringLiteral("Too many requests, retrying later")));
    servicesColumn->addWidget(new StatusTile(QStringLiteral("Internet"), QStringLiteral("internet_unavailable"), QStringLiteral("No connection")));
    auto *refresh = new QPushButton(QStringLiteral("Refresh"));
    refresh->setProperty(kVariant, "text");
    grid->addWidget(new SectionCard({.title = QStringLiteral("Services"), .subtitle = QStringLiteral("StatusTile"),
                                     .child = services, .trailing = refresh}),
                    1, 0);

    // Two entries go beyond plain counts: a label far longer than the others, which tests the
    // space for names, and a value of -4, which tests the scale below zero.
    grid->addWidget(new SectionCard({.title = QStringLiteral("Market statistics"), .subtitle = QStringLiteral("BarChart"),
                                     .child = new BarChart(QStringLiteral("Opportunities by category"), QStringLiteral("Last 30 days"),
                                                           {{QStringLiteral("Employment"), 124},
                                                            {QStringLiteral("Scholarships"), 58},
                                                            {QStringLiteral("Grants & funding"), 31},
                                                            {QStringLiteral("Calls for applications in the arts and culture"), 12},
                                                            {QStringLiteral("Withdrawn"), -4}})}),
                    1, 1);

    auto *notices = new QWidget;
    auto *noticesColumn = new QVBoxLayout(notices);
    noticesColumn->setContentsMargins(0, 0, 0, 0);
    noticesColumn->setSpacing(12);
    noticesColumn->addWidget(new InfoBanner(icons::info, QStringLiteral("Requests are answered within two working days. Attach your logs if something went wrong.")));
    noticesColumn->addWidget(new WarningNotice(QStringLiteral("Wrong e-mail or password.")));
    // Created without a parent: addLayout() hands it to the column, and its labels become children
    // of the notices widget with it.
    auto *meta = new QHBoxLayout;
    meta->addWidget(new IconLabel(icons::description, QStringLiteral("Full-time")));
    meta->addWidget(new IconLabel(icons::hourglass, QStringLiteral("Closes 31/01/2025")));
    // The stretch takes the spare width, so the two labels stay together on the left. The values
    // row below has none and spreads over the full width.
    meta->addStretch(1);
    noticesColumn->addLayout(meta);
    auto *values = new QHBoxLayout;
    values->addWidget(new LabelledValue(QStringLiteral("Invitation code"), QStringLiteral("TSY-4821-KQ")));
    values->addWidget(new LabelledValue(QStringLiteral("Members"), QStringLiteral("12")));
    noticesColumn->addLayout(values);
    grid->addWidget(new SectionCard({.title = QStringLiteral("Notices and values"),
                                     .subtitle = QStringLiteral("InfoBanner, WarningNotice, IconLabel, LabelledValue"),
                                     .child = notices}),
                    2, 0);

    auto *form = new QWidget;
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(12);
    // The three text fields show three conditions: filled in, empty with a placeholder, and marked
    // as wrong.
    auto *keywords = new QLineEdit(QStringLiteral("data analyst"));
    formColumn->addWidget(new LabelledRow(QStringLiteral("Keywords"), keywords));
    auto *place = new QLineEdit;
    place->setPlaceholderText(QStringLiteral("City or country"));
    formColumn->addWidget(new LabelledRow(QStringLiteral("Place"), place));
    auto *wrong = new QLineEdit(QStringLiteral("abc"));
    // The mark is set by hand, not as the outcome of a check of "abc".
    wrong->setProperty("tsyError", true);
    formColumn->addWidget(new LabelledRow(QStringLiteral("Minimum salary"), wrong));
    // The callback ignores the choice, and no menu is opened before the grab, so the picture shows
    // the button closed.
    formColumn->addWidget(new LabelledRow(QStringLiteral("Filters"),
                                          new AddFromMenuButton(QStringLiteral("Add a filter"),
                                                                {{"country", "Country"}, {"contract", "Contract type"}},
                                                                {}, [](const QString &) {})));
    grid->addWidget(new SectionCard({.title = QStringLiteral("Criteria"), .subtitle = QStringLiteral("LabelledRow, AddFromMenuButton"),
                                     .child = form}),
                    2, 1);

    auto *brand = new QWidget;
    auto *brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(32);
    // Centring keeps each part at its own height on a common middle line, where the default would
    // stretch the small logo's cell content to the height of the row.
    brandRow->addWidget(new AppLogo(36), 0, Qt::AlignVCenter);
    brandRow->addWidget(new AppLogo(72), 0, Qt::AlignVCenter);
    brandRow->addWidget(new BrandLockup, 0, Qt::AlignVCenter);
    brandRow->addStretch(1);
    grid->addWidget(new SectionCard({.title = QStringLiteral("Brand"), .subtitle = QStringLiteral("AppLogo 36 and 72, BrandLockup"),
                                     .child = brand}),
                    3, 0);

    auto *narrowText = new QLabel(QStringLiteral("NarrowPage: a card at most 720 wide, centred on its own page surface."));
    // Without wrapping, the label would ask for the width of the whole sentence and push its
    // column wider than the other.
    narrowText->setWordWrap(true);
    auto *narrow = new NarrowPage(narrowText);
    // A set height leaves room to see the page surface around the card.
    narrow->setFixedHeight(200);
    grid->addWidget(new SectionCard({.title = QStringLiteral("Narrow page"), .child = narrow}), 3, 1);

    auto *authChild = new QWidget;
    auto *authColumn = new QVBoxLayout(authChild);
    authColumn->setContentsMargins(0, 0, 0, 0);
    auto *email = new QLineEdit;
    email->setPlaceholderText(QStringLiteral("E-mail address"));
    authColumn->addWidget(email);
    auto *signIn = new QPushButton(QStringLiteral("Sign in"));
    signIn->setProperty(kVariant, "filled");
    authColumn->addWidget(signIn);
    auto *auth = new AuthLayout({.title = QStringLiteral("Sign in"), .subtitle = QStringLiteral("AuthLayout at 1000 px: brand panel and form"),
                                 .child = authChild});
    // The fixed size makes the layout show the form it takes at 1000 px, whatever width the grid
    // would give it.
    auth->setFixedSize(1000, 420);
    auto *authHolder = new QWidget;
    auto *authRow = new QHBoxLayout(authHolder);
    authRow->setContentsMargins(0, 0, 0, 0);
    // The holder fills both columns, while the layout inside keeps its size and is centred in it.
    authRow->addWidget(auth, 0, Qt::AlignHCenter);
    grid->addWidget(authHolder, 4, 0, 1, 2);

    auto *newButton = new QPushButton(QStringLiteral("New search"));
    newButton->setProperty(kVariant, "filled");
    // The underscore is there because export is a C++ keyword. No variant is set, so the default
    // look stands next to the filled button.
    auto *export_ = new QPushButton(QStringLiteral("Export"));
    // Scrolling is off because main grows the page to its size hint to get every card into one
    // picture; a scrolled body would be cut at its viewport.
    return new PageScaffold({.title = QStringLiteral("Page parts"),
                             .subtitle = QStringLiteral("PageScaffold with two actions; every part below is a SectionCard"),
                             .body = body,
                             .actions = {export_, newButton},
                             .scrollable = false});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    text::Localization::instance().setLanguage(text::Language::English);
    for (const bool dark : {false, true}) {
        // Applied before the page is built, so all its widgets are created under the theme they
        // are drawn in.
        ThemeManager::instance().apply(dark);
        QWidget *page = buildPage();
        page->resize(1280, 800);
        page->show();
        QApplication::processEvents();
        // The height is asked for only after the page has been shown and its events handled, when
        // styles, fonts and the first layout are in place. The 800 above is just a starting size.
        page->resize(1280, page->sizeHint().height());
        // The resize causes layout work that can post further events, and there is no running
        // event loop to handle them, so several passes are made before the grab.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        const QString file = out + (dark ? QStringLiteral("/page-parts-dark.png") : QStringLiteral("/page-parts-light.png"));
        // A picture that cannot be written ends the run with code 1, and the themes still to come
        // are not drawn.
        if (!page->grab().save(file))
            return 1;
        // Takes the whole widget tree with it, so no page of the old theme is left when the next
        // one is applied.
        delete page;
    }
    return 0;
}
