// Rules for coroutines that touch widgets:
//  - after every co_await, check a Guard before touching the widget, and stop when it is gone;
//  - start fire-and-forget work through spawn(), which catches and logs what it throws;
//  - await dialogs with openAndWait(), never exec(): no nested event loop runs in app code.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <type_traits>
#include <utility>

namespace tsy::async {

// True while the object lives.
class Guard {
public:
    explicit Guard(const QObject *object) : object_(object) {}
    explicit operator bool() const { return !object_.isNull(); }
    bool alive() const { return !object_.isNull(); }

private:
    QPointer<const QObject> object_;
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

// Opens the dialog with open() and resumes with its result once it finishes.
// A dialog deleted before it finished gives QDialog::Rejected. The caller is
// resumed from the event loop, never from inside the dialog's own signal.
QCoro::Task<int> openAndWait(QDialog *dialog);

} // namespace tsy::async
