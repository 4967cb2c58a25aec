#pragma once
// MonsterSpellArena: the root of a developer scene that measures how the monsters of one
// family fight. Each monster of its list stands in an arena of its own against a target
// dummy (the base rabbit with its brain taken out, on the player side, a billion vitality
// and no armour); all fight at once for the measuring time, then the report goes to the
// standard output: per monster the damage per second its dummy took, its casts by spell
// name (one per rise of a slot's cooldown), and what was seen besides (slows, armour and
// damage losses of the dummy, summons alive at once, vitality regained, damage buffs).
// Started by the program with `--scene=` and no network (the local process is the
// authority); the words after a lone "--" are its options (`--auto`, `--duration=`,
// `--focus=`). Main thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class CharacterStats;
class Monster;
class PlayerSpellCaster;

class MonsterSpellArena : public engine::WorldNode {
public:
    static constexpr double DEFAULT_DURATION = 32.0;
    // Longer than anyone measures; a wild option cannot keep the program running for ever.
    static constexpr double MAX_DURATION = 3600.0;
    static constexpr engine::Vec2 ORIGIN{380.0, 380.0};
    static constexpr engine::Vec2 DUMMY_OFFSET{110.0, 25.0};
    static constexpr double DUMMY_VITALITY = 1.0e9;
    static constexpr double CAST_RISE = 0.05;
    static constexpr double FOCUS_ZOOM = 1.6;
    static constexpr const char* DUMMY_SCENE = "Scenes/monstre/clovvit";
    static constexpr const char* MONSTER_FOLDER = "Scenes/monstre/";

    MonsterSpellArena() : engine::WorldNode("MonsterSpellArena") {}

    // --- designer fields -------------------------------------------------------------------
    // Scene names under Scenes/monstre/, one arena each, in order.
    std::vector<std::string> monsters;
    // The family's word in the report's heading.
    std::string heading;
    int per_row = 4;
    engine::Vec2 spacing{760.0, 640.0};
    engine::Vec2 overview_center{1520.0, 1020.0};
    double overview_zoom = 0.4;
    // Whether the damage debuff of the dummy is tracked and shown.
    bool track_damage_debuff = true;

    // The words after a lone "--"; unknown words are ignored, a later option wins.
    void set_options(const std::vector<std::string>& words);
    double duration() const { return _duration; }
    bool auto_quit() const { return _auto_quit; }
    const std::string& focus() const { return _focus; }

    // Where arena `index` stands.
    engine::Vec2 origin_of(size_t index) const;

    struct Record {
        std::string name;
        double damage = 0.0;
        // Spell names in the order first counted.
        std::vector<std::pair<std::string, int>> casts;
        double min_speed = 0.0, min_armor = 0.0, stolen = 0.0, rage = 0.0, min_dmg = 0.0;
        int max_summons = 0;
        engine::NodeRef<Monster> monster;
        engine::NodeRef<engine::Node> caster;
        engine::NodeRef<engine::Node> dummy;
        std::map<int, double> last_cooldowns;
        double last_vitality = 0.0;
    };
    const std::vector<Record>& records() const { return _records; }
    // One bookkeeping tick over every arena (the node's fixed step).
    void tick();
    // The report as it is printed.
    std::string report() const;
    // Counts a cast of `spell_name` on a record.
    static void count_cast(Record& record, const std::string& spell_name);

    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_ready() override;
    void fixed_update(double delta) override;

private:
    void stage(size_t index);
    Node* make_dummy(engine::Vec2 at, Record& record);
    void finish();

    std::vector<Record> _records;
    double _duration = DEFAULT_DURATION;
    bool _auto_quit = false;
    std::string _focus;
    bool _reported = false;
};

}  // namespace velmora::game
