#pragma once
// BrumbelSpellBench: the Brumbel book on the class spell bench, each spell cast at its
// learning level (the level's bonuses replayed from level 1) with the dummy placed within
// reach; before the loop it names the book spells without an icon and the class's
// starting spells that do not exist, after it the draw shares of `souillure` and the level
// scaling of `picole` and `stabilisation`. Main thread.
#include "game/sandbox/class_spell_bench.hpp"

namespace velmora::game {

class BrumbelSpellBench : public ClassSpellBench {
public:
    static constexpr int DRAWS = 20000;
    static constexpr double NEAR = 120.0;
    BrumbelSpellBench();

    // Where the dummy stands from the caster for a spell: 120 px, or 0.6 of a shorter reach.
    static double distance_for(const SpellData& spell);

protected:
    void before_loop() override;
    void before_cast(const SpellData& spell) override;
    double wait_after(const SpellData& spell) const override;
    std::string extras(const SpellData& spell) override;
    double put_back(const SpellData& spell) override;
    void start_checks() override;

private:
    double _distance = NEAR;
};

}  // namespace velmora::game
