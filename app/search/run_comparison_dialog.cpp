/*
 * Fetches the comparison of two runs and shows it in a modal dialog whose single slot holds one
 * page at a time. The constructor presents a loading page and starts load(), which replaces it
 * with the list, a "no difference" text or an error. Pressing a row closes the dialog and then
 * pushes the opportunity's page through the router, using only values copied beforehand, because
 * the dialog may be gone by then.
 */
#include "search/run_comparison_dialog.h"
#include "search/search_api.h"

#include "engine_connection/engine_client.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/theme/spacing.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tsy::search {

namespace {

constexpr kit::Icon newIcon = kit::icons::fresh;
constexpr int kItemIndent = 48;
// Marks set on the labels and buttons made by buildList(), by which headers() and itemRows() tell
// them from other widgets on the page.
constexpr const char *kHeaderProperty = "tsyComparisonHeader";
constexpr const char *kItemProperty = "tsyComparisonItem";

} // namespace

// The container is kept by reference and must outlive the dialog.
RunComparisonDialog::RunComparisonDialog(cells::Container &container, QString previousRunId, QString lastRunId,
                                         QWidget *parent)
    : kit::Dialog(parent), container_(container), previousRunId_(std::move(previousRunId)), lastRunId_(std::move(lastRunId))
{
    setObjectName(QStringLiteral("RunComparisonDialog"));
    setModal(true);
    auto *title = kit::styledLabel({}, &kit::TextStyles::titleLarge);
    kit::markHeading(title);
    auto *area = new QWidget;
    // A fixed size, so the dialog does not jump when the loading page gives way to a longer or
    // shorter one.
    area->setFixedSize(640, 440);
    slot_ = new QStackedLayout(area);
    close_ = kit::makeButton(kit::ButtonWeight::text);
    close_->setObjectName(QStringLiteral("closeComparison"));
    close_->setDefault(true);
    using namespace kit::layout;
    Column{title, area, Row{Stretch{}, close_}}.spacing(Gap::section).padding(kit::Padding::dialog).attachTo(this);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    text::onLanguageChanged(this, [this, title] {
        const QString t = text::tx("Comparer avec l'exécution précédente", "Compare with the previous run");
        title->setText(t);
        setWindowTitle(t);
        close_->setText(text::tx("Fermer", "Close"));
    });
    // Presented before the load starts, so that load() always has a page to replace and the slot
    // is never empty.
    present(new kit::LoadingState);
    async::spawn(QStringLiteral("compare two runs"), [self = QPointer<RunComparisonDialog>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
}

// Takes over `page`: the stack makes it a child of its area, and the next call deletes it. The old
// page goes by deleteLater(), so an event it is still handling can finish.
void RunComparisonDialog::present(QWidget *page)
{
    if (content_) {
        slot_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = page;
    slot_->addWidget(page);
    slot_->setCurrentWidget(page);
}

// The dialog can be closed and deleted during the request, so `self` is tested after the wait and
// again in the handler; an error that arrives too late is dropped.
QCoro::Task<> RunComparisonDialog::load()
{
    QPointer<RunComparisonDialog> self(this);
    try {
        // Inside the try, so a failure to get the client ends on the error page like a failed
        // request.
        auto client = engine::requireEngineClientForScreen(container_);
        const RunComparison comparison = co_await search::fetchRunComparison(client, previousRunId_, lastRunId_);
        if (!self)
            co_return;
        if (comparison.empty()) {
            auto *none = kit::styledLabel(text::tx("Aucune différence entre les deux exécutions.",
                                                   "No difference between the two runs."),
                                          &kit::TextStyles::bodyLarge);
            none->setObjectName(QStringLiteral("noDifference"));
            none->setAlignment(Qt::AlignCenter);
            present(none);
        } else {
            present(buildList(comparison));
        }
    } catch (...) {
        if (self)
            present(new kit::ErrorState(std::current_exception())); // no Retry: reopening asks again
    }
}

// Reads `comparison` only while building: it is a local of load() and is gone once the page shows,
// so each row keeps its own copy of the id.
QWidget *RunComparisonDialog::buildList(const RunComparison &comparison)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::hairline);
    struct Group {
        kit::Icon icon;
        QString label;
        const kit::ItemReads<ComparedItem> *items;
    };
    const Group groups[] = {
        {newIcon, text::tx("Nouvelles", "New"), &comparison.added},
        {kit::icons::edit, text::tx("Modifiées", "Modified"), &comparison.modified},
        {kit::icons::removeCircle, text::tx("Disparues", "Gone"), &comparison.disappeared},
    };
    // A header is added even for an empty group: two new items and nothing else give "New (2)",
    // "Modified (0)" and "Gone (0)".
    for (const Group &group : groups) {
        auto *header = new QWidget;
        auto *label = kit::styledLabel(group.label + QStringLiteral(" (") + QString::number(group.items->size())
                                           + QStringLiteral(")"),
                                       &kit::TextStyles::titleMedium);
        label->setProperty(kHeaderProperty, true);
        kit::markHeading(label);
        kit::layout::Row{new kit::IconGlyph(group.icon, 20, &kit::ColorScheme::primary), label, kit::layout::Stretch{}}
            .spacing(kit::layout::Gap::item)
            .padding(QMargins(0, kit::Spacing::item, 0, kit::Spacing::dense))
            .attachTo(header);
        column->addWidget(header);
        kit::eachRow(column, *group.items, [&](const ComparedItem &item, int) {
            auto *row = kit::makeButton(kit::ButtonWeight::text);
            // A single & in a button's text marks a shortcut letter and is not drawn, so "R&D
            // grant" is set as "R&&D grant" to read correctly. The accessible name takes the title
            // unchanged.
            row->setText(text::oneLine(item.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
            row->setProperty(kItemProperty, true);
            row->setAccessibleName(item.title);
            row->setStyleSheet(QStringLiteral("text-align: left; padding-left: %1px;").arg(kItemIndent));
            const QString id = item.id;
            connect(row, &QPushButton::clicked, this, [this, id] {
                // The page opens over the search screen once the dialog has gone.
                const auto location = kit::locations::opportunity(id);
                // Copied out before accept(), which closes the dialog and can lead to its
                // deletion; the coroutine must not reach the container through `this`.
                cells::Container *container = &container_;
                accept();
                // An id that gives no location still closes the dialog, but opens nothing.
                if (location)
                    async::spawn(QStringLiteral("open an opportunity"), [container, loc = *location]() -> QCoro::Task<> {
                        auto pushed = kit::routerOf(*container)->push(loc);
                        co_await std::move(pushed);
                    });
            });
            column->addWidget(row);
        });
    }
    // Keeps the rows together at the top when they do not fill the area.
    column->addStretch(1);
    return kit::scrollArea(list);
}

// Searches the page at any depth, as the list sits inside a scroll area. On the other pages no
// button carries the mark, so the result is empty.
QList<QPushButton *> RunComparisonDialog::itemRows() const
{
    QList<QPushButton *> rows;
    if (content_)
        for (auto *b : content_->findChildren<QPushButton *>())
            if (b->property(kItemProperty).toBool())
                rows << b;
    return rows;
}

QStringList RunComparisonDialog::headers() const
{
    QStringList out;
    if (content_)
        for (auto *l : content_->findChildren<QLabel *>())
            if (l->property(kHeaderProperty).toBool())
                out << l->text();
    return out;
}

// Ids are taken by value because a coroutine can outlive its caller's variables; `container` is
// dereferenced at once and must not be null.
QCoro::Task<> showRunComparison(QWidget *parent, cells::Container *container, QString previousRunId, QString lastRunId)
{
    auto *dialog = new RunComparisonDialog(*container, std::move(previousRunId), std::move(lastRunId), parent);
    // The dialog deletes itself on closing, so `dialog` must not be used after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto waited = async::openAndWait(dialog);
    co_await std::move(waited);
}

} // namespace tsy::search
