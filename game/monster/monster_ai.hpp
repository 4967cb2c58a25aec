#pragma once
// MonsterAI: the child "AI" of every monster and summon, its brain. On the authority (the
// server while a player stands in the monster's zone, or the offline game) it chooses whom
// to fight (the nearest visible foe of the other faction within reach, a focused foe, or,
// for a summon, its summoner's target within the leash), whether to fight (aggro range,
// or forced after a hit or a pack alert), which spell slot to cast and where (through the
// SlotCaster beside it), and otherwise how to move: approach, walk home after dropping
// aggro, keep a place in the pack, follow the summoner, or patrol. It thinks every frame
// while busy and every IDLE_TICK otherwise. Foe and ally searches ask the per-frame
// UnitGrid of the tree. Spawn payloads set its designer fields by name, on every peer.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/random.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/spell_data.hpp"
#include "game/zone/nav_path_follower.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class Monster;
class CharacterStats;

class MonsterAI : public engine::Node {
public:
    static constexpr double IDLE_TICK = 0.15;
    static constexpr int64_t FIGHT_LINGER_MSEC = 2000;
    static constexpr int64_t AGGRO_TIMEOUT_MSEC = 30000;
    static constexpr double HOME_REACHED = 20.0;
    static constexpr double HOME_RETURN_TIMEOUT = 15.0;
    static constexpr int PATROL_ATTEMPTS = 8;
    static constexpr double PACK_CHECK_INTERVAL = 0.4;
    static constexpr double PACK_FOLLOW_TOLERANCE = 12.0;
    static constexpr double PACK_LEADER_MOVED = 20.0;
    static constexpr double PACK_REGROUP_DISTANCE = 120.0;
    static constexpr double PACK_ATTEMPT_TIMEOUT = 1.2;
    static constexpr double PACK_MIN_PROGRESS = 4.0;
    static constexpr int PACK_MAX_FAILED_TRIES = 2;
    static constexpr double PACK_NEAR_LEADER = 45.0;
    static constexpr double SUMMON_FOLLOW_BUFFER = 60.0;
    static constexpr double HEAL_NEED_THRESHOLD = 0.8;
    static constexpr double BUFF_REFRESH_SECONDS = 1.5;
    static constexpr double SUMMON_SPAWN_OFFSET = 70.0;
    static constexpr double SUMMON_SPAWN_ANGLE_DEGREES = 70.0;
    // How far a forced monster looks for a foe when none stands within its aggro range.
    static constexpr double FORCED_SEARCH_RADIUS = 1400.0;

    MonsterAI() : engine::Node("AI") {}

    // --- designer fields -------------------------------------------------------------------
    double aggro_range = 150.0;
    double patrol_step_min = 10.0;
    double patrol_step_max = 30.0;
    double patrol_interval_min = 5.0;
    double patrol_interval_max = 20.0;
    std::string pack_id;
    bool pack_follow = false;
    engine::Vec2 pack_offset;
    double leash_range = 250.0;
    // The monster's spells by slot, in priority order; an empty slot holds null.
    std::vector<SpellRef> spells;

    // --- state others read ------------------------------------------------------------------
    // The unit that summoned this one, while it exists.
    engine::NodeRef<engine::Node> summoner;
    bool forced_aggro = false;
    bool returning_home = false;

    // Sets `spells` from packaged spell paths: an empty or unknown path leaves its slot empty.
    void set_spell_paths(const std::vector<std::string>& paths);
    // Gives the body a spell caster holding these slots when it has none and there is
    // something to cast (the body calls it as it enters the tree, whatever road built it:
    // the replicated spawner, an offline spawner, a summon). Replicas need it to replay.
    void equip_caster();

    bool is_summon() const { return summoner.valid(); }
    // Fighting now or within FIGHT_LINGER_MSEC (never for a summon).
    bool is_fighting() const;
    // Forced aggro from now on, and no walk home.
    void engage();
    // The target of the latest fighting think.
    engine::Node* last_foe() const { return _last_foe.get(); }
    engine::Node* focus() const { return _focus.get(); }
    // Forces the foe that the next thinks prefer (a check of the target rules sets it).
    void set_focus(engine::Node* unit) { _focus = engine::NodeRef<engine::Node>(unit); }
    std::optional<engine::Vec2> home() const { return _home; }
    engine::Vec2 pending_cast_pos() const { return _pending_cast_pos; }
    // The target choice of this think (a summon's or an ordinary monster's).
    engine::Node* find_target();
    // The current pack leader among the living pack members of the zone (possibly itself).
    engine::Node* find_pack_leader();
    // A unit's monster id: the number after the last "_" of its name; else a number larger
    // than any spawned id, unique while the node lives.
    static int64_t unit_id(const engine::Node* unit);
    // The `pack_id` of a unit's AI child; "" without one (the unit grid's pack lookup).
    static std::string pack_of(engine::Node* unit);
    // The first slot that may be cast now at a foe `distance` away standing at `foe_pos`
    // (its aim stored in pending_cast_pos), or -1.
    int choose_spell(double distance, engine::Vec2 foe_pos);
    // A slot passes the empty, cooldown and mana tests.
    bool spell_ready(size_t slot) const;
    // The summoner died: the summon goes.
    void on_summoner_died();

    // One think with the frame time (also the node's own per-frame step).
    void think(double delta);

    // Declares the class and its designer fields to the scene registry (start-up).
    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;
    void update(double delta) override { think(delta); }

private:
    Monster* monster() const;
    CharacterStats* own_stats() const;
    int64_t now_msec() const;
    bool support_only() const;
    bool valid_foe(engine::Node* unit) const;
    engine::Node* nearest_foe(engine::Vec2 from, double limit) const;
    engine::Node* target_of_summoner() const;
    std::vector<engine::Node*> pack_mates() const;
    void on_took_damage();
    void alert_pack();
    void drop_aggro();
    void lost_foe_check();
    void fight(engine::Node* target, double distance, double delta);
    void follow_summoner(double delta);
    void pack_follow_step();
    void patrol();
    void approach(engine::Vec2 destination, double delta);
    bool path_clear(engine::Vec2 destination) const;
    void cast(int slot);
    void settle(engine::Node* leader);
    void reset_follow();
    std::optional<engine::Vec2> heal_aim(const SpellData& spell) const;
    std::optional<engine::Vec2> buff_aim(const SpellData& spell) const;
    engine::Vec2 summon_aim(engine::Vec2 foe_pos);
    void draw_patrol_timer();

    int64_t _last_hit_msec = 0;
    int64_t _fight_msec = -2000;
    engine::NodeRef<engine::Node> _focus;
    engine::NodeRef<engine::Node> _last_foe;
    engine::NodeRef<engine::Node> _last_foe_summoner;
    std::optional<engine::Vec2> _home;
    double _home_return_time = 0.0;
    bool _idle = false;
    double _idle_accum = 0.0;
    double _patrol_timer = 0.0;
    double _pack_check_timer = 0.0;
    engine::NodeRef<engine::Node> _pack_leader;
    bool _pack_settled = false;
    engine::Vec2 _pack_settled_leader_pos;
    double _pack_best_distance = std::numeric_limits<double>::infinity();
    int _pack_failed_tries = 0;
    double _pack_attempt_time = 0.0;
    bool _pack_approach_leader = false;
    engine::Vec2 _pending_cast_pos;
    double _summon_side = 1.0;
    bool _hooked = false;
    NavPathFollower _nav;
    engine::Random _random;
};

}  // namespace velmora::game
