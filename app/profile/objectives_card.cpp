/*
 * Shows catalogue objectives and free-text objectives as chips, and turns a toggled chip, a
 * removed chip or an entered text into a request to the engine. These edits go through send, which
 * applies a small function to the two lists of the profile read last and lets saveProfileChange
 * queue the request. What is drawn comes from catalogue_ and profile_: a new catalogue remakes the
 * upper row, while a new profile ticks that row again and remakes the lower one. The text field
 * sits in the lower row and outlives each remake.
 */
#include "profile/objectives_card.h"

#include "engine_connection/engine_client.h"

#include "kit/a11y/focus_carry.h"
#include "kit/forms/unsent_texts.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "profile/profile_catalogue.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::profile {

namespace {

// Erases a single entry even when equal ones follow: removing "a" from a, b, a leaves b, a. A
// value that is not in the list changes nothing.
template <class List, class Value>
void removeFirst(List &list, const Value &value)
{
    if (auto it = std::find(list.begin(), list.end(), value); it != list.end())
        list.erase(it);
}

// The cast skips what is no chip, such as the text field at the end of the custom row. A null
// `flow`, as before fill has run, gives an empty list.
QList<kit::Chip *> chipsIn(const kit::FlowLayout *flow)
{
    QList<kit::Chip *> out;
    for (int i = 0; flow && i < flow->count(); ++i)
        if (auto *chip = qobject_cast<kit::Chip *>(flow->itemAt(i)->widget()))
            out << chip;
    return out;
}

// Takes every item out of `flow` but `keep`, and deletes their widgets. They leave their parent
// at once, so the focus carried over finds only the chips made again.
void clearBut(kit::FlowLayout *flow, QWidget *keep)
{
    // takeAt hands over the layout item, which is deleted here, but not its widget. `keep` is thus
    // left in no layout while still a child of its row, and the caller has to add it again.
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != keep) {
            w->hide();
            w->setParent(nullptr);
            // Not a plain delete: one of the chip's own signals may still be on the call stack.
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace

ObjectivesCard::ObjectivesCard(cells::Container &container, Profile profile, QWidget *parent)
    : ProfileCard(container, std::move(profile), QStringLiteral("objectivesCard"), parent)
{
    // Called from this constructor because a virtual call made while the base is being constructed
    // would not yet reach this class's overrides.
    refill();
    // The catalogue arrives after the profile at first; until then (or after it failed) none is offered.
    cells::watch(this, container_, refObjectivesProvider, [this](const cells::AsyncValue<std::vector<RefObjective>> &v) {
        catalogue_ = v.hasData() ? v.value() : std::vector<RefObjective>{};
        showCatalogue();
    });
    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("Objectifs", "Objectives"));
        setSubtitle(text::tx("Ce que vous recherchez : ils orientent les recherches et le classement.",
                             "What you are looking for: they guide searches and ranking."));
        field_->setPlaceholderText(text::tx("Autre objectif…", "Other objective…"));
        field_->setAccessibleName(field_->placeholderText());
        showCatalogue();
    });
}

void ObjectivesCard::fill(QVBoxLayout *body)
{
    catalogueRow_ = new QWidget(body_);
    catalogueRow_->setObjectName(QStringLiteral("objectiveCatalogue"));
    catalogueFlow_ = new kit::FlowLayout(catalogueRow_, kit::Spacing::dense, kit::Spacing::dense);
    catalogueFlow_->setContentsMargins(0, 0, 0, 0);
    customRow_ = new QWidget(body_);
    customRow_->setObjectName(QStringLiteral("customObjectives"));
    customFlow_ = new kit::FlowLayout(customRow_, kit::Spacing::dense, kit::Spacing::dense);
    customFlow_->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(customRow_);
    field_->setObjectName(QStringLiteral("customObjective"));
    field_->setFixedWidth(300);
    kit::keepUnsentText(field_);
    connect(field_, &QLineEdit::returnPressed, this, &ObjectivesCard::addCustom);
    body->addWidget(catalogueRow_);
    body->addSpacing(kit::Spacing::field - kit::Spacing::dense);
    body->addWidget(customRow_, 0, Qt::AlignHCenter);
    showCatalogue();
    showCustom();
}

// Replaces what is shown without building the card again, so the field and the text being typed in
// it stay. Catalogue chips are merely ticked or unticked, custom chips are made anew.
void ObjectivesCard::setProfile(const Profile &profile)
{
    profile_ = profile;
    showChosen();
    showCustom();
}

QList<kit::Chip *> ObjectivesCard::catalogueChips() const { return chipsIn(catalogueFlow_); }
QList<kit::Chip *> ObjectivesCard::customChips() const { return chipsIn(customFlow_); }

void ObjectivesCard::showCatalogue()
{
    if (!catalogueFlow_)
        return;
    // Taken before the row is cleared, while the chip that holds the focus is still in it.
    const kit::a11y::FocusCarry carry(catalogueRow_);
    clearBut(catalogueFlow_, nullptr);
    const bool english = text::current().isEnglish();
    for (const RefObjective &entry : catalogue_) {
        auto *chip = new kit::Chip(kit::Chip::Kind::filter, english ? entry.nameEn : entry.nameFr, catalogueRow_);
        chip->setObjectName(QStringLiteral("objective:%1").arg(entry.id));
        chip->setProperty("objectiveId", qlonglong(entry.id));
        const std::int64_t id = entry.id;
        // Sends the difference, one id added or removed, rather than the row's state; it is
        // applied to the lists as they stand when the change gets its turn.
        connect(chip, &QAbstractButton::toggled, this, [this, id](bool on) {
            send([id, on](std::vector<std::int64_t> &ids, QStringList &) {
                if (on)
                    ids.push_back(id);
                else
                    removeFirst(ids, id);
            });
        });
        catalogueFlow_->addWidget(chip);
        // Shown now, not on the layout's next turn: the focus carried over needs it shown.
        chip->show();
    }
    // The new chips start unticked; this sets them from profile_.
    showChosen();
    if (carry.held())
        carry.giveTo(catalogueRow_);
}

void ObjectivesCard::showChosen()
{
    for (kit::Chip *chip : catalogueChips()) {
        const std::int64_t id = chip->property("objectiveId").toLongLong();
        // Without the blocker setChecked would emit toggled, and merely showing a profile would
        // send changes back to the engine.
        const QSignalBlocker quiet(chip);
        chip->setChecked(std::find(profile_.objectiveIds.begin(), profile_.objectiveIds.end(), id) != profile_.objectiveIds.end());
    }
}

void ObjectivesCard::showCustom()
{
    if (!customFlow_)
        return;
    const kit::a11y::FocusCarry carry(customRow_);
    // The field is not deleted, so it needs no help when it has the focus itself; only a focus
    // held by a chip about to go is handed on.
    const bool chipHeld = carry.held() && !field_->hasFocus();
    clearBut(customFlow_, field_);
    int place = 0;
    for (const QString &label : profile_.customObjectives) {
        auto *chip = new kit::Chip(kit::Chip::Kind::removable, label, customRow_);
        chip->setObjectName(QStringLiteral("custom:%1").arg(place++));
        connect(chip, &kit::Chip::removeRequested, this, [this, label] {
            // The label is the key, not the rank: the stored list may have changed since the chip
            // was drawn. Of two equal labels the first goes.
            send([label](std::vector<std::int64_t> &, QStringList &custom) { removeFirst(custom, label); });
        });
        customFlow_->addWidget(chip);
        chip->show();
    }
    // Added after the chips, so the field stays the last item of the row.
    customFlow_->addWidget(field_);
    if (chipHeld)
        carry.giveTo(customRow_);
}

void ObjectivesCard::addCustom()
{
    // Both forms are needed: the trimmed label is sent, while the text as typed is what a refusal
    // puts back.
    const QString typed = field_->text();
    const QString label = typed.trimmed();
    if (label.isEmpty())
        return;
    // Cleared at once, so the next objective can be typed while this one is sent; a refused
    // one comes back unless something else was typed meanwhile. It stays kept until the engine
    // has it, so that a page rebuilt meanwhile (an engine restart) offers it again.
    const std::vector<kit::TypedText> sends = kit::typedTexts({field_});
    // Comes after `sends` was taken, which needs the text still in the field.
    field_->clear();
    kit::keepTexts(*container_.read(kit::unsentTextsProvider), sends);
    send([label](std::vector<std::int64_t> &, QStringList &custom) { custom << label; },
         [this, typed] {
             if (field_->text().isEmpty())
                 field_->setText(typed);
         },
         sends);
}

// Wraps `edit` into a ProfileChange that works on copies of the lists and sends both, then runs it
// through saveProfileChange. That call returns in the same way whether the engine accepted or
// refused, hence the separate flag.
void ObjectivesCard::send(std::function<void(std::vector<std::int64_t> &, QStringList &)> edit, std::function<void()> onFailure,
                          std::vector<kit::TypedText> sends)
{
    QPointer<ObjectivesCard> self(this);
    // Shared, because the change is copied on its way and each copy must set the same flag. It is
    // set after the request returned, so an exception leaves it false.
    auto sent = std::make_shared<bool>(false);
    ProfileChange change = [edit, sent](std::shared_ptr<engine::EngineClient> client, Profile current) -> QCoro::Task<> {
        std::vector<std::int64_t> ids = current.objectiveIds;
        QStringList custom = current.customObjectives;
        edit(ids, custom);
        co_await updateObjectives(client, std::move(ids), std::move(custom));
        *sent = true;
    };
    async::spawn(QStringLiteral("change the objectives"), [self, change, sent, onFailure, sends]() -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await saveProfileChange(self, self->container_, self->profile_, change, sends);
        // The card may have been deleted during the wait, so `self` is tested again before any
        // member is touched.
        if (!self || *sent)
            co_return;
        // Refused: the chips show the objectives as stored again.
        self->showChosen();
        if (onFailure)
            onFailure();
    });
}

} // namespace tsy::profile
