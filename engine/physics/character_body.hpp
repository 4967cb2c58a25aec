#pragma once
// A body moved by code: avatars, monsters, pets. The owner sets a velocity and calls
// move_and_slide from its fixed_update with the step time; the body sweeps along the
// motion, stops a safe margin short of the first solid its mask shares a bit with, slides
// the rest of the motion along that wall (a few times, for corners), and keeps the
// contacts of the move for the owner to read. A body found overlapping a wall (placed
// there by the network or a spell) is pushed out first. The sweep samples the motion
// finer than the body's thinnest part, so no speed a unit can reach carries it through a
// wall within one step. Main thread; the authority of the unit runs it.
#include <optional>
#include <vector>

#include "engine/physics/collision_object.hpp"
#include "engine/physics/kinematic_collision.hpp"

namespace velmora::engine {

class CharacterBody : public CollisionObject {
public:
    static constexpr double DEFAULT_SAFE_MARGIN = 0.08;
    static constexpr int DEFAULT_MAX_SLIDES = 4;

    explicit CharacterBody(std::string name = "CharacterBody");

    void set_velocity(Vec2 v);  // non-finite velocities are refused
    Vec2 velocity() const { return _velocity; }
    void set_safe_margin(double px);
    double safe_margin() const { return _safe_margin; }
    void set_max_slides(int n) { _max_slides = n > 0 ? n : 1; }
    int max_slides() const { return _max_slides; }

    // Moves by velocity * delta, sliding along what it meets; the velocity loses its part
    // into the walls. True when it touched anything. Outside a space it moves freely.
    bool move_and_slide(double delta);
    // Moves along `motion` up to the first contact and reports it (nothing when the way
    // was free). With test_only the body stays where it is.
    std::optional<KinematicCollision> move_and_collide(Vec2 motion, bool test_only = false);

    // Contacts of the last move_and_slide, in the order they happened.
    int slide_collision_count() const { return static_cast<int>(_slides.size()); }
    const KinematicCollision* slide_collision(int i) const;
    const KinematicCollision* last_slide_collision() const { return _slides.empty() ? nullptr : &_slides.back(); }
    bool is_on_wall() const { return !_slides.empty(); }
    // What the last move_and_slide actually covered.
    Vec2 last_motion() const { return _last_motion; }

private:
    void recover();

    Vec2 _velocity;
    Vec2 _last_motion;
    double _safe_margin = DEFAULT_SAFE_MARGIN;
    int _max_slides = DEFAULT_MAX_SLIDES;
    std::vector<KinematicCollision> _slides;
};

}  // namespace velmora::engine
