// Runs a task to its end from a test, rethrowing what it threw. QCoro::waitFor alone
// never returns when the task throws (QCoro 0.8), so the task is awaited inside a
// wrapper that keeps the exception.
#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tsy::testing {

namespace detail {
template <class T>
QCoro::Task<> settleInto(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error)
{
    try {
        T result = co_await std::move(task);
        value->emplace(std::move(result));
    } catch (...) {
        *error = std::current_exception();
    }
}
inline QCoro::Task<> settleVoid(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}
} // namespace detail

template <class T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    QCoro::waitFor(detail::settleInto(std::move(task), &value, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void awaitTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::settleVoid(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace tsy::testing
