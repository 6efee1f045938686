/*
 * Turns a fixed table of four steps into buttons that lead to their screens. The constructor makes
 * the buttons without texts and the language callback labels them from a copy of the table,
 * matching step and entry by index. The profile completeness affects the first step only; a new
 * value needs a new card.
 */
#include "dashboard/getting_started_card.h"

#include "dashboard/card_parts.h"
#include "dashboard/getting_started_step.h"
#include "kit/format/formatters.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/flow_layout.h"
#include "platform/text/text.h"

#include <QVBoxLayout>

#include <array>

namespace tsy::dashboard {

namespace {
// One entry of the table: an icon, the label in both languages and the function that gives the
// destination.
struct StepSpec {
    kit::Icon icon;
    const char *fr;
    const char *en;
    // A plain function pointer, so a lambda can stand here only if it captures nothing, as the
    // search entry does.
    QString (*location)();
};
} // namespace

GettingStartedCard::GettingStartedCard(cells::Container &container, std::int64_t profileCompleteness, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GettingStartedCard"));
    const std::array<StepSpec, 4> specs{{
        {kit::icons::person, "Compléter le profil", "Complete the profile", &kit::locations::profile},
        {kit::icons::fileUpload, "Importer un CV", "Import a CV", &kit::locations::profileCv},
        {kit::icons::search, "Lancer une recherche", "Run a search", [] { return kit::locations::search(); }},
        {kit::icons::notifications, "Créer une veille", "Create a monitor", &kit::locations::monitors},
    }};
    auto *card = placeCard(this, text::tx("Premiers pas", "Getting started"));
    auto *stepsBox = new QWidget(card);
    auto *flow = new kit::FlowLayout(stepsBox, kit::Spacing::field, kit::Spacing::field);
    flow->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // Only the profile step, at index 0, can be done: a completeness of 60 marks it, 59 does
        // not. The other three have no such measure here.
        const bool done = i == 0 && profileCompleteness >= kProfileDoneFrom;
        auto *step = new GettingStartedStep(specs[i].icon, done);
        const QString location = specs[i].location();
        // The location is copied into the handler; the container is a reference and must outlive
        // the card.
        connect(step, &QPushButton::clicked, this, [&container, location] { kit::goTo(container, location); });
        flow->addWidget(step);
        steps_.push_back(step);
    }
    card->addChild(stepsBox);
    // The table is copied into the callback because the local array ends with the constructor.
    text::onLanguageChanged(this, [this, card, specs, profileCompleteness] {
        const auto l = text::current();
        card->setTitle(l.pick("Premiers pas", "Getting started"));
        card->setSubtitle(l.pick("Quelques étapes pour obtenir des résultats pertinents.", "A few steps to get relevant results."));
        // The first step also shows the completeness, so 45 puts a percentage of 45 after its
        // label; the others get an empty trailing text.
        for (std::size_t i = 0; i < steps_.size(); ++i)
            steps_[i]->setTexts(l.pick(specs[i].fr, specs[i].en),
                                i == 0 ? kit::formatPercent(l, int(profileCompleteness)) : QString());
    });
}

} // namespace tsy::dashboard
