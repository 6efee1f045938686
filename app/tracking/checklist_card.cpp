/*
 * Shows an opportunity's checklist with its progress, and sends ticks, deletions and new items to
 * the engine. The constructor builds one row per readable item and connects it by row number,
 * which setDone and removeItem use to index items_, ticks_ and deletes_ together. Each change
 * becomes an action of the sheet, run with a coroutine that holds copies of what it needs, so it
 * does not depend on the card. items_ is not altered after construction: a tick changes the box at
 * once and is put back on failure, while additions and deletions leave the rows shown here as they
 * are.
 */
#include "tracking/checklist_card.h"

#include "engine_connection/engine_client.h"
#include "kit/theme/spacing.h"
#include "kit/format/action_text.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/text_prompt_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::tracking {

namespace {
// Twice the 3px corner radius in the bar's style sheet, which makes its ends fully round.
constexpr int kBarHeight = 6;
}

QString ChecklistCard::progressText(const text::AppLocalizations &l, const std::vector<ChecklistItem> &items)
{
    // No items give an empty text rather than "0 of 0 done"; with five items, two of them ticked,
    // it reads "2 of 5 done".
    if (items.empty())
        return {};
    const auto done = std::count_if(items.begin(), items.end(), [](const ChecklistItem &i) { return i.done; });
    return l.pick(QStringLiteral("%1 sur %2 terminés"), QStringLiteral("%1 of %2 done")).arg(done).arg(items.size());
}

ChecklistCard::ChecklistCard(SheetContext sheet, kit::ItemReads<ChecklistItem> entries, QWidget *parent)
    : QFrame(parent), sheet_(std::move(sheet)), items_(kit::readRecords(entries))
{
    setObjectName(QStringLiteral("ChecklistCard"));
    add_ = kit::makeIconButton(QStringLiteral("addChecklistItem"), kit::icons::add,
                               [] { return text::tx("Ajouter un élément", "Add an item"); });
    connect(add_, &QToolButton::clicked, this, &ChecklistCard::addItem);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::item);
    QLabel *empty = nullptr;
    std::vector<QLabel *> requirementLines;
    // Asks the entries as received, not items_, so a list whose entries could not be read is not
    // announced as having no items.
    if (entries.empty()) {
        empty = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        empty->setObjectName(QStringLiteral("checklistEmpty"));
        empty->setWordWrap(true);
        column->addWidget(empty);
    } else {
        bar_ = new QProgressBar;
        bar_->setObjectName(QStringLiteral("checklistProgress"));
        bar_->setTextVisible(false);
        bar_->setFixedHeight(kBarHeight);
        // The range comes before the value, since QProgressBar ignores a value outside its current
        // range.
        bar_->setRange(0, int(items_.size()));
        bar_->setValue(int(std::count_if(items_.begin(), items_.end(), [](const ChecklistItem &i) { return i.done; })));
        // The colours are written into the style sheet as text, so it is produced by a function of
        // the theme and not set once.
        kit::themedStyleSheet(bar_, [](const kit::Theme &t) {
            return QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                  "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                .arg(t.scheme.surfaceContainerHighest.name(), t.scheme.primary.name());
        });
        column->addWidget(bar_);
        // The lambda captures locals by reference, so it may run only while the constructor does;
        // what has to last is captured by value in the connections inside it.
        kit::eachRow(column, entries, [&](const ChecklistItem &item, int row) {
            // Names the row's widgets: id 12 gives "checklistTick:12", and an item without an id
            // in row 3 gives "checklistTick:row3", so names stay distinct.
            const QString key = item.id ? QString::number(*item.id) : QStringLiteral("row%1").arg(row);
            auto *tick = tickBox(kit::actionText(item.label));
            tick->setObjectName(QStringLiteral("checklistTick:") + key);
            // Set before toggled is connected; the other way round, showing an item already done
            // would send an update to the engine.
            tick->setChecked(item.done);
            auto *remove = kit::makeIconButton(QStringLiteral("checklistDelete:") + key, kit::icons::remove,
                                               [] { return text::tx("Supprimer", "Delete"); });
            // Every row has its Delete: the name says which item it removes.
            text::onLanguageChanged(remove, [remove, label = item.label] {
                remove->setAccessibleName(text::tx("Supprimer « %1 »", "Delete '%1'").arg(text::oneLine(label)));
            });
            // Without a whole-number id the engine could not be told which item: nothing to send.
            tick->setEnabled(item.id.has_value());
            remove->setEnabled(item.id.has_value());
            // The row number is fixed here and used later without a range check, so rows must not
            // be inserted, removed or reordered while the card lives.
            connect(tick, &QCheckBox::toggled, this, [this, row](bool done) { setDone(row, done); });
            connect(remove, &QToolButton::clicked, this, [this, row] { removeItem(row); });
            auto *texts = new QVBoxLayout;
            texts->setSpacing(kit::Spacing::hairline);
            texts->addWidget(tick);
            if (item.origin == QLatin1String("requirement")) {
                auto *line = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
                line->setObjectName(QStringLiteral("checklistRequirement:") + key);
                line->setContentsMargins(24, 0, 0, 0);
                texts->addWidget(line);
                // Collected so that the language callback at the end can give these lines their
                // text; they are created empty.
                requirementLines.push_back(line);
            }
            auto *line = new QHBoxLayout;
            line->setSpacing(kit::Spacing::item);
            line->addLayout(texts, 1);
            line->addWidget(remove, 0, Qt::AlignTop);
            column->addLayout(line);
            // Both vectors grow in the same step, so one index finds the tick and the delete
            // button of the same row.
            ticks_.push_back(tick);
            deletes_.push_back(remove);
        });
    }

    card_ = new kit::SectionCard({.title = text::tx("Liste de contrôle", "Checklist"),
                                  .subtitle = progressText(text::current(), items_),
                                  .child = body,
                                  .trailing = add_});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);

    // The callback outlives the constructor, so the label pointers are captured by value. empty is
    // null when there are rows, and requirementLines has no entries when there are none.
    text::onLanguageChanged(this, [this, empty, requirementLines] {
        card_->setTitle(text::tx("Liste de contrôle", "Checklist"));
        card_->setSubtitle(progressText(text::current(), items_));
        if (empty)
            empty->setText(text::tx("Aucun élément. Les pièces demandées par l'annonce apparaissent ici quand elles sont connues.",
                                    "No items. Documents required by the listing appear here when known."));
        for (auto *line : requirementLines)
            line->setText(text::tx("Exigé par l'annonce", "Required by the listing"));
    });
}

// A row outside the list gives null instead of reading past the end; deleteButton does the same.
QCheckBox *ChecklistCard::tick(int row) const { return row >= 0 && row < int(ticks_.size()) ? ticks_[std::size_t(row)] : nullptr; }

QToolButton *ChecklistCard::deleteButton(int row) const
{
    return row >= 0 && row < int(deletes_.size()) ? deletes_[std::size_t(row)] : nullptr;
}

void ChecklistCard::setDone(int row, bool done)
{
    const auto id = items_[std::size_t(row)].id;
    // The failure handler may run after the card has been deleted, so the box is watched and
    // tested before use.
    QPointer<QCheckBox> box = ticks_[std::size_t(row)];
    const auto putBack = [box, done] {
        if (!box)
            return;
        // Signals are blocked while the box goes back; otherwise toggled would call setDone again
        // and send the opposite change. If ticking fails, done is true and the box returns to
        // unticked.
        const QSignalBlocker quiet(box);
        box->setChecked(!done);
    };
    // Without an id nothing can be sent, so the box returns to its former state.
    if (!id)
        return putBack();
    auto action = sheet_.action(QStringLiteral("tick a checklist item"), box);
    action.buttons = {box.data()};
    action.onFailure = putBack;
    // The box already shows the new state while this runs. The coroutine takes the container, the
    // saved id, the item's id and the new state by value, with no reference to the card, which may
    // go before the engine answers.
    sheet_.run(std::move(action), [c = sheet_.container, saved = sheet_.savedId, item = *id, done]() -> QCoro::Task<> {
        auto client = engine::requireEngineClientForScreen(*c);
        co_await tracking::updateChecklistItemDone(client, saved, item, done);
    });
}

void ChecklistCard::removeItem(int row)
{
    const auto id = items_[std::size_t(row)].id;
    if (!id)
        return;
    auto action = sheet_.action(QStringLiteral("delete a checklist item"), deletes_[std::size_t(row)]);
    // The row's tick is handed over with its delete button, since both act on the item being
    // deleted.
    action.buttons = {deletes_[std::size_t(row)], ticks_[std::size_t(row)]};
    sheet_.run(std::move(action), [c = sheet_.container, saved = sheet_.savedId, item = *id]() -> QCoro::Task<> {
        auto client = engine::requireEngineClientForScreen(*c);
        co_await tracking::deleteChecklistItem(client, saved, item);
    });
}

void ChecklistCard::addItem()
{
    // Runs as a coroutine because the dialog's answer comes later; self tells afterwards whether
    // the card is still there.
    async::spawn(QStringLiteral("add a checklist item"), [this, self = QPointer<ChecklistCard>(this)]() -> QCoro::Task<> {
        // Lives in the coroutine's frame, so the pointer given to promptText stays valid across
        // the wait.
        std::vector<kit::TypedText> typed;
        // Made outside the co_await: g++ 12 destroys a braced temporary argument of one twice.
        const kit::UnsentField keep{.name = QStringLiteral("newChecklistItem")};
        auto asked = promptText(this, text::tx("Ajouter un élément", "Add an item"), QString(), keep, &typed);
        const auto label = co_await std::move(asked);
        // The card is tested first because everything below uses its members. After that, a dialog
        // closed without an answer and an empty label both end here with nothing sent.
        if (!self || !label || label->isEmpty())
            co_return;
        auto action = sheet_.action(QStringLiteral("add a checklist item"), add_, add_);
        // Gives the action what promptText recorded of the typed text, so it travels with the
        // request that sends it.
        action.sends = typed;
        sheet_.run(std::move(action), [c = sheet_.container, saved = sheet_.savedId, text = *label]() -> QCoro::Task<> {
            auto client = engine::requireEngineClientForScreen(*c);
            co_await tracking::createChecklistItem(client, saved, text);
        });
    });
}

} // namespace tsy::tracking
