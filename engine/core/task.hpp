#pragma once
// Coroutine tasks: game code written as a sequence of waits ("wait 0.4 s, then wait until
// the door opens, then ..."). A Task is fire-and-forget and bound to an owner node by
// start_task; it runs on the main thread inside the tree's frame, on any peer. When the
// owner leaves the tree or is freed the task is cancelled: its frame is destroyed (locals
// and pending waits with it) and it is never resumed.
//
//   Task blink(Node* self) {
//       co_await next_frame();
//       co_await wait_seconds(0.5);
//       int amount = co_await until(stats->took_damage);
//   }
//   start_task(self, blink(self));
//
// Pass what the body needs as parameters: a coroutine lambda's captures die with the lambda.
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/node_tree.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/std_compat.hpp"

namespace velmora::engine {

class Node;
class NodeTree;

namespace detail {
// The bookkeeping of one running task, shared by its frame, its owner and whatever will
// resume it. Each wait gets a new serial so that a late or duplicate wake-up of an earlier
// wait is ignored.
struct TaskControl {
    CoroutineHandle<> handle;
    Node* owner = nullptr;  // meaningful while the task is neither finished nor cancelled
    NodeTree* tree = nullptr;
    uint64_t wait_serial = 0;
    bool running = false;
    bool cancelled = false;
    bool finished = false;

    bool can_resume(uint64_t serial) const { return !finished && !cancelled && !running && serial == wait_serial; }
    static uint64_t begin_wait(const std::shared_ptr<TaskControl>& c) { return ++c->wait_serial; }
    static void resume(const std::shared_ptr<TaskControl>& c, uint64_t serial);
    static void cancel(const std::shared_ptr<TaskControl>& c);
    static void wait_next_frame(const std::shared_ptr<TaskControl>& c, uint64_t serial);
    static std::shared_ptr<TreeTimer> make_timer(const std::shared_ptr<TaskControl>& c, double seconds);
    static void attach(Node* owner, const std::shared_ptr<TaskControl>& c);

private:
    void destroy_frame();
};
}  // namespace detail

class Task {
public:
    struct promise_type {
        std::shared_ptr<detail::TaskControl> control = std::make_shared<detail::TaskControl>();
        Task get_return_object() { return Task(CoroutineHandle<promise_type>::from_promise(*this)); }
        SuspendAlways initial_suspend() noexcept { return {}; }
        SuspendAlways final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = CoroutineHandle<promise_type>;

    Task(Task&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Task& operator=(Task&&) = delete;
    Task(const Task&) = delete;
    // A task that was never started is simply dropped.
    ~Task() {
        if (_handle) _handle.destroy();
    }

private:
    friend void start_task(Node* owner, Task task);
    explicit Task(Handle h) : _handle(h) {}
    Handle _handle;
};

// Binds the task to `owner` and runs it at once up to its first wait. An owner outside the
// tree cannot host a task: it is dropped with a warning.
void start_task(Node* owner, Task task);

// --- what a task can wait for -----------------------------------------------------------

struct NextFrameWait {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        auto& c = h.promise().control;
        detail::TaskControl::wait_next_frame(c, detail::TaskControl::begin_wait(c));
    }
    void await_resume() const noexcept {}
};
// Resumes in the next frame, after that frame's update callbacks.
inline NextFrameWait next_frame() { return {}; }

struct SecondsWait {
    double seconds;
    std::shared_ptr<TreeTimer> timer;
    Connection connection;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        std::shared_ptr<detail::TaskControl> c = h.promise().control;
        uint64_t serial = detail::TaskControl::begin_wait(c);
        timer = detail::TaskControl::make_timer(c, seconds);
        connection = timer->timeout.connect([c, serial] { detail::TaskControl::resume(c, serial); });
    }
    void await_resume() { connection.disconnect(); }
    ~SecondsWait() { connection.disconnect(); }
};
// A tree timer: it counts frame time whatever the owner's processing.
inline SecondsWait wait_seconds(double seconds) { return SecondsWait{seconds, nullptr, {}}; }

// Waits for the next emission of a signal. The co_await yields nothing for Signal<>, the
// value for a one-argument signal, and a tuple otherwise. A signal freed before it fires
// leaves the task waiting until its owner goes.
template <class... Args>
class SignalWait {
public:
    using Values = std::tuple<std::decay_t<Args>...>;

    explicit SignalWait(Signal<Args...>& signal) : _signal(&signal) {}
    SignalWait(const SignalWait&) = delete;
    ~SignalWait() { _connection.disconnect(); }

    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        std::shared_ptr<detail::TaskControl> c = h.promise().control;
        uint64_t serial = detail::TaskControl::begin_wait(c);
        _connection = _signal->connect_once([this, c, serial](Args... args) {
            // Checked before touching the wait: a cancelled task's frame is gone.
            if (!c->can_resume(serial)) return;
            _values.emplace(args...);
            detail::TaskControl::resume(c, serial);
        });
    }
    auto await_resume() {
        _connection.disconnect();
        if constexpr (sizeof...(Args) == 0) {
            return;
        } else if constexpr (sizeof...(Args) == 1) {
            return std::move(std::get<0>(*_values));
        } else {
            return std::move(*_values);
        }
    }

private:
    Signal<Args...>* _signal;
    Connection _connection;
    std::optional<Values> _values;
};

template <class... Args>
SignalWait<Args...> until(Signal<Args...>& signal) {
    return SignalWait<Args...>(signal);
}

}  // namespace velmora::engine
