/*
 * Lays out the local AI page: three cards in one scrolling column, inside a scaffold that carries
 * the title and a header button. The screen passes the container and the poll interval down and
 * then leaves the cards to themselves; no data goes through it. Its own work is the page texts and
 * the jump to the settings.
 */
#include "ai/local_ai_screen.h"

#include "ai/builtin_cloud_ai_card.h"
#include "ai/local_ai_benefits_card.h"
#include "ai/local_ai_engine_panel.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "platform/text/text.h"

#include <QPushButton>

namespace tsy::ai {

LocalAiScreen::LocalAiScreen(cells::Container &container, std::chrono::milliseconds pollInterval, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LocalAiScreen"));
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);
    // Made before the scaffold, which takes the button as one of its header actions.
    keys_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::verifiedUser);
    keys_->setObjectName(QStringLiteral("localAiPersonalKeys"));
    // Each part made where it stays: a widget moved under a new parent is styled again there,
    // with all it holds.
    auto *body = new QWidget(this);
    builtin_ = new BuiltinCloudAiCard(container, body);
    engine_ = new LocalAiEnginePanel(container, pollInterval, body);
    benefits_ = new LocalAiBenefitsCard(body);
    // The order here is the order on the page, from top to bottom.
    kit::layout::Column{builtin_, engine_, benefits_}.spacing(kit::layout::Gap::page).attachTo(body);
    page_ = new kit::PageScaffold({.body = body, .actions = {keys_}, .scrollable = true}, this);
    kit::layout::Column{kit::layout::Grow{page_, 1}}.attachTo(this);
    // The container is captured by reference, so it must outlive the screen.
    connect(keys_, &QPushButton::clicked, this, [&container] { kit::goTo(container, kit::locations::settings(3)); });
    // Covers the page's own texts; the engine panel and the benefits card register their own
    // callbacks.
    text::onLanguageChanged(this, [this] {
        page_->setTitle(text::tx("IA locale & Modèles", "Local AI & Models"));
        page_->setSubtitle(text::tx("Gérez le moteur Ollama local, installez des modèles et consultez vos quotas d'IA intégrée.",
                                    "Manage the local Ollama runtime, install models, and view your built-in AI quotas."));
        keys_->setText(text::tx("Vous utilisez vos propres clés API pour certains fournisseurs.",
                                "You are using personal API keys for certain providers."));
    });
}

} // namespace tsy::ai
