/*
 * Offers suggested searches as chips to click, with an invitation to describe a search as the
 * alternative. The watch on the suggestions provider passes each value to showSuggestions, which
 * replaces the chips and switches between the two forms. A click sends its sentence straight to
 * the run controller, and the outcome reaches the page through the shared search state.
 */
#include "search/search_suggestions_panel.h"

#include "search/search_api.h"
#include "search/search_run_controller.h"

#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QLabel>

namespace tsy::search {

namespace {
}

SearchSuggestionsPanel::SearchSuggestionsPanel(cells::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SearchSuggestionsPanel"));
    // The word is the same in French and English, so the heading needs no language callback.
    heading_ = kit::styledLabel(QStringLiteral("Suggestions"), &kit::TextStyles::titleMedium);
    kit::markHeading(heading_);
    chipsBox_ = new QWidget;
    flow_ = new kit::FlowLayout(chipsBox_, kit::Spacing::dense, kit::Spacing::dense);
    auto *empty = new kit::EmptyState(kit::icons::search, {});
    empty_ = empty;
    text::onLanguageChanged(empty, [empty] {
        empty->setTitle(text::tx("Que recherchez-vous ?", "What are you looking for?"));
        empty->setMessage(text::tx(
            "Décrivez ce que vous cherchez en français ou en anglais, par exemple « bourse de master en France » ou "
            "« stage en informatique à Douala ».",
            "Describe what you are looking for in French or English, for example \"master's scholarship in France\" "
            "or \"IT internship in Douala\"."));
    });
    using namespace kit::layout;
    Column{heading_, chipsBox_, empty_}.spacing(Gap::item).attachTo(this);
    showSuggestions({});
    cells::watch(this, container, searchSuggestionsProvider, [this](const cells::AsyncValue<QStringList> &value) {
        // Loading or failed: the invitation, as for no suggestion at all.
        showSuggestions(value.hasData() ? value.value() : QStringList{});
    });
}

// Read from the widget tree at each call; pointers kept from an earlier call dangle once
// showSuggestions has replaced the chips.
QList<kit::Chip *> SearchSuggestionsPanel::chips() const { return chipsBox_->findChildren<kit::Chip *>(); }

void SearchSuggestionsPanel::showSuggestions(const QStringList &suggestions)
{
    if (suggestions == shown_ && flow_->count() == suggestions.size())
        return;
    shown_ = suggestions;
    // A layout item does not own its widget, so both are deleted. The widget goes at once, not
    // through deleteLater, or chips() would still find the old ones.
    while (QLayoutItem *item = flow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &suggestion : suggestions) {
        // Only the label is put on one line; the click sends the suggestion as it was received.
        auto *chip = new kit::Chip(kit::Chip::Kind::action, text::oneLine(suggestion));
        chip->setLeadingIcon(kit::icons::lightbulb);
        auto *container = &container_;
        connect(chip, &kit::Chip::clicked, this, [container, suggestion] {
            auto controller = container->notifier(searchRunProvider);
            async::spawn(QStringLiteral("analyse a suggestion"),
                         [controller, suggestion] { return controller->interpretQuery(suggestion); });
        });
        flow_->addWidget(chip);
    }
    // The heading and the chips show together and the invitation is their opposite: a single
    // suggestion is enough to hide it.
    const bool any = !suggestions.isEmpty();
    heading_->setVisible(any);
    chipsBox_->setVisible(any);
    empty_->setVisible(!any);
}

} // namespace tsy::search
