#pragma once
// One question put to a navigation worker: a path or a line of walk between two world
// points. The requester and the worker's queue share it. The answer (status, waypoints,
// clear) is written by the worker under the worker's mutex and read through the worker
// (is_request_done, result), never straight from here; `cancel` is an atomic flag any
// thread may raise, after which the worker skips the request (or stops its search) and
// the request is never done.
#include <atomic>
#include <vector>

#include "engine/math/vec2.hpp"
#include "engine/nav/grid_path_finder.hpp"

namespace velmora::engine {

class NavRequest {
public:
    enum class Kind { Path, Line };

    NavRequest(Kind kind, Vec2 from, Vec2 to) : _kind(kind), _from(from), _to(to) {}

    Kind kind() const { return _kind; }
    Vec2 from() const { return _from; }
    Vec2 to() const { return _to; }
    void cancel() { _cancelled.store(true, std::memory_order_relaxed); }
    bool is_cancelled() const { return _cancelled.load(std::memory_order_relaxed); }

private:
    friend class NavWorker;

    const Kind _kind;
    const Vec2 _from;
    const Vec2 _to;
    std::atomic<bool> _cancelled{false};
    // Under the worker's mutex.
    bool _done = false;
    GridPathFinder::Status _status = GridPathFinder::Status::Refused;
    std::vector<Vec2> _path;
    bool _clear = false;
};

}  // namespace velmora::engine
