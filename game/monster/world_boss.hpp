#pragma once
// WorldBoss: a timed encounter standing where its boss rises in an open lair zone. On the
// server (and offline) it keeps the schedule in "world_boss.json", warns every player ten
// minutes before a rise and again at the rise, spawns the boss with its tentacles, pins
// them to their spots, and runs the fight four steps a second: engagement by players near
// the boss, sizing for the players present, the tentacle shell and its exposure, phases at
// 70 % and 35 %, the enrage, the three mechanic spells on timers, ink adds, and personal
// rewards for every peer whose credited deeds near the boss reach a share of its vitality.
// Clients keep the node inert and see the units as ordinary monsters. Placed by the lair's
// zone map (or its scene); main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/random.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "engine/scene/world_node.hpp"
#include "game/data/spell_data.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/world_boss_contribution.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class CharacterStats;
class NetworkManager;
class ZoneEntity;

class WorldBoss : public engine::WorldNode {
public:
    static constexpr int MIN_PLAYERS = 4;
    static constexpr double WARN_BEFORE_SPAWN = 600.0;
    static constexpr double MECHANIC_LOCK = 99999.0;
    static constexpr double TICK = 0.25;
    static constexpr double PHASE_THRESHOLDS[2] = {0.7, 0.35};
    static constexpr double RAZ_INTERVAL[3] = {30.0, 24.0, 18.0};
    static constexpr double PLUIE_INTERVAL[3] = {20.0, 16.0, 12.0};
    static constexpr double INK_INTERVAL[3] = {0.0, 25.0, 18.0};
    static constexpr int INK_COUNT[3] = {0, 2, 3};
    static constexpr double FIRST_RAZ = 15.0;
    static constexpr double FIRST_PLUIE = 8.0;
    static constexpr double FIRST_INKS = 5.0;
    static constexpr int INK_MAX_ALIVE = 8;
    static constexpr double INK_HP = 2200.0;
    static constexpr int PLUIE_MAX_TARGETS = 16;
    static constexpr double ENRAGE_INTERVAL_FACTOR = 0.7;
    static constexpr int64_t ENGAGE_MSEC = 5000;
    static constexpr double INK_MIN_DISTANCE = 140.0;
    static constexpr double INK_MAX_DISTANCE = 220.0;
    static constexpr double PIN_SLACK = 2.0;
    static constexpr const char* BOSS_META = "world_boss";
    static constexpr const char* SLOT_META = "world_boss_slot";

    explicit WorldBoss(std::string name = "WorldBoss");

    // --- settings ------------------------------------------------------------------------
    std::string boss_scene;
    std::string tentacle_scene;
    std::string ink_scene;
    std::string boss_id = "abyssor";
    std::string boss_name = "Abyssor Géant";
    std::string place_name = "l'Antre du Abyssor, sur l'île d'Zelunga";
    double respawn_delay = 7200.0;
    double first_spawn_delay = 10.0;
    std::vector<engine::Vec2> tentacle_offsets = {{-250.0, 90.0}, {250.0, 90.0}, {-150.0, 250.0}, {150.0, 250.0}};
    double arena_radius = 1400.0;
    SpellRef shield_buff;
    SpellRef expose_debuff;
    SpellRef enrage_buff;
    std::string raz_spell = "ysor_raz";
    std::string pluie_spell = "ysor_pluie";
    std::string flaque_spell = "ysor_flaque";
    double hp_per_player = 75000.0;
    double tentacle_hp_per_player = 2500.0;
    double expose_time = 25.0;
    double enrage_time = 600.0;
    double reset_after = 20.0;
    int test_player_count = 0;

    // --- what diagnostics and the staging scene read ---------------------------------------
    engine::Variant debug_state() const;
    Monster* boss() const { return _boss.get(); }
    std::vector<Monster*> tentacles() const;
    bool is_encounter_active() const { return _active; }
    const std::string& zone_path() const { return _zone; }

    // The delay words of the defeat announcement ("2 h", "30 min").
    static std::string delay_text(double seconds);
    // Counted players: at least MIN_PLAYERS and the test floor.
    static int counted_players(int present, int test_floor);
    // The phase a share of vitality reaches from `phase` (one step at most).
    static int next_phase(int phase, double share);

    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_ready() override;
    void update(double delta) override;

private:
    friend class WorldBossTestAccess;
    // --- schedule and rise ---------------------------------------------------------------
    void start();
    void schedule_rise(double delay);
    void raise_boss();
    Monster* spawn_unit(const std::string& scene, engine::Vec2 at);
    void reset_state(bool fresh);
    void set_hp(Monster* unit, double max_hp, double fraction);
    void set_shield(bool on);
    void regrow_tentacles(bool full_heal);
    void pin_units();
    void announce_all(const std::string& text);
    void announce_zone(const std::string& text);
    // --- the fight -------------------------------------------------------------------------
    void step(double dt);
    std::vector<engine::Node*> present_units() const;
    bool counts_as_present(engine::Node* unit, engine::Vec2 boss_at) const;
    bool engaged() const;
    void start_fight(const std::vector<engine::Node*>& present);
    void rescale(int players);
    void dive();
    void on_tentacle_died();
    void on_boss_died();
    void cast_mechanic(const std::string& spell, engine::Vec2 at);
    void spawn_inks(int count);
    void on_credited(engine::Node* unit, const std::string& kind, int amount);
    void drop_released_contributors();

    NetworkManager* network() const;
    bool online() const;
    int64_t now_msec() const;
    engine::Vec2 spot() const;
    engine::Vec2 boss_position() const;
    bool boss_alive() const;
    bool in_lair(const ZoneEntity* entity) const;
    void forget_dead_units(std::vector<engine::NodeRef<Monster>>& units) const;
    int living(const std::vector<engine::NodeRef<Monster>>& units) const;

    std::string _zone;
    bool _active = false;
    engine::NodeRef<Monster> _boss;
    std::vector<engine::NodeRef<Monster>> _tentacles;
    std::vector<engine::NodeRef<Monster>> _inks;
    std::map<std::string, int> _mech;
    std::map<std::string, int> _mech_count;
    int _spawn_token = 0;
    int _scaled_players = MIN_PLAYERS;
    bool _shielded = false;
    bool _fighting = false;
    double _fight_time = 0.0;
    int _phase = 0;
    double _expose_left = 0.0;
    bool _enraged = false;
    double _empty_time = 0.0;
    double _raz_t = 0.0;
    double _pluie_t = 0.0;
    double _ink_t = 0.0;
    double _tick_accum = 0.0;
    int64_t _last_contrib_msec = -100000;
    WorldBossContribution _contrib;
    engine::Random _rng;
};

}  // namespace velmora::game
