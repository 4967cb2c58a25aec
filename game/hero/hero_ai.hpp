#pragma once
// HeroAI: the child "HeroAI" of a hero avatar on the server, its brain. Every
// DECISION_INTERVAL it looks at its leader, its order and the enemies its side fights, and
// then either walks (only by setting the avatar's destination and walking flag; the
// avatar's own step walks it) or casts one of the hero's own spells through its caster.
// The owner's orders come through the hero manager (set_order); the stance and the AI mode
// of each spell slot are the owner's settings. Decisions: hero_ai.cpp (orders, stances,
// targets); spell choice and aiming: hero_ai_spells.cpp; movement, formation, leash and
// retreat: hero_ai_movement.cpp. Foes and allies come from the tree's per-frame UnitGrid,
// never from a scan of the world. Main thread, server (offline: the local game) only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class PlayerCharacter;
class CharacterStats;
class PlayerSpellCaster;
class HeroManager;

class HeroAI : public engine::Node {
public:
    static constexpr double DECISION_INTERVAL = 0.15;
    static constexpr int64_t FOLLOW_DISENGAGE_MSEC = 3000;
    static constexpr double ENGAGE_LEADER_RADIUS = 550.0;
    static constexpr double CONTACT_DISTANCE = 45.0;
    static constexpr double TANK_MIN_COVER = 22.0;
    static constexpr double TANK_GUARD_TOLERANCE = 14.0;
    static constexpr int TANK_MAX_TRIES = 4;
    static constexpr double HOLD_ARRIVE = 20.0;
    static constexpr double HOLD_DRIFT = 45.0;
    static constexpr double RANGED_KEEP_MIN = 0.7;
    static constexpr double RANGED_KEEP_MAX = 0.9;
    static constexpr double HEAL_THRESHOLD = 0.7;
    static constexpr double PASSIVE_HEAL_THRESHOLD = 0.35;
    static constexpr double HEALER_RANGE_FRACTION = 0.6;
    static constexpr double LEADER_HEAL_BIAS = 0.05;
    static constexpr double BUFF_REFRESH_SECONDS = 1.5;
    static constexpr double GAP_CLOSER_MIN = 180.0;
    static constexpr int ULT_MIN_ENEMIES = 3;
    static constexpr double SUMMON_OFFSET = 70.0;
    static constexpr int ULTIMATE_INDEX = 5;
    static constexpr double ULTIMATE_READY = 0.999;
    static constexpr int SPELL_SLOTS = 6;
    static constexpr double LEASH_RETURN = 600.0;
    static constexpr double LEASH_RETURN_DONE = 250.0;
    static constexpr double LEASH_TELEPORT = 1200.0;
    static constexpr double FORMATION_BACK = 60.0;
    static constexpr double FORMATION_SIDE = 55.0;
    static constexpr double FORMATION_TOLERANCE = 40.0;
    static constexpr double FACING_MIN_STEP = 6.0;
    static constexpr double DANGER_DISTANCE = 120.0;
    static constexpr double RETREAT_STEP = 140.0;
    static constexpr int64_t RETREAT_MAX_MSEC = 900;
    static constexpr int64_t RETREAT_PAUSE_MSEC = 700;
    static constexpr double TELEPORT_OFFSET = 60.0;
    static constexpr double WALK_STOP = 4.0;

    HeroAI() : engine::Node("HeroAI") {}

    // --- set by the hero manager --------------------------------------------------------------
    engine::NodeRef<PlayerCharacter> hero;
    engine::NodeRef<PlayerCharacter> leader;
    int slot = 0;
    std::string stance = "melee";
    std::vector<std::string> spell_modes = std::vector<std::string>(SPELL_SLOTS, "auto");

    // --- orders ---------------------------------------------------------------------------------
    // Applies an order; an order outside the list or without its argument changes nothing.
    void set_order(const std::string& order, const engine::Variant& args = engine::Variant::object());
    const std::string& current_order() const { return _order; }
    void clear_order();
    int64_t disengage_until_msec() const { return _disengage_until_msec; }
    engine::Node* order_target() const { return _order_target.get(); }
    engine::Vec2 hold_pos() const { return _hold_pos; }
    bool returning() const { return _returning; }
    engine::Vec2 facing() const { return _facing; }

    // One decision now (also what the frame step runs every DECISION_INTERVAL).
    void decide();
    // What the last decision did, for tests and the bench ("cast:<slot>", "walk", "stop",
    // "teleport", "" for nothing).
    const std::string& last_action() const { return _last_action; }

    // --- what the decisions read (public for the movement and spell parts' tests) ---------
    engine::Vec2 formation_point();
    engine::Vec2 safe_point(engine::Vec2 point, std::optional<engine::Vec2> origin = std::nullopt) const;
    bool line_ok(engine::Vec2 from, engine::Vec2 to) const;
    double engage_range(engine::Node* target) const;
    double effective_reach(const SpellData& spell) const;

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    struct Foe {
        engine::Node* node = nullptr;
        engine::Vec2 position;
        CharacterStats* stats = nullptr;
    };
    // --- decisions (hero_ai.cpp) --------------------------------------------------------------
    PlayerCharacter* body() const { return hero.get(); }
    CharacterStats* stats() const;
    PlayerSpellCaster* caster() const;
    HeroManager* manager() const;
    int64_t now_msec() const;
    bool online() const;
    void run_hold();
    std::vector<Foe> engaged_enemies(bool hold_mode) const;
    engine::Node* pick_target(const std::vector<Foe>& engaged) const;
    engine::Node* tank_priority(const std::vector<Foe>& engaged) const;
    engine::Node* victim_of(engine::Node* enemy) const;
    void run_melee(engine::Node* target, const std::vector<Foe>& engaged);
    void run_tank(engine::Node* target, const std::vector<Foe>& engaged);
    void run_ranged(engine::Node* target, const std::vector<Foe>& engaged);
    void run_healer(engine::Node* target, const std::vector<Foe>& engaged);
    bool is_team(engine::Node* node) const;
    bool is_valid_foe(engine::Node* node) const;
    static bool is_boss(engine::Node* node);
    engine::Node* current_leader_target() const;

    // --- spells (hero_ai_spells.cpp) ------------------------------------------------------------
    SpellRef spell_at(int index) const;
    bool slot_allowed(int index) const;
    bool is_ready(int index) const;
    std::string category_of(const SpellData& spell) const;
    static bool is_defensive(const SpellData& spell);
    bool try_cast_categories(const std::vector<const char*>& categories, engine::Node* target,
                             const std::vector<Foe>& engaged, bool no_walking = false);
    bool try_heal_only(double threshold = HEAL_THRESHOLD);
    bool try_ultimate(engine::Node* target, const std::vector<Foe>& engaged, bool no_walking = false);
    struct Pick {
        int index = -1;
        engine::Vec2 point;
        double score = 0.0;
    };
    std::optional<Pick> pick_spell(const std::string& category, engine::Node* target, const std::vector<Foe>& engaged,
                                   bool no_walking);
    std::optional<engine::Vec2> enemy_aim(const SpellData& spell, engine::Node* target) const;
    std::optional<engine::Vec2> heal_pos(const SpellData& spell, double threshold) const;
    std::optional<engine::Vec2> buff_pos(const SpellData& spell) const;
    bool carries(engine::Node* unit, const SpellData& spell) const;
    int enemies_hit(const SpellData& spell, engine::Vec2 point) const;
    engine::Node* most_hurt_ally(double threshold, double max_distance) const;
    double ratio_of(engine::Node* unit, CharacterStats* stats) const;
    void cast(int index, engine::Vec2 point);
    double ready_enemy_spell_range() const;
    double best_damage_range() const;
    double best_range_of_type(SpellType type) const;
    bool has_ready_type(SpellType type) const;
    double range_of(const SpellData& spell) const;
    std::vector<Foe> zone_units(const char* group, engine::Vec2 center, double radius) const;

    // --- movement (hero_ai_movement.cpp) ---------------------------------------------------------
    void move_to(engine::Vec2 point);
    void stop();
    void approach(engine::Node* target, double stop_range);
    void update_facing();
    void follow_formation();
    bool try_retreat(const std::vector<Foe>& engaged);
    engine::Vec2 healer_spot(const std::vector<Foe>& engaged, double heal_range);
    void leash_teleport();

    std::string _order = "follow";
    engine::NodeRef<engine::Node> _order_target;
    engine::Vec2 _hold_pos;
    bool _hold_arrived = false;
    bool _hold_reach_tried = false;
    int _tank_tries = 0;
    int64_t _disengage_until_msec = 0;
    bool _returning = false;
    double _accum = 0.0;
    engine::Vec2 _facing{0.0, 1.0};
    std::optional<engine::Vec2> _last_leader_pos;
    int64_t _retreat_since_msec = -1;
    int64_t _retreat_pause_until_msec = 0;
    double _summon_side = 1.0;
    std::string _last_action;
    // The formation point of the decision under way (it is asked several times in one).
    std::optional<engine::Vec2> _formation_cache;
    std::pair<engine::Vec2, engine::Vec2> _formation_key;
};

}  // namespace velmora::game
