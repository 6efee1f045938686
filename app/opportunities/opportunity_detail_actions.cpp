/*
 * Carries out what the user picks on an opportunity's detail page. A menu value enters through
 * onMoreAction, which awaits the matching handler or hands feedback to runDetailAction, whose work
 * goes through the kit's runner. The handlers share one pattern: hold the page in a QPointer, call
 * the engine, then look at that pointer again after the wait before showing anything. Re-check and
 * analysis also invalidate the detail cell, so the record is read again. The AI handlers both go
 * through askAi, which reports its own failures.
 */
#include "opportunities/opportunity_detail_actions.h"

#include "ai/ai_consent.h"
#include "connection/connection_required_dialog.h"
#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/labelled.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "opportunities/opportunity_detail_api.h"
#include "opportunities/translation_dialog.h"
#include "opportunities/workspace_picker_dialog.h"
#include "platform/async/async.h"
#include "platform/router/router.h"
#include "platform/text/text.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tsy::opportunities {

namespace {

// Shared by analysis and translation for an answer that arrived but whose status is not the
// expected one. A request that throws never gets here: askAi shows that exception itself.
QString aiFailedText()
{
    return text::tx("L'IA n'a pas pu traiter la demande ; les informations sans IA restent affichées.",
                    "AI could not process the request; the information obtained without AI is still shown.");
}

// The kit's runner runs one action per screen at a time, and the detail's actions may
// overlap: each run gets a hidden runner of its own inside the page, free ones are reused.
QWidget *freeRunner(QWidget *page)
{
    // A runner still busy with an earlier action is passed over, so two overlapping actions end up
    // with two runners and a third one started later reuses whichever is free. Only direct
    // children are searched, which matches where new runners are created.
    for (auto *child : page->findChildren<QWidget *>(QStringLiteral("detailActionRunner"), Qt::FindDirectChildrenOnly))
        if (!kit::screenActionRunning(child))
            return child;
    // The page owns the runner, so it is destroyed with the page and needs no cleanup here. The
    // object name is what the search above finds it by; both strings must stay equal.
    auto *runner = new QWidget(page);
    runner->setObjectName(QStringLiteral("detailActionRunner"));
    runner->hide();
    return runner;
}

// Closes the page when it is the one shown and something lies below it.
void closePage(QPointer<QWidget> page, QPointer<cells::Container> container)
{
    // This runs from a deferred callback, by which time the page or the container may be gone;
    // either one missing turns the call into a no-op.
    if (!page || !container)
        return;
    if (auto *router = kit::routerOf(*container))
        router->back(page);
}

// Runs an AI request through the consent flow: its answer, or nothing when the consent was
// refused or the request failed (then told, while the page is shown).
template <class T>
QCoro::Task<std::optional<T>> askAi(QWidget *page, cells::Container *container,
                                    std::function<QCoro::Task<T>(detailcalls::Client)> call)
{
    // The page may be destroyed while the consent or the request is pending, so the catch block
    // below tests this pointer and not the raw argument.
    QPointer<QWidget> self(page);
    try {
        auto running = ai::runWithAiConsent<T>(page, container, [container, call]() -> QCoro::Task<T> {
            auto client = engine::requireEngineClientForScreen(*container);
            auto answer = co_await call(client);
            co_return answer;
        });
        auto result = co_await running;
        co_return result;
    } catch (...) {
        // The exception ends here and the caller gets an empty optional, the same as for a refused
        // consent. Callers therefore return silently on an empty result; a message of their own
        // would be a second one.
        if (self)
            kit::showErrorSnackbar(self, std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace

// A null page makes this do nothing at all: neither the task nor the finished callback runs.
// Otherwise the call returns without waiting for the task, and its outcome is known only through
// the snackbar, the invalidated cell and the callback.
void runDetailAction(QWidget *page, cells::Container &container, QString id, DetailAction action)
{
    if (!page)
        return;
    QPointer<QWidget> host(page);
    auto finished = action.finished;
    kit::runScreenAction(freeRunner(page), container,
                         {.what = action.what,
                          .buttons = action.buttons,
                          .snackbarHost = page,
                          .invalidate = {&opportunityDetailProvider(id)},
                          .successText = action.successText,
                          // After the outcome has been told: it may close the page.
                          .always = [host, finished] {
                              // The zero timer puts the callback off until control is back in the
                              // event loop, so the page is not closed from inside the runner that
                              // is its own child. With the page as context object, Qt drops the
                              // call if the page is destroyed before the timer fires.
                              if (finished)
                                  QTimer::singleShot(0, host, finished);
                          }},
                         action.task);
}

// The values returned here are the ones onMoreAction compares against, so an entry added to the
// menu needs its branch there too; without one it would be sent as feedback. With AI usable the
// list has nine entries, two of them dividers; without it six, with one divider.
QStringList moreActionValues(bool aiUsable)
{
    QStringList values{QStringLiteral("recheck"), QStringLiteral("workspace")};
    // The divider belongs to the AI group and is added with it, so leaving the group out does not
    // put two dividers next to each other.
    if (aiUsable)
        values << QString() << QStringLiteral("ai_analyze") << QStringLiteral("ai_translate");
    values << QString() << QStringLiteral("relevant") << QStringLiteral("not_relevant") << QStringLiteral("dismissed");
    return values;
}

// The four named entries are awaited to their end. Feedback goes to runDetailAction, which returns
// nothing to wait for, so this coroutine can finish while the feedback is still being sent.
QCoro::Task<> onMoreAction(QWidget *page, cells::Container *container, QString id, std::optional<QString> listingLanguage,
                           QString value)
{
    if (value == QLatin1String("recheck"))
        co_await recheckOpportunity(page, container, id);
    else if (value == QLatin1String("workspace"))
        co_await addOpportunityToWorkspace(page, container, id);
    else if (value == QLatin1String("ai_analyze"))
        co_await analyseOpportunity(page, container, id);
    else if (value == QLatin1String("ai_translate"))
        co_await translateOpportunity(page, container, id, listingLanguage);
    else {
        // The closing callback may run long after this coroutine has ended, so it captures guarded
        // pointers by value and closePage tests them.
        QPointer<QWidget> self(page);
        QPointer<cells::Container> containerGuard(container);
        // Only "dismissed" takes the user off the page. The two other feedback values pass an
        // empty function, which runDetailAction recognises and skips.
        const bool dismiss = value == QLatin1String("dismissed");
        runDetailAction(page, *container, id,
                        {.what = QStringLiteral("send feedback on an opportunity"),
                         .task = [container, id, value]() -> QCoro::Task<> {
                             auto client = engine::requireEngineClientForScreen(*container);
                             co_await detailcalls::sendFeedback(client, id, value);
                         },
                         .successText = [] { return text::tx("Merci, vos recommandations seront ajustées",
                                                             "Thanks, your recommendations will be adjusted"); },
                         .finished = dismiss ? std::function<void()>([self, containerGuard] { closePage(self, containerGuard); })
                                             : std::function<void()>()});
    }
}

// Tries the check at once and, if that fails, offers the connectivity fallbacks: retrying or
// queueing the check for later. An error the fallbacks do not handle is shown as an ordinary
// failure.
QCoro::Task<> recheckOpportunity(QWidget *page, cells::Container *container, QString id)
{
    QPointer<QWidget> self(page);
    QPointer<cells::Container> containerGuard(container);
    std::exception_ptr failure;
    try {
        auto client = engine::requireEngineClientForScreen(*container);
        co_await detailcalls::recheck(client, id);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, and the fallback dialog has to be
        // awaited. The exception is therefore kept and dealt with after the block.
        failure = std::current_exception();
    }
    if (!failure) {
        // The cell is invalidated even when the page has gone, since the check did change what the
        // engine may return; only the message depends on the page.
        if (containerGuard)
            containerGuard->invalidate(opportunityDetailProvider(id));
        if (self)
            kit::showMessageSnackbar(self, text::tx("Vérification terminée", "Check complete"));
        co_return;
    }
    if (!self || !containerGuard)
        co_return;
    kit::ConnectivityFallbacks fallbacks;
    // Retrying starts the whole function over, so a second failure leads to the fallbacks again.
    // The guards are captured by value because the callback may be called once the page or
    // container is gone.
    fallbacks.retry = [self, containerGuard, id]() -> QCoro::Task<> {
        if (self && containerGuard)
            co_await recheckOpportunity(self, containerGuard, id);
    };
    fallbacks.queue = [containerGuard, id]() -> QCoro::Task<engine::QueuedOperation> {
        // The callback has to produce a QueuedOperation and has none to give without a container,
        // so it throws instead of returning quietly as the retry does.
        if (!containerGuard)
            throw std::runtime_error("the application is closing");
        auto client = engine::requireEngineClientForScreen(*containerGuard);
        auto queued = co_await detailcalls::queueRecheck(client, id);
        co_return queued;
    };
    bool handled = false;
    try {
        auto handling = connection::handleConnectivityError(self, *containerGuard, failure, std::move(fallbacks));
        handled = co_await handling;
    } catch (...) {
        // A queue that failed in a way the dialog does not report: told here.
        if (self)
            kit::showErrorSnackbar(self, std::current_exception());
        co_return;
    }
    // False means the handler did not take care of the error, so the first failure, the one from
    // the check itself, is shown.
    if (!handled && self)
        kit::showErrorSnackbar(self, failure);
}

// Works in three steps: fetch the workspaces, let the user pick one, send the addition. A failed
// fetch or a closed page ends it before the dialog opens, and nothing is written to the engine
// until a choice is made.
QCoro::Task<> addOpportunityToWorkspace(QWidget *page, cells::Container *container, QString id)
{
    QPointer<QWidget> self(page);
    std::vector<WorkspaceChoice> workspaces;
    try {
        auto client = engine::requireEngineClientForScreen(*container);
        workspaces = co_await detailcalls::fetchWorkspaces(client);
    } catch (...) {
        if (self)
            kit::showErrorSnackbar(self, std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    // A workspace without a usable id could only be sent to a wrong path.
    std::erase_if(workspaces, [](const WorkspaceChoice &w) { return !w.id || !kit::locations::isOneSegment(*w.id); });
    // Tested after the filtering, so a list whose entries all lack a usable id gets the same
    // message as an empty one, and the dialog never opens without a choice.
    if (workspaces.empty()) {
        kit::showMessageSnackbar(self, text::tx("Créez d'abord un espace dans la section Espaces.",
                                                 "Create a workspace first in the Workspaces section."));
        co_return;
    }
    // The parent is the window, not the page, so the dialog does not vanish with the page while it
    // is open. The QPointer becomes null if the window is destroyed during the wait.
    QPointer<WorkspacePickerDialog> dialog = new WorkspacePickerDialog(workspaces, self->window());
    auto shown = async::openAndWait(dialog);
    co_await shown;
    std::optional<QString> chosen;
    if (dialog) {
        // The choice has to be copied out before the dialog is scheduled for deletion. If the
        // dialog is already gone, the choice stays empty and counts as no choice.
        chosen = dialog->chosenId();
        dialog->deleteLater();
    }
    if (!self || !chosen)
        co_return;
    try {
        auto client = engine::requireEngineClientForScreen(*container);
        co_await detailcalls::addToWorkspace(client, *chosen, id);
    } catch (...) {
        if (self)
            kit::showErrorSnackbar(self, std::current_exception());
        co_return;
    }
    if (self)
        kit::showMessageSnackbar(self, text::tx("Ajoutée à l'espace", "Added to the workspace"));
}

QCoro::Task<> analyseOpportunity(QWidget *page, cells::Container *container, QString id)
{
    QPointer<QWidget> self(page);
    // Fixed before the consent step, so the analysis is requested in the language the interface
    // had when the user asked for it.
    const QString language = uiLanguageCode(text::current());
    auto asked = askAi<AnalysisResult>(page, container, [id, language](detailcalls::Client client) {
        return detailcalls::analyse(std::move(client), id, language);
    });
    const auto result = co_await asked;
    if (!result || !self)
        co_return;
    // Done before the status is looked at, so the record is read again for any answer that came
    // back, not only for a completed analysis.
    container->invalidate(opportunityDetailProvider(id));
    // A successful request is not enough: the status in the answer decides. With 3 applied and 1
    // unverifiable, the English text after the label reads "3 verified fields added, 1
    // unverifiable".
    if (result->status == QLatin1String("analyzed")) {
        const QString n = QString::number(result->applied), m = QString::number(result->unverifiable);
        const auto l = text::current();
        kit::showMessageSnackbar(self, kit::labelled(l, {"Analyse terminée", "Analysis done"},
                                                      n + l.pick(" champs vérifiés ajoutés, ", " verified fields added, ") + m
                                                          + l.pick(" non vérifiables", " unverifiable")));
    } else {
        kit::showErrorSnackbar(self, aiFailedText());
    }
}

QCoro::Task<> translateOpportunity(QWidget *page, cells::Container *container, QString id, std::optional<QString> listingLanguage)
{
    QPointer<QWidget> self(page);
    // With a French interface and a French listing this is "en"; in other cases it is the
    // interface's own language.
    const QString target = translationTarget(text::current(), listingLanguage);
    auto asked = askAi<TranslationResult>(page, container, [id, target](detailcalls::Client client) {
        return detailcalls::translate(std::move(client), id, target);
    });
    const auto result = co_await asked;
    if (!result || !self)
        co_return;
    if (result->status != QLatin1String("translated")) {
        kit::showErrorSnackbar(self, aiFailedText());
        co_return;
    }
    // The translation lives in the dialog only: the record stays as the engine has it.
    QPointer<TranslationDialog> dialog = new TranslationDialog(*result, self->window());
    // The dialog was built from the result and hangs on the window, so it is released explicitly
    // after closing, unless the window has already destroyed it.
    auto shown = async::openAndWait(dialog);
    co_await shown;
    if (dialog)
        dialog->deleteLater();
}

} // namespace tsy::opportunities
