// An awaitable that a test completes by hand, to control when a coroutine resumes.
#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace tsy::testing {

// Holds coroutines at a co_await until the test calls set(). The event and its awaiters share one
// State, so a waiter's state outlives the event object. Once a value is set, later waits go
// straight through without suspending.
template <class T>
class ManualEvent {
public:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiting;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { state->waiting.push_back(h); }
        // Copied out, so several waiters can each take the value.
        T await_resume() const { return *state->value; }
    };
    Awaiter wait() const { return Awaiter{state_}; }
    int waiters() const { return int(state_->waiting.size()); }
    void set(T value)
    {
        // Stored before any resume, because await_resume() reads it unchecked.
        state_->value = std::move(value);
        // Emptied before the loop, so a set() called from a resumed coroutine cannot resume the
        // same handles twice.
        auto waiting = std::move(state_->waiting);
        state_->waiting.clear();
        for (auto h : waiting)
            h.resume();
    }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tsy::testing
