#pragma once
// ClassSpellBench: the root of a developer scene that casts every spell of one class's
// book from a stand-in caster (the base rabbit with its brain taken out, on the monster
// side) at a target dummy (the same rabbit on the player side, a billion vitality, no
// armour, untinted), with the game's own casting code, offline. For each spell in book
// order it prints one line: level and name, the hits the dummy took, the changes of the
// watched statistics of dummy and caster, and what the bench adds; then each bench runs
// checks of its own on a few named spells. The Gribbel, Brumbel and Kelsh benches derive
// from it; `--auto` quits after the last line. Main thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/task.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/spell_data.hpp"
#include "game/monster/monster.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::game {

class CharacterStats;
class ClassSpellbook;
class PlayerSpellCaster;

class ClassSpellBench : public SandboxScene {
public:
    static constexpr engine::Vec2 CASTER_AT{300.0, 300.0};

    struct Setup {
        std::string book;
        std::vector<std::string> watched;
        double mana = 100000.0;
        engine::Vec2 dummy_at{380.0, 300.0};
        // Width of the spell name column.
        int name_width = 24;
        // Stat changes written without decimals.
        bool whole_differences = false;
        // The hit part with its counts; printf of (hits, damage).
        std::string hit_format = " | dégâts %d coup(s) = %.0f";
        // `damage_bonus_percent` of the caster set to 0 as well.
        bool zero_damage_percent = false;
    };

    ClassSpellBench(std::string name, Setup setup);

    // The watched statistics of a unit, in the order of `watched`.
    static std::vector<double> snapshot(const CharacterStats& stats, const std::vector<std::string>& watched);
    // " | <label> : a +1.0, b -2.0" for the values that moved by more than 0.001; empty
    // when none did.
    static std::string differences(const std::string& label, const std::vector<std::string>& watched,
                                   const std::vector<double>& before, const std::vector<double>& after, bool whole);
    // A book spell by its resource file name without extension, else the spell of that
    // name in the book's folder; null when neither exists ("SORT INTROUVABLE : " printed).
    SpellRef named_spell(const std::string& file_name) const;

    const Setup& setup() const { return _setup; }

protected:
    void on_ready() override;

    // What a bench does differently; each has a default of the template.
    virtual double wait_after(const SpellData& spell) const;
    // Before the snapshot of slot `slot` (the Brumbel bench places its units here).
    virtual void before_cast(const SpellData& spell) { (void)spell; }
    virtual engine::Vec2 aim(const SpellData& spell) const;
    virtual std::string extras(const SpellData& spell) {
        (void)spell;
        return {};
    }
    // Units back in place after the spell; returns the pause before the next one.
    virtual double put_back(const SpellData& spell);
    // Runs after the loop: the bench's own checks, then `done()`.
    virtual void start_checks() { done(); }
    // Before the loop (the Brumbel data checks).
    virtual void before_loop() {}

    // Ends the bench: with `--auto`, quits with status 0.
    void done();
    // Slot cooldowns cleared and the cast lock released, so that a cast goes at once.
    void ready_caster();
    void reset_counts() { _damage = 0.0, _hits = 0; }
    // Every summon of the caster freed and forgotten.
    void free_summons();
    // The living summons of the caster.
    std::vector<engine::Node*> living_summons() const;

    Monster* caster() const { return _caster.get(); }
    Monster* dummy() const { return _dummy.get(); }
    PlayerSpellCaster* spell_caster() const;
    CharacterStats* caster_stats() const;
    CharacterStats* dummy_stats() const;
    const std::shared_ptr<const ClassSpellbook>& book() const { return _book; }
    double damage() const { return _damage; }
    int hits() const { return _hits; }
    const std::vector<double>& damage_records() const { return _records; }

private:
    static engine::Task run(ClassSpellBench* self);

    Setup _setup;
    std::shared_ptr<const ClassSpellbook> _book;
    engine::NodeRef<Monster> _caster;
    engine::NodeRef<Monster> _dummy;
    double _damage = 0.0;
    int _hits = 0;
    std::vector<double> _records;
};

}  // namespace velmora::game
