/*
 * Builds the list of a CV's stored versions from what the provider delivers, and gives each
 * version other than the current one a button to compare it and one to restore it. Both buttons
 * start a screen action that awaits the engine: comparing ends in a dialog owned by the window,
 * while restoring hands its call to the function given to the constructor, which decides when it
 * runs. The coroutines work on copied ids and a pointer to the container, so the container must
 * outlive them. The dialog marks its comparison labels with a property, and its list of shown
 * lines is read back from those labels.
 */
#include "cv/cv_versions_tab.h"

#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace tsy::cv {

namespace {

// Dynamic property that tells comparison lines from the dialog's other labels. On a label without
// it, property() gives an invalid QVariant, which toBool() turns into false.
constexpr const char *kLineProperty = "tsyCompareLine";

// The badge is a circle because the 18px radius in the style sheet is half the fixed 36px side;
// change both together, or it becomes a rounded square.
QLabel *versionBadge(int number)
{
    auto *label = new QLabel(QString::number(number));
    label->setObjectName(QStringLiteral("cvVersionBadge"));
    label->setFixedSize(36, 36);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    kit::themedStyleSheet(label, [](const kit::Theme &t) {
        return QStringLiteral("QLabel { border-radius: 18px; background: %1; color: %2; font-weight: 600; }")
            .arg(t.scheme.primaryContainer.name(), t.scheme.onPrimaryContainer.name());
    });
    return label;
}

// Text that shownLines() must report has to be made here; a plain styledLabel appears in the
// dialog but is missing from that list.
QLabel *compareLine(const QString &text, kit::TextStyle style)
{
    auto *label = kit::styledLabel(text, style);
    label->setProperty(kLineProperty, true);
    return label;
}

} // namespace

CvVersionsTab::CvVersionsTab(cells::Container &container, QString documentId, RestoreThrough onRestored, QWidget *parent)
    : QWidget(parent), container_(container), documentId_(std::move(documentId)), onRestored_(std::move(onRestored))
{
    setObjectName(QStringLiteral("CvVersionsTab"));
    // The provider is keyed by the document id, and the builder runs with the versions it
    // delivers, so buildList must make a whole new widget and keep nothing from an earlier one.
    view_ = new kit::AsyncView(container_, cvVersionsProvider(documentId_),
                               [this](const CvVersions &versions) { return buildList(versions); });
    kit::layout::Column{view_}.attachTo(this);
}

// Returns a new widget tree for the view. With no versions it is a bare widget, without heading or
// scroll area, and cvCurrentVersion is not called on the empty list.
QWidget *CvVersionsTab::buildList(const CvVersions &versions)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cvVersionsContent"));
    if (versions.empty())
        return content;
    auto *column = kit::layout::Column{}.spacing(kit::layout::Gap::item).padding({16, 16, 16, 16}).attachTo(content);
    auto *heading = kit::styledLabel(text::tx("Versions enregistrées", "Stored versions"), &kit::TextStyles::titleMedium);
    kit::markHeading(heading);
    column->addWidget(heading);
    const int current = cvCurrentVersion(versions);
    kit::addRows(column, versions, [&](const CvVersion &version) -> QWidget * {
        auto *card = new QFrame;
        // The version number is part of the card's name, since the title, details and buttons
        // inside have the same names on every card; to find version 3's restore button, look for
        // cvRestore inside cvVersion_3.
        card->setObjectName(QStringLiteral("cvVersion_%1").arg(version.version));
        card->setProperty("tsyCard", true);
        const QString first = text::tx("Version ", "Version ") + QString::number(version.version) + QStringLiteral(" · ")
                              + cvVersionOriginLabel(text::current(), version.origin);
        auto *title = kit::styledLabel(first, &kit::TextStyles::titleSmall);
        title->setObjectName(QStringLiteral("cvVersionTitle"));
        // The details line has one to three parts, with the date first. A version with a summary
        // and a warning reads "date · summary · warning", and the warning turns the whole line to
        // the error colour.
        QStringList parts{kit::formatDateTime(text::current(), version.createdAt)};
        if (!version.diffSummary.isEmpty())
            parts << version.diffSummary;
        if (version.integrityWarning)
            parts << text::tx("Cette version contient des éléments absents du CV d'origine : vérifiez-les.",
                              "This version contains items that are not in the original CV: check them.");
        auto *details = kit::styledLabel(parts.join(QStringLiteral(" · ")), &kit::TextStyles::bodySmall,
                                         version.integrityWarning ? &kit::ColorScheme::error : &kit::ColorScheme::onSurfaceVariant);
        details->setObjectName(QStringLiteral("cvVersionDetails"));
        using namespace kit::layout;
        // The text column takes all the spare width, so the buttons added to the row afterwards
        // sit at its right edge.
        auto *row = Row{versionBadge(version.version), Grow{Column{title, details}.spacing(2).build(), 1}}.spacing(Gap::item).build();
        // The current version gets no buttons, as comparing it with itself or restoring it would
        // change nothing. With versions 1 to 4 and 4 current, cards 1 to 3 have them.
        if (version.version != current) {
            auto *compare = kit::makeButton(kit::ButtonWeight::text);
            compare->setObjectName(QStringLiteral("cvCompare"));
            compare->setText(text::tx("Comparer à la version actuelle", "Compare with the current version"));
            auto *restore = kit::makeButton(kit::ButtonWeight::text);
            restore->setObjectName(QStringLiteral("cvRestore"));
            restore->setText(text::tx("Restaurer", "Restore"));
            // The numbers are captured by value: the click comes after buildList has returned,
            // when its local current and the loop's version reference are no longer valid.
            connect(compare, &QPushButton::clicked, this, [this, n = version.version, current] { compareCvVersions(n, current); });
            connect(restore, &QPushButton::clicked, this, [this, n = version.version] { restoreCvVersion(n); });
            row->addWidget(compare);
            row->addWidget(restore);
        }
        Column{row}.padding({12, 12, 12, 12}).attachTo(card);
        return card;
    });
    column->addStretch();
    return kit::scrollArea(content);
}

// Fetches the differences, then opens the dialog. The older version is passed first and the
// current one second, the same order as in the dialog's heading, so added and removed read as
// steps towards the current version.
void CvVersionsTab::compareCvVersions(int version, int current)
{
    kit::runScreenAction(this, container_, {.what = QStringLiteral("compare two CV versions")},
                         [this, self = QPointer<CvVersionsTab>(this), c = &container_, id = documentId_, version,
                          current]() -> QCoro::Task<> {
                             auto sections = co_await api::fetchCvComparison(engine::requireEngineClientForScreen(*c), id,
                                                                             version, current);
                             // The tab may be destroyed while the fetch is suspended. The raw this
                             // is used only past this test, for window(); a result that comes too
                             // late is dropped.
                             if (!self)
                                 co_return;
                             auto *dialog = new CvCompareDialog(version, current, std::move(sections), window());
                             // open() returns at once and nobody keeps the pointer, so the dialog
                             // has to delete itself when closed.
                             dialog->setAttribute(Qt::WA_DeleteOnClose);
                             dialog->open();
                         });
}

// The coroutine captures no this, only copies of the id, the version and the function, so it does
// not depend on the tab's members once started. onRestored_ must not be empty: it is called
// without a test, and an empty std::function throws.
void CvVersionsTab::restoreCvVersion(int version)
{
    kit::runScreenAction(
        this, container_,
        {.what = QStringLiteral("restore a CV version"), .successText = [] { return text::tx("Version restaurée", "Version restored"); }},
        [c = &container_, id = documentId_, version, through = onRestored_]() -> QCoro::Task<> {
            // Named, not a temporary of the co_await: g++ 12 can destroy such a temporary twice.
            std::function<QCoro::Task<>()> call = [c, id, version]() -> QCoro::Task<> {
                // Nothing is sent when this lambda is made; the request goes out when the
                // receiving function calls it.
                co_await api::restoreCvVersion(engine::requireEngineClientForScreen(*c), id, version);
            };
            QCoro::Task<> restoring = through(std::move(call));
            // Awaiting here keeps the action running until the restore and whatever follows it are
            // done, and lets a failure reach runScreenAction instead of the success text.
            co_await std::move(restoring);
        });
}

// Lays out one block per section: its title, then a line for each kind of change it has. Without
// sections, a single "No difference." line takes the place of the scrolling body, and it is marked
// too, so shownLines() returns one entry.
CvCompareDialog::CvCompareDialog(int compared, int current, std::vector<CvComparisonSection> sections, QWidget *parent)
    : kit::Dialog(parent)
{
    setObjectName(QStringLiteral("CvCompareDialog"));
    setModal(true);
    const QString heading = text::tx("Version ", "Version ") + QString::number(compared) + QStringLiteral(" → ")
                            + text::tx("Version ", "Version ") + QString::number(current);
    setWindowTitle(heading);
    auto *title = kit::styledLabel(heading, &kit::TextStyles::titleLarge);
    title->setObjectName(QStringLiteral("cvCompareTitle"));
    kit::markHeading(title);

    QWidget *body = nullptr;
    if (sections.empty()) {
        body = compareLine(text::tx("Aucune différence.", "No difference."), &kit::TextStyles::bodyLarge);
        body->setObjectName(QStringLiteral("cvNoDifference"));
    } else {
        auto *content = new QWidget;
        auto *column = kit::layout::Column{}.spacing(0).attachTo(content);
        // Gives one line per kind of change: the items "Qt" and "SQL" under "Added" become "Added:
        // Qt, SQL".
        const auto joined = [](const QString &label, const QStringList &items) { return label + QStringLiteral(": ") + items.join(QStringLiteral(", ")); };
        for (const CvComparisonSection &section : sections) {
            auto *name = compareLine(cvSectionTitle(text::current(), section.section), &kit::TextStyles::titleSmall);
            kit::markHeading(name);
            column->addWidget(name);
            if (!section.added.isEmpty())
                column->addWidget(compareLine(joined(text::tx("Ajouté", "Added"), section.added), &kit::TextStyles::bodyMedium));
            if (!section.removed.isEmpty())
                column->addWidget(compareLine(joined(text::tx("Retiré", "Removed"), section.removed), &kit::TextStyles::bodyMedium));
            if (!section.changed.isEmpty())
                column->addWidget(compareLine(joined(text::tx("Modifié", "Changed"), section.changed), &kit::TextStyles::bodyMedium));
            if (section.reordered)
                column->addWidget(compareLine(text::tx("Ordre modifié", "Order changed"), &kit::TextStyles::bodyMedium));
            // The presence of before decides for both lines; after is a plain string and is shown
            // only along with it, even when empty.
            if (section.before) {
                column->addWidget(compareLine(text::tx("Avant", "Before") + QStringLiteral(": ") + *section.before, &kit::TextStyles::bodyMedium));
                column->addWidget(compareLine(text::tx("Après", "After") + QStringLiteral(": ") + section.after, &kit::TextStyles::bodyMedium));
            }
            column->addSpacing(12);
        }
        column->addStretch();
        auto *scroll = kit::scrollArea(content);
        // Measured once all the lines are in, as the hint would be too small earlier. A content
        // height of 200 gives a minimum of 208, and 900 is capped at 420, where the rest scrolls.
        scroll->setMinimumHeight(std::min(420, content->sizeHint().height() + 8));
        body = scroll;
    }
    body->setFixedWidth(560);
    close_ = kit::makeButton(kit::ButtonWeight::text);
    close_->setObjectName(QStringLiteral("cvCompareClose"));
    close_->setText(text::tx("Fermer", "Close"));
    // Enter closes the dialog through this button.
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    using namespace kit::layout;
    Column{title, body, Row{Stretch{}, close_}}.spacing(Gap::section).padding(kit::Padding::dialog).attachTo(this);
}

// Reads the labels themselves, so the answer is what is on screen. findChildren follows the order
// in which children joined their parent, which is the order the constructor added the lines; the
// heading is skipped because it lacks the property.
QStringList CvCompareDialog::shownLines() const
{
    QStringList lines;
    for (const QLabel *label : findChildren<QLabel *>())
        if (label->property(kLineProperty).toBool())
            lines << label->text();
    return lines;
}

} // namespace tsy::cv
