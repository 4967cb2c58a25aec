#pragma once
// The background thread of one navigation map. The main thread queues path and
// line-of-walk requests and polls them; the worker takes them oldest first and answers
// them from the immutable grid it was given. One mutex guards the queue and every
// request's answer, and is held only to push, pop, write or read an answer, never during
// a search, so the main thread never waits on a search. The thread starts with the first
// request and sleeps on a condition variable when the queue is empty. Shutdown (or the
// destructor) cancels what is queued, stops a search under way and joins the thread.
// Points that are not finite are refused at once, before anything is queued. Created and
// used by the game's zone navigation on the dedicated server (main thread); the worker
// thread touches nothing but the grid, its own path finder and the queue.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/std_compat.hpp"
#include "engine/nav/grid_path_finder.hpp"
#include "engine/nav/nav_grid.hpp"
#include "engine/nav/nav_request.hpp"

namespace velmora::engine {

class NavWorker {
public:
    // Past this many waiting requests new ones are refused (answered at once).
    static constexpr size_t MAX_QUEUE = 4096;

    struct Result {
        bool done = false;
        GridPathFinder::Status status = GridPathFinder::Status::Refused;
        std::vector<Vec2> path;
        bool clear = false;
    };

    // Without a thread (`threaded` false, the default on builds that have none) requests
    // wait for pump, which the owner calls once per frame with its time budget.
    explicit NavWorker(std::shared_ptr<const NavGrid> grid, GridPathFinder::Options options = {},
                       bool threaded = HAS_THREADS);
    ~NavWorker();
    NavWorker(const NavWorker&) = delete;
    NavWorker& operator=(const NavWorker&) = delete;

    std::shared_ptr<NavRequest> request_path(Vec2 from, Vec2 to);
    std::shared_ptr<NavRequest> request_line(Vec2 from, Vec2 to);

    bool is_request_done(const NavRequest& request) const;
    // A copy of the answer (done = false while it is still waiting).
    Result result(const NavRequest& request) const;

    // Requests waiting (not the one being answered).
    size_t pending() const;
    uint64_t answered() const;
    bool is_running() const;
    void shutdown();
    // Threadless workers only: answers waiting requests, oldest first, until `seconds` have
    // passed (at least one); how many it answered. Main thread.
    int pump(double seconds);

private:
    std::shared_ptr<NavRequest> queue(NavRequest::Kind kind, Vec2 from, Vec2 to);
    void run();
    Result answer(GridPathFinder& finder, NavRequest& request);

    const std::shared_ptr<const NavGrid> _grid;
    const GridPathFinder::Options _options;
    const bool _threaded;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::shared_ptr<NavRequest>> _queue;
    std::shared_ptr<NavRequest> _current;
    std::thread _thread;
    uint64_t _answered = 0;
    bool _stopping = false;
};

}  // namespace velmora::engine
