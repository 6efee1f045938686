/*
 * Shows the tags as removable chips followed by a chip that adds one. Each change makes a complete
 * new list with without() or with() and passes it to send(), which runs it through runSheetAction.
 * tags_ and the chips stay as the constructor made them; the new state comes from the records
 * fetched again.
 */
#include "tracking/tags_editor.h"

#include "engine_connection/engine_client.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/sheet_action.h"
#include "tracking/text_prompt_dialog.h"
#include "tracking/tracking_api.h"

#include <QPointer>
#include <QToolButton>

namespace tsy::tracking {

namespace {
}

TagsEditor::TagsEditor(cells::Container &container, QWidget *sheet, QString savedId, QStringList tags, QWidget *parent)
    : QWidget(parent), container_(container), sheet_(sheet), savedId_(std::move(savedId)), tags_(std::move(tags))
{
    setObjectName(QStringLiteral("TagsEditor"));
    auto *flow = new kit::FlowLayout(this, kit::Spacing::dense, kit::Spacing::dense);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &tag : tags_) {
        auto *chip = new kit::Chip(kit::Chip::Kind::removable, tag);
        chip->setObjectName(QStringLiteral("tag:") + tag);
        // The tag is captured by value, as the loop variable is gone by the time of the press.
        // With a, b, a, removing either a sends b, a.
        connect(chip, &kit::Chip::removeRequested, this, [this, tag] { send(without(tags_, tag)); });
        flow->addWidget(chip);
        chips_ << chip;
    }
    add_ = new kit::Chip(kit::Chip::Kind::action);
    add_->setObjectName(QStringLiteral("addTag"));
    add_->setLeadingIcon(kit::icons::localOffer);
    connect(add_, &kit::Chip::clicked, this, &TagsEditor::addTag);
    flow->addWidget(add_);
    text::onLanguageChanged(this, [this] { add_->setLabel(text::tx("Ajouter une étiquette", "Add a tag")); });
}

QStringList TagsEditor::without(QStringList tags, const QString &tag)
{
    // The tag must be in the list, since indexOf gives -1 otherwise. The chips keep to this: each
    // passes a tag taken from tags_, which does not change.
    tags.removeAt(tags.indexOf(tag));
    return tags;
}

QStringList TagsEditor::with(QStringList tags, const QString &tag)
{
    tags << tag.trimmed();
    return tags;
}

void TagsEditor::send(QStringList names, std::vector<kit::TypedText> sends)
{
    // Every control is held, not just the pressed one, because each request carries a whole list
    // built from the same tags_. From a, b, removing a sends b and removing b sends a, so the
    // later request would bring back what the earlier one removed.
    std::vector<QAbstractButton *> controls{add_};
    for (auto *chip : chips_)
        controls.push_back(chip->removeButton());
    runSheetAction(container_, {.what = QStringLiteral("change the tags"),
                                .sheet = sheet_,
                                .part = this,
                                .savedId = savedId_,
                                .buttons = controls,
                                .alsoInvalidate = {&tagsProvider},
                                .sends = std::move(sends)},
                   [c = &container_, id = savedId_, names]() -> QCoro::Task<> {
                       // The task works on its own copies of the id and names and on the
                       // container, not on the editor's members.
                       auto client = engine::requireEngineClientForScreen(*c);
                       co_await tracking::updateTags(client, id, names);
                   });
}

void TagsEditor::addTag()
{
    async::spawn(QStringLiteral("add a tag"), [this, self = QPointer<TagsEditor>(this)]() -> QCoro::Task<> {
        std::vector<kit::TypedText> typed;
        // Made outside the co_await: g++ 12 destroys a braced temporary argument of one twice.
        const kit::UnsentField keep{.name = QStringLiteral("newTag")};
        auto asked = promptText(this, text::tx("Ajouter une étiquette", "Add a tag"), QString(), keep, &typed);
        const auto answer = co_await std::move(asked);
        // The editor may have been destroyed while the prompt was open, so self is tested before
        // tags_ or send() is touched. No answer or an empty one sends nothing.
        if (!self || !answer || answer->isEmpty())
            co_return;
        send(with(tags_, *answer), typed);
    });
}

} // namespace tsy::tracking
