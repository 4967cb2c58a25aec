/*
 * Plays steps stored as stages that run in sequence, each a group of tracks sharing one elapsed
 * time. The methods that append a step all end in add, which opens a new stage or, after
 * alongside, joins the last one. advance spends a frame's delta on the current stage, carries what
 * is left into the next and emits finished after the last. kill only sets a flag, which advance
 * reads before it starts and after each call it makes.
 */
#include "engine/core/tween.hpp"

#include <algorithm>

#include "engine/core/node.hpp"

namespace velmora::engine {

double apply_curve(Curve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case Curve::linear: return t;
        case Curve::ease_in: return t * t;
        case Curve::ease_out: return 1.0 - (1.0 - t) * (1.0 - t);
        // The two halves meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
        case Curve::ease_in_out: return t < 0.5 ? 2.0 * t * t : 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
    }
    return t;
}

Tween::Tween(Node* owner) : _owner(owner) {}

Tween& Tween::add(Track track) {
    // With no stage yet there is nothing to join, so the step opens the first stage even after
    // alongside.
    if (_join_next && !_stages.empty()) {
        _stages.back().tracks.push_back(std::move(track));
    } else {
        _stages.push_back(Stage{});
        _stages.back().tracks.push_back(std::move(track));
    }
    // Cleared by each add, so three parallel steps need alongside before the second and again
    // before the third.
    _join_next = false;
    return *this;
}

Tween& Tween::add_progress(std::function<void(double)> apply, double seconds, Curve curve) {
    Track t;
    t.apply = std::make_shared<const std::function<void(double)>>(std::move(apply));
    t.seconds = seconds;
    t.curve = curve;
    return add(std::move(t));
}

Tween& Tween::animate(std::function<void(double)> setter, double from, double to, double seconds, Curve curve) {
    return add_progress([setter = std::move(setter), from, to](double p) { setter(from + (to - from) * p); }, seconds,
                        curve);
}

Tween& Tween::animate_vec2(std::function<void(Vec2)> setter, Vec2 from, Vec2 to, double seconds, Curve curve) {
    return add_progress([setter = std::move(setter), from, to](double p) { setter(from.lerp(to, p)); }, seconds, curve);
}

Tween& Tween::animate_color(std::function<void(Color)> setter, Color from, Color to, double seconds, Curve curve) {
    return add_progress([setter = std::move(setter), from, to](double p) { setter(from.lerp(to, p)); }, seconds, curve);
}

Tween& Tween::delay(double seconds) {
    Track t;
    t.seconds = seconds;
    return add(std::move(t));
}

Tween& Tween::call(std::function<void()> fn) {
    Track t;
    t.callback = std::make_shared<const std::function<void()>>(std::move(fn));
    return add(std::move(t));
}

Tween& Tween::alongside() {
    _join_next = true;
    return *this;
}

void Tween::kill() { _killed = true; }

bool Tween::owner_gone() const { return !_owner.alive(); }

bool Tween::advance(double delta) {
    if (!is_running()) return false;
    if (owner_gone()) {
        _killed = true;
        return false;
    }
    Node* owner = _owner.life_token()->node;
    // Returning true keeps the tween in play while none of this delta is counted, so it later
    // resumes where it stopped.
    if (!owner->is_inside_tree() || !owner->can_process()) return true;  // paused
    double left = delta;
    while (_current < _stages.size()) {
        _stages[_current].elapsed += left;
        const double elapsed = _stages[_current].elapsed;
        bool all_done = true;
        double length = 0.0;
        // Setters and callbacks may add steps (reallocating) or kill the owner: index, and
        // check after each call.
        for (size_t i = 0; i < _stages[_current].tracks.size(); ++i) {
            Track& track = _stages[_current].tracks[i];
            length = std::max(length, track.seconds);
            if (track.done) continue;
            if (track.callback) {
                // Marked before the call, because a step added from inside it can reallocate the
                // vectors and leave track dangling; the copied pointer keeps the function itself
                // alive.
                track.done = true;
                auto fn = track.callback;
                (*fn)();
            } else {
                // A track of zero seconds goes straight to 1, so its setter still runs once, with
                // the end value.
                double p = track.seconds > 0.0 ? std::min(1.0, elapsed / track.seconds) : 1.0;
                if (p >= 1.0) track.done = true;
                if (track.apply) {
                    auto apply = track.apply;
                    (*apply)(apply_curve(track.curve, p));
                }
                if (p < 1.0) all_done = false;
            }
            if (_killed || owner_gone()) {
                _killed = true;
                return false;
            }
        }
        if (!all_done) return true;
        // A stage of 0.3 s that reaches 0.35 hands 0.05 s to the next one within the same frame,
        // so a chain does not drift. A stage of calls has length 0 and passes on all its time.
        left = std::max(0.0, elapsed - length);
        ++_current;
    }
    // Set before the emit, so a handler sees is_finished as true; steps it adds are never run.
    _done = true;
    finished.emit();
    return false;
}

}  // namespace velmora::engine
