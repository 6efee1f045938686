/*
 * Compares the automation mode read after a session break with the one read before it, and reports
 * a difference both as notifier state and as a desktop notification. Sign-in changes come in
 * through the listener set up by the provider at the end: leaving the signed-in state records a
 * break, and coming back as the same account starts a status read that ends in observe().
 * observe() takes the break out and replaces the known mode on each call, so a break is judged
 * once, by the first status that arrives after it.
 */
#include "automation/automation_mode_watch.h"

#include "accounts/auth_controller.h"
#include "engine_connection/engine_client.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "platform/plugins/plugins_provider.h"

#include <memory>
#include <utility>

namespace tsy::automation {

namespace {

const log::Logger watchLog(QStringLiteral("automation"));

QString modeWord(const text::AppLocalizations &l, AutomationMode mode)
{
    switch (mode) {
    case AutomationMode::active:
        return l.pick("actif", "active");
    case AutomationMode::paused:
        return l.pick("en pause", "paused");
    case AutomationMode::off:
        break;
    }
    return l.pick("désactivé", "off");
}

QString breakWords(const text::AppLocalizations &l, SessionBreak why)
{
    switch (why) {
    case SessionBreak::lock:
        return l.pick("avant le verrouillage du profil", "before the profile was locked");
    case SessionBreak::signOut:
        return l.pick("avant votre déconnexion", "before you signed out");
    case SessionBreak::engineRestart:
        break;
    }
    return l.pick("avant le redémarrage du moteur", "before the engine restarted");
}

} // namespace

AutomationMode automationModeOf(const AutomationStatus &status)
{
    if (!status.enabled)
        return AutomationMode::off;
    return status.paused ? AutomationMode::paused : AutomationMode::active;
}

QString automationModeChangeText(const text::AppLocalizations &l, const AutomationModeChange &change)
{
    // All three words go in with one arg() call, so a percent sign in one of them could not be
    // taken for a later placeholder. A change from active to paused after a lock reads "Autonomous
    // mode is now paused: it was active before the profile was locked.", and the paused sentence
    // follows. A change to active gets no second sentence.
    QString sentence = l.pick("Le mode autonome est maintenant %1 : il était %2 %3.", "Autonomous mode is now %1: it was %2 %3.")
                           .arg(modeWord(l, change.now), modeWord(l, change.before), breakWords(l, change.after));
    if (change.now == AutomationMode::off)
        sentence += l.pick(" Aucune candidature n’est envoyée ; réactivez-le si vous le souhaitez.",
                           " No application is sent; switch it on again if you want it to go on.");
    else if (change.now == AutomationMode::paused)
        sentence += l.pick(" Aucune candidature n’est envoyée tant qu’il est en pause.",
                           " No application is sent while it is paused.");
    return sentence;
}

AutomationModeWatch::AutomationModeWatch(cells::Container &container) : Notifier(std::nullopt), container_(&container) {}

void AutomationModeWatch::observe(const AutomationStatus &status)
{
    const AutomationMode now = automationModeOf(status);
    // The break is spent even when the mode turns out to be the same. Known active, break lock,
    // status paused: a change is told. The next paused status finds no break and leaves the notice
    // up, and a later active one clears it.
    const std::optional<SessionBreak> after = std::exchange(break_, std::nullopt);
    const std::optional<AutomationMode> before = std::exchange(known_, now);
    if (after && before && *before != now) {
        const AutomationModeChange change{*before, now, *after};
        setState(change);
        tellDesktop(change);
        return;
    }
    // A change told before is no longer news once the mode moved on (the user switched it back).
    if (state() && state()->now != now)
        setState(std::nullopt);
}

void AutomationModeWatch::acknowledge()
{
    if (state())
        setState(std::nullopt);
}

void AutomationModeWatch::signedOut(SessionBreak why)
{
    // Further states without a sign-in belong to the same departure, and those before the first
    // sign-in end nothing.
    if (!signedIn_)
        return;
    signedIn_ = false;
    // The first break names it: an engine restart goes through the locked state on its way back.
    if (known_ && !break_)
        break_ = why;
}

void AutomationModeWatch::signedIn(const QString &account)
{
    // The sign-in state can be told again without a departure in between; nothing was missed then.
    if (signedIn_ && account_ == account)
        return;
    signedIn_ = true;
    if (account_ != account) {
        // Another account's mode is not this one's.
        account_ = account;
        known_.reset();
        break_.reset();
        if (state())
            setState(std::nullopt);
        return;
    }
    // break_ is set only when a mode was known on leaving, so without it there is nothing to
    // compare and no read is made.
    if (!break_ || !container_)
        return;
    // Read at once: the user may be on another page, and the notification is what tells them.
    auto client = container_->read(engine::engineClientProvider);
    if (!client)
        return;
    // Held weakly because the read may finish after the watch is gone; its result is then dropped.
    std::weak_ptr<AutomationModeWatch> weak = container_->notifier(automationModeWatchProvider);
    async::spawn(QStringLiteral("read the automation mode after a break"), [weak, client]() -> QCoro::Task<> {
        AutomationStatus status;
        try {
            status = co_await fetchAutomationStatus(client);
        } catch (...) {
            // The next read, the overview's, compares instead.
            watchLog.fine(QStringLiteral("automation status not read after the session came back"));
            co_return;
        }
        if (auto watch = weak.lock())
            watch->observe(status);
    });
}

void AutomationModeWatch::tellDesktop(const AutomationModeChange &change)
{
    if (!container_)
        return;
    const auto notifications = container_->read(plugins::pluginsProvider).notifications;
    if (!notifications)
        return;
    const text::AppLocalizations l = text::current();
    plugins::NotificationRequest request;
    request.id = QStringLiteral("automation-mode");
    request.title = l.pick("Mode autonome modifié", "Autonomous mode changed");
    request.body = automationModeChangeText(l, change);
    // The click may come much later, so the handler keeps its own guarded pointer to the container
    // and does nothing once that is destroyed.
    request.onClick = [container = container_] {
        if (!container)
            return;
        if (auto window = container->read(plugins::pluginsProvider).windowManager)
            window->bringForward();
        kit::goTo(*container, kit::locations::automation());
    };
    async::spawn(QStringLiteral("notify a change of the automation mode"), [notifications, request]() -> QCoro::Task<> {
        co_await notifications->show(request);
    });
}

const cells::NotifierProvider<AutomationModeWatch> automationModeWatchProvider{
    "automationModeWatch", [](cells::Ref ref) {
        auto watch = std::make_shared<AutomationModeWatch>(ref.container());
        // The listener must not keep the watch alive, so it holds a weak pointer.
        std::weak_ptr<AutomationModeWatch> weak = watch;
        ref.listen(
            accounts::authStateProvider,
            [weak](const accounts::AuthState &auth) {
                auto w = weak.lock();
                if (!w)
                    return;
                // A state that is neither signed in, locked nor signed out counts as an engine
                // restart. At startup this has no effect, since signedOut() ignores it until an
                // account has signed in.
                if (const auto *in = accounts::signedIn(auth))
                    w->signedIn(in->account.id);
                else if (accounts::locked(auth))
                    w->signedOut(SessionBreak::lock);
                else if (accounts::signedOut(auth))
                    w->signedOut(SessionBreak::signOut);
                else
                    w->signedOut(SessionBreak::engineRestart);
            },
            true);
        return watch;
    }};

} // namespace tsy::automation
