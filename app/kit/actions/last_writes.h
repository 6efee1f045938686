// Writes to finish before the engine stops: a screen holding edits not yet sent registers
// how to send them, and the quit routine waits for all of them, at most a limit in all,
// before it stops the engine.
#pragma once

#include "platform/cells/cells.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tsy::kit {

class LastWrites : public QObject {
    Q_OBJECT
public:
    using Write = std::function<QCoro::Task<>()>;
    // Registered while `owner` lives. `unsent` says whether the owner holds edits the engine
    // has not taken yet (a save failed or on its way included); `drop` forgets them, so that
    // nothing sends them any more.
    void add(QObject *owner, Write write, std::function<bool()> unsent = {}, std::function<void()> drop = {});
    // Starts every registered write at once and resumes when all have ended or `limit` has
    // passed; what they throw is logged.
    QCoro::Task<> finishAll(std::chrono::milliseconds limit);
    // Whether some owner still holds edits the engine has not taken.
    bool anyUnsent() const;
    // The user chose to leave without them: every owner forgets its edits.
    void dropAll();
    // A profile was opened (the kit cannot see the sign-in state). Edits kept for another
    // account are dropped, as their ids may name this one's items; then `profileOpened` tells
    // the owners that what the engine refused while no profile was open can go again.
    void setProfileOwner(const QString &accountId);

Q_SIGNALS:
    void oneEnded();
    void profileOpened();

private:
    struct Entry {
        QPointer<QObject> owner;
        Write write;
        std::function<bool()> unsent;
        std::function<void()> drop;
    };
    std::vector<Entry> writes_;
    std::optional<QString> owner_;
};

// Kept for the whole run.
extern const cells::Provider<std::shared_ptr<LastWrites>> lastWritesProvider;

} // namespace tsy::kit
