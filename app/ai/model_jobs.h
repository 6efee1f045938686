// The download jobs a local AI page knows of, by catalogue model name, and the polling that
// follows the running ones. Lives as long as the page; finished jobs stay, so a failed or
// cancelled download keeps showing its text.
#pragma once

#include "ai/local_ai_api.h"

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <optional>

namespace tsy::cells {
class Container;
}

namespace tsy::ai {

class ModelJobs : public QObject {
    Q_OBJECT
public:
    explicit ModelJobs(cells::Container &container, std::chrono::milliseconds interval = std::chrono::seconds(1),
                       QObject *parent = nullptr);

    const std::map<QString, ModelJob> &jobs() const { return jobs_; }
    std::optional<ModelJob> job(const QString &model) const;
    // The jobs of a fetched status: each kept under its model unless the page already knows one
    // (its knowledge is newer); polling starts when one of them runs.
    void takeStatusJobs(const std::vector<ModelJob> &jobs);
    // The answer of a download started for `model`; polling starts.
    void store(const QString &model, ModelJob job);
    void startPolling();
    bool polling() const { return timer_.isActive(); }
    // One tick: asks for every running job once. A tick that comes while one is still under
    // way is skipped, so answers never arrive out of order.
    QCoro::Task<> poll();

signals:
    void changed();
    // A polled job left the running state; sent once per job.
    void jobEnded(const QString &model, const QString &state);

private:
    cells::Container &container_;
    std::map<QString, ModelJob> jobs_;
    QTimer timer_;
    bool ticking_ = false;
};

} // namespace tsy::ai
