/*
 * Moves and animates a monster on the state authority and mirrors it on the other peers. The
 * authority's step walks toward target_position, picks facing and animation, and sends the result
 * to the peers that view the monster; a replica only glides to the last position received and
 * plays what it is told. A snapshot carries the fuller state to a copy that has to catch up.
 * Entering the tree connects the stats, loot, brain and boss group. Death stops movement and
 * brain, plays its animation if there is one, then frees the node, or on a replica hides it first.
 */
#include "game/monster/monster.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/loot_entry.hpp"
#include "game/monster/bestiary.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/network_manager.hpp"
#include "game/zone/map_limit.hpp"

namespace velmora::game {

using engine::Variant;
using engine::Vec2;

namespace {

// Leaves out untouched when the key is missing or its number is not finite, so callers preset it
// with the value to keep. NAN is the default that marks "nothing usable".
bool read_number(const Variant& v, const char* key, double& out) {
    const double d = engine::variant_number(v, key, NAN);
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}

// Five drawn directions serve eight: the other three are the mirror image of a drawn one.
struct DirectionRow {
    std::string_view base;
    bool mirrored;
};
// Index n stands for n * 45 degrees from +x, with y pointing down: 0 is east, 2 south, 4 west, 6
// north. West is "e" mirrored. direction_index_of computes its result for this order.
constexpr DirectionRow DIRECTIONS[8] = {{"e", false}, {"se", false}, {"s", false}, {"se", true},
                                        {"e", true},  {"ne", true},  {"n", false}, {"ne", false}};

// The second remainder is for negative input, since % keeps the sign in C++: -1 gives -1 + 8 = 7,
// and 9 gives 1 + 8 = 9, then 1.
int clamp_index(int index) { return ((index % 8) + 8) % 8; }

}  // namespace

const std::map<std::string, std::string, std::less<>>& Monster::boss_names() { return Bestiary::boss_names(); }

Monster::Monster(std::string name) : engine::CharacterBody(std::move(name)) {}

// Stats, brain and sprite are searched by name at each call and not cached, so callers must expect
// null for a body built without them.
CharacterStats* Monster::stats() const { return dynamic_cast<CharacterStats*>(find_child(CharacterStats::NODE_NAME)); }

MonsterAI* Monster::ai() const { return dynamic_cast<MonsterAI*>(find_child("AI")); }

engine::AnimatedSpriteNode* Monster::sprite() const {
    return dynamic_cast<engine::AnimatedSpriteNode*>(find_child(SPRITE_NODE));
}

// The id is the number after the last underscore: "wolf_12" gives 12. No underscore, nothing
// behind it, trailing text as in "wolf_12b" or a number too large for 64 bits gives -1.
int64_t Monster::monster_id() const {
    const std::string& n = name();
    const size_t cut = n.rfind('_');
    if (cut == std::string::npos || cut + 1 >= n.size()) return -1;
    int64_t id = -1;
    auto [end, error] = std::from_chars(n.data() + cut + 1, n.data() + n.size(), id);
    return error == std::errc() && end == n.data() + n.size() ? id : -1;
}

NetworkManager* Monster::network() const { return NetworkManager::of(this); }

// Without an active network this is false, so offline the monster runs the full step itself.
bool Monster::is_replica() const {
    const NetworkManager* nm = network();
    return nm && nm->is_active() && !nm->is_state_authority();
}

// Offline counts as viewed; otherwise step would freeze every monster there.
bool Monster::has_viewer() const {
    const NetworkManager* nm = network();
    if (!nm || !nm->is_active()) return true;
    return nm->visibility().zone_has_player(current_zone);
}

// A title set on the instance wins over the bestiary. An empty answer means "not a named boss",
// which is how on_enter_tree decides _is_boss.
std::string Monster::boss_display_name() const {
    if (!boss_title.empty()) return boss_title;
    const auto path = engine::SceneFile::scene_path_of(*this);
    if (!path) return {};
    const auto& names = boss_names();
    auto it = names.find(*path);
    return it == names.end() ? std::string() : it->second;
}

// --- facing and animation ------------------------------------------------------------------

int Monster::direction_index_of(Vec2 direction, int fallback) {
    // A zero or non-finite vector points nowhere; with the fallback the monster goes on facing as
    // before.
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || (direction.x == 0.0 && direction.y == 0.0))
        return fallback;
    // Rounds to the nearest of eight sectors. For (0, -1) atan2 gives -pi/2, that is -2 steps,
    // which clamp_index turns into 6, "n".
    const double steps = std::atan2(direction.y, direction.x) / (M_PI / 4.0);
    return clamp_index(static_cast<int>(std::round(steps)));
}

std::string_view Monster::direction_base(int index) { return DIRECTIONS[clamp_index(index)].base; }
bool Monster::direction_mirrored(int index) { return DIRECTIONS[clamp_index(index)].mirrored; }

int Monster::get_direction_index(Vec2 direction) const { return direction_index_of(direction, _facing); }

void Monster::set_last_direction_index(int index) { _facing = clamp_index(index); }

// A bad value counts as no lock: an infinite one would never run out and would hold the walk and
// idle animations back for good.
void Monster::set_cast_lock_timer(double seconds) { _cast_lock = std::isfinite(seconds) ? seconds : 0.0; }

void Monster::set_animation(const std::string& prefix, int index) {
    engine::AnimatedSpriteNode* s = sprite();
    // When the frames lack the animation, nothing changes at all: flip, offset and the running
    // animation stay as they are.
    if (!s || !s->frames()) return;
    const std::string name = prefix + "_" + std::string(direction_base(index));
    if (!s->frames()->has_animation(name)) return;
    const bool mirrored = direction_mirrored(index);
    s->set_flip_h(mirrored);
    if (!anim_offsets.empty()) {
        // The resting position is taken once, before the first offset is applied; read later, it
        // would already contain an offset and the sprite would drift.
        if (!_sprite_base_position) _sprite_base_position = s->position();
        Vec2 offset;
        // An animation without an entry keeps a zero offset, which brings the sprite back to its
        // resting position.
        if (auto it = anim_offsets.find(name); it != anim_offsets.end()) offset = it->second;
        // Offsets are given for the drawn side, so a mirrored sprite needs x reversed: (6, -2)
        // becomes (-6, -2).
        if (mirrored) offset.x = -offset.x;
        s->set_position(*_sprite_base_position + offset);
    }
    s->play(name);
}

void Monster::play(const std::string& prefix, int index) {
    engine::AnimatedSpriteNode* s = sprite();
    if (!s) return;
    const std::string name = prefix + "_" + std::string(direction_base(index));
    // Keeps an animation from being started again at each step. The flip is compared too because
    // mirrored directions share a name: turning from index 1 to 3 stays "se" and changes only the
    // flip.
    if (s->animation() == name && s->is_playing() && s->flip_h() == direction_mirrored(index)) return;
    set_animation(prefix, index);
}

double Monster::get_animation_length(const std::string& prefix, int index) const {
    engine::AnimatedSpriteNode* s = sprite();
    if (!s || !s->frames()) return 0.0;
    const auto* animation = s->frames()->find(prefix + "_" + std::string(direction_base(index)));
    if (!animation || !(animation->fps > 0.0)) return 0.0;
    double frames = 0.0;
    // Durations are counted in frames: 1 + 1 + 2 at 8 fps last 4 / 8 = 0.5 seconds.
    for (const auto& frame : animation->frames) frames += frame.duration;
    return frames / animation->fps;
}

// --- the physics step ------------------------------------------------------------------------

void Monster::step(double delta) {
    // Written as !(delta > 0.0) so that a NaN is turned away too, which delta <= 0.0 would let
    // through.
    if (is_dead || !(delta > 0.0)) return;
    if (is_replica()) {
        follow_network(delta);
        return;
    }
    // With no player in the zone the authority freezes the monster: no movement, no cast lock
    // countdown, no records sent.
    if (!has_viewer()) return;
    if (_is_boss) boss_status_step(delta);

    Vec2 direction;
    bool walking = false;
    if (moving) {
        const Vec2 to_target = target_position - position();
        if (to_target.length() > ARRIVAL_DISTANCE) {
            // The length is above ARRIVAL_DISTANCE here, which keeps a zero length out of the
            // division.
            direction = to_target / to_target.length();
            walking = true;
        } else {
            moving = false;
        }
    }
    if (!walking) {
        set_velocity({});
        // Standing still wipes the time gathered so far, so separate short blockages do not add
        // up.
        stuck_check(false, 0.0, 0.0, delta);
    } else {
        const CharacterStats* s = stats();
        // The percentage is signed: 20 gives 1.2 and -30 gives 0.7; at -100 or below the factor
        // stops at 0, so a strong slow never reverses the walk.
        const double factor = s ? std::max(0.0, 1.0 + s->movement_speed_percent / 100.0) : 1.0;
        set_velocity(direction * (speed * factor));
        const Vec2 before = position();
        const double expected = velocity().length() * delta;
        move_and_slide(delta);
        // Clamped before the covered distance is measured, so a monster pushing against the map
        // limit counts as making no progress.
        if (engine::NodeTree* t = tree()) set_position(MapLimit::clamp_position(t, position(), current_zone));
        stuck_check(true, expected, (position() - before).length(), delta);
    }

    // During a cast lock the body may still move, but facing and animation are left alone, or walk
    // and idle would cut the cast animation short.
    if (_cast_lock > 0.0) {
        _cast_lock -= delta;
        broadcast_position(delta);
        return;
    }
    if (walking) {
        _facing = direction_index_of(direction, _facing);
        play("walk", _facing);
    } else {
        play("idle", _facing);
    }
    broadcast_position(delta);
}

// Gives up a walk that gets nowhere. A step is progress when it covers at least
// STUCK_PROGRESS_RATIO of the distance its speed allowed; one such step resets the clock, and
// STUCK_SECONDS without one clears moving. A speed of zero expects no distance and never counts as
// stuck.
void Monster::stuck_check(bool walking, double expected, double covered, double delta) {
    if (!walking || expected <= 0.0 || covered >= STUCK_PROGRESS_RATIO * expected) {
        _stuck_time = 0.0;
        return;
    }
    _stuck_time += delta;
    if (_stuck_time >= STUCK_SECONDS) {
        _stuck_time = 0.0;
        moving = false;
    }
}

void Monster::broadcast_position(double delta) {
    NetworkManager* nm = network();
    if (!nm || !nm->is_active() || !nm->is_state_authority()) return;
    _net_sync_timer -= delta;
    _net_far_timer -= delta;
    const bool changed = moving || _facing != _net_sent_dir;
    const bool still = !moving && (position() - _net_sent_pos).length() < STILL_DISTANCE;
    if (!changed && _net_sync_timer > 0.0) return;
    // The timer runs on below zero while nothing is sent, standing at NET_SYNC_INTERVAL - t after
    // t seconds. This test therefore holds a resting monster back until t reaches
    // NET_SYNC_IDLE_INTERVAL, without a second timer.
    if (!changed && still && _net_sync_timer > NET_SYNC_INTERVAL - NET_SYNC_IDLE_INTERVAL) return;
    _net_sync_timer = NET_SYNC_INTERVAL;
    // Peers beyond WAKE_RADIUS get a record only when this slower timer has run out, and it
    // restarts only when a send takes place.
    const bool far_due = _net_far_timer <= 0.0;
    if (far_due) _net_far_timer = NET_SYNC_IDLE_INTERVAL;
    _net_sent_moving = moving;
    _net_sent_dir = _facing;
    _net_sent_pos = position();

    engine::MultiplayerSession* session = nm->session();
    if (!session) return;
    const EntityVisibility& visibility = nm->visibility();
    // The gate's viewers already leave out peers that wait in a staged reveal.
    std::vector<int> near;
    std::vector<int> far;
    const int self = nm->own_peer_id();
    const double wake2 = WAKE_RADIUS * WAKE_RADIUS;
    for (int peer : visibility.zone_viewers(this)) {
        if (peer == self) continue;
        const auto* avatar = dynamic_cast<const engine::WorldNode*>(visibility.avatar_of(peer));
        // A peer whose avatar is not known is treated as near: better a record too many than a
        // monster that lags.
        if (!avatar || (avatar->position() - position()).length_squared() <= wake2)
            near.push_back(peer);
        else if (far_due)
            far.push_back(peer);
    }
    near.insert(near.end(), far.begin(), far.end());
    if (!near.empty())
        session->call_remote_many(near, this, "_network_sync", engine::compact_position(position()), _facing, moving);
}

void Monster::follow_network(double delta) {
    // Until a first record or snapshot arrives there is no target, and the replica stays where it
    // was built.
    if (!_net_target) return;
    const Vec2 to = *_net_target - position();
    // Each step closes a share of the gap, capped at the whole of it so that a long step cannot
    // overshoot: a gap of 40 with a share of 0.25 moves 10 and leaves 30. A gap above
    // NET_SNAP_DISTANCE is jumped.
    if (to.length() > NET_SNAP_DISTANCE)
        set_position(*_net_target);
    else
        set_position(position() + to * std::min(1.0, delta * NET_SMOOTHING));
}

void Monster::_network_sync(Vec2 pos, int dir_index, bool is_moving) {
    const engine::MultiplayerSession* session = engine::MultiplayerSession::of(this);
    // Peer 1 is the server; a record from a higher id, another client, is dropped. _boss_status is
    // stricter: it needs a session and exactly id 1.
    if ((session && session->sender_id() > 1) || !is_replica() || is_dead) return;
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || dir_index < 0 || dir_index > 7) return;
    // The first record places the replica at once; later ones only move the target, and
    // follow_network closes the gap.
    if (!_net_target) set_position(pos);
    _net_target = pos;
    _facing = dir_index;
    moving = is_moving;
    if (_cast_lock <= 0.0) play(is_moving ? "walk" : "idle", _facing);
}

void Monster::broadcast_spell_cast(int slot, Vec2 point) {
    NetworkManager* nm = network();
    if (!nm || !nm->is_active() || !nm->is_state_authority()) return;
    if (engine::MultiplayerSession* session = nm->session()) {
        // The own peer is left out below, as _network_cast does nothing on the authority.
        const std::vector<int> viewers = nm->visibility().zone_viewers(this);
        std::vector<int> others;
        for (int peer : viewers)
            if (peer != nm->own_peer_id()) others.push_back(peer);
        if (!others.empty()) session->call_remote_many(others, this, "_network_cast", slot, point);
    }
}

// The list belongs to the brain, so the pointer is good only while the AI child lives; null
// without one.
const std::vector<SpellRef>* Monster::caster_slots() const {
    const MonsterAI* brain = ai();
    return brain ? &brain->spells : nullptr;
}

void Monster::_network_cast(int spell_index, Vec2 target_pos) {
    const engine::MultiplayerSession* session = engine::MultiplayerSession::of(this);
    if ((session && session->sender_id() > 1) || !is_replica()) return;
    NetworkManager* nm = network();
    // The answer can be yes, no or absent; only a clear yes draws the cast.
    if (!nm || nm->visibility().drawn_here(current_zone) != std::optional<bool>(true)) return;
    // The caster checks the slot; a point it could not draw is no cast.
    if (PlayerSpellCaster* caster = PlayerSpellCaster::of(this); caster && target_pos.is_finite())
        caster->play_remote_cast(spell_index, target_pos);
}

// --- boss status ---------------------------------------------------------------------------

void Monster::boss_status_step(double delta) {
    _boss_status_timer -= delta;
    if (_boss_status_timer > 0.0) return;
    _boss_status_timer = BOSS_STATUS_INTERVAL;
    const MonsterAI* brain = ai();
    const bool engaged = brain && brain->is_fighting();
    CharacterStats* s = stats();
    // Out of a fight the list counts as empty, so the viewers drop the effects they still show.
    Variant effects = engaged && s ? s->build_effect_entries() : Variant::array();
    // Remaining times shrink at each look, so they are turned into end times, which stay put while
    // an effect merely runs: 5.0 s left at 10000 ms and 4.0 s left at 11000 ms both end at 15000.
    // Only a new, lost or renewed effect then counts as a change.
    const int64_t now = tree() ? tree()->clock().ticks_msec() : 0;
    std::map<std::string, int64_t> ends;
    for (const auto& entry : effects)
        if (entry.is_array() && entry.size() >= 2 && entry[0].is_string() && entry[1].is_number())
            ends[entry[0].get<std::string>()] =
                now + static_cast<int64_t>(std::llround(entry[1].get<double>() * 1000.0));
    // With equal sizes, finding each current name among the sent ones proves that both sets match.
    // BOSS_EFFECT_DRIFT_MSEC absorbs small differences in the computed end times.
    bool same = engaged == boss_engaged && ends.size() == _boss_sent_ends.size();
    for (auto it = ends.begin(); same && it != ends.end(); ++it) {
        auto sent = _boss_sent_ends.find(it->first);
        same = sent != _boss_sent_ends.end() && std::llabs(sent->second - it->second) <= BOSS_EFFECT_DRIFT_MSEC;
    }
    if (same) return;
    _boss_sent_ends = std::move(ends);
    // Must run before boss_engaged is overwritten, since only the change from idle to engaged
    // starts the fight's clock. Both fields are set ahead of the network check, so they hold
    // offline too.
    if (engaged && !boss_engaged) boss_engaged_msec = now;
    boss_engaged = engaged;
    NetworkManager* nm = network();
    if (!nm || !nm->is_active()) return;
    std::vector<int> others;
    for (int peer : nm->visibility().zone_viewers(this))
        if (peer != nm->own_peer_id()) others.push_back(peer);
    if (engine::MultiplayerSession* session = nm->session(); session && !others.empty())
        session->call_remote_many(others, this, "_boss_status", engaged, effects);
}

void Monster::_boss_status(bool engaged, const Variant& effects) {
    const engine::MultiplayerSession* session = engine::MultiplayerSession::of(this);
    if (!session || session->sender_id() != 1 || !is_replica()) return;
    apply_boss_status(engaged, effects.is_array() ? effects : Variant::array());
}

void Monster::apply_boss_status(bool engaged, const Variant& effects) {
    // Stamped with the local clock: on a replica this is when it learned of the fight, not the
    // server's time.
    if (engaged && !boss_engaged) boss_engaged_msec = tree() ? tree()->clock().ticks_msec() : 0;
    boss_engaged = engaged;
    if (CharacterStats* s = stats()) s->apply_mirror_buffs(effects);
}

// --- snapshot --------------------------------------------------------------------------------

Variant Monster::build_state_snapshot() const {
    // The keys must match those that apply_state_snapshot reads; it keeps the present value for
    // position, facing and vitals it cannot read.
    Variant out = Variant::object();
    out["name"] = name();
    out["pos"] = Variant::array({position().x, position().y});
    out["dir"] = _facing;
    out["moving"] = moving;
    if (CharacterStats* s = stats()) {
        out["vitality"] = s->vitality;
        out["max_vitality"] = s->effective_max_vitality();
        out["regen"] = s->vitality_regen;
        out["since_hit"] = s->time_since_hit();
        out["regen_delay"] = s->regen_delay;
        // The key is present only during a fight, and its presence alone tells the reader that the
        // boss is engaged.
        if (boss_engaged) out["boss_effects"] = s->build_effect_entries();
    }
    return out;
}

void Monster::apply_state_snapshot(const Variant& snapshot) {
    NetworkManager* nm = network();
    if (!nm || nm->is_state_authority() || is_dead || !snapshot.is_object()) return;
    Vec2 pos = position();
    if (auto p = snapshot.find("pos"); p != snapshot.end() && p->is_array()) {
        const Vec2 read = engine::variant_to_vec2(*p, {NAN, NAN});
        if (std::isfinite(read.x) && std::isfinite(read.y)) pos = read;
    }
    double dir = _facing;
    // The range is tested before the cast to int, so no value that int cannot hold is converted;
    // 7.9 passes and is cut to 7.
    if (!read_number(snapshot, "dir", dir) || dir < 0 || dir >= 8) dir = _facing;
    bool walking = false;
    if (auto m = snapshot.find("moving"); m != snapshot.end() && m->is_boolean()) walking = m->get<bool>();
    // A catch-up record: the replica jumps into place.
    set_position(pos);
    // The target moves along with the body, or follow_network would pull it back toward an older
    // record.
    _net_target = pos;
    _facing = static_cast<int>(dir);
    moving = walking;
    CharacterStats* s = stats();
    if (!s) return;
    double since = 0.0;
    if (read_number(snapshot, "since_hit", since) && since >= 0) s->set_time_since_hit(since);
    double delay = 0.0;
    if (read_number(snapshot, "regen_delay", delay) && delay >= 0) s->regen_delay = delay;
    // Preset with the present values, so a snapshot that carries only some of the three leaves the
    // others as they are.
    double max_vitality = s->effective_max_vitality();
    double vitality = s->vitality;
    double regen = s->vitality_regen;
    read_number(snapshot, "max_vitality", max_vitality);
    read_number(snapshot, "vitality", vitality);
    read_number(snapshot, "regen", regen);
    s->apply_scaled_vitals(max_vitality, vitality, regen);
    if (auto effects = snapshot.find("boss_effects"); effects != snapshot.end() && effects->is_array())
        apply_boss_status(true, *effects);
}

// --- life and death ----------------------------------------------------------------------------

void Monster::refresh_visibility() {
    NetworkManager* nm = network();
    // No answer from the gate leaves the node as it is. A hidden corpse stays hidden even where
    // its zone is drawn.
    if (auto shown = nm ? nm->visibility().drawn_here(current_zone) : std::nullopt)
        set_visible(*shown && !_corpse_hidden);
}

void Monster::on_enter_tree() {
    engine::CharacterBody::on_enter_tree();
    if (CharacterStats* s = stats()) {
        s->died.connect(this, [this] { on_died(); });
        // The rows of its kind, once: a summon's emptied table stays empty.
        if (!_loot_given && s->loot_table.empty()) {
            std::vector<std::string> warnings;
            for (const auto& row : loot)
                if (auto entry = LootEntry::from_variant(row, {}, engine::ResourceCache::shared(), warnings))
                    s->loot_table.push_back(std::move(entry));
        }
        _loot_given = true;
    }
    // Whatever built this body (a spawner, a summon, a replica), its brain's slots cast.
    if (MonsterAI* brain = ai()) brain->equip_caster();
    // Worked out once per entry, so step tests a flag instead of searching the name table each
    // time.
    _is_boss = !boss_display_name().empty();
    if (_is_boss) add_to_group(BOSS_GROUP);
    // is_dead is also a registered field, so a body can enter the tree already dead; it must not
    // start stepping.
    set_fixed_update_enabled(!is_dead);
    refresh_visibility();
    // A client's copy starts from the spawn payload; its live state comes from the server.
    if (NetworkManager* nm = network()) nm->visibility().want_monster_state(this);
}

void Monster::on_died() {
    // Runs once even if `died` reaches it again, as it could after the body has entered the tree a
    // second time.
    if (_death_started) return;
    _death_started = true;
    is_dead = true;
    moving = false;
    set_velocity({});
    set_fixed_update_enabled(false);
    // The brain is stopped as well, or it could go on giving orders to a dead body.
    if (MonsterAI* brain = ai()) {
        brain->set_update_enabled(false);
        brain->set_fixed_update_enabled(false);
    }
    engine::AnimatedSpriteNode* s = sprite();
    const std::string death = "death_" + std::string(direction_base(_facing));
    if (s && s->frames() && s->frames()->has_animation(death)) {
        // Connected before the animation starts, so its end cannot be missed; without a death
        // animation finish_death runs at once.
        s->animation_finished.connect(this, [this] { finish_death(); });
        set_animation("death", _facing);
        return;
    }
    finish_death();
}

void Monster::finish_death() {
    if (is_queued_for_deletion()) return;
    if (is_replica()) {
        // The signal stays connected and may call again; without this test a second call would add
        // another timer.
        if (_corpse_hidden) return;
        // Hides the corpse and takes it out of collisions while it waits for removal. The flag
        // also stops refresh_visibility from showing it again, and the timer frees the node if
        // nothing else has done so within CLIENT_CORPSE_FALLBACK.
        _corpse_hidden = true;
        set_visible(false);
        set_collision_layer(0);
        set_collision_mask(0);
        auto* fallback = add_child(std::make_unique<engine::Timer>());
        fallback->set_one_shot(true);
        fallback->set_wait_time(CLIENT_CORPSE_FALLBACK);
        fallback->timeout.connect(this, [this] { delete_later(); });
        fallback->start();
        return;
    }
    // Freed at the end of the frame: the rewards and every other listener of `died` run first.
    delete_later();
}

// --- tables --------------------------------------------------------------------------------------

const engine::RemoteMethodTable& Monster::remote_methods() const {
    using engine::Delivery;
    using engine::RemoteAccess;
    // Built at the first call and shared by all monsters. Positions may be lost, as the next one
    // replaces them, but must not arrive out of order; a cast or a status change is sent once, so
    // it has to arrive.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<Monster>()
            .add("_network_sync", &Monster::_network_sync, RemoteAccess::server_only, Delivery::unreliable_ordered)
            .add("_boss_status", &Monster::_boss_status, RemoteAccess::server_only, Delivery::reliable)
            .add("_network_cast", &Monster::_network_cast, RemoteAccess::server_only, Delivery::reliable);
    return table;
}

void Monster::register_class(engine::ClassRegistry& registry) {
    // clang-format off
    registry.add_class<Monster>("Monster", "CharacterBody")
        .field("family", [](const Monster& m) { return m.family; }, [](Monster& m, std::string v) { m.family = std::move(v); })
        .field("speed", [](const Monster& m) { return m.speed; },
               [](Monster& m, double v) { if (std::isfinite(v) && v >= 0.0) m.speed = v; })
        .field("current_zone", [](const Monster& m) { return m.current_zone; },
               [](Monster& m, std::string v) { m.current_zone = std::move(v); })
        .field("is_dead", [](const Monster& m) { return m.is_dead; }, [](Monster& m, bool v) { m.is_dead = v; })
        .field("boss_title", [](const Monster& m) { return m.boss_title; },
               [](Monster& m, std::string v, std::string& error) {
                   // The size counts bytes and not letters: "é" takes two in UTF-8, so an accented
                   // title reaches 64 sooner.
                   if (v.size() > 64) {
                       error = "nom de boss trop long";
                       return false;
                   }
                   m.boss_title = std::move(v);
                   return true;
               })
        .field("loot", [](const Monster& m) { return m.loot; },
               [](Monster& m, Variant v, std::string& error) {
                   if (!v.is_array()) {
                       error = "liste de butin attendue";
                       return false;
                   }
                   // Only the list itself is checked here; its rows are turned into loot entries
                   // when the body enters the tree.
                   m.loot = std::move(v);
                   return true;
               })
        .field("anim_offsets",
               [](const Monster& m) {
                   Variant out = Variant::object();
                   for (const auto& [k, v] : m.anim_offsets) out[k] = Variant::array({v.x, v.y});
                   return out;
               },
               [](Monster& m, Variant v, std::string& error) {
                   if (!v.is_object()) {
                       error = "table d'animations attendue";
                       return false;
                   }
                   // The new table replaces the old one entirely. An entry that is not a finite
                   // pair is dropped and the rest are kept, so only a value that is no object at
                   // all is an error.
                   m.anim_offsets.clear();
                   for (const auto& [k, p] : v.items()) {
                       const Vec2 o = engine::variant_to_vec2(p, {NAN, NAN});
                       if (std::isfinite(o.x) && std::isfinite(o.y)) m.anim_offsets[k] = o;
                   }
                   return true;
               });
    // clang-format on
}

}  // namespace velmora::game
