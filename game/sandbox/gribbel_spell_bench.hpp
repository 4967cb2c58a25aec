#pragma once
// GribbelSpellBench: the Gribbel book on the class spell bench, then three checks: the
// experience bonus of the supreme potion and of `cupidite`, the cooldown rule under a
// negative cooldown reduction, and the damage that a blow deals under `maladresse` and
// `maladresse_de_masse` (the dummy turned hitter). Main thread.
#include "game/sandbox/class_spell_bench.hpp"

namespace velmora::game {

class GribbelSpellBench : public ClassSpellBench {
public:
    static constexpr int HIT_WAIT_STEPS = 60;
    static constexpr double NABBET_BONUS = 100.0;
    GribbelSpellBench();

protected:
    double wait_after(const SpellData& spell) const override;
    double put_back(const SpellData& spell) override;
    void start_checks() override;

private:
    static engine::Task checks(GribbelSpellBench* self);
};

}  // namespace velmora::game
