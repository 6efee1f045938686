// Rules for coroutines that touch widgets:
//  - after every co_await, check a QPointer to the widget, made before the first one
//    (`QPointer<X> self(this);` then `if (!self) co_return;`), and stop when it is gone;
//  - start fire-and-forget work through spawn(), which catches and logs what it throws;
//  - await dialogs with openAndWait(), never exec(): no nested event loop runs in app code.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace tsy::async {

// For a std::unique_ptr of an object that events may still be delivered to (a reply, a
// socket): it is deleted from the event loop, never under a signal it is sending.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// For code that is not a QObject: a token that goes dead when its owner ends.
class LifetimeToken {
public:
    LifetimeToken() : alive_(std::make_shared<bool>(true)) {}
    ~LifetimeToken() { *alive_ = false; }
    LifetimeToken(const LifetimeToken &) = delete;
    LifetimeToken &operator=(const LifetimeToken &) = delete;

    class Watch {
    public:
        explicit Watch(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
        explicit operator bool() const { return *alive_; }

    private:
        std::shared_ptr<bool> alive_;
    };
    Watch watch() const { return Watch(alive_); }

private:
    std::shared_ptr<bool> alive_;
};

namespace detail {
void logEscaped(const QString &what, const QString &error);
QString describeCurrentException();

template <class F>
QCoro::Task<> runCaught(QString what, F function)
{
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F &>>)
            function();
        else
            co_await function();
    } catch (...) {
        logEscaped(what, describeCurrentException());
    }
}
} // namespace detail

// Starts `function` (returning a QCoro::Task or nothing) without waiting for
// it. Whatever it throws is logged on the "async" logger with `what`, never
// let into the event loop. The callable is kept alive until it is done.
template <class F>
void spawn(const QString &what, F &&function)
{
    auto task = detail::runCaught(what, std::decay_t<F>(std::forward<F>(function)));
    Q_UNUSED(task); // a QCoro task that is dropped keeps running and frees itself when done

}

// Resumes once `sender` emits `signal` (true), or after `timeout`, or when the sender is
// destroyed (false); always from the event loop. Unlike QCoro's qCoro(sender, signal,
// timeout), whose queued slot can run after the time-out freed its awaiter, nothing here
// can reach the wait once it is over: late emissions and timers find only a dead weak
// reference.
template <class Sender, class Signal>
QCoro::Task<bool> signalOrTimeout(Sender *sender, Signal signal, std::chrono::milliseconds timeout)
{
    struct State {
        std::coroutine_handle<> waiter;
        bool finished = false;
        bool signalled = false;
        QMetaObject::Connection emitted;
        QMetaObject::Connection destroyed;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        Sender *sender;
        Signal signal;
        std::chrono::milliseconds timeout;

        bool await_ready() const noexcept { return sender == nullptr; }
        void await_suspend(std::coroutine_handle<> waiter)
        {
            state->waiter = waiter;
            // The outcome is taken at once (and every connection cut); the waiter resumes on the
            // next turn of the event loop, so never inside the sender's emission or destructor.
            auto finish = [weak = std::weak_ptr<State>(state)](bool signalled) {
                const auto s = weak.lock();
                if (!s || s->finished)
                    return;
                s->finished = true;
                s->signalled = signalled;
                QObject::disconnect(s->emitted);
                QObject::disconnect(s->destroyed);
                QTimer::singleShot(0, [weak] {
                    if (const auto alive = weak.lock())
                        alive->waiter.resume();
                });
            };
            Sender *object = sender;
            state->emitted = QObject::connect(object, signal, [finish](auto &&...) { finish(true); });
            state->destroyed = QObject::connect(object, &QObject::destroyed, [finish] { finish(false); });
            QTimer::singleShot(timeout, [finish] { finish(false); });
        }
        bool await_resume() const noexcept { return state->signalled; }
    };
    // A named awaiter: GCC 12 can destroy a temporary in a co_await expression twice.
    Awaiter awaiter{std::make_shared<State>(), sender, signal, timeout};
    co_return co_await awaiter;
}

// Waits until `done()` holds, checking it each time `sender` emits `signal`, or until the
// deadline passes; true when it holds. The caller keeps the sender alive.
template <class Sender, class Signal>
QCoro::Task<bool> waitUntil(Sender *sender, Signal signal, std::function<bool()> done,
                            std::chrono::steady_clock::time_point deadline)
{
    while (!done()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            co_return false;
        co_await signalOrTimeout(sender, signal, left);
    }
    co_return true;
}

// Opens the dialog with open() and resumes with its result once it finishes.
// A dialog deleted before it finished gives QDialog::Rejected. The caller is
// resumed from the event loop, never from inside the dialog's own signal.
QCoro::Task<int> openAndWait(QDialog *dialog);

} // namespace tsy::async
