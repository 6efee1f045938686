/*
 * Shows the priority, interest, personal deadline and tags of one saved opportunity and turns each
 * choice of the first three into a SavedItemChange. The change goes to the onChange_ handler
 * together with the control it came from and the texts typed for it; the card sends nothing for
 * them itself. Its copy in saved_ is never altered here, so showStored can put the controls back
 * whenever a choice is abandoned. Marking as ineligible and editing the deadline first wait for a
 * dialog, in coroutines that check that the card still exists. Tags go their own way through
 * TagsEditor.
 */
#include "tracking/tracking_card.h"

#include "kit/dialogs/pickers.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/segmented_choice.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/application_vocabulary.h"
#include "tracking/tags_editor.h"
#include "tracking/text_prompt_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::tracking {

namespace {


QList<kit::SegmentedChoice::Option> optionsOf(const QStringList &codes, QString (*label)(const text::AppLocalizations &, const QString &))
{
    QList<kit::SegmentedChoice::Option> out;
    for (const QString &code : codes)
        out.push_back({code, label(text::current(), code)});
    return out;
}

// Keeps the order of `codes`, as optionsOf does. Both must be given the same order list, or the
// labels would end up on the wrong segments after a language change.
QStringList labelsOf(const QStringList &codes, QString (*label)(const text::AppLocalizations &, const QString &))
{
    QStringList out;
    for (const QString &code : codes)
        out << label(text::current(), code);
    return out;
}

// Made outside the coroutines: g++ 12 mishandles braced initializers inside one.
kit::DatePickRequest deadlineRequest()
{
    kit::DatePickRequest request;
    request.first = QDate::currentDate();
    // 1095 days is three times 365: opened on 2025-01-01, the picker ends at 2028-01-01. Starting
    // today rules out a deadline in the past.
    request.last = request.first.addDays(1095);
    return request;
}

// The reason is optional, so an empty one stays unset and its key is left out of the request
// instead of being sent as "".
SavedItemChange ineligibleChange(const QString &reason)
{
    SavedItemChange change;
    change.interest = kIneligible;
    if (!reason.isEmpty())
        change.ineligibleReason = reason;
    return change;
}

SavedItemChange deadlineChange(const QDate &day)
{
    SavedItemChange change;
    change.personalDeadline = day;
    return change;
}

} // namespace

// `saved` and `onChange` are moved into the members first, so the body below has to read saved_
// and onChange_, not the parameters.
TrackingCard::TrackingCard(cells::Container &container, QWidget *sheet, TrackedOpportunity saved, ChangeHandler onChange,
                           QWidget *parent)
    : QFrame(parent), saved_(std::move(saved)), onChange_(std::move(onChange))
{
    setObjectName(QStringLiteral("TrackingCard"));
    auto *priorityHeadingLabel = kit::styledLabel({}, &kit::TextStyles::titleSmall);
    // The emptiable mode lets value() come back empty. Both handlers rely on that to notice a
    // segment being unselected.
    priority_ = new kit::SegmentedChoice(kit::SegmentedChoice::Mode::emptiable);
    priority_->setObjectName(QStringLiteral("priority"));
    priority_->setOptions(optionsOf(priorityOrder, &priorityLabel));
    auto *interestHeadingLabel = kit::styledLabel({}, &kit::TextStyles::titleSmall);
    interest_ = new kit::SegmentedChoice(kit::SegmentedChoice::Mode::emptiable);
    interest_->setObjectName(QStringLiteral("interest"));
    interest_->setOptions(optionsOf(interestOrder, &interestLabel));
    reason_ = kit::styledLabel(saved_.ineligibleReason.value_or(QString()), &kit::TextStyles::bodySmall,
                               &kit::ColorScheme::onSurfaceVariant);
    reason_->setObjectName(QStringLiteral("ineligibleReason"));
    reason_->setWordWrap(true);
    reason_->setVisible(saved_.ineligibleReason.has_value());

    auto *deadlineTitle = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    deadline_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    deadline_->setObjectName(QStringLiteral("personalDeadline"));
    editDeadline_ = kit::makeButton(kit::ButtonWeight::text);
    editDeadline_->setObjectName(QStringLiteral("editDeadline"));
    tags_ = new TagsEditor(container, sheet, saved_.id, saved_.tags);

    using namespace kit::layout;
    auto *body = new QWidget;
    Column{priorityHeadingLabel,
           Gap::dense,
           priority_,
           Gap::field,
           interestHeadingLabel,
           Gap::dense,
           interest_,
           reason_,
           Gap::field,
           Row{new kit::IconGlyph(kit::icons::event, 20), Column{deadlineTitle, deadline_}.spacing(Gap::hairline), Stretch{},
               editDeadline_}
               .spacing(Gap::item),
           Gap::field,
           tags_}
        .attachTo(body);
    auto *card = new kit::SectionCard({.title = text::tx("Suivi", "Tracking"), .child = body});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    // Runs before the connects below, so filling in the stored values cannot be taken for a choice
    // of the user.
    showStored();

    connect(priority_, &kit::SegmentedChoice::valueChanged, this, [this] {
        const auto chosen = priority_->value();
        if (!chosen)
            return showStored(); // pressing the chosen segment again changes nothing
        onChange_(SavedItemChange{.priority = *chosen}, priority_, {});
    });
    connect(interest_, &kit::SegmentedChoice::valueChanged, this, &TrackingCard::interestChosen);
    connect(editDeadline_, &QPushButton::clicked, this, &TrackingCard::editDeadline);

    // The headings and the card are locals of the constructor, so their pointers are captured by
    // value; a reference capture would dangle once it returns.
    text::onLanguageChanged(this, [=, this] {
        const auto l = text::current();
        card->setTitle(text::tx("Suivi", "Tracking"));
        priorityHeadingLabel->setText(priorityHeading(l));
        priority_->setAccessibleName(priorityHeading(l));
        priority_->setLabels(labelsOf(priorityOrder, &priorityLabel));
        interestHeadingLabel->setText(interestHeading(l));
        interest_->setAccessibleName(interestHeading(l));
        interest_->setLabels(labelsOf(interestOrder, &interestLabel));
        deadlineTitle->setText(text::tx("Échéance personnelle", "Personal deadline"));
        // Formatted again for each language from saved_, so it shows the stored deadline and not
        // one just picked.
        deadline_->setText(saved_.personalDeadline ? kit::formatDate(l, saved_.personalDeadline)
                                                   : text::tx("Aucune échéance personnelle", "No personal deadline"));
        editDeadline_->setText(text::tx("Modifier", "Edit"));
        editDeadline_->setAccessibleName(text::tx("Modifier l'échéance personnelle", "Edit the personal deadline"));
    });
}

// Puts both controls back to saved_, with the defaults where nothing is stored.
void TrackingCard::showStored()
{
    // A priority outside the three selects none.
    priority_->setValue(saved_.priority.value_or(kDefaultPriority));
    interest_->setValue(saved_.interest.value_or(kDefaultInterest));
}

// Three outcomes: an emptied control is restored, an ordinary interest is reported at once, and
// "ineligible" asks for a reason before anything is reported.
void TrackingCard::interestChosen()
{
    const auto chosen = interest_->value();
    if (!chosen)
        return showStored();
    if (*chosen != kIneligible) {
        onChange_(SavedItemChange{.interest = *chosen}, interest_, {});
        return;
    }
    // `this` alone would not reveal that the card was deleted while the dialog was open; the
    // QPointer beside it turns null in that case.
    async::spawn(QStringLiteral("mark as not eligible"), [this, self = QPointer<TrackingCard>(this)]() -> QCoro::Task<> {
        std::vector<kit::TypedText> typed;
        // Made outside the co_await: g++ 12 destroys a braced temporary argument of one twice.
        const kit::UnsentField keep{.name = QStringLiteral("ineligibleReason")};
        // promptText writes through &typed later, which works because `typed` lives in this
        // coroutine's frame until the task has finished.
        auto asked = promptText(this, text::tx("Raison (facultatif)", "Reason (optional)"), QString(), keep, &typed);
        const auto reason = co_await std::move(asked);
        // Has to come before any use of a member, including showStored() below.
        if (!self)
            co_return;
        // No value means the user cancelled, so the selected "ineligible" segment is undone.
        // Saving an empty field is different: it gives "" and goes on.
        if (!reason)
            co_return showStored();
        // With the reason "visa" the change holds both interest and reason; with "" it holds the
        // interest alone. `typed` goes along so that the handler knows which kept text this change
        // sends.
        onChange_(ineligibleChange(*reason), interest_, typed);
    });
}

void TrackingCard::editDeadline()
{
    async::spawn(QStringLiteral("edit the personal deadline"), [this, self = QPointer<TrackingCard>(this)]() -> QCoro::Task<> {
        const auto day = co_await kit::pickDate(this, deadlineRequest());
        // A cancelled picker needs no showStored(), since choosing a day does not touch the label.
        if (!self || !day)
            co_return;
        // The edit button is passed as the source, as this change has no segmented control, and no
        // text was typed for it.
        onChange_(deadlineChange(*day), editDeadline_, {});
    });
}

} // namespace tsy::tracking
