#pragma once
// PlayerSpellCaster: the spell caster every casting unit carries as its child "SpellCaster"
// (player avatars, heroes, monsters, summons, the world boss). It owns the unit's spell
// slots and their cooldowns, checks cast orders from whatever controls the unit, and runs
// the cast as the process's role asks:
//  - on the state authority (the server, or any process offline) the spell is resolved for
//    real: random draws, echoes, also-casts, self damage, then its delivery (traps, auras,
//    projectiles) or its type (damage and heal runs, buffs, debuffs, landings, charges),
//    applied through the targets' unit statistics with the on-hit chain;
//  - on an online client the owner's cast is predicted for display and reported;
//  - every other peer replays it from the server's messages (`_network_cast`,
//    `_network_echo`, `_network_tirage`, `_network_trap_placed`, `_network_trap_gone`, all
//    declared here and addressed to this node).
// It reads its unit only through CasterBody. A body needs only to create this child,
// implement CasterBody, and hand the owner's cast report (its remote `_report_cast`, with
// the point declared as a Vec2) to `receive_cast_report`, which checks the sender and the
// numbers before `server_cast`. The AIs of monsters and summons reach it as their
// SlotCaster. SUMMON spells go to the network manager's summon request
// (the service the monster folder installs), online and offline alike.
// Main thread, every peer.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/task.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/net/remote_callable.hpp"
#include "game/combat/caster_body.hpp"
#include "game/combat/slot_caster.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class Aura;
class CastWorld;
class CharacterStats;
class Trap;

class PlayerSpellCaster : public engine::Node, public engine::RemoteCallable, public SlotCaster {
public:
    static constexpr std::string_view NODE_NAME = "SpellCaster";
    static constexpr int ULTIMATE_INDEX = 5;
    static constexpr double ULTIMATE_READY = 0.999;
    static constexpr double SERVER_COOLDOWN_TOLERANCE = 0.4;
    static constexpr double SERVER_MANA_TOLERANCE = 1.0;
    // A reported point farther out than this is a forged one, refused before any clamp.
    static constexpr double MAX_REPORT_COORDINATE = 1.0e6;
    // A jump spot takes only a position report this close to the server's own landing
    // point (or to the charge's line), for the cast time and this long after.
    static constexpr double JUMP_SPOT_TOLERANCE = 16.0;
    static constexpr double JUMP_SPOT_EXTRA_SECONDS = 3.0;
    // Draw faces and also-casts nest no deeper than this in one resolution.
    static constexpr int MAX_RESOLUTION_DEPTH = 4;
    static constexpr int MAX_POISON_STACKS = 20;
    static constexpr double ATTRACT_MIN_GAP = 12.0;
    static constexpr double ATTRACT_MAX_GAP = 30.0;
    static constexpr int MAX_ACTIVE_TRAPS = 5;
    // Several units of one summon stand this far from the point, evenly around it.
    static constexpr double SUMMON_SPREAD = 40.0;
    static constexpr int MAX_SUMMON_COUNT = 10;
    // More room than any item gives; a wild value never reaches the cap arithmetic.
    static constexpr int MAX_SUMMON_COUNT_BONUS = 100;
    static constexpr engine::Color DRAW_LABEL_COLOR{1.0, 0.85, 0.3};

    PlayerSpellCaster();
    ~PlayerSpellCaster() override;

    // The unit's slots when its body keeps none; entries may be empty. Avatars and heroes
    // hold 6 (slot 5 the ultimate).
    std::vector<SpellRef> spells;
    // The slots cast from: the body's own list when it keeps one, else `spells`.
    const std::vector<SpellRef>& slots() const;

    // The caster under a unit (its child "SpellCaster"), or the node itself.
    static PlayerSpellCaster* of(engine::Node* unit);
    // The unit this caster sits under; null while it is outside a body.
    CasterBody* body() const;
    engine::Node* unit() const { return get_parent(); }
    CharacterStats* unit_stats() const;
    bool unit_is_enemy() const;

    // --- slots and checks -------------------------------------------------------------------
    double cooldown_left(int slot) const;
    // The action bar, the AIs and boss scripts set a slot's seconds left.
    void set_cooldown(int slot, double seconds);
    bool is_ultimate_slot(int slot) const;
    SpellRef spell_at(int slot) const;
    // The spell as the unit's chosen passives alter it (same object for the same passives).
    SpellRef effective(const SpellRef& spell) const;
    bool can_change_spells() const;

    // The one entry for controllers (keys, touches, AIs): checks, pays and runs the cast;
    // false when a check refused it (nothing is paid then).
    bool try_cast(int spell_index, engine::Vec2 target_pos) override;
    double slot_cooldown_left(int slot) const override { return cooldown_left(slot); }
    // Server: the check of a cast an owner client reported; true when accepted (it then runs).
    bool server_cast(int spell_index, engine::Vec2 target_pos);
    // The body's `_report_cast` handler hands its arguments here: the report counts only on
    // the server, from the peer that owns the unit, with a sane point; an accepted cast is
    // replayed to the unit's viewers. True when accepted.
    bool receive_cast_report(int64_t spell_index, engine::Vec2 target_pos);

    // --- resolution (state authority) ----------------------------------------------------------
    void resolve(const SpellRef& spell, engine::Vec2 point, bool effect_shown = false, bool allow_echo = true,
                 int depth = 0);
    void damage_tick(const SpellRef& spell, engine::Vec2 point, double tick_factor = 1.0);
    void heal_tick(const SpellRef& spell, engine::Vec2 point, double tick_factor = 1.0);
    void group_buff(const SpellRef& spell, engine::Vec2 point, bool enemy_side);
    void damage_run(const SpellRef& spell, engine::Vec2 point);
    void resolve_also_casts(const SpellRef& spell, engine::Vec2 point, int depth = 0);
    // Applies a rolled amount to every unit of a faction inside the spell's area; the
    // critical flag and multiplier come with the roll, by value.
    struct Roll {
        double amount = 0.0;
        bool critical = false;
        double crit_multiplier = 1.0;
    };
    void apply_to_group(const Roll& roll, engine::Vec2 position, bool enemy_side, bool heal, const SpellRef& spell,
                        double tick_factor);
    double execute_factor(const SpellData& spell, const CharacterStats& target) const;
    void apply_on_hit_spell(const SpellRef& spell, CharacterStats& target);
    // Slow, knockback or pull, poison and the on-hit spell on a living target.
    void apply_on_hit_effects(const SpellRef& spell, engine::Node* target, engine::Vec2 impact, engine::Vec2 push_dir);
    // Poisons running from this caster for (spell, target).
    int poison_stacks(const SpellData* spell, const engine::Node* target) const;

    // --- summons ----------------------------------------------------------------------------
    // Where the units of one summon go: the point itself for one, else a ring around it.
    static std::vector<engine::Vec2> summon_points(const SpellData& spell, engine::Vec2 point);
    // The extra cap room a summoner's statistics give, a whole number from 0.
    static int summon_count_bonus_of(const CharacterStats* stats);
    void summon_units(const SpellRef& spell, engine::Vec2 point);

    // --- projectiles and effects ---------------------------------------------------------------
    void launch_projectiles(const SpellRef& spell, engine::Vec2 point);
    void launch_visual_projectiles(const SpellRef& spell, engine::Vec2 point);
    void resolve_projectile_hit(const SpellRef& spell, engine::Vec2 position);
    void spawn_effect(const SpellRef& spell, engine::Vec2 point);
    engine::Vec2 area_effect_scale(const SpellData& spell) const;
    // The projectile a spell flies: its effect scene's root when it is one, else a bare one.
    std::unique_ptr<engine::Node> make_projectile_node(const SpellRef& spell) const;

    // --- traps and auras -----------------------------------------------------------------------
    void place_trap(const SpellRef& spell, engine::Vec2 point);
    void trigger_trap(Trap* trap);
    void remove_trap(Trap* trap, bool triggered);
    // The armed trap a unit moving straight from `from` to `to` meets first, or null.
    static Trap* first_on_path(engine::NodeTree* tree, engine::Node* unit, engine::Vec2 from, engine::Vec2 to);
    std::vector<Trap*> active_traps() const;
    void start_aura(const SpellRef& spell, bool visual_only);
    Aura* aura_for(const std::string& spell_path) const;

    // --- replay on other peers -----------------------------------------------------------------
    void play_remote_cast(int slot, engine::Vec2 target_pos, const std::string& passive_id = {});
    void play_remote_echo(const SpellRef& spell, engine::Vec2 target_pos);
    void play_remote_tirage(const SpellRef& spell, const std::vector<int64_t>& faces, engine::Vec2 target_pos);
    // Server: a peer whose gate on the unit just opened gets the live traps and auras.
    void replay_live_to(int peer);
    // The label of a random draw: the drawn faces' names, " ×2 !" on a double.
    static std::string draw_label(const SpellData& spell, const std::vector<int32_t>& faces);

    // The label of a draw over the unit (text, colour); the unit's overlay shows it.
    engine::Signal<std::string, engine::Color> floating_label;

    const engine::RemoteMethodTable& remote_methods() const override;

protected:
    void on_enter_tree() override;
    void on_ready() override;
    void update(double delta) override;

private:
    friend class Trap;
    friend class Aura;

    // Remote receivers (server to clients); each checks its sender and role first.
    void _network_cast(int64_t spell_index, engine::Vec2 target_pos, engine::Vec2 area, const std::string& passive_id);
    void _network_echo(const std::string& spell_path, const std::string& passive_id, engine::Vec2 target_pos,
                       engine::Vec2 area);
    void _network_tirage(const std::string& spell_path, const std::vector<int64_t>& faces, engine::Vec2 target_pos,
                         engine::Vec2 area);
    void _network_trap_placed(int64_t id, const std::string& spell_path, engine::Vec2 pos, const std::string& zone);
    void _network_trap_gone(int64_t id, bool triggered);
    void _network_aura(const std::string& spell_path, const std::string& passive_id);

    CastWorld* world() const;
    engine::Vec2 unit_position() const;
    std::string unit_zone() const;
    engine::Vec2 clamp_to_reach(const SpellData& spell, engine::Vec2 point) const;
    double cooldown_for(const SpellData& spell) const;
    // Facing, animation, sound and cast lock: the common start of every kind of cast.
    void pose_cast(const SpellData& spell, engine::Vec2 point, bool interrupt);
    void open_jump_spot(const SpellRef& spell, engine::Vec2 point);
    void send_replay(std::string_view method, const engine::Variant& args);
    engine::Vec2 area_stats() const;
    void accept_area_stats(engine::Vec2 area);
    // Only a client replays; the table lets no caller but the server in.
    bool accepts_replay() const;
    SpellRef load_replayed(const std::string& spell_path, const std::string& passive_id) const;

    engine::Task run_cast(SpellRef spell, engine::Vec2 point, bool early_effect);
    engine::Task run_predicted(SpellRef spell, engine::Vec2 point, bool early_effect);
    engine::Task run_echo(SpellRef spell, engine::Vec2 point, int depth);
    engine::Task run_ticks(SpellRef spell, engine::Vec2 point, bool heal);
    engine::Task run_charge(SpellRef spell, engine::Vec2 point, bool hits);
    engine::Task run_poison(SpellRef spell, engine::NodeRef<engine::Node> target);
    engine::Task run_replay(SpellRef spell, engine::Vec2 point, bool effect_shown);
    engine::Task end_cast_lock(double seconds, int64_t token);
    void resolve_draw(const SpellRef& spell, engine::Vec2 point, bool effect_shown, int depth);
    void apply_self_damage(const SpellData& spell);
    void land(const SpellRef& spell, engine::Vec2 point, int depth);
    void remote_resolution(const SpellRef& spell, engine::Vec2 point, bool effect_shown);
    void charge_hits(const SpellRef& spell, engine::Vec2 from, engine::Vec2 to, engine::Vec2 direction,
                     std::vector<engine::NodeRef<engine::Node>>& already_hit);
    double tick_factor_of(const SpellData& spell) const;
    double life_steal_of(const SpellData& spell) const;
    engine::Node* make_trap(const SpellRef& spell, engine::Vec2 point, int64_t id, const std::string& zone,
                            bool visual_only);

    std::unordered_map<int, double> _cooldown_timers;
    int64_t _remote_cast_token = 0;
    int64_t _trap_seq = 0;
    std::vector<engine::NodeRef<Trap>> _traps;
    std::map<int64_t, engine::NodeRef<Trap>> _visual_traps;
    std::unordered_map<std::string, engine::NodeRef<Aura>> _auras;
    // Passive variants by base spell and chosen passives.
    mutable std::map<std::pair<const SpellData*, std::string>, SpellRef> _variants;
    // Running poisons by (spell, target life block).
    std::map<std::pair<const SpellData*, const void*>, int> _poisons;
    bool _summon_logged = false;
    engine::Vec2 _last_cast_point;
};

}  // namespace velmora::game
