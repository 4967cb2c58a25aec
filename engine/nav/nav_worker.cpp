/*
 * Carries requests from the caller to a search and the answers back. A request enters the queue
 * under the mutex, is taken out by the thread's loop or by pump, answered from the shared grid,
 * and then filled in and marked done. In the threaded loop, the search itself runs with the mutex
 * released. Stopping is final: once shutdown has set the flag, new requests are refused and the
 * thread is not started again.
 */
#include "engine/nav/nav_worker.hpp"

#include <chrono>

namespace velmora::engine {

// A null grid is replaced by an empty one, so answer can dereference _grid without a test.
NavWorker::NavWorker(std::shared_ptr<const NavGrid> grid, GridPathFinder::Options options, bool threaded)
    : _grid(grid ? std::move(grid) : std::make_shared<const NavGrid>()), _options(options), _threaded(threaded) {}

NavWorker::~NavWorker() { shutdown(); }

std::shared_ptr<NavRequest> NavWorker::request_path(Vec2 from, Vec2 to) {
    return queue(NavRequest::Kind::Path, from, to);
}

std::shared_ptr<NavRequest> NavWorker::request_line(Vec2 from, Vec2 to) {
    return queue(NavRequest::Kind::Line, from, to);
}

std::shared_ptr<NavRequest> NavWorker::queue(NavRequest::Kind kind, Vec2 from, Vec2 to) {
    auto request = std::make_shared<NavRequest>(kind, from, to);
    std::lock_guard lock(_mutex);
    // A refused request comes back already done, with status Refused, so a caller polling it does
    // not wait forever. It never enters the queue and is not counted in _answered.
    if (!from.is_finite() || !to.is_finite() || _stopping || _queue.size() >= MAX_QUEUE) {
        request->_done = true;
        request->_status = GridPathFinder::Status::Refused;
        return request;
    }
    _queue.push_back(request);
    if (!_threaded) return request;
    // The first request needs no notify: the new thread blocks on the mutex until this function
    // returns, then finds the queue non-empty before it would sleep.
    if (!_thread.joinable())
        _thread = std::thread([this] { run(); });
    else
        _wake.notify_one();
    return request;
}

bool NavWorker::is_request_done(const NavRequest& request) const {
    std::lock_guard lock(_mutex);
    return request._done;
}

NavWorker::Result NavWorker::result(const NavRequest& request) const {
    std::lock_guard lock(_mutex);
    return {request._done, request._status, request._path, request._clear};
}

size_t NavWorker::pending() const {
    std::lock_guard lock(_mutex);
    return _queue.size();
}

uint64_t NavWorker::answered() const {
    std::lock_guard lock(_mutex);
    return _answered;
}

bool NavWorker::is_running() const {
    std::lock_guard lock(_mutex);
    // A threaded worker reports false until its first request starts the thread; a threadless one
    // reports true until shutdown.
    return (!_threaded || _thread.joinable()) && !_stopping;
}

void NavWorker::shutdown() {
    std::thread thread;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        for (auto& request : _queue) request->cancel();
        _queue.clear();
        if (_current) _current->cancel();
        // The thread is moved out under the lock but joined after it is released, because run
        // needs the mutex to see _stopping and return; joining while holding it would deadlock. A
        // second call finds an empty handle and joins nothing.
        thread = std::move(_thread);
    }
    _wake.notify_all();
    if (thread.joinable()) thread.join();
}

void NavWorker::run() {
    GridPathFinder finder;
    for (;;) {
        std::shared_ptr<NavRequest> request;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_stopping) return;
            request = std::move(_queue.front());
            _queue.pop_front();
            if (request->is_cancelled()) continue;
            // Published under the same lock as the pop, so shutdown finds the request either in
            // the queue or here and can cancel it.
            _current = request;
        }
        Result found = answer(finder, *request);
        std::lock_guard lock(_mutex);
        _current.reset();
        // Checked again because the flag may have been raised during the search; the result is
        // then dropped and the request stays not done.
        if (request->is_cancelled()) continue;
        request->_status = found.status;
        request->_path = std::move(found.path);
        request->_clear = found.clear;
        request->_done = true;
        ++_answered;
    }
}

// Only the immutable grid, the caller's finder and the request's constant points are read.
NavWorker::Result NavWorker::answer(GridPathFinder& finder, NavRequest& request) {
    Result out;
    if (request.kind() == NavRequest::Kind::Line) {
        out.clear = _grid->line_test(request.from(), request.to(), _options.line_sample_step, _options.line_clearance);
        // For a line, Found only says that the test was made; the verdict is in clear.
        out.status = GridPathFinder::Status::Found;
    } else {
        auto found = finder.find_points(*_grid, request.from(), request.to(), _options, &request._cancelled);
        out.status = found.status;
        out.path = std::move(found.points);
    }
    return out;
}

int NavWorker::pump(double seconds) {
    if (_threaded) return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    GridPathFinder finder;
    int answered = 0;
    while (!_queue.empty() && !_stopping) {
        std::shared_ptr<NavRequest> request = std::move(_queue.front());
        _queue.pop_front();
        // A cancelled request is dropped without counting or reaching the deadline test.
        if (request->is_cancelled()) continue;
        Result found = answer(finder, *request);
        request->_status = found.status;
        request->_path = std::move(found.path);
        request->_clear = found.clear;
        request->_done = true;
        ++_answered;
        ++answered;
        // Tested after an answer, so a budget of 0 still answers one request, and a long search
        // can overrun the budget.
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    return answered;
}

}  // namespace velmora::engine
