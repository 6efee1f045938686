/*
 * Runs the changes the automation screen can ask of the engine. Plain calls go through
 * runAutomationAction, which attaches the shared list of cells to refresh; enabling the mode asks
 * for confirmation first and then takes that path. The emergency stop and the immediate evaluation
 * build their own action, because the first must verify its result and the second reports its busy
 * state through a callback. The two dialogs run in spawned coroutines that hold the widgets and
 * the container by QPointer and check them again after waiting.
 */
#include "automation/automation_actions.h"

#include "automation/automation_api.h"
#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace tsy::automation {

std::vector<const cells::ProviderBase *> automationRefreshes()
{
    // The journal with its filter and the journal without it are separate cells of one family, so
    // both are named; otherwise one of them would keep its old entries after a change.
    return {&automationStatusProvider, &automationRulesProvider, &automationJournalProvider(false),
            &automationJournalProvider(true)};
}

void refreshAutomation(cells::Container &container)
{
    for (const auto *cell : automationRefreshes())
        container.invalidate(*cell);
}

QString automationDisclaimer()
{
    return text::tx("Les candidatures automatisées peuvent échouer ou ne pas être prises en charge par certaines "
                    "plateformes. Tessaryn ne garantit pas la réception ni l’acceptation d’une candidature.",
                    "Automated applications may fail or not be supported by some platforms. Tessaryn does not "
                    "guarantee that an application is received or accepted.");
}

bool runAutomationAction(QWidget *control, QWidget *host, cells::Container &container, AutomationCall call)
{
    // A control that is not a button leaves the list empty, and the action then has no button to
    // disable.
    std::vector<QAbstractButton *> buttons;
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        buttons.push_back(button);
    kit::ScreenAction action{.what = call.what, .buttons = buttons, .snackbarHost = host,
                             .invalidate = automationRefreshes(), .successText = call.successText};
    // what and successText are copied out of call above; only the task itself is moved here, after
    // them.
    return kit::runScreenAction(control, container, std::move(action), kit::withEngineClient(container, std::move(call.call)));
}

void emergencyStop(QAbstractButton *button, QWidget *screen, cells::Container &container)
{
    // The dialog can stay open for long, and the screen or the container may be gone when it
    // closes. A QPointer turns null then, where the raw pointers would dangle.
    QPointer<QAbstractButton> control(button);
    QPointer<QWidget> host(screen);
    QPointer<cells::Container> owner(&container);
    async::spawn(QStringLiteral("confirm the emergency stop"), [control, host, owner]() -> QCoro::Task<> {
        if (!host || !owner)
            co_return;
        const bool confirmed = co_await kit::confirmAction(
            host, text::tx("Arrêt d'urgence", "Emergency stop"),
            text::tx("Le mode autonome sera désactivé et mis en pause immédiatement. Aucun nouvel envoi n'aura lieu.",
                     "Autonomous mode will be disabled and paused immediately. No further message will be sent."),
            text::tx("Arrêt d'urgence", "Emergency Stop"), {.destructive = true});
        // Checked again after the wait, now with the button too, because the action below is bound
        // to it.
        if (!confirmed || !host || !owner || !control)
            co_return;
        // This action carries no invalidate list: the task below refreshes the cells itself,
        // between the stop and the check of its result.
        kit::ScreenAction action{.what = QStringLiteral("stop autonomous mode"), .buttons = {control.data()},
                                 .snackbarHost = host};
        action.successText = [] { return text::tx("Mode autonome arrêté", "Autonomous mode stopped"); };
        kit::runScreenAction(control, *owner, std::move(action), [owner]() -> QCoro::Task<> {
            // The task holds only the QPointer to the container and checks it before use and again
            // after the stop has been awaited.
            if (!owner)
                co_return;
            auto client = engine::requireEngineClientForScreen(*owner);
            co_await stopAutomation(client);
            // What the screens show is read again whatever the engine says next.
            if (owner)
                refreshAutomation(*owner);
            // Asked directly from the engine after the stop, so the check does not depend on a
            // status that a cell read earlier.
            const AutomationStatus after = co_await fetchAutomationStatus(client);
            // A stop the engine did not carry out is no success: the generic error, and the
            // button is there to press again.
            if (after.enabled)
                throw std::runtime_error("the engine still reports autonomous mode enabled after the emergency stop");
        });
    });
}

void runEvaluationNow(QWidget *tab, cells::Container &container, std::function<void(bool)> onBusy)
{
    // No button is named here. The busy state goes to the tab through onBusy, which lets the tab
    // decide what to hold off.
    kit::ScreenAction action{.what = QStringLiteral("run an evaluation now"), .onBusyChanged = std::move(onBusy),
                             .invalidate = automationRefreshes()};
    action.successText = [] { return text::tx("Évaluation terminée", "Evaluation finished"); };
    action.title = [] { return text::tx("Évaluer maintenant", "Run evaluation now"); };
    kit::runScreenAction(tab, container, std::move(action),
                         kit::withEngineClient(container, [](auto client) { return runAutomationNow(client); }));
}

void enableAutonomousMode(QAbstractButton *button, QWidget *host, cells::Container &container)
{
    QPointer<QAbstractButton> control(button);
    QPointer<QWidget> screen(host);
    QPointer<cells::Container> owner(&container);
    async::spawn(QStringLiteral("confirm autonomous mode"), [control, screen, owner]() -> QCoro::Task<> {
        if (!screen)
            co_return;
        // The consent text is the specific promise, a blank line, then the general disclaimer,
        // both taken in the language active when the dialog opens.
        const QString message = text::tx("Tessaryn enverra des candidatures en votre nom par e-mail uniquement pour les "
                                         "offres vérifiées correspondant à vos critères stricts.",
                                         "Tessaryn will send applications in your name via email only for verified "
                                         "postings matching your strict criteria.")
                                + QStringLiteral("\n\n") + automationDisclaimer();
        // Cancel is the default choice here, so confirming takes a deliberate step; the emergency
        // stop's dialog is marked destructive instead.
        const bool confirmed = co_await kit::confirmAction(
            screen, text::tx("Activer les candidatures automatiques ?", "Activate autonomous applications?"), message,
            text::tx("J'accepte et j'active", "I agree and activate"), {.cancelByDefault = true});
        if (!confirmed || !screen || !owner || !control)
            co_return;
        // From here it is a plain call: the shared runner disables the button and refreshes the
        // cells.
        runAutomationAction(control, screen, *owner,
                            {.what = QStringLiteral("enable autonomous mode"),
                             .call = [](auto client) { return enableAutomation(client); },
                             .successText = [] { return text::tx("Mode autonome activé", "Autonomous mode enabled"); }});
    });
}

} // namespace tsy::automation
