// How a workspace's actions run, and the one-time read of a cell an action needs first.
#pragma once

#include "kit/forms/unsent_field.h"
#include "platform/cells/cells.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tsy::engine {
class EngineClient;
}

namespace tsy::workspaces {

using WorkspaceTask = std::function<QCoro::Task<>(std::shared_ptr<engine::EngineClient>)>;

// Runs `task` with the client of now (no engine: the error is shown), then reads the
// workspace and the lists again, so the list under the detail is never stale. A failure is
// the catalogue's text in an error snackbar and refreshes nothing. Never fails. `sends`: the
// typed texts it sends (kit::ScreenAction::sends).
bool runWorkspaceAction(QWidget *screen, cells::Container &container, QString workspaceId, WorkspaceTask task,
                        std::function<void()> onSuccess = {}, std::vector<kit::TypedText> sends = {});

// Calls `then` once with the cell's value as soon as it has settled (data or error), while
// `owner` lives; the cell is watched until then.
template <class T>
void whenSettled(QObject *owner, cells::Container &container, const cells::FutureProvider<T> &provider,
                 std::function<void(const cells::AsyncValue<T> &)> then)
{
    auto *holder = new QObject(owner);
    auto done = std::make_shared<bool>(false);
    cells::watch(holder, container, provider, [holder, done, then = std::move(then)](const cells::AsyncValue<T> &value) {
        if (*done || value.isLoading())
            return;
        *done = true;
        holder->deleteLater();
        then(value);
    });
}

} // namespace tsy::workspaces
