/*
 * Resolves an input event into an action of the avatar: route() sorts buttons and named actions,
 * cast_input() decides between previewing and casting, and click_at() picks something to walk to.
 * The searches are shared by clicks, casts and the cursor. Each walks one tree group and drops
 * dead references, nodes without a world position and, online, units of another zone. A press may
 * leave a previewed key and an indicator behind, and the matching release, a newer preview or
 * leaving the tree clears them. Longer errands are handed to the walker as a pending target
 * followed by walk_to().
 */
#include "game/player/avatar_input.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/input/action_map.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/texture_info.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/spell_area_indicator.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/activatable.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/collectable.hpp"
#include "game/player/interactable.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/cursor_manager.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/zone/map_limit.hpp"

namespace velmora::game {

using engine::Node;
using engine::PlayerInput;
using engine::Rect;
using engine::Vec2;

namespace {

engine::WorldNode* as_world(Node* node) { return dynamic_cast<engine::WorldNode*>(node); }

// The searches filter with this first, which is why they and their callers can use as_world() on a
// result without a null check.
bool live_world_node(Node* node) {
    engine::NodeRef<Node> ref(node);
    return ref.valid() && as_world(node) != nullptr;
}

// The opaque rectangle of a whole picture, once per path for the whole run.
Rect opaque_rect_of(const std::string& path) {
    // The cache has no lock, so it must stay on one thread. Entries are never dropped: a picture
    // is scanned pixel by pixel only the first time its path is asked for.
    static std::unordered_map<std::string, Rect> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    // Fallback when the pixels cannot be read: the whole picture counts as opaque.
    const Vec2 size = engine::TextureInfo::size_of(path);
    Rect rect(Vec2(), size);
    if (auto texture = engine::ResourceCache::shared().load<engine::Texture>(path); texture && texture->image()) {
        const engine::Image& image = *texture->image();
        // The bounds start inside out, so the first opaque pixel sets all four and a max_x still
        // at -1 means that no pixel was opaque.
        int min_x = image.width(), min_y = image.height(), max_x = -1, max_y = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel_rgba8(x, y) & 0xFFu) != 0) {
                    min_x = std::min(min_x, x);
                    max_x = std::max(max_x, x);
                    min_y = std::min(min_y, y);
                    max_y = std::max(max_y, y);
                }
        // Both bounds are inclusive, hence the + 1: opaque columns 3 to 10 give a width of 8. A
        // fully transparent picture gives an empty rectangle, which sprite_body_contains() never
        // hits.
        rect = max_x < 0 ? Rect() : Rect(Vec2(min_x, min_y), Vec2(max_x - min_x + 1, max_y - min_y + 1));
    }
    cache.emplace(path, rect);
    return rect;
}

}  // namespace

bool AvatarInput::listens() const { return _avatar.controlled_here() && !PlayerCharacter::hero_owner_of(&_avatar); }

void AvatarInput::update(double) {
    if (!listens()) return;
    // The indicator is moved every frame because the aim can change without any input event
    // reaching route(), for example through aim_override.
    if (SpellAreaIndicator* indicator = _indicator.get()) indicator->update_target(aim_point());
    _sets_cursor = true;
    update_cursor();
}

void AvatarInput::on_exit_tree() {
    // The indicator hangs under the avatar's parent, not under the avatar, so it would stay behind
    // if it were not removed here.
    end_preview();
    // Only the avatar that drove the cursor gives the system arrow back.
    if (CursorManager* cursors = CursorManager::current(); cursors && _sets_cursor) cursors->clear();
    _sets_cursor = false;
}

// Maps "1" to "4" to slots 0 to 3, "R" to 4 and "ULT" to 5. Any other key gives -1, which
// cast_key_now() ignores.
int AvatarInput::slot_for_key(std::string_view key) {
    for (size_t i = 0; i < SPELL_KEYS.size(); ++i)
        if (SPELL_KEYS[i] == key) return static_cast<int>(i);
    return key == ULTIMATE_KEY ? ULTIMATE_INDEX : -1;
}

// Inverse of slot_for_key(). A slot outside 0 to 5 gives an empty key, which maps back to -1, so a
// bad touch slot ends in no cast.
std::string AvatarInput::key_for_slot(int slot) {
    if (slot >= 0 && slot < static_cast<int>(SPELL_KEYS.size()))
        return std::string(SPELL_KEYS[static_cast<size_t>(slot)]);
    return slot == ULTIMATE_INDEX ? std::string(ULTIMATE_KEY) : std::string();
}

Vec2 AvatarInput::aim_point() const {
    // The override wins over the mouse for previews and casts alike; clicks and the cursor use
    // pointer_world() and do not see it.
    if (aim_override) return *aim_override;
    return pointer_world();
}

Vec2 AvatarInput::pointer_world() const {
    if (mouse_world) return mouse_world();
    return pointer().world ? pointer().world() : Vec2();
}

bool AvatarInput::pointer_over_ui() const {
    if (mouse_over_ui) return mouse_over_ui();
    return pointer().over_ui && pointer().over_ui();
}

AvatarInput::Pointer& AvatarInput::pointer() {
    // One instance for the whole process, shared by all avatars; an avatar's own mouse_world,
    // mouse_over_ui and actions take precedence over it.
    static Pointer shared;
    return shared;
}

bool AvatarInput::action(const PlayerInput& event, std::string_view name) const {
    const engine::ActionMap* map = actions ? actions : pointer().actions;
    return map && map->event_matches(event, name);
}

bool AvatarInput::route(const PlayerInput& event) {
    if (event.is_mouse_button()) {
        // Press and release are both passed on, since a previewed spell is cast on release. The
        // left button acts on its press alone.
        if (event.button == engine::MouseButton::Right) {
            cast_input("R", event.pressed);
            return true;
        }
        if (event.button == engine::MouseButton::Left && event.pressed) {
            click_at(pointer_world());
            return true;
        }
        return false;
    }
    // Key repeats are dropped, otherwise holding a spell key would restart its preview, or cast
    // again and again when previews are off.
    if (!event.is_key() || event.repeat) return false;
    static constexpr std::array<std::string_view, 4> CAST_ACTIONS = {"cast_spell_1", "cast_spell_2", "cast_spell_3",
                                                                     "cast_spell_4"};
    for (size_t i = 0; i < CAST_ACTIONS.size(); ++i)
        if (action(event, CAST_ACTIONS[i])) {
            // The action's index is also the index into SPELL_KEYS, so both lists must keep the
            // same order. The fifth key, "R", has no action here and comes from the right mouse
            // button.
            cast_input(SPELL_KEYS[i], event.pressed);
            return true;
        }
    if (action(event, "cast_ultimate")) {
        cast_input(ULTIMATE_KEY, event.pressed);
        return true;
    }
    // Releases matter only to the casts above; everything below acts once, on the press.
    if (!event.pressed) return false;
    if (action(event, "toggle_loot")) {
        // The event counts as used even when no hook is installed, so the key's meaning does not
        // depend on the wiring.
        if (PlayerCharacter::input_hooks().toggle_loot) PlayerCharacter::input_hooks().toggle_loot();
        return true;
    }
    if (action(event, "toggle_names")) {
        if (PlayerCharacter::input_hooks().toggle_names) PlayerCharacter::input_hooks().toggle_names();
        return true;
    }
    static constexpr std::array<std::string_view, 3> POTIONS = {"use_potion_1", "use_potion_2", "use_potion_3"};
    for (size_t i = 0; i < POTIONS.size(); ++i)
        if (action(event, POTIONS[i])) {
            if (PlayerCharacter::input_hooks().use_potion)
                PlayerCharacter::input_hooks().use_potion(static_cast<int>(i));
            return true;
        }
    return false;
}

// With previews on and a spell in the slot, the press only shows the aim and the release casts.
// With previews off or an empty slot, the press goes straight to cast_key_now() and its release
// finds no previewed key. Without a KeybindManager, previews count as on.
void AvatarInput::cast_input(std::string_view key, bool pressed) {
    if (pressed) {
        const KeybindManager* keys = KeybindManager::current();
        const bool previews = !keys || keys->show_spell_preview();
        if (_avatar.spell_in_slot(slot_for_key(key)) && previews) {
            begin_preview(std::string(key), slot_for_key(key));
            return;
        }
        cast_key_now(key);
        return;
    }
    // Only the key being previewed casts on release. Press "1", then "2": the second preview
    // replaces the first, releasing "1" does nothing and releasing "2" casts.
    if (!_previewed_key.empty() && _previewed_key == key) {
        end_preview();
        cast_key_now(key);
    }
}

void AvatarInput::begin_preview(std::string key, int slot) {
    // At most one preview exists at a time. The key is taken by value, so clearing _previewed_key
    // here cannot empty the argument.
    end_preview();
    // Stored before the parent check: without a parent there is no picture, but the release still
    // finds its key and casts.
    _previewed_key = std::move(key);
    engine::Node* parent = _avatar.get_parent();
    if (!parent) return;
    auto indicator = std::make_unique<SpellAreaIndicator>();
    indicator->setup(&_avatar, _avatar.spell_in_slot(slot));
    // Aimed before it joins the tree, so it does not wait for the next update() to get its target.
    indicator->update_target(aim_point());
    _indicator = parent->add_child(std::move(indicator));
}

// May be called with no preview running. The reference is dropped at once, so later code in the
// same frame cannot reach an indicator that is only waiting for deletion.
void AvatarInput::end_preview() {
    _previewed_key.clear();
    if (SpellAreaIndicator* indicator = _indicator.get()) indicator->delete_later();
    _indicator = nullptr;
}

// Casts the slot now, or first sends the avatar walking when auto approach is on and a harmful
// spell's target is out of range. An enemy found near the aim replaces the aimed point by its own
// position.
void AvatarInput::cast_key_now(std::string_view key) {
    const int slot = slot_for_key(key);
    if (slot < 0) return;
    const SpellRef spell = _avatar.spell_in_slot(slot);
    const Vec2 point = aim_point();
    Node* target = pick_enemy_target(point);
    AvatarWalker& walk = _avatar.walker();
    const KeybindManager* keys = KeybindManager::current();
    if (target && spell && keys && keys->is_auto_approach_enabled(slot)) {
        const Vec2 there = as_world(target)->global_position();
        // Range 0 means "where the caster stands": always in range. Only harmful spells
        // aimed at others walk up to their target.
        const bool harmful =
            (spell->spell_type == SpellType::DAMAGE || spell->spell_type == SpellType::DEBUFF) && !spell->self_only;
        const double range = _avatar.spell_range_for_slot(slot);
        // With a range of 300, a target 420 away starts a walk and one exactly 300 away is cast at
        // immediately.
        if (harmful && range > 0.0 && _avatar.global_position().distance_to(there) > range) {
            // Older errands are cleared before the new slot and target are noted, so that the walk
            // serves this cast alone.
            walk.drop_pending_interactions();
            walk.pending_spell_index = slot;
            walk.pending_attack_target = target;
            walk.walk_to(there);
            return;
        }
    }
    // Casting on the spot gives up whatever target the avatar was walking to.
    walk.drop_pending_targets();
    if (_avatar.cast_slot_at) _avatar.cast_slot_at(slot, target ? as_world(target)->global_position() : point);
}

void AvatarInput::touch_cast_begin(int slot) {
    const KeybindManager* keys = KeybindManager::current();
    if (_avatar.avatar_is_dead()) return;
    // Unlike a key press, a touch without preview does nothing yet: the cast comes from
    // touch_cast_end() in either case.
    if (_avatar.spell_in_slot(slot) && (!keys || keys->show_spell_preview())) {
        begin_preview(key_for_slot(slot), slot);
        if (SpellAreaIndicator* indicator = _indicator.get()) indicator->show_reticle = true;
    }
}

void AvatarInput::touch_cast_end(int slot, bool cancelled) {
    // The preview goes first, so that a cancelled touch or a death during the aim leaves no
    // indicator on screen.
    end_preview();
    // A dead avatar casts nothing, whatever the joystick was doing when it died.
    if (cancelled || _avatar.avatar_is_dead()) return;
    cast_key_now(key_for_slot(slot));
}

std::string_view AvatarInput::opposing_group() const { return _avatar.is_in_group("enemies") ? "allies" : "enemies"; }

bool AvatarInput::skipped_by_zone(const Node* unit) const {
    // Offline nothing is skipped. Online, a unit without a ZoneEntity is kept too; the others must
    // match the avatar's zone name exactly.
    if (!_avatar.network_active()) return false;
    const ZoneEntity* entity = ZoneEntity::of(unit);
    return entity && entity->current_zone != _avatar.current_zone;
}

// Two passes in one loop: the nearest unit whose position is within 40 of the point wins, and only
// if there is none does the drawn body under the point count. This lets a click on a tall sprite's
// head hit although its position is far below.
Node* AvatarInput::pick_enemy_target(Vec2 point) const {
    engine::NodeTree* tree = _avatar.tree();
    if (!tree) return nullptr;
    Node* best = nullptr;
    double best_distance = 0.0;
    Node* body = nullptr;
    double body_y = 0.0;
    for (Node* unit : tree->nodes_in_group(opposing_group())) {
        if (!live_world_node(unit) || skipped_by_zone(unit)) continue;
        // A corpse under the pointer must not soak up the cast meant for the living.
        if (const CharacterStats* stats = CharacterStats::of(unit); stats && stats->is_dead) continue;
        const Vec2 at = as_world(unit)->global_position();
        const double d = at.distance_to(point);
        if (d <= ATTACK_TARGET_RADIUS && (!best || d <= best_distance)) {
            best = unit;
            best_distance = d;
        }
        // Once a near unit is known, no body can win any more, so the costlier sprite test is
        // skipped. The distance limit spares it for far units too.
        if (best || d > BODY_TARGET_MAX_DISTANCE) continue;
        auto* visual = dynamic_cast<engine::VisualNode*>(unit);
        if (visual && !visual->is_visible_in_tree()) continue;
        // Of overlapping bodies the one with the greater y wins: at 120 and 150, the unit at 150
        // is taken. The y comparison comes first because it is cheaper than the sprite test.
        if ((!body || at.y > body_y) && sprite_body_contains(unit, point)) {
            body = unit;
            body_y = at.y;
        }
    }
    return best ? best : body;
}

Node* AvatarInput::nearest_enemy_within(double radius) const {
    engine::NodeTree* tree = _avatar.tree();
    // Written as a negation so that a NaN radius is refused along with negative ones.
    if (!tree || !(radius >= 0.0)) return nullptr;
    Node* best = nullptr;
    double best_distance = 0.0;
    const Vec2 here = _avatar.global_position();
    for (Node* unit : tree->nodes_in_group(opposing_group())) {
        if (!live_world_node(unit) || skipped_by_zone(unit)) continue;
        if (const CharacterStats* stats = CharacterStats::of(unit); stats && stats->is_dead) continue;
        const double d = as_world(unit)->global_position().distance_to(here);
        if (d <= radius && (!best || d <= best_distance)) {
            best = unit;
            best_distance = d;
        }
    }
    return best;
}

Node* AvatarInput::find_ground_item(Vec2 point) const {
    engine::NodeTree* tree = _avatar.tree();
    if (!tree) return nullptr;
    Node* best = nullptr;
    double best_distance = 0.0;
    for (Node* node : tree->nodes_in_group("ground_items")) {
        if (!live_world_node(node) || skipped_by_zone(node)) continue;
        auto* item = dynamic_cast<Collectable*>(node);
        // The item itself decides whether the click hits it; the distance only settles which of
        // several overlapping items is taken, the first one on a tie.
        if (!item || !item->contains_click_point(point)) continue;
        const double d = as_world(node)->global_position().distance_to(point);
        if (!best || d < best_distance) {
            best = node;
            best_distance = d;
        }
    }
    return best;
}

Node* AvatarInput::find_near_interact_point(std::string_view group, Vec2 point) const {
    engine::NodeTree* tree = _avatar.tree();
    if (!tree) return nullptr;
    Node* best = nullptr;
    double best_distance = 0.0;
    for (Node* node : tree->nodes_in_group(group)) {
        if (!live_world_node(node) || skipped_by_zone(node)) continue;
        // Distance is measured to the point the node offers for interaction, not to its position.
        // A node that is neither Interactable nor Activatable offers none and is passed over.
        std::optional<Vec2> at;
        if (auto* npc = dynamic_cast<Interactable*>(node))
            at = npc->get_interact_point();
        else if (auto* spot = dynamic_cast<Activatable*>(node))
            at = spot->get_interact_point();
        if (!at) continue;
        const double d = at->distance_to(point);
        if (d <= NPC_INTERACT_RANGE && (!best || d <= best_distance)) {
            best = node;
            best_distance = d;
        }
    }
    return best;
}

void AvatarInput::click_at(Vec2 point) {
    engine::NodeTree* tree = _avatar.tree();
    // A click on another player's name plate opens the party menu, and goes no further.
    if (NetworkManager* network = NetworkManager::of(&_avatar); tree && network) {
        for (Node* other : tree->nodes_in_group("player")) {
            if (other == &_avatar || !live_world_node(other)) continue;
            if (network->parties().nameplate_click(other, point)) return;
        }
    }
    AvatarWalker& walk = _avatar.walker();
    // A new click cancels a cast that was still walking to its target. A nameplate click has
    // returned by now and leaves the walk as it was.
    walk.pending_attack_target = nullptr;
    walk.pending_spell_index = -1;
    Node* found = find_ground_item(point);
    // Remembers which of the walker's pending fields the result belongs to. The searches run in
    // order of priority, so an item lying at an NPC's feet is picked up before the NPC is
    // addressed.
    engine::NodeRef<Node>* kind = &walk.pending_pickup_target;
    if (!found) {
        found = find_near_interact_point("npcs", point);
        kind = &walk.pending_npc_target;
    }
    if (!found) {
        found = find_near_interact_point("save_points", point);
        kind = &walk.pending_savepoint_target;
    }
    if (!found) {
        found = find_near_interact_point("totems", point);
        kind = &walk.pending_totem_target;
    }
    // Must come before the found node is stored, or it would wipe the new target as well.
    walk.drop_pending_targets();
    if (found) {
        *kind = found;
        walk.walk_to(as_world(found)->global_position());
    } else {
        walk.walk_to(point);
    }
}

void AvatarInput::update_cursor() {
    CursorManager* cursors = CursorManager::current();
    if (!cursors) return;
    if (pointer_over_ui()) {
        cursors->clear();
        return;
    }
    const Vec2 point = pointer_world();
    // The order follows click_at(), so the cursor shows what a click would do; enemies come after
    // the clickable things and the map limit is checked only when nothing lies under the pointer.
    int type = CursorManager::MOVE;
    if (find_ground_item(point))
        type = CursorManager::LOOT;
    else if (find_near_interact_point("npcs", point))
        type = CursorManager::TALK;
    else if (find_near_interact_point("save_points", point) || find_near_interact_point("totems", point))
        type = CursorManager::INTERACT;
    else if (pick_enemy_target(point))
        type = CursorManager::ATTACK;
    else if (_avatar.tree() && !MapLimit::is_within_bounds(_avatar.tree(), point, _avatar.current_zone))
        type = CursorManager::BLOCKED;
    cursors->set_cursor(type);
}

bool AvatarInput::sprite_body_contains(const Node* unit, Vec2 world_point) {
    if (!unit) return false;
    const engine::AnimatedSpriteNode* sprite = nullptr;
    // Only direct children are looked at, and the first animated sprite stands for the whole body.
    for (int i = 0; i < unit->child_count() && !sprite; ++i)
        sprite = dynamic_cast<const engine::AnimatedSpriteNode*>(unit->child(i));
    if (!sprite || !sprite->frames() || !sprite->frames()->has_animation(sprite->animation())) return false;
    const engine::SpriteFrameSet::Frame* frame = sprite->current_frame();
    if (!frame || frame->texture.empty()) return false;
    const Vec2 size = sprite->frame_size();
    // A frame cut from a sheet counts as opaque over its whole region; only a frame with its own
    // picture is scanned for transparent borders.
    const Rect opaque = frame->region ? Rect(Vec2(), frame->region->size) : opaque_rect_of(frame->texture);
    // Brings the point into the sprite's own space, undoing position, rotation and scale, then
    // flip and centring, until it is measured from the frame's top left corner. In a centred 64 by
    // 64 frame, (-10, 5) becomes (22, 37).
    Vec2 p = sprite->global_transform().inverse().apply(world_point) - sprite->offset();
    if (sprite->flip_h()) p.x = -p.x;
    if (sprite->is_centred()) p = p + size * 0.5;
    // Taken off every side: an opaque part of 50 by 100 loses 4 on each and leaves 42 by 92.
    const double shrink = BODY_TARGET_SHRINK * std::min(opaque.size.x, opaque.size.y);
    const Rect inner(opaque.position + Vec2(shrink, shrink), opaque.size - Vec2(shrink, shrink) * 2.0);
    return inner.size.x > 0 && inner.size.y > 0 && p.x >= inner.position.x && p.y >= inner.position.y &&
           p.x <= inner.end().x && p.y <= inner.end().y;
}

}  // namespace velmora::game
