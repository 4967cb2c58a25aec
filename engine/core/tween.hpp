#pragma once
// An animation of values through setters: a list of steps run one after another, where a
// step can be joined by others that run alongside it. A step animates a value from one
// value to another over a duration along a curve, waits, or calls back. Made by
// NodeTree::create_tween(owner) and advanced by the tree every frame after the update
// callbacks; it pauses while its owner cannot process and is killed when the owner is freed.
// Main thread, any peer (mostly client-side visuals).
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {

class Node;

// Progress shapes: slow start (ease_in), slow end (ease_out), both (ease_in_out). Quadratic.
enum class Curve { linear, ease_in, ease_out, ease_in_out };
double apply_curve(Curve curve, double t);

class Tween {
public:
    explicit Tween(Node* owner);
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Tween& animate(std::function<void(double)> setter, double from, double to, double seconds,
                   Curve curve = Curve::linear);
    Tween& animate_vec2(std::function<void(Vec2)> setter, Vec2 from, Vec2 to, double seconds,
                        Curve curve = Curve::linear);
    Tween& animate_color(std::function<void(Color)> setter, Color from, Color to, double seconds,
                         Curve curve = Curve::linear);
    Tween& delay(double seconds);
    Tween& call(std::function<void()> fn);
    // The next step added runs alongside the last one instead of after it.
    Tween& alongside();

    // Stops at once, without `finished`.
    void kill();
    bool is_running() const { return !_killed && !_done; }
    bool is_finished() const { return _done; }

    // After the last step, at most once.
    Signal<> finished;

private:
    friend class NodeTree;
    struct Track {
        // Shared so that a running step survives steps added from inside its own call.
        std::shared_ptr<const std::function<void(double)>> apply;  // curved progress; none for a delay
        std::shared_ptr<const std::function<void()>> callback;     // for a call step
        double seconds = 0.0;
        Curve curve = Curve::linear;
        bool done = false;
    };
    struct Stage {
        std::vector<Track> tracks;
        double elapsed = 0.0;
    };

    Tween& add(Track track);
    // One eased track calling `apply` with the progress from 0 to 1.
    Tween& add_progress(std::function<void(double)> apply, double seconds, Curve curve);
    // False once the tween is over (finished, killed or orphaned) and can be dropped.
    bool advance(double delta);
    bool owner_gone() const;

    NodeRef<Node> _owner;
    std::vector<Stage> _stages;
    size_t _current = 0;
    bool _join_next = false;
    bool _killed = false;
    bool _done = false;
};

}  // namespace velmora::engine
