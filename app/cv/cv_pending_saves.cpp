/*
 * Holds one unsent body per document id until a send of it succeeds. keep() stores a body and
 * starts a send; sendNow() waits for the document's line, sends a copy and erases the entry if it
 * was not replaced meanwhile; sendAll() goes through the ids and carries on after a failure. The
 * provider calls sendAll() when the engine becomes usable, when a profile is opened and from the
 * quit step. The object may be destroyed during a wait, so the coroutines check a guard before
 * they touch it again.
 */
#include "cv/cv_pending_saves.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/engine_supervisor.h"
#include "kit/actions/last_writes.h"
#include "kit/dialogs/dialogs.h"
#include "platform/async/async.h"
#include "platform/logging/logging.h"

#include <QWidget>

#include <qcoro/qcorosignal.h>

namespace tsy::cv {

namespace {
const log::Logger cvPendingLog(QStringLiteral("cv"));
} // namespace

void CvPendingSaves::keep(QString id, boost::json::object body, std::shared_ptr<CvSaveLine> line, QPointer<QObject> host)
{
    // The stamp tells a replaced body from the one being sent: if 1 is on its way when 2 is
    // stored, the end of the first send leaves the entry in place.
    pending_[id] = Pending{std::move(body), std::move(line), ++stamp_};
    async::spawn(QStringLiteral("save a CV on leaving"), [self = QPointer<CvPendingSaves>(this), id, host]() -> QCoro::Task<> {
        if (!self)
            co_return;
        try {
            QCoro::Task<> sending = self->sendNow(id);
            co_await std::move(sending);
        } catch (...) {
            cvPendingLog.warning(QStringLiteral("the last edits of a CV could not be saved; kept to be sent again: ")
                                 + async::detail::describeCurrentException());
            if (auto *window = qobject_cast<QWidget *>(host.data()))
                kit::showErrorSnackbar(window, std::current_exception());
        }
    });
}

QCoro::Task<> CvPendingSaves::sendNow(QString id)
{
    QPointer<CvPendingSaves> self(this);
    if (!has(id))
        co_return;
    // A shared copy, because the entry can be erased during the waits while the line is still
    // needed.
    const std::shared_ptr<CvSaveLine> line = pending_.at(id).line;
    // A loop, since several senders may wake on one signal and the first to go on sets `busy`
    // again.
    while (line->busy) {
        co_await qCoro(line.get(), &CvSaveLine::idle);
        if (!self)
            co_return;
    }
    const auto kept = pending_.find(id);
    if (kept == pending_.end())
        co_return; // sent meanwhile
    const quint64 stamp = kept->second.stamp;
    // Copied, not moved out: the entry must still hold the body if the PUT fails.
    boost::json::object body = kept->second.body;
    line->busy = true;
    std::exception_ptr failure;
    try {
        QCoro::Task<> putting = api::updateCvDocument(engine::requireEngineClientForScreen(container_), id, std::move(body));
        co_await std::move(putting);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the guard and the rethrow, so that the line is freed after a failure too, and
    // even when this object is gone; otherwise its next sender would wait for good.
    line->finish();
    if (!self)
        co_return;
    if (failure)
        std::rethrow_exception(failure);
    // A newer body kept meanwhile still has to go.
    if (const auto sent = pending_.find(id); sent != pending_.end() && sent->second.stamp == stamp)
        pending_.erase(sent);
    container_.invalidate(cvDocumentsProvider);
}

QCoro::Task<> CvPendingSaves::sendAll()
{
    QPointer<CvPendingSaves> self(this);
    QStringList ids;
    // The ids are copied first, since sendNow() erases entries from the map.
    for (const auto &entry : pending_)
        ids << entry.first;
    for (const QString &id : ids) {
        try {
            QCoro::Task<> sending = sendNow(id);
            co_await std::move(sending);
        } catch (...) {
            cvPendingLog.warning(QStringLiteral("the last edits of a CV could not be saved again: ")
                                 + async::detail::describeCurrentException());
        }
        if (!self)
            co_return;
    }
}

const cells::Provider<std::shared_ptr<CvPendingSaves>> cvPendingSavesProvider{
    "cvPendingSaves", [](cells::Ref ref) {
        auto saves = std::make_shared<CvPendingSaves>(ref.container());
        const QPointer<CvPendingSaves> weak(saves.get());
        const auto resend = [weak] {
            if (weak && !weak->empty())
                async::spawn(QStringLiteral("save CVs again"), [weak]() -> QCoro::Task<> {
                    if (weak)
                        co_await weak->sendAll();
                });
        };
        // The engine ready again, or the network back: what failed goes again.
        auto usable = std::make_shared<bool>(ref.read(engine::engineSupervisorProvider).usable());
        // Only a change from not usable to usable sends again; a second usable state in a row does
        // nothing.
        ref.listen(engine::engineSupervisorProvider, [usable, resend](const engine::EngineState &state) {
            const bool back = state.usable() && !*usable;
            *usable = state.usable();
            if (back)
                resend();
        });
        // A profile opened again: what the engine refused while none was open goes now.
        const std::shared_ptr<kit::LastWrites> writes = ref.read(kit::lastWritesProvider);
        QObject::connect(writes.get(), &kit::LastWrites::profileOpened, saves.get(), resend);
        // Quitting asks first while a body is left, and sends them when told to.
        writes
            ->add(
                saves.get(),
                [weak]() -> QCoro::Task<> {
                    if (weak)
                        co_await weak->sendAll();
                },
                [weak] { return weak && !weak->empty(); }, [weak] {
                    if (weak)
                        weak->dropAll();
                });
        return saves;
    }};

} // namespace tsy::cv
