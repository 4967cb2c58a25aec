#pragma once
// MonsterSpellArena: the root of a developer scene that measures how monsters fight. Each
// arena of its list stands one or more monsters against a target dummy (the base rabbit
// with its brain taken out, on the player side, a billion vitality and no armour); all
// fight at once for the measuring time, then the report goes to the standard output: per
// arena the damage per second its dummy took, its casts by spell name (one per rise of a
// slot's cooldown), and what was seen besides (slows, armour and damage losses of the
// dummy, summons alive at once, vitality regained, damage buffs). The family arenas stage
// one monster an arena; the zone arenas add arenas of several monsters, a resistance table,
// `--only=`, respawns and dummies held in place, all chosen by designer fields. Two families
// have a form of their own (`form`): the trees keep their vitality, and their healer's arena
// gets an injured ally whose healing and armour are reported; the rabbits' report is a plain
// damage list that follows how far the dummy's healing was lowered and for how long.
// Started by the program with `--scene=` and no network (the local process is the
// authority); options `--auto`, `--duration=`, `--focus=`, `--shots=`, `--times=` and,
// where the scene takes it, `--only=`. Main thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"
#include "game/monster/monster.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class CharacterStats;

class MonsterSpellArena : public SandboxScene {
public:
    static constexpr double DEFAULT_DURATION = 32.0;
    // Longer than anyone measures; a wild option cannot keep the program running for ever.
    static constexpr double MAX_DURATION = SandboxOptions::MAX_SECONDS;
    static constexpr engine::Vec2 ORIGIN{380.0, 380.0};
    static constexpr engine::Vec2 DUMMY_OFFSET{110.0, 25.0};
    static constexpr double CAST_RISE = 0.05;
    static constexpr const char* RESPAWN_NAME = "(réapparitions)";
    static constexpr const char* FORM_TREE = "tree";
    static constexpr const char* FORM_RABBIT = "rabbit";
    static constexpr engine::Vec2 ALLY_OFFSET{-70.0, -40.0};
    static constexpr double ALLY_VITALITY = 4000.0;
    static constexpr double ALLY_INJURED = 1500.0;
    static inline const std::vector<double> DEFAULT_TIMES{0.9, 1.6, 2.4, 4.0, 7.0, 11.0, 15.5, 21.0};

    MonsterSpellArena() : SandboxScene("MonsterSpellArena") {}

    // --- designer fields -------------------------------------------------------------------
    // Scene names under Scenes/monstre/, one arena each, in order (when `arenas` is empty).
    std::vector<std::string> monsters;
    // Named arenas of several monsters, in order; they replace `monsters` when given.
    std::vector<std::pair<std::string, std::vector<std::string>>> arenas;
    // The words before " : %.0f s de combat" in the report's heading.
    std::string heading;
    int per_row = 4;
    engine::Vec2 first_origin = ORIGIN;
    // "" (the common report), FORM_TREE or FORM_RABBIT.
    std::string form;
    // Tree form: the arena that gets the injured ally, and the ally's scene name.
    std::string ally_arena;
    std::string ally;
    engine::Vec2 spacing{760.0, 640.0};
    engine::Vec2 overview_center{1520.0, 1020.0};
    double overview_zoom = 0.4;
    engine::Vec2 focus_offset{60.0, -20.0};
    double focus_zoom = 1.6;
    // Where a focus name that is no arena looks: left of the first arena.
    engine::Vec2 focus_miss{-320.0, 360.0};
    engine::Vec2 label_offset{-60.0, 70.0};
    // Width of the name column of the report.
    int name_width = 22;
    bool track_damage_debuff = true;
    bool track_rage = true;
    std::string stolen_text = "vie volée";
    // `--only=`: "" (not taken), "filter" (arenas kept by name, in list order, with the
    // focus arena) or "replace" (the names given become the list, in their order).
    std::string only_mode;
    // Monsters found dead or gone are replaced at once, counted as a cast "(réapparitions)".
    bool respawn = false;
    // Arena name to the dummy's offset from its origin, when not DUMMY_OFFSET.
    std::map<std::string, engine::Vec2> dummy_offsets;
    // Arenas whose dummy is put back at every step.
    std::vector<std::string> pinned;
    // Bosses whose resistances are printed before anything is staged.
    std::vector<std::string> weakness_table;
    // Screenshots: fixed times (then `--times=` is not read), file pattern and factor.
    std::vector<double> shot_times;
    std::string shot_pattern = "arena_%03d.png";
    double shot_factor = 10.0;

    void set_options(const std::vector<std::string>& words) override;
    double duration() const { return _duration; }
    bool auto_quit() const { return _auto_quit; }
    const std::string& focus() const { return _focus; }
    const std::vector<double>& times() const { return _times; }

    // Where arena `index` stands.
    engine::Vec2 origin_of(size_t index) const;
    // The arenas staged, after `--only=` and the focus.
    std::vector<std::pair<std::string, std::vector<std::string>>> chosen_arenas() const;

    struct Member {
        std::string name;
        engine::NodeRef<Monster> monster;
        engine::NodeRef<engine::Node> caster;
        std::map<int, double> last_cooldowns;
        double last_vitality = 0.0;
        // No scene of that name: never staged, never respawned.
        bool missing = false;
    };
    struct Record {
        std::string name;
        double damage = 0.0;
        // Spell names in the order first counted.
        std::vector<std::pair<std::string, int>> casts;
        double min_speed = 0.0, min_armor = 0.0, stolen = 0.0, rage = 0.0, min_dmg = 0.0;
        int max_summons = 0;
        std::vector<Member> members;
        engine::NodeRef<Monster> dummy;
        engine::Vec2 origin;
        engine::Vec2 dummy_at;
        bool pinned = false;
        // Whether any of its monsters could be staged; an arena of none is left out of the report.
        bool staged = false;
        // Tree form: the healer's injured ally.
        engine::NodeRef<Monster> ally;
        double ally_heal = 0.0, ally_armor = 0.0, ally_last_vitality = 0.0;
        // Rabbit form: the dummy's healing bonus at set-up, its lowest, when it was lowest and
        // when it came back (seconds of the program clock, -1 for not yet).
        double heal_base = 0.0, heal_lowest = 0.0, heal_low_at = -1.0, heal_back_at = -1.0;
    };
    const std::vector<Record>& records() const { return _records; }
    // One bookkeeping tick over every arena (the node's fixed step).
    void tick();
    // The rabbit form's follow-up of the dummy's healing bonus at one tick.
    static void track_heal_malus(Record& record, double heal_bonus_percent, double now);
    // The report as it is printed.
    std::string report_text() const;
    // The resistance table of `weakness_table`, from the scenes' stored values.
    std::string weakness_report() const;
    // Counts a cast of `spell_name` on a record.
    static void count_cast(Record& record, const std::string& spell_name);
    // The report's marker line of a record, empty when no marker applies.
    std::string markers_of(const Record& record) const;

    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_ready() override;
    void fixed_update(double delta) override;

private:
    void stage(size_t index, const std::string& name, const std::vector<std::string>& names);
    void prepare(size_t index, Member& member, engine::Vec2 at, bool count_rises);
    void add_ally(size_t index);
    std::string rabbit_report() const;
    void respawn_dead(size_t index);
    void finish();

    std::vector<Record> _records;
    double _duration = DEFAULT_DURATION;
    bool _auto_quit = false;
    std::string _focus;
    std::string _shots;
    std::vector<double> _times = DEFAULT_TIMES;
    std::vector<std::string> _only;
    bool _only_given = false;
    bool _reported = false;
};

}  // namespace velmora::game
