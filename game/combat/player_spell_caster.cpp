// PlayerSpellCaster: slots, cooldowns, the checks of a cast order and of a reported cast, the
// start of a cast on the authority and its prediction on the owner's client.
#include "game/combat/player_spell_caster.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/visibility_gate.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/combat/aura.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/casting_classes.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/trap.hpp"
#include "game/data/item_data.hpp"
#include "game/data/passive_system.hpp"
#include "game/net/entity_visibility.hpp"

namespace velmora::game {

namespace {

constexpr std::string_view ZONE_GATE_NODE = EntityVisibility::ZONE_VISIBILITY_NODE;

// Spells delivered this way do not get their effect at cast start, even when effect_starts_at_cast
// is set; both try_cast and server_cast ask here.
bool is_area_delivery(DeliveryMode mode) {
    return mode == DeliveryMode::PROJECTILE || mode == DeliveryMode::AURA || mode == DeliveryMode::TRAP;
}

}  // namespace

PlayerSpellCaster::PlayerSpellCaster() : engine::Node(std::string(NODE_NAME)) { set_update_enabled(true); }

PlayerSpellCaster::~PlayerSpellCaster() = default;

PlayerSpellCaster* PlayerSpellCaster::of(engine::Node* unit) {
    if (!unit) return nullptr;
    if (auto* self = dynamic_cast<PlayerSpellCaster*>(unit)) return self;
    return dynamic_cast<PlayerSpellCaster*>(unit->find_child(NODE_NAME));
}

CasterBody* PlayerSpellCaster::body() const { return CasterBody::of(get_parent()); }

const std::vector<SpellRef>& PlayerSpellCaster::slots() const {
    const CasterBody* b = body();
    const std::vector<SpellRef>* kept = b ? b->caster_slots() : nullptr;
    return kept ? *kept : spells;
}

CharacterStats* PlayerSpellCaster::unit_stats() const {
    CasterBody* b = body();
    return b ? b->caster_stats() : nullptr;
}

bool PlayerSpellCaster::unit_is_enemy() const {
    CasterBody* b = body();
    return b && b->caster_is_enemy();
}

CastWorld* PlayerSpellCaster::world() const { return CastWorld::of(this); }

engine::Vec2 PlayerSpellCaster::unit_position() const {
    CasterBody* b = body();
    return b ? b->caster_position() : engine::Vec2{};
}

std::string PlayerSpellCaster::unit_zone() const {
    CasterBody* b = body();
    return b ? b->caster_zone() : std::string();
}

void PlayerSpellCaster::on_enter_tree() {
    // Made now so that the first cast does not add a node to the root mid-frame.
    world();
    // Effect scenes name these classes; a tree built without the game assembly has them too.
    engine::ClassRegistry& registry = engine::ClassRegistry::shared();
    if (!registry.has("SpellEffect")) CastingClasses::register_into(registry);
}

void PlayerSpellCaster::on_ready() {
    // A peer that comes to see the unit after its traps and auras were made gets them now.
    engine::Node* parent = get_parent();
    // The gate has to be a child of the unit already when this runs; otherwise nothing is
    // connected and later viewers trigger no replay of live traps and auras from here.
    auto* gate = parent ? dynamic_cast<engine::VisibilityGate*>(parent->find_child(ZONE_GATE_NODE)) : nullptr;
    if (gate) gate->opened_for.connect(this, [this](int peer) { replay_live_to(peer); });
}

// Finished timers stay in the map at 0 instead of being erased, which is why can_change_spells
// tests each value and not whether the map is empty.
void PlayerSpellCaster::update(double delta) {
    for (auto& [slot, left] : _cooldown_timers) left = std::max(0.0, left - delta);
}

double PlayerSpellCaster::cooldown_left(int slot) const {
    auto it = _cooldown_timers.find(slot);
    return it == _cooldown_timers.end() ? 0.0 : it->second;
}

void PlayerSpellCaster::set_cooldown(int slot, double seconds) {
    // An infinite value would never count down and would lock the slot for good, so anything not
    // finite becomes 0.
    _cooldown_timers[slot] = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
}

bool PlayerSpellCaster::is_ultimate_slot(int slot) const {
    CasterBody* b = body();
    return slot == ULTIMATE_INDEX && b && b->has_ultimate();
}

SpellRef PlayerSpellCaster::spell_at(int slot) const {
    const std::vector<SpellRef>& list = slots();
    if (slot < 0 || slot >= static_cast<int>(list.size()) || !list[slot]) return nullptr;
    return effective(list[slot]);
}

SpellRef PlayerSpellCaster::effective(const SpellRef& spell) const {
    CasterBody* b = body();
    if (!spell || !b) return spell;
    const std::vector<std::string> chosen = b->caster_passives();
    if (chosen.empty()) return spell;
    // Each id is closed by a newline so that the list a, b and the single id ab get different
    // keys. The order of the ids counts too: b, a makes a second cached variant.
    std::string key;
    for (const std::string& id : chosen) key += id + '\n';
    auto& cached = _variants[{spell.get(), key}];
    if (!cached) cached = PassiveSystem::effective_spell(spell, chosen);
    // When no variant could be made the base spell is returned, and the next call tries again
    // because the cached entry is still null.
    return cached ? cached : spell;
}

bool PlayerSpellCaster::can_change_spells() const {
    for (const auto& [slot, left] : _cooldown_timers)
        if (left > 0.0) return false;
    CharacterStats* stats = unit_stats();
    return stats && stats->vitality >= stats->effective_max_vitality() && stats->mana >= stats->effective_max_mana();
}

engine::Vec2 PlayerSpellCaster::clamp_to_reach(const SpellData& spell, engine::Vec2 point) const {
    const engine::Vec2 origin = unit_position();
    const double reach = std::max(0.0, spell.range_for(unit_stats()));
    const engine::Vec2 offset = point - origin;
    const double distance = offset.length();
    // Written as a negation so that a NaN distance also returns here. Past this line distance is
    // above reach, which is at least 0, so the division cannot be by zero. With a reach of 300, a
    // point 500 away on the x axis comes back 300 away.
    if (!(distance > reach)) return point;
    return origin + offset / distance * reach;
}

double PlayerSpellCaster::cooldown_for(const SpellData& spell) const {
    CharacterStats* stats = unit_stats();
    const double reduction =
        stats ? ItemData::capped_stat("cooldown_reduction_percent", stats->cooldown_reduction_percent) : 0.0;
    // The reduction is held to 50 percent here whatever capped_stat allows: a 10 s cooldown
    // becomes 7 s at 30 percent and never falls under 5 s.
    const double cooldown = spell.cooldown * (1.0 - std::min(reduction, 50.0) / 100.0);
    return std::isfinite(cooldown) ? std::max(0.0, cooldown) : 0.0;
}

void PlayerSpellCaster::pose_cast(const SpellData& spell, engine::Vec2 point, bool interrupt) {
    CasterBody* b = body();
    if (!b) return;
    const engine::Vec2 origin = b->caster_position();
    const int index = b->get_direction_index(point - origin);
    b->set_last_direction_index(index);
    if (interrupt) b->interrupt_movement();
    b->set_animation(spell.cast_anim_base, index);
    CastWorld* w = world();
    if (w && w->shows_effects()) spell.play_cast_sound(origin);
    const double length = b->get_animation_length(spell.cast_anim_base, index);
    // The lock lasts as long as the animation, not the spell's cast_time; a length that is not
    // finite gives a lock of 0 instead of one that never ends.
    b->set_cast_lock_timer(std::isfinite(length) ? std::max(0.0, length) : 0.0);
}

bool PlayerSpellCaster::try_cast(int spell_index, engine::Vec2 target_pos) {
    CasterBody* b = body();
    CharacterStats* stats = unit_stats();
    CastWorld* w = world();
    if (!b || !stats || !w || !target_pos.is_finite()) return false;
    const SpellRef spell = spell_at(spell_index);
    if (!spell) return false;
    // A corpse casts nothing on the authority, whatever its controller asks.
    if (w->is_authority() && (stats->is_dead || b->caster_is_dead())) return false;
    const bool ultimate = is_ultimate_slot(spell_index);
    // The ultimate needs charge instead of a finished cooldown; it still pays its mana below.
    if (ultimate ? b->ultimate_charge() < ULTIMATE_READY : cooldown_left(spell_index) > 0.0) return false;
    // Spending comes last among the checks, because a refusal after it would already have cost
    // mana.
    if (!stats->spend_mana(spell->mana_cost)) return false;

    const engine::Vec2 point = clamp_to_reach(*spell, target_pos);
    const bool predicted = w->is_remote_client();
    if (ultimate) {
        b->consume_ultimate_charge();
    } else {
        // The prediction credits no charge: the server does it when it runs the cast.
        if (!predicted && b->has_ultimate()) b->add_ultimate_mana(spell->mana_cost);
        set_cooldown(spell_index, cooldown_for(*spell));
    }
    b->broadcast_spell_cast(spell_index, point);
    pose_cast(*spell, point, true);
    // The flag travels with the task so that an effect shown here is not shown a second time when
    // the cast resolves.
    const bool early = spell->effect_starts_at_cast && !is_area_delivery(spell->delivery_mode);
    if (early) spawn_effect(spell, point);
    engine::start_task(this, predicted ? run_predicted(spell, point, early) : run_cast(spell, point, early));
    return true;
}

// The parameters are taken by value so that they live in the coroutine's frame: a reference to the
// caller's spell could dangle once the caller returns during the wait.
engine::Task PlayerSpellCaster::run_cast(SpellRef spell, engine::Vec2 point, bool early_effect) {
    // A unit that is removed meanwhile takes this task with it; one that merely died resolves.
    if (spell->cast_time > 0.0) co_await engine::wait_seconds(spell->cast_time);
    resolve(spell, point, early_effect);
}

engine::Task PlayerSpellCaster::run_predicted(SpellRef spell, engine::Vec2 point, bool early_effect) {
    if (spell->cast_time > 0.0) co_await engine::wait_seconds(spell->cast_time);
    CasterBody* b = body();
    if (!b) co_return;
    switch (spell->delivery_mode) {
        case DeliveryMode::TRAP: co_return;
        case DeliveryMode::AURA: start_aura(spell, true); co_return;
        case DeliveryMode::PROJECTILE:
            if (spell->is_stat_spell() || spell->spell_type == SpellType::DAMAGE ||
                spell->spell_type == SpellType::HEAL) {
                launch_visual_projectiles(spell, point);
                co_return;
            }
            break;
        default: break;
    }
    if (!early_effect) spawn_effect(spell, point);
    engine::Vec2 extras_at = point;
    if (spell->spell_type == SpellType::DISPLACEMENT) {
        // The same two steps, clamp_to_limit then landing_point, give the server its jump spot in
        // open_jump_spot. They have to stay alike, or the position taken here can fall outside the
        // 16 units the server allows around its own landing point.
        const engine::Vec2 landing =
            world()->landing_point(unit(), b->caster_position(), world()->clamp_to_limit(unit_zone(), point));
        b->set_caster_position(landing);
        extras_at = landing;
    } else if (spell->spell_type == SpellType::CHARGE) {
        engine::start_task(this, run_charge(spell, point, false));
    }
    for (const SpellRef& extra : spell->passive_extra_casts) spawn_effect(extra, extras_at);
}

// Unlike try_cast, this allows small shortfalls in cooldown and mana, since the owner has already
// predicted the cast on its own timers and the two clocks need not agree exactly.
bool PlayerSpellCaster::server_cast(int spell_index, engine::Vec2 target_pos) {
    CasterBody* b = body();
    CharacterStats* stats = unit_stats();
    CastWorld* w = world();
    if (!b || !stats || !w || !w->is_authority() || !target_pos.is_finite()) return false;
    const SpellRef spell = spell_at(spell_index);
    if (!spell || stats->is_dead || b->caster_is_dead()) return false;
    const bool ultimate = is_ultimate_slot(spell_index);
    // Seconds still left on the cooldown, which are added back at the end. With an 8 s cooldown
    // and 0.3 s left the cast is accepted and the slot is then set to 8.3 s, so being early gains
    // nothing over several casts.
    const double early = ultimate ? 0.0 : cooldown_left(spell_index);
    // The small margin keeps 0.4 s of cooldown left (as the clock counts it) inside.
    if (early > SERVER_COOLDOWN_TOLERANCE + 1e-9) return false;
    if (ultimate && b->ultimate_charge() < ULTIMATE_READY) return false;
    if (stats->mana + SERVER_MANA_TOLERANCE < spell->mana_cost) return false;
    // A cost of 20 with 19.5 mana passes the check and leaves 0, not -0.5. As the value is written
    // directly, the signal has to be sent by hand.
    stats->mana = std::max(0.0, stats->mana - spell->mana_cost);
    stats->mana_changed.emit(stats->mana, stats->effective_max_mana());

    const engine::Vec2 point = clamp_to_reach(*spell, target_pos);
    // Kept for receive_cast_report, which replays this clamped point to viewers and not the one
    // reported.
    _last_cast_point = point;
    // The allowance is worked out from where the unit stands now, so it comes before run_cast is
    // started, which can move the unit.
    if (spell->spell_type == SpellType::DISPLACEMENT || spell->spell_type == SpellType::CHARGE)
        open_jump_spot(spell, point);
    if (ultimate) {
        b->consume_ultimate_charge();
    } else {
        if (b->has_ultimate()) b->add_ultimate_mana(spell->mana_cost);
        set_cooldown(spell_index, cooldown_for(*spell));
    }
    b->broadcast_spell_cast(spell_index, point);
    pose_cast(*spell, point, true);
    const bool early_effect = spell->effect_starts_at_cast && !is_area_delivery(spell->delivery_mode);
    if (early_effect) spawn_effect(spell, point);
    engine::start_task(this, run_cast(spell, point, early_effect));
    // Casting up to the tolerance early must not shorten the spacing of casts.
    if (!ultimate) set_cooldown(spell_index, cooldown_left(spell_index) + early);
    return true;
}

// Expects a caller like server_cast, which has checked body and world and passes only displacement
// or charge spells: any other type would be treated as a charge. A cast time of 0.5 s keeps the
// spot open for 3.5 s.
void PlayerSpellCaster::open_jump_spot(const SpellRef& spell, engine::Vec2 point) {
    CasterBody* b = body();
    CastWorld* w = world();
    const engine::Vec2 from = b->caster_position();
    const engine::Vec2 inside = w->clamp_to_limit(unit_zone(), point);
    const double seconds = std::max(0.0, spell->cast_time) + JUMP_SPOT_EXTRA_SECONDS;
    // Only the server's own landing point (or the charge's line) passes, never a disc
    // around the caster: a disc would let a forged report cross walls.
    if (spell->spell_type == SpellType::DISPLACEMENT) {
        b->server_allow_jump(w->landing_point(unit(), from, inside), JUMP_SPOT_TOLERANCE, seconds, true);
    } else {
        b->server_allow_charge_line(from, w->forced_move_target(unit(), from, inside), JUMP_SPOT_TOLERANCE, seconds);
    }
}

bool PlayerSpellCaster::receive_cast_report(int64_t spell_index, engine::Vec2 target_pos) {
    CastWorld* w = world();
    if (!w || !w->online() || !w->is_authority() || !body()) return false;
    const int sender = w->sender_id();
    if (sender <= 1 || sender != CastWorld::owner_peer(unit())) return false;
    if (!target_pos.is_finite() || std::abs(target_pos.x) > MAX_REPORT_COORDINATE ||
        std::abs(target_pos.y) > MAX_REPORT_COORDINATE)
        return false;
    // Compared in 64 bits before the conversion to int: narrowed first, 4294967296 would become
    // slot 0 and pass.
    if (spell_index < 0 || spell_index >= static_cast<int64_t>(slots().size())) return false;
    // Reached before the cast itself is judged, so a report refused for cooldown or mana still
    // marks its sender active.
    w->mark_active(sender);
    const int slot = static_cast<int>(spell_index);
    if (!server_cast(slot, target_pos)) {
        // The owner spent its charge predicting the ultimate; it gets the server's back.
        if (is_ultimate_slot(slot)) body()->push_ultimate_charge();
        return false;
    }
    const SpellRef spell = spell_at(slot);
    const engine::Vec2 point = _last_cast_point;
    // The order has to match the parameters of _network_cast: slot, point, area, passive id.
    send_replay("_network_cast", engine::Variant::array({spell_index, engine::Variant::array({point.x, point.y}),
                                                         engine::Variant::array({area_stats().x, area_stats().y}),
                                                         spell->class_passive_id}));
    return true;
}

// The table is built once and shared by every caster. The string names are what send_replay
// passes, as with _network_cast above, so a name changed in one place only would no longer reach
// its handler.
const engine::RemoteMethodTable& PlayerSpellCaster::remote_methods() const {
    using engine::RemoteAccess;
    // Replays come from the server only: the multiplayer layer drops any other peer's.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<PlayerSpellCaster>()
            .add("_network_cast", &PlayerSpellCaster::_network_cast, RemoteAccess::server_only)
            .add("_network_echo", &PlayerSpellCaster::_network_echo, RemoteAccess::server_only)
            .add("_network_tirage", &PlayerSpellCaster::_network_tirage, RemoteAccess::server_only)
            .add("_network_trap_placed", &PlayerSpellCaster::_network_trap_placed, RemoteAccess::server_only)
            .add("_network_trap_gone", &PlayerSpellCaster::_network_trap_gone, RemoteAccess::server_only)
            .add("_network_aura", &PlayerSpellCaster::_network_aura, RemoteAccess::server_only);
    return table;
}

}  // namespace velmora::game
