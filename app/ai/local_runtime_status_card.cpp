/*
 * Shows the runtime's state as a banner whose icon, colour and sentence follow one string:
 * "running", "stopped", or anything else, which counts as not detected. Unless the runtime is
 * running, a button leads to the installation guide. The state is fixed at construction, so a new
 * state needs a new card, while a language change just rewrites the texts.
 */
#include "ai/local_runtime_status_card.h"

#include "ai/local_ai_api.h"
#include "kit/actions/external_url.h"
#include "kit/widgets/buttons.h"
#include "kit/theme/icons.h"
#include "platform/text/text.h"

#include <QPushButton>

namespace tsy::ai {

namespace {

// Tests the same strings as runtimeRole and applyTexts. A new state must be added to all three, or
// it falls into the "not detected" case in the one left out.
kit::Icon runtimeIcon(const QString &runtime)
{
    if (runtime == QLatin1String("running"))
        return kit::icons::checkCircle;
    if (runtime == QLatin1String("stopped"))
        return kit::icons::warning;
    return kit::icons::errorOutline;
}

kit::SchemeRole runtimeRole(const QString &runtime)
{
    if (runtime == QLatin1String("running"))
        return &kit::ColorScheme::primary;
    if (runtime == QLatin1String("stopped"))
        return &kit::ColorScheme::tertiary;
    return &kit::ColorScheme::error;
}

} // namespace

// The base class is initialized before the members, so the icon and the role are chosen while
// `runtime` still holds its text. It is then moved into runtime_, and the body must read the
// member, not the parameter.
LocalRuntimeStatusCard::LocalRuntimeStatusCard(cells::Container &container, QString runtime, std::optional<QString> version,
                                               QString installUrl, QWidget *parent)
    : kit::InfoBanner(runtimeIcon(runtime), QString(), runtimeRole(runtime), parent), runtime_(std::move(runtime)),
      version_(std::move(version))
{
    setObjectName(QStringLiteral("localRuntimeStatus"));
    // A stopped runtime gets the button too, not just a missing one.
    if (runtime_ != QLatin1String("running")) {
        QPushButton *guide = addButton();
        guide->setObjectName(QStringLiteral("localRuntimeGuide"));
        kit::setButtonIcon(guide, kit::icons::openInNew);
        // Only a web address is opened: anything else the engine sent leaves the button off.
        guide->setEnabled(installGuideUsable(installUrl));
        // The address is captured by value because the press comes after the constructor has
        // returned; the container is held by reference and must outlive the card.
        connect(guide, &QPushButton::clicked, this, [&container, installUrl] { kit::openExternalUrl(container, installUrl); });
    }
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

// Runs after the button is made, which is created without a text and gets it here.
void LocalRuntimeStatusCard::applyTexts()
{
    const text::AppLocalizations l = text::current();
    if (runtime_ == QLatin1String("running"))
        setText(l.pick("En cours d'exécution (Ollama ", "Running (Ollama ") + version_.value_or(QString()) + QLatin1Char(')'));
    else if (runtime_ == QLatin1String("stopped"))
        setText(l.pick("Ollama est installé mais n'est pas démarré.", "Ollama is installed but not currently running."));
    else
        setText(l.pick("Ollama n'est pas détecté sur votre machine.", "Ollama was not detected on this machine."));
    // A running runtime has no guide button, hence the check.
    if (button())
        button()->setText(l.pick("Guide d'installation Ollama", "Ollama Installation Guide"));
}

} // namespace tsy::ai
