#pragma once
// AvatarWalker: the fixed-step walk of one avatar. It owns the walk (`moving`,
// `target_position`, the path follower), the joystick steering with its remembered side,
// and the pending approach (an enemy to cast at, a ground item, an NPC, a save point or a
// totem, each a NodeRef that may vanish on the way); each step it serves the approach,
// steers, moves the body at the speed formula, clamps it into the zone's outline and turns
// and animates it. The avatar's child "AvatarWalker", made with it; its fixed step runs on
// the avatar's controlling process only (the own avatar, the offline avatar, heroes on the
// server) and never on replicas. AvatarInput and the hero AI write the walk. Main thread.
#include <array>
#include <functional>
#include <optional>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"
#include "game/zone/nav_path_follower.hpp"

namespace velmora::game {

class PlayerCharacter;

class AvatarWalker : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "AvatarWalker";
    static constexpr double DEFAULT_SPEED = 200.0;
    static constexpr double ARRIVAL_DISTANCE = 4.0;
    static constexpr double PICKUP_RANGE = 40.0;
    static constexpr double SAVEPOINT_ACTIVATE_RANGE = 40.0;
    static constexpr double NPC_INTERACT_RANGE = 40.0;
    static constexpr double TOTEM_INTERACT_RANGE = 40.0;
    static constexpr double JOYSTICK_ANTICIPATE = 48.0;
    static constexpr std::array<double, 3> JOYSTICK_FAN_NEAR = {15.0, 30.0, 45.0};
    static constexpr double JOYSTICK_LOOKAHEAD = 20.0;
    static constexpr std::array<double, 5> JOYSTICK_FAN_WIDE = {15.0, 30.0, 45.0, 60.0, 80.0};
    static constexpr double JOYSTICK_NUDGE = 8.0;

    // Asks the spell caster to cast a slot at a point; true when it went off. Filled by the
    // caster; unset, nothing is cast.
    using CastSlotAt = std::function<bool(int slot, engine::Vec2 point)>;
    // A segment (or, with both ends equal, a point) is walkable.
    using Walkable = std::function<bool(engine::Vec2 from, engine::Vec2 to)>;

    double speed = DEFAULT_SPEED;
    bool moving = false;
    engine::Vec2 target_position;
    engine::Vec2 joystick_direction;
    bool joystick_walking = false;
    int remembered_side = 1;
    int pending_spell_index = -1;
    engine::NodeRef<engine::Node> pending_attack_target;
    engine::NodeRef<engine::Node> pending_pickup_target;
    engine::NodeRef<engine::Node> pending_npc_target;
    engine::NodeRef<engine::Node> pending_savepoint_target;
    engine::NodeRef<engine::Node> pending_totem_target;
    NavPathFollower follower;
    // Seconds left of the cast animation (set by the caster): the walk keeps its facing.
    double cast_lock_timer = 0.0;

    AvatarWalker();

    // One fixed step of `delta` seconds on the controlling process.
    void step(PlayerCharacter& avatar, double delta);

    // Walk toward a point (clicks, the hero AI): the follower starts afresh.
    void walk_to(engine::Vec2 point);
    // `moving` off (casts, forced moves).
    void stop() { moving = false; }
    void drop_pending_targets();
    // Every pending target but the attack.
    void drop_pending_interactions();

    // The joystick's direction after the fans of probes; zero when nothing is walkable.
    // `walkable` empty: straight on.
    engine::Vec2 steer_joystick(engine::Vec2 joystick, engine::Vec2 body_point, const Walkable& walkable);

    // speed x max(0, 1 + capped movement bonus / 100) along a unit direction.
    static double walking_speed(double base_speed, double movement_speed_percent);

protected:
    void fixed_update(double delta) override;
    // Every frame on every avatar, before its other work: class visuals loading behind.
    void update(double delta) override;

private:
    // Serves the pending target; true when the step must end (the avatar left the tree).
    void serve_pending(PlayerCharacter& avatar);
};

}  // namespace velmora::game
