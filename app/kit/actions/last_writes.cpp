/*
 * Holds the unsent writes of screens, each tied to its owner through a QPointer, so entries of
 * destroyed owners are passed over. On quitting, finishAll starts the writes together and waits on
 * a shared counter that each one lowers as it ends.
 */
#include "kit/actions/last_writes.h"

#include "platform/async/async.h"

#include <algorithm>

namespace tsy::kit {

void LastWrites::add(QObject *owner, Write write, std::function<bool()> unsent, std::function<void()> drop)
{
    std::erase_if(writes_, [](const Entry &entry) { return !entry.owner; });
    writes_.push_back({owner, std::move(write), std::move(unsent), std::move(drop)});
}

bool LastWrites::anyUnsent() const
{
    return std::any_of(writes_.begin(), writes_.end(),
                       [](const Entry &entry) { return entry.owner && entry.unsent && entry.unsent(); });
}

void LastWrites::dropAll()
{
    for (const Entry &entry : writes_)
        if (entry.owner && entry.drop)
            entry.drop();
}

void LastWrites::setProfileOwner(const QString &accountId)
{
    // The first account drops nothing, and opening the same one again keeps its edits; going from
    // A to B drops them.
    if (owner_ && *owner_ != accountId)
        dropAll();
    owner_ = accountId;
    Q_EMIT profileOpened();
}

QCoro::Task<> LastWrites::finishAll(std::chrono::milliseconds limit)
{
    QPointer<LastWrites> self(this);
    // Shared with the writes, since one that outlasts the limit still lowers it after this
    // coroutine has ended.
    auto left = std::make_shared<int>(0);
    for (const Entry &entry : writes_) {
        if (!entry.owner)
            continue;
        const auto write = entry.write;
        // Counted before the start: a write that ends at once brings it back to 0, and the wait is
        // skipped.
        ++*left;
        async::spawn(QStringLiteral("finish a write before quitting"), [self, left, write]() -> QCoro::Task<> {
            std::exception_ptr failure;
            try {
                co_await write();
            } catch (...) {
                failure = std::current_exception();
            }
            // Lowered on failure too, before the rethrow, so a failed write does not hold up the
            // wait.
            --*left;
            if (self)
                Q_EMIT self->oneEnded();
            if (failure)
                std::rethrow_exception(failure);
        });
    }
    if (*left > 0) {
        // Named, not temporaries of the co_await: g++ 12 can destroy those twice.
        std::function<bool()> allEnded = [left] { return *left <= 0; };
        QCoro::Task<bool> waiting =
            async::waitUntil(this, &LastWrites::oneEnded, std::move(allEnded), std::chrono::steady_clock::now() + limit);
        co_await std::move(waiting);
    }
    Q_UNUSED(self);
}

const cells::Provider<std::shared_ptr<LastWrites>> lastWritesProvider{
    "lastWrites", [](cells::Ref) { return std::make_shared<LastWrites>(); }};

} // namespace tsy::kit
