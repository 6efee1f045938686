/*
 * Keeps the actions that failed for want of an engine and words them for the user. A failure waits
 * as pending until the engine is seen unusable, which confirms it, or until another action
 * succeeds, which clears it. The provider ties this to the supervisor's state; the notice takes
 * the confirmed entries and builds its sentence from them.
 */
#include "kit/actions/interrupted_actions.h"

#include "engine_connection/engine_supervisor.h"
#include "kit/a11y/accessibility.h"
#include "platform/logging/logging.h"
#include "platform/text/text.h"

#include <QPushButton>

#include <utility>

namespace tsy::kit {

namespace {

const log::Logger &interruptedLog()
{
    static const log::Logger logger(QStringLiteral("actions"));
    return logger;
}

} // namespace

void InterruptedActions::record(Entry entry, bool engineGone)
{
    // Logged first, because the entry is moved into its list afterwards.
    interruptedLog().warning(entry.what + (engineGone ? QStringLiteral(": cut off by the engine's going")
                                                      : QStringLiteral(": the engine did not answer")));
    (engineGone ? confirmed_ : pending_).push_back(std::move(entry));
}

void InterruptedActions::engineWentAway()
{
    for (auto &entry : pending_)
        confirmed_.push_back(std::move(entry));
    // Emptied so that a second unusable state in a row does not confirm the same entries again.
    pending_.clear();
}

// Confirmed entries stay: a later success does not undo what the engine's going cut off.
void InterruptedActions::engineAnswered() { pending_.clear(); }

// The exchange leaves the confirmed list empty, so a second call returns nothing; pending entries
// are untouched and may still be confirmed later.
std::vector<InterruptedActions::Entry> InterruptedActions::take() { return std::exchange(confirmed_, {}); }

const cells::Provider<std::shared_ptr<InterruptedActions>> interruptedActionsProvider{
    "interruptedActions", [](cells::Ref ref) {
        auto record = std::make_shared<InterruptedActions>();
        // The listener holds the record weakly, so listening does not keep it alive.
        std::weak_ptr<InterruptedActions> weak = record;
        ref.listen(engine::engineSupervisorProvider, [weak](const engine::EngineState &state) {
            if (auto r = weak.lock(); r && !state.usable())
                r->engineWentAway();
        });
        return record;
    }};

QString interruptedActionsText(const std::vector<InterruptedActions::Entry> &entries)
{
    const text::AppLocalizations l = text::current();
    QStringList names;
    for (const auto &entry : entries) {
        const QString name = entry.title ? entry.title().trimmed() : QString();
        // Unnamed entries are skipped and a repeated name is listed once, so there may be fewer
        // names than entries.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    if (names.isEmpty())
        return entries.size() > 1
                   ? l.pick("Des actions n’ont pas pu aboutir car le moteur s’est arrêté. Vérifiez-les, et recommencez si besoin.",
                            "Some actions could not be completed because the engine stopped. Check them, and do them again if needed.")
                   : l.pick("Une action n’a pas pu aboutir car le moteur s’est arrêté. Vérifiez, et recommencez si besoin.",
                            "An action could not be completed because the engine stopped. Check it, and do it again if needed.");
    QStringList quoted;
    for (const QString &name : names)
        quoted << l.pick("« ", "“") + name + l.pick(" »", "”");
    const QString list = quoted.join(QStringLiteral(", "));
    // Both counts must be 1. Two failed actions both named "Save" give one name but two entries,
    // and so the plural sentence with "Save" quoted once.
    if (names.size() == 1 && entries.size() == 1)
        return list + l.pick(" n’a pas pu aboutir car le moteur s’est arrêté. Vérifiez, et recommencez si besoin.",
                             " could not be completed because the engine stopped. Check it, and do it again if needed.");
    return l.pick("Ces actions n’ont pas pu aboutir car le moteur s’est arrêté : ",
                  "These actions could not be completed because the engine stopped: ")
           + list
           + l.pick(". Vérifiez-les, et recommencez si besoin.", ". Check them, and do them again if needed.");
}

InterruptedActionsNotice::InterruptedActionsNotice(QWidget *parent) : InfoBanner(InfoTone{}, {}, parent)
{
    setObjectName(QStringLiteral("interruptedActionsNotice"));
    // An alert: read out when it appears.
    a11y::setKind(this, a11y::Kind::alert);
    auto *dismiss = addButton();
    dismiss->setObjectName(QStringLiteral("dismissInterruptedActions"));
    connect(dismiss, &QPushButton::clicked, this, &QWidget::hide);
    // The entries are kept after being taken so that the sentence can be built again here, calling
    // each title anew.
    text::onLanguageChanged(this, [this] { applyTexts(); });
    hide();
}

bool InterruptedActionsNotice::showFrom(InterruptedActions &record)
{
    // Replaces what was shown before: with nothing new in the record, a visible notice is hidden.
    entries_ = record.take();
    applyTexts();
    setVisible(!entries_.empty());
    return !entries_.empty();
}

void InterruptedActionsNotice::applyTexts()
{
    const QString sentence = entries_.empty() ? QString() : interruptedActionsText(entries_);
    setText(sentence);
    setAccessibleName(sentence);
    button()->setText(text::tx("Fermer", "Dismiss"));
}

} // namespace tsy::kit
