/*
 * Turns the intent left in the walker's fields into one fixed step of movement. A step first lets
 * the pending target set the destination or, once it is in range, trigger its action. The
 * direction then comes from the joystick or from the path follower; the joystick wins and cancels
 * the walk and every pending target. After that the body moves, is clamped to the map and gets its
 * animation, so facing follows the direction chosen in the same step. Steps run only where the
 * avatar is controlled, while the per-frame update just polls the class visuals.
 */
#include "game/player/avatar_walker.hpp"

#include <cmath>
#include <numbers>

#include "engine/core/log.hpp"
#include "engine/physics/shape_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/item_data.hpp"
#include "game/player/activatable.hpp"
#include "game/player/collectable.hpp"
#include "game/player/interactable.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

using engine::Node;
using engine::Vec2;

namespace {

// Null, or a node that is not a WorldNode, yields a default Vec2 instead of failing.
Vec2 node_position(Node* node) {
    auto* world = dynamic_cast<engine::WorldNode*>(node);
    return world ? world->global_position() : Vec2();
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

AvatarWalker::AvatarWalker() : engine::Node(NODE_NAME) {
    set_fixed_update_enabled(true);
    set_update_enabled(true);
    // The class visuals arrive before any other per-frame work of the avatar.
    set_update_priority(-100);
}

// The factor is floored at zero so that a heavy slow stops the avatar instead of walking it
// backwards. With a base of 200, a capped bonus of 25 gives 250 and one of -120 gives 0.
double AvatarWalker::walking_speed(double base_speed, double movement_speed_percent) {
    const double bonus = ItemData::capped_stat("movement_speed_percent", movement_speed_percent);
    return base_speed * std::max(0.0, 1.0 + bonus / 100.0);
}

// Resetting the follower discards the path to the previous point. Pending targets stay, and
// serve_pending would overwrite this point on the next step, so drop them first for a plain walk.
void AvatarWalker::walk_to(Vec2 point) {
    target_position = point;
    moving = true;
    follower.reset();
}

void AvatarWalker::drop_pending_interactions() {
    pending_pickup_target = nullptr;
    pending_npc_target = nullptr;
    pending_savepoint_target = nullptr;
    pending_totem_target = nullptr;
}

// The spell index goes with the attack target, since serve_pending takes either one as an attack
// in progress.
void AvatarWalker::drop_pending_targets() {
    drop_pending_interactions();
    pending_attack_target = nullptr;
    pending_spell_index = -1;
}

// Serves at most one target per step: attack, pickup, save point, NPC, then totem. Out of range,
// it only sets the destination and leaves the walking to step; the position is read again each
// time, so a moving target is followed.
void AvatarWalker::serve_pending(PlayerCharacter& avatar) {
    const Vec2 here = avatar.global_position();
    auto lost = [&](engine::NodeRef<Node>& ref) {
        ref = nullptr;
        moving = false;
    };
    // Attack first: it walks until the slot's spell reaches the target.
    if (pending_attack_target.life_token() || pending_spell_index >= 0) {
        Node* target = pending_attack_target.get();
        const SpellRef spell = avatar.spell_in_slot(pending_spell_index);
        CharacterStats* target_stats = target ? CharacterStats::of(target) : nullptr;
        // A target without stats is not taken for dead and can still be cast at.
        if (!target || !spell || (target_stats && target_stats->is_dead)) {
            lost(pending_attack_target);
            pending_spell_index = -1;
            return;
        }
        const Vec2 there = node_position(target);
        // A range of 0 casts where the caster stands: it is always in range (it would
        // otherwise walk after its target for ever and never fire).
        const double range = avatar.spell_range_for_slot(pending_spell_index);
        if (range <= 0.0 || here.distance_to(there) <= range) {
            // The slot is copied and the pending state cleared before the cast, so whatever the
            // callback sets survives. Its result is ignored: a refused cast is not retried.
            const int slot = pending_spell_index;
            pending_attack_target = nullptr;
            pending_spell_index = -1;
            moving = false;
            if (avatar.cast_slot_at) avatar.cast_slot_at(slot, there);
            return;
        }
        target_position = there;
        moving = true;
        return;
    }
    struct Kind {
        engine::NodeRef<Node>* ref;
        double range;
    };
    const Kind kinds[] = {{&pending_pickup_target, PICKUP_RANGE},
                          {&pending_savepoint_target, SAVEPOINT_ACTIVATE_RANGE},
                          {&pending_npc_target, NPC_INTERACT_RANGE},
                          {&pending_totem_target, TOTEM_INTERACT_RANGE}};
    for (const Kind& kind : kinds) {
        // A reference may keep its token after its node is gone, which tells a vanished target
        // from one that was never set.
        if (!kind.ref->life_token()) continue;
        Node* target = kind.ref->get();
        if (!target) {
            lost(*kind.ref);
            return;
        }
        const Vec2 there = node_position(target);
        if (here.distance_to(there) > kind.range) {
            target_position = there;
            moving = true;
            return;
        }
        *kind.ref = nullptr;
        // The reference is cleared and the walk stopped before the action runs, so a new walk
        // started by the action is kept.
        moving = false;
        // The address of the reference identifies the kind; save points and totems share the last
        // branch.
        if (kind.ref == &pending_pickup_target) {
            if (auto* item = dynamic_cast<Collectable*>(target)) item->collect(avatar);
        } else if (kind.ref == &pending_npc_target) {
            if (auto* npc = dynamic_cast<Interactable*>(target)) {
                engine::log_info(engine::format_text("[AVATAR] %s : interaction avec %s", avatar.character_name.c_str(),
                                                     target->name().c_str()));
                npc->interact(avatar);
            }
        } else if (auto* point = dynamic_cast<Activatable*>(target)) {
            point->activate(avatar);
        }
        return;
    }
}

// Probes go from demanding to lenient: straight and up to 45 degrees aside at 48 units, straight
// and up to 80 degrees at 20, then single points 8 units away. The shorter ones allow walking
// close to walls that the long probe rejects.
Vec2 AvatarWalker::steer_joystick(Vec2 joystick, Vec2 body_point, const Walkable& walkable) {
    const Vec2 wanted = joystick.normalized();
    if (!walkable) return wanted;
    auto clear_along = [&](Vec2 dir, double length) { return walkable(body_point, body_point + dir * length); };
    if (clear_along(wanted, JOYSTICK_ANTICIPATE)) return wanted;
    // Small angles come first, the remembered side before the other: with side 1 the order is +15,
    // -15, +30, -30. Storing the side that worked keeps the avatar going round an obstacle the
    // same way.
    auto fan = [&](const auto& angles, double length) -> std::optional<Vec2> {
        for (double angle : angles)
            for (int side : {remembered_side, -remembered_side}) {
                const Vec2 dir = wanted.rotated(radians(angle) * side);
                if (clear_along(dir, length)) {
                    remembered_side = side;
                    return dir;
                }
            }
        return std::nullopt;
    };
    if (auto near = fan(JOYSTICK_FAN_NEAR, JOYSTICK_ANTICIPATE)) return *near;
    if (clear_along(wanted, JOYSTICK_LOOKAHEAD)) return wanted;
    if (auto wide = fan(JOYSTICK_FAN_WIDE, JOYSTICK_LOOKAHEAD)) return *wide;
    // Tests only the end point, not the way to it, so a body standing on an unwalkable spot can
    // still step out.
    auto nudge_clear = [&](Vec2 dir) {
        const Vec2 p = body_point + dir * JOYSTICK_NUDGE;
        return walkable(p, p);
    };
    if (nudge_clear(wanted)) return wanted;
    for (double angle : JOYSTICK_FAN_WIDE)
        for (int side : {remembered_side, -remembered_side}) {
            const Vec2 dir = wanted.rotated(radians(angle) * side);
            if (nudge_clear(dir)) return dir;
        }
    return Vec2();
}

void AvatarWalker::fixed_update(double delta) {
    auto* avatar = dynamic_cast<PlayerCharacter*>(get_parent());
    if (avatar && avatar->controlled_here()) step(*avatar, delta);
}

void AvatarWalker::update(double delta) {
    if (auto* avatar = dynamic_cast<PlayerCharacter*>(get_parent())) avatar->poll_class_visuals(delta);
}

void AvatarWalker::step(PlayerCharacter& avatar, double delta) {
    serve_pending(avatar);
    // The action just served may have taken the avatar out of the tree.
    if (!avatar.is_inside_tree()) return;

    Vec2 direction;
    const bool joystick = joystick_direction.length_squared() > 0.0 && joystick_direction.is_finite();
    if (joystick) {
        moving = false;
        drop_pending_targets();
        ZoneNav* nav = ZoneNav::for_monster(&avatar);
        Walkable walkable;
        // Until navigation is ready the test stays empty and steering goes straight on.
        if (nav && nav->is_ready()) walkable = [nav](Vec2 a, Vec2 b) { return nav->line_clear(a, b); };
        direction = steer_joystick(joystick_direction, avatar.body_point(), walkable);
    } else if (moving) {
        const Vec2 here = avatar.global_position();
        if (here.distance_to(target_position) > ARRIVAL_DISTANCE) {
            const Vec2 next = follower.next_point(&avatar, target_position, delta);
            if (follower.at_end) {
                // The path ends short of a pending target (it stands where nobody can walk):
                // give it up rather than ask for the same path every step.
                moving = false;
                drop_pending_targets();
            } else {
                direction = (next - here).normalized();
            }
        } else {
            moving = false;
        }
    }
    // False when the stick is held but every probe was blocked.
    joystick_walking = joystick && direction.length_squared() > 0.0;

    const CharacterStats* stats = avatar.stats();
    const double velocity = walking_speed(speed, stats ? stats->movement_speed_percent : 0.0);
    avatar.move_body(direction * velocity, delta);
    if (auto* tree = avatar.tree())
        avatar.set_global_position(MapLimit::clamp_position(tree, avatar.global_position(), avatar.current_zone));

    AvatarAnimator& look = avatar.animator();
    // This comes after the move on purpose: during a cast the body can still travel, but neither
    // facing nor animation changes.
    if (cast_lock_timer > 0.0) {
        cast_lock_timer = std::max(0.0, cast_lock_timer - delta);
        look.sync_anchored_visuals();
        return;
    }
    if (direction.length_squared() > 0.0) {
        // The index is kept after the walk ends, so idle faces the way last walked.
        look.last_direction_index = AvatarAnimator::direction_index(direction, look.last_direction_index);
        look.set_animation("walk", look.last_direction_index);
    } else {
        look.set_animation("idle", look.last_direction_index);
    }
    look.sync_anchored_visuals();
}

}  // namespace velmora::game
