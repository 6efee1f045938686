/*
 * Keeps the last known job of each model in a map and follows the running ones with a timer. Jobs
 * enter through takeStatusJobs and store, which start the timer; poll asks the engine, writes the
 * answers back and stops the timer once none runs.
 */
#include "ai/model_jobs.h"

#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "platform/async/async.h"
#include "platform/cells/cells.h"

#include <QPointer>

namespace tsy::ai {

ModelJobs::ModelJobs(cells::Container &container, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), container_(container)
{
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [this] { async::spawn(QStringLiteral("poll model jobs"), [this] { return poll(); }); });
}

std::optional<ModelJob> ModelJobs::job(const QString &model) const
{
    const auto it = jobs_.find(model);
    if (it == jobs_.end())
        return std::nullopt;
    return it->second;
}

void ModelJobs::takeStatusJobs(const std::vector<ModelJob> &jobs)
{
    // try_emplace leaves an existing entry alone.
    for (const auto &j : jobs)
        jobs_.try_emplace(j.model, j);
    for (const auto &[model, j] : jobs_)
        if (j.running()) {
            startPolling();
            break;
        }
}

void ModelJobs::store(const QString &model, ModelJob job)
{
    jobs_[model] = std::move(job);
    emit changed();
    startPolling();
}

void ModelJobs::startPolling()
{
    // Starting an active timer would restart its interval and push the next tick back.
    if (!timer_.isActive())
        timer_.start();
}

QCoro::Task<> ModelJobs::poll()
{
    if (ticking_)
        co_return;
    // A copy, because store can change jobs_ while an answer is awaited.
    std::vector<std::pair<QString, ModelJob>> running;
    for (const auto &[model, j] : jobs_)
        if (j.running())
            running.emplace_back(model, j);
    if (running.empty()) {
        // ticking_ is still false here, so a later start can poll again.
        timer_.stop();
        co_return;
    }
    ticking_ = true;
    // The object can be destroyed during an await; members are touched only after self is checked.
    QPointer<ModelJobs> self(this);
    for (const auto &[model, polled] : running) {
        ModelJob answer;
        try {
            auto client = engine::requireEngineClientForScreen(container_);
            answer = co_await fetchModelJob(client, polled.id);
        } catch (const engine::ApiException &) {
            if (!self)
                co_return;
            continue; // asked for again at the next tick
        } catch (...) {
            // Left set, ticking_ would make each later poll return at once.
            if (self)
                ticking_ = false;
            throw;
        }
        if (!self)
            co_return;
        // Kept under the model it was polled for: an answer naming no model (or another one)
        // must not leave this entry running for ever.
        const bool wasRunning = jobs_[model].running();
        jobs_[model] = answer;
        emit changed();
        if (wasRunning && !answer.running()) {
            container_.invalidate(localAiStatusProvider);
            emit jobEnded(model, answer.state);
        }
    }
    ticking_ = false;
}

} // namespace tsy::ai
