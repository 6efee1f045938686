/*
 * Shows past monitor runs in a modal dialog. The async view watches the history provider and hands
 * each loaded list to buildRuns, which makes a new scroll area with one row per run; an empty list
 * gets its own message. A run tied to a search has a button that closes the dialog and then
 * navigates to the results.
 */
#include "monitors/monitor_run_history_dialog.h"

#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/theme/theme.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::monitors {

namespace {

// Any status other than completed or failed, an unknown one included, gets the neutral clock. The
// icon belongs to the given parent.
kit::IconGlyph *statusIcon(const QString &status, QWidget *parent)
{
    // The success colour is in the theme's status colours, not in ColorScheme, so it is given as a
    // function reading the current theme instead of a member pointer.
    if (status == QLatin1String("completed"))
        return new kit::IconGlyph(kit::icons::checkCircle, 22, [] { return kit::currentTheme().status.success.foreground; }, parent);
    if (status == QLatin1String("failed"))
        return new kit::IconGlyph(kit::icons::error, 22, &kit::ColorScheme::error, parent);
    return new kit::IconGlyph(kit::icons::accessTime, 22, &kit::ColorScheme::onSurfaceVariant, parent);
}
} // namespace

MonitorRunHistoryDialog::MonitorRunHistoryDialog(cells::Container &container, QWidget *parent)
    : kit::Dialog(parent), container_(container)
{
    setObjectName(QStringLiteral("monitorRunHistoryDialog"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    kit::layout::forDialog(column, kit::layout::Gap::section);
    auto *title = kit::styledLabel({}, &kit::TextStyles::headlineSmall, &kit::ColorScheme::onSurface, this);
    kit::markHeading(title);
    column->addWidget(title);
    view_ = new kit::AsyncView(
        container, monitorRunHistoryProvider, [this](const MonitorRunList &runs) { return buildRuns(runs); },
        {.isEmpty = [](const MonitorRunList &runs) { return runs.empty(); },
         .emptyState = [] { return new kit::EmptyState(kit::icons::inbox, text::tx("Aucune exécution pour l'instant.", "No runs yet.")); }});
    // A fixed size keeps the dialog from resizing as the view changes between its states, and
    // longer lists scroll inside it.
    view_->setFixedSize(640, 420);
    column->addWidget(view_);
    close_ = new QPushButton(this);
    // Enter closes the dialog.
    close_->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close_);
    column->addLayout(buttons);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    text::onLanguageChanged(this, [this, title] {
        const QString heading = text::tx("Historique", "History");
        setWindowTitle(heading);
        title->setText(heading);
        close_->setText(text::tx("Fermer", "Close"));
    });
}

// Returns a widget without a parent, for the view that asked for it to place. Everything inside
// belongs to it: the list through setWidget, and the rows through the list.
QWidget *MonitorRunHistoryDialog::buildRuns(const MonitorRunList &runs)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("monitorRuns"));
    // Created on the list before addRows is called, because addRows takes the layout's parent
    // widget as the parent of an UnreadableRow.
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kit::Spacing::item);
    const text::AppLocalizations l = text::current();
    // The builder captures by reference, which holds because addRows calls it for each record
    // before returning. The click handler inside outlives this call and so captures its own
    // values.
    kit::addRows(rows, runs, [&](const MonitorRunRecord &run) -> QWidget * {
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("monitorRun"));
        // Keeps the raw status on the row, where it can be read without going through the icon or
        // a translated label.
        row->setProperty("status", run.status);
        auto *icon = statusIcon(run.status, row);
        icon->setObjectName(QStringLiteral("monitorRunIcon"));
        icon->setToolTip(text::plainToolTip(monitorRunStatusLabel(l, run.status)));
        // The icon alone tells the status, so screen readers get the same words as the tooltip.
        icon->setAccessibleName(monitorRunStatusLabel(l, run.status));
        auto *name = kit::styledLabel(run.name, &kit::TextStyles::titleSmall, &kit::ColorScheme::onSurface, row);
        auto *subtitle = kit::styledLabel(monitorRunSubtitle(l, run), &kit::TextStyles::bodySmall,
                                          &kit::ColorScheme::onSurfaceVariant, row);
        subtitle->setObjectName(QStringLiteral("monitorRunSubtitle"));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(kit::Spacing::hairline);
        texts->addWidget(name);
        texts->addWidget(subtitle);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, kit::Spacing::dense, 0, kit::Spacing::dense);
        line->setSpacing(kit::Spacing::field);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        line->addLayout(texts, 1);
        if (run.searchRunId) {
            auto *view = new kit::IconButton(kit::icons::visibility, l.pick("Voir les résultats", "View results"), row);
            view->setObjectName(QStringLiteral("monitorRunViewResults"));
            view->setRole(&kit::ColorScheme::primary);
            // The id is copied: the click comes after this method has returned, when the list
            // passed in may no longer exist.
            connect(view, &QToolButton::clicked, this, [this, id = *run.searchRunId] { viewResults(id); });
            line->addWidget(view);
        }
        return row;
    });
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    rows->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

// Searches by object name at any depth, since the rows sit inside the view's scroll area. A run
// that could not be read has the name "unreadableRow" and is not included.
QList<QWidget *> MonitorRunHistoryDialog::rows() const
{
    QList<QWidget *> out;
    for (QWidget *w : findChildren<QWidget *>(QStringLiteral("monitorRun")))
        out << w;
    return out;
}

void MonitorRunHistoryDialog::viewResults(const QString &runId)
{
    cells::Container *container = &container_;
    // Closes first, so that the modal dialog no longer blocks the search screen it leads to. The
    // container was taken beforehand, and no member is read after this.
    accept();
    kit::goTo(*container, kit::locations::search(std::nullopt, runId));
}

} // namespace tsy::monitors
