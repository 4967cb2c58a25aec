#pragma once
// GatimorSpellBench: the Gatimor book cast at a foe beside a friend of the caster, the
// game clock at four times real speed. A spell with faces runs 30 times (mean, lowest and
// highest of the damage and of the heals of friend and caster), every other spell once;
// then the face shares of 20 000 draws of each such spell, with the share of triples where
// several reels turn. Prints "DONE" and quits. Main thread.
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/task.hpp"
#include "game/data/spell_data.hpp"
#include "game/monster/monster.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::game {

class ClassSpellbook;

class GatimorSpellBench : public SandboxScene {
public:
    static constexpr double TIME_SCALE = 4.0;
    static constexpr int FACE_RUNS = 30;
    static constexpr int DRAWS = 20000;
    static constexpr engine::Vec2 CASTER_AT{300.0, 300.0};
    static constexpr engine::Vec2 FOE_AT{380.0, 300.0};
    static constexpr engine::Vec2 FRIEND_AT{300.0, 340.0};
    static constexpr double UNIT_VITALITY = 1.0e6;
    static inline const std::vector<std::string> WATCHED{"armor",
                                                         "damage_bonus_percent",
                                                         "movement_speed_percent",
                                                         "crit_chance_bonus",
                                                         "crit_damage_bonus_percent",
                                                         "life_steal_bonus_percent",
                                                         "damage_dealt_percent"};

    GatimorSpellBench() : SandboxScene("GatimorSpellBench") {}

    // " | dégâts 12" for one run, " | dégâts moy 3.4 [0..9]" for several, nothing when every
    // value lies within 0.5 of zero.
    static std::string value_part(const std::string& label, const std::vector<double>& values);
    // The face shares of one spell, and its triples when it turns several reels.
    static std::string face_line(const SpellData& spell, int draws);

protected:
    void on_ready() override;

private:
    static engine::Task run(GatimorSpellBench* self);
    Monster* unit(engine::Vec2 at, bool foe);

    engine::NodeRef<Monster> _caster, _foe, _friend;
    double _damage = 0.0;
};

}  // namespace velmora::game
