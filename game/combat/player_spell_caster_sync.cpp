// PlayerSpellCaster: traps and auras, and the replay of casts on the peers that see the
// caster (the server's messages and their receivers).
#include "game/combat/player_spell_caster.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/aura.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/effect_opacity.hpp"
#include "game/combat/trap.hpp"
#include "game/data/passive_system.hpp"

namespace velmora::game {

namespace {

constexpr std::string_view SPELL_FOLDER = "Spells/";

// Decides whether a projectile spell is replayed as flying missiles. Of the other types, a
// projectile spell only shows its effect at the aimed point.
bool carries_effect(const SpellData& spell) {
    return spell.spell_type == SpellType::DAMAGE || spell.spell_type == SpellType::HEAL || spell.is_stat_spell();
}

// The packaged form of a spell path as messages carry it ("Spells/..."), or "" when it lies
// outside the spell folder or climbs out of it.
std::string packaged_spell_path(std::string_view path) {
    constexpr std::string_view SCHEME = "data://";
    if (path.starts_with(SCHEME)) path.remove_prefix(SCHEME.size());
    // Any ".." refuses the path, even inside a file name, so "Spells/a..b" gives "" as well.
    if (!path.starts_with(SPELL_FOLDER) || path.find("..") != std::string_view::npos || path.size() > 256) return {};
    return std::string(path);
}

// Positions travel as a plain array of two numbers, x then y.
engine::Variant vec(engine::Vec2 v) { return engine::Variant::array({v.x, v.y}); }

}  // namespace

// --- replay messages (server side) ----------------------------------------------------------------

engine::Vec2 PlayerSpellCaster::area_stats() const {
    // Two stats packed as one vector, x the area size percent and y the range bonus.
    // accept_area_stats unpacks them in this order, so both must change together.
    CharacterStats* stats = unit_stats();
    return stats ? engine::Vec2{stats->aoe_size_percent, stats->spell_range_bonus} : engine::Vec2{};
}

// Sends one receiver call to the peers that see the caster. Offline or away from the authority it
// does nothing, so callers need no check of their own.
void PlayerSpellCaster::send_replay(std::string_view method, const engine::Variant& args) {
    CastWorld* w = world();
    if (!w || !w->online() || !w->is_authority()) return;
    std::vector<int> peers = w->viewers(unit());
    // The peer that asked for the cast has already played it. Only this message skips it; traps
    // and auras still reach it.
    if (method == "_network_cast") std::erase(peers, w->sender_id());
    if (peers.empty()) return;
    if (auto* session = engine::MultiplayerSession::of(this)) session->call_remote_variant(&peers, this, method, args);
}

// Brings one peer up to date with the traps and auras still standing, through the same messages as
// a fresh placement. Peer ids of 1 and below are refused. Spells without a resource path are left
// out, as the receiver has only the path to load them by.
void PlayerSpellCaster::replay_live_to(int peer) {
    CastWorld* w = world();
    auto* session = engine::MultiplayerSession::of(this);
    if (!w || !session || !w->online() || !w->is_authority() || peer <= 1) return;
    const std::vector<int> one{peer};
    for (Trap* trap : active_traps())
        if (!trap->spell->resource_path.empty())
            session->call_remote_variant(&one, this, "_network_trap_placed",
                                         engine::Variant::array({trap->trap_id, trap->spell->resource_path,
                                                                 vec(trap->global_position()), trap->zone}));
    // An ended aura can leave its entry in the map, hence the valid() test. The passive id goes
    // along so that the receiver can rebuild the same variant of the spell.
    for (const auto& [path, aura] : _auras)
        if (aura.valid() && !path.empty())
            session->call_remote_variant(&one, this, "_network_aura",
                                         engine::Variant::array({path, aura->spell->class_passive_id}));
}

// --- traps ---------------------------------------------------------------------------------------------

engine::Node* PlayerSpellCaster::make_trap(const SpellRef& spell, engine::Vec2 point, int64_t id,
                                           const std::string& zone, bool visual_only) {
    // Builds both kinds of trap: the acting one for place_trap and the display copy for
    // _network_trap_placed. Null when there is no body or no parent to hold effects, and both
    // callers stop on it.
    CasterBody* b = body();
    engine::Node* parent = b ? b->effect_parent() : nullptr;
    if (!parent) return nullptr;
    auto* trap = parent->add_child(std::make_unique<Trap>());
    trap->set_global_position(point);
    trap->setup(spell, unit(), this, id, zone, visual_only);
    if (world()->shows_effects() && !spell->trap_mark_scene.empty())
        if (auto mark = engine::SceneFile::build_path(spell->trap_mark_scene)) trap->add_child(std::move(mark));
    EffectOpacity::apply(trap, unit());
    // Drawn beneath the units.
    engine::NodeRef<Trap> ref(trap);
    // By the time this runs the trap may be gone or detached, so it is reached through a NodeRef
    // and its parent is tested again.
    tree()->call_deferred([ref] {
        if (Trap* t = ref.get(); t && t->get_parent()) t->get_parent()->move_child(t, 0);
    });
    return trap;
}

std::vector<Trap*> PlayerSpellCaster::active_traps() const {
    std::vector<Trap*> out;
    // Dead references are skipped here but stay in the list; place_trap and remove_trap clear
    // them.
    for (const auto& ref : _traps)
        if (ref.valid()) out.push_back(ref.get());
    return out;
}

void PlayerSpellCaster::place_trap(const SpellRef& spell, engine::Vec2 point) {
    if (!spell || !body()) return;
    const std::string zone = unit_zone();
    // The clamped point serves both the trap and its message, so the copies stand exactly where
    // the real one does.
    const engine::Vec2 at = world()->clamp_to_limit(zone, point);
    // Must come before the cap loop. Dead entries would count as active traps, and a dead one at
    // the front would hand remove_trap a null, which returns without erasing anything: the loop
    // would never end.
    std::erase_if(_traps, [](const engine::NodeRef<Trap>& t) { return !t.valid(); });
    while (static_cast<int>(_traps.size()) >= MAX_ACTIVE_TRAPS) remove_trap(_traps.front().get(), false);
    // The id names this trap in later messages, so it grows with each placement and is not reused
    // after a removal.
    auto* trap = static_cast<Trap*>(make_trap(spell, at, ++_trap_seq, zone, false));
    if (!trap) return;
    _traps.emplace_back(trap);
    // Bound to the trap; the caster may be gone by then.
    engine::NodeRef<PlayerSpellCaster> self(this);
    // A negative lifetime counts as 0. Expiry goes through remove_trap as not triggered: viewers
    // are told, but no effect plays.
    tree()->create_timer(std::max(0.0, spell->trap_lifetime))->timeout.connect(trap, [self, trap] {
        if (self.valid())
            self->remove_trap(trap, false);
        else
            trap->delete_later();
    });
    if (!spell->resource_path.empty())
        send_replay("_network_trap_placed",
                    engine::Variant::array({trap->trap_id, spell->resource_path, vec(at), zone}));
}

void PlayerSpellCaster::trigger_trap(Trap* trap) {
    if (!trap || trap->visual_only) return;
    // Spell and position are taken first, so the rest of the method no longer needs the trap.
    const SpellRef spell = trap->spell;
    const engine::Vec2 at = trap->global_position();
    // Removed before its effects run: first_on_path passes over traps queued for deletion, so a
    // move caused by the damage cannot meet this one again.
    remove_trap(trap, true);
    if (!spell) return;
    // A spell of another type has no effect of its own here; only its also-casts are resolved.
    if (spell->spell_type == SpellType::DAMAGE)
        damage_run(spell, at);
    else if (spell->spell_type == SpellType::DEBUFF)
        group_buff(spell, at, !unit_is_enemy());
    resolve_also_casts(spell, at);
}

void PlayerSpellCaster::remove_trap(Trap* trap, bool triggered) {
    if (!trap) return;
    // Erased even when the trap is already on its way out, since the cap loop in place_trap relies
    // on the list getting shorter with each call.
    std::erase_if(_traps, [trap](const engine::NodeRef<Trap>& t) { return !t.valid() || t.get() == trap; });
    // A second removal stops here, so the effect and the message go out once per trap.
    if (trap->is_queued_for_deletion()) return;
    if (triggered) spawn_effect(trap->spell, trap->global_position());
    // Sent whether or not a viewer ever had this trap; a receiver ignores ids it does not know.
    send_replay("_network_trap_gone", engine::Variant::array({trap->trap_id, triggered}));
    trap->delete_later();
}

// Finds the trap a unit meets first when moving from one point to the other, or null. Order is by
// closest approach along the path, not by where the unit enters the trigger circle.
Trap* PlayerSpellCaster::first_on_path(engine::NodeTree* tree, engine::Node* unit, engine::Vec2 from, engine::Vec2 to) {
    if (!tree || !unit) return nullptr;
    CastWorld* w = CastWorld::of(unit);
    const bool online = w && w->online();
    const std::string zone = CastWorld::zone_of(unit);
    const engine::Vec2 path = to - from;
    const double length2 = path.length_squared();
    Trap* best = nullptr;
    // Above the largest possible t of 1, so the first trap in reach is always taken.
    double best_t = 2.0;
    for (engine::Node* node : tree->nodes_in_group(Trap::GROUP)) {
        auto* trap = dynamic_cast<Trap*>(node);
        // The caster and the spell are both read below, so a trap that has lost either is passed
        // over.
        if (!trap || trap->is_queued_for_deletion() || !trap->is_armed() || !trap->caster.valid() || !trap->spell)
            continue;
        // A trap laid by an enemy reacts to allies, and one laid by anyone else to enemies.
        const bool foe_of_caster =
            trap->caster->is_in_group("enemies") ? unit->is_in_group("allies") : unit->is_in_group("enemies");
        if (!foe_of_caster || (online && trap->zone != zone)) continue;
        const engine::Vec2 at = trap->global_position();
        // Share of the path at which the unit is nearest the trap. From (0,0) to (100,0) with a
        // trap at (40,10), t is 4000 / 10000 = 0.4 and the nearest point (40,0), 10 away: a
        // trigger radius of 10 or more is met. A unit that hardly moves is tested at its start,
        // which also avoids a division by zero.
        const double t = length2 > 0.001 ? std::clamp((at - from).dot(path) / length2, 0.0, 1.0) : 0.0;
        if (at.distance_to(from + path * t) > trap->spell->trap_trigger_radius) continue;
        // On a tie the trap visited first is kept.
        if (t < best_t) {
            best_t = t;
            best = trap;
        }
    }
    return best;
}

// --- auras -------------------------------------------------------------------------------------------

Aura* PlayerSpellCaster::aura_for(const std::string& spell_path) const {
    // Null for a path never cast and also for an aura that has since ended.
    auto it = _auras.find(spell_path);
    return it == _auras.end() ? nullptr : it->second.get();
}

// Keeps one aura per spell path: a recast deletes the running one and starts afresh with the full
// duration. With a duration of 0 or less no timer is set, and the aura stays until something else
// removes it.
void PlayerSpellCaster::start_aura(const SpellRef& spell, bool visual_only) {
    CasterBody* b = body();
    engine::Node* parent = b ? b->effect_parent() : nullptr;
    if (!spell || !parent) return;
    const std::string& path = spell->resource_path;
    if (Aura* old = aura_for(path)) old->delete_later();
    auto* aura = parent->add_child(std::make_unique<Aura>());
    // Away from the authority an aura is display only, whatever the caller asked for.
    aura->setup(spell, unit(), this, visual_only || !world()->is_authority());
    if (world()->shows_effects() && !spell->effect_scene.empty()) {
        if (auto built = engine::SceneFile::build_path(spell->effect_scene)) {
            if (auto* look = dynamic_cast<engine::WorldNode*>(built.get())) {
                // Multiplies the scene's own scale once, at the start: a scale of 1.5 and a factor
                // of 1.2 give 1.8. Later stat changes do not resize it here.
                const double k = SpellData::aoe_size_factor(unit_stats());
                look->set_scale(look->scale() * k);
            }
            aura->add_child(std::move(built));
        }
    }
    EffectOpacity::apply(aura, unit());
    _auras[path] = aura;
    // Bound to this very aura: a recast's fresh aura is never cut short by the old timer.
    if (spell->duration > 0.0)
        tree()->create_timer(spell->duration)->timeout.connect(aura, [aura] { aura->delete_later(); });
}

// --- receivers (clients) ------------------------------------------------------------------------------

bool PlayerSpellCaster::accepts_replay() const {
    // Receivers act only on a remote client, so the same call does nothing on the server or
    // offline.
    CastWorld* w = world();
    return w && w->is_remote_client();
}

void PlayerSpellCaster::accept_area_stats(engine::Vec2 area) {
    CharacterStats* stats = unit_stats();
    CastWorld* w = world();
    // The local player keeps its own stats; only casters seen from outside take the server's
    // values.
    if (!stats || !w || !area.is_finite() || unit() == w->local_player()) return;
    // Bounds what a message can set: 5000 percent is stored as 1000.
    stats->aoe_size_percent = std::clamp(area.x, -1000.0, 1000.0);
    stats->spell_range_bonus = std::clamp(area.y, -10000.0, 10000.0);
}

// Turns a path from a message into a spell, or null when the path is refused or nothing loads. A
// passive id over 64 characters is ignored and the plain spell returned.
SpellRef PlayerSpellCaster::load_replayed(const std::string& spell_path, const std::string& passive_id) const {
    const std::string path = packaged_spell_path(spell_path);
    if (path.empty()) return nullptr;
    SpellRef spell = SpellData::load(path);
    if (spell && !passive_id.empty() && passive_id.size() <= 64) spell = PassiveSystem::variant(spell, passive_id);
    return spell;
}

void PlayerSpellCaster::_network_cast(int64_t spell_index, engine::Vec2 target_pos, engine::Vec2 area,
                                      const std::string& passive_id) {
    if (!accepts_replay()) return;
    CastWorld* w = world();
    // The owner predicted its own cast.
    if (unit() == w->local_player()) return;
    // Taken before the zone test, so the stats are stored even while the caster is in another
    // zone.
    accept_area_stats(area);
    if (unit_zone() != w->local_zone()) return;
    // Compared in 64 bits before the cast to int, which could otherwise turn a huge index into a
    // valid one.
    if (spell_index < 0 || spell_index >= static_cast<int64_t>(slots().size())) return;
    play_remote_cast(static_cast<int>(spell_index), target_pos, passive_id.size() <= 64 ? passive_id : std::string());
}

void PlayerSpellCaster::_network_echo(const std::string& spell_path, const std::string& passive_id,
                                      engine::Vec2 target_pos, engine::Vec2 area) {
    // There is no local player test as in _network_cast: an echo is shown to the caster's owner
    // too.
    if (!accepts_replay()) return;
    accept_area_stats(area);
    // The same zone test as casts: a caster that moved on echoes nowhere here.
    if (unit_zone() != world()->local_zone()) return;
    if (SpellRef spell = load_replayed(spell_path, passive_id)) play_remote_echo(spell, target_pos);
}

void PlayerSpellCaster::_network_tirage(const std::string& spell_path, const std::vector<int64_t>& faces,
                                        engine::Vec2 target_pos, engine::Vec2 area) {
    if (!accepts_replay()) return;
    accept_area_stats(area);
    if (unit_zone() != world()->local_zone()) return;
    SpellRef spell = load_replayed(spell_path, {});
    if (!spell || spell->tirage.empty() || faces.empty() || faces.size() > SpellData::MAX_REELS) return;
    // One bad index drops the whole draw, because play_remote_tirage indexes the faces unchecked.
    // With three faces, {0, 2} plays and {0, 3} shows nothing.
    for (int64_t face : faces)
        if (face < 0 || face >= static_cast<int64_t>(spell->tirage.size())) return;
    play_remote_tirage(spell, faces, target_pos);
}

void PlayerSpellCaster::_network_trap_placed(int64_t id, const std::string& spell_path, engine::Vec2 pos,
                                             const std::string& zone) {
    // Tests the trap's zone and not the caster's, who may have walked on since placing it.
    if (!accepts_replay() || zone != world()->local_zone()) return;
    SpellRef spell = load_replayed(spell_path, {});
    if (!spell) return;
    // An id may arrive twice, for example through replay_live_to; the new copy replaces the old.
    if (auto it = _visual_traps.find(id); it != _visual_traps.end() && it->second.valid()) it->second->delete_later();
    auto* trap = static_cast<Trap*>(make_trap(spell, pos, id, zone, true));
    if (!trap) return;
    _visual_traps[id] = trap;
    engine::NodeRef<PlayerSpellCaster> self(this);
    // Clears a copy that no message removed. The 2 extra seconds let _network_trap_gone arrive
    // first: a lifetime of 10 gives 12. The count starts on arrival, as the message carries no
    // time left.
    tree()->create_timer(std::max(0.0, spell->trap_lifetime) + 2.0)->timeout.connect(trap, [self, trap, id] {
        if (self.valid()) self->_visual_traps.erase(id);
        trap->delete_later();
    });
}

void PlayerSpellCaster::_network_trap_gone(int64_t id, bool triggered) {
    if (!accepts_replay()) return;
    auto it = _visual_traps.find(id);
    if (it == _visual_traps.end()) return;
    // Read before the erase, which makes the iterator invalid. It is null when the copy has
    // already gone, and then only the entry is dropped.
    Trap* trap = it->second.get();
    _visual_traps.erase(it);
    if (!trap) return;
    if (triggered) spawn_effect(trap->spell, trap->global_position());
    trap->delete_later();
}

void PlayerSpellCaster::_network_aura(const std::string& spell_path, const std::string& passive_id) {
    if (!accepts_replay() || unit_zone() != world()->local_zone()) return;
    // An aura already running for the same resource path is replaced, so repeated messages do not
    // stack.
    if (SpellRef spell = load_replayed(spell_path, passive_id)) start_aura(spell, true);
}

// --- replay ------------------------------------------------------------------------------------------------

void PlayerSpellCaster::play_remote_cast(int slot, engine::Vec2 target_pos, const std::string& passive_id) {
    const std::vector<SpellRef>& list = slots();
    if (slot < 0 || slot >= static_cast<int>(list.size()) || !list[slot] || !body()) return;
    SpellRef spell = list[slot];
    if (!passive_id.empty()) spell = PassiveSystem::variant(spell, passive_id);
    if (!spell) return;
    pose_cast(*spell, target_pos, false);
    // Such an effect shows with the pose, before the cast time. The flag is handed on so that
    // remote_resolution does not show it a second time.
    const bool early = spell->effect_starts_at_cast && spell->delivery_mode == DeliveryMode::INSTANT;
    if (early) spawn_effect(spell, target_pos);
    // Marks this replay as the newest. If a second cast starts during the first one's lock, the
    // first task wakes with an old token and leaves the lock alone.
    const int64_t token = ++_remote_cast_token;
    const double lock = body()->cast_lock_timer();
    if (lock > 0.0) engine::start_task(this, end_cast_lock(lock, token));
    engine::start_task(this, run_replay(spell, target_pos, early));
}

engine::Task PlayerSpellCaster::end_cast_lock(double seconds, int64_t token) {
    co_await engine::wait_seconds(seconds);
    // A newer replay owns the pose now.
    if (token == _remote_cast_token && body()) body()->set_cast_lock_timer(0.0);
}

// The spell is held by value because the coroutine outlives the call that started it; a reference
// could dangle after the wait.
engine::Task PlayerSpellCaster::run_replay(SpellRef spell, engine::Vec2 point, bool effect_shown) {
    if (spell->cast_time > 0.0) co_await engine::wait_seconds(spell->cast_time);
    // The body may have gone during the cast time.
    if (body()) remote_resolution(spell, point, effect_shown);
}

void PlayerSpellCaster::remote_resolution(const SpellRef& spell, engine::Vec2 point, bool effect_shown) {
    switch (spell->delivery_mode) {
        // The trap comes with _network_trap_placed, which brings the id needed to remove it.
        case DeliveryMode::TRAP: return;
        case DeliveryMode::AURA:
            // The server's aura message shows it to late arrivals; a replayed cast shows it now.
            start_aura(spell, true);
            return;
        case DeliveryMode::PROJECTILE:
            // Flying missiles replace the effect at the point, and the passive extra casts are not
            // shown in this case.
            if (carries_effect(*spell)) {
                launch_visual_projectiles(spell, point);
                return;
            }
            break;
        case DeliveryMode::INSTANT: break;
    }
    if (!effect_shown) spawn_effect(spell, point);
    // Shown even when the main effect has already played at the start of the cast.
    for (const SpellRef& extra : spell->passive_extra_casts) spawn_effect(extra, point);
}

void PlayerSpellCaster::play_remote_echo(const SpellRef& spell, engine::Vec2 target_pos) {
    if (spell && body()) remote_resolution(spell, target_pos, false);
}

void PlayerSpellCaster::play_remote_tirage(const SpellRef& spell, const std::vector<int64_t>& faces,
                                           engine::Vec2 target_pos) {
    if (!spell || !body()) return;
    // Narrowing loses nothing, as _network_tirage has checked each index against the face list.
    // The label gets all the reels, repeats included.
    std::vector<int32_t> reels(faces.begin(), faces.end());
    floating_label.emit(draw_label(*spell, reels), DRAW_LABEL_COLOR);
    std::vector<int64_t> shown;
    for (int64_t index : faces) {
        // A face drawn twice shows its effect once: {2, 2, 0} plays face 2, then face 0.
        if (std::find(shown.begin(), shown.end(), index) != shown.end()) continue;
        shown.push_back(index);
        const SpellRef& face = spell->tirage[static_cast<size_t>(index)];
        if (!face) continue;
        // A face that hurts its own caster is shown on the caster, any other at the target.
        const engine::Vec2 at = face->self_damage_percent > 0.0 ? unit_position() : target_pos;
        if (face->delivery_mode == DeliveryMode::PROJECTILE && carries_effect(*face))
            launch_visual_projectiles(face, at);
        else
            spawn_effect(face, at);
        for (const SpellRef& extra : face->also_cast)
            if (extra) spawn_effect(extra, at);
    }
}

}  // namespace velmora::game
