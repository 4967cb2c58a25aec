#pragma once
// KelshSpellBench: the Kelsh book on the class spell bench (units put back, traps and
// summons cleared after each spell), then five sections: traps laid, walked into and
// capped; a push that crosses a trap; a monster's targeting against an invisible dummy;
// the Double and whom it draws; the sustained damage of each book spell at its learning
// level. Main thread.
#include "game/sandbox/class_spell_bench.hpp"

namespace velmora::game {

class KelshSpellBench : public ClassSpellBench {
public:
    static constexpr engine::Vec2 DUMMY_AT{380.0, 300.0};
    KelshSpellBench();

    // The sustained damage line of a spell, or empty for a spell that deals none.
    static std::string sustained_line(const SpellData& spell);
    // A unit as the section texts name it.
    std::string name_of(const engine::Node* unit, const engine::Node* the_double) const;

protected:
    double wait_after(const SpellData& spell) const override;
    void before_cast(const SpellData& spell) override;
    std::string extras(const SpellData& spell) override;
    double put_back(const SpellData& spell) override;
    void start_checks() override;

private:
    static engine::Task checks(KelshSpellBench* self);
    void clear_traps();
    int live_traps() const;
    engine::Vec2 _dummy_at_cast;
};

}  // namespace velmora::game
