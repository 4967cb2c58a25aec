/*
 * Fills a class registry with the developer scenes, pairing each C++ type with the name and base
 * name it is registered under. Most are added bare; four also expose one editable property through
 * a getter and a setter. Text setters check the value against two accepted words and answer with a
 * success flag and an error message, while the boolean setter takes either value as it is.
 */
#include "game/sandbox/sandbox_classes.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/sandbox/brumbel_spell_bench.hpp"
#include "game/sandbox/effect_gallery.hpp"
#include "game/sandbox/gatimor_spell_bench.hpp"
#include "game/sandbox/glyph_preview.hpp"
#include "game/sandbox/gribbel_spell_bench.hpp"
#include "game/sandbox/kelsh_spell_bench.hpp"
#include "game/sandbox/monster_spell_arena.hpp"
#include "game/sandbox/projectile_fan_check.hpp"
#include "game/sandbox/size_lineup.hpp"
#include "game/sandbox/spawn_check.hpp"
#include "game/sandbox/sprite_targeting_check.hpp"
#include "game/sandbox/summon_range_check.hpp"
#include "game/sandbox/world_boss_scenario.hpp"
#include "game/sandbox/zone_preview.hpp"

namespace velmora::game {

void SandboxClasses::register_into(engine::ClassRegistry& registry) {
    // This one name stands for the whole set: a registry that already has it gets none of the
    // additions below, which makes a second call harmless. A class added to this list is therefore
    // not picked up by a registry filled earlier.
    if (registry.has("MonsterSpellArena")) return;
    MonsterSpellArena::register_class(registry);
    registry.add_class<GatimorSpellBench>("GatimorSpellBench", "WorldNode");
    registry.add_class<GribbelSpellBench>("GribbelSpellBench", "WorldNode");
    registry.add_class<BrumbelSpellBench>("BrumbelSpellBench", "WorldNode");
    registry.add_class<KelshSpellBench>("KelshSpellBench", "WorldNode");
    registry.add_class<SummonRangeCheck>("SummonRangeCheck", "WorldNode");
    registry.add_class<ProjectileFanCheck>("ProjectileFanCheck", "WorldNode");
    registry.add_class<SpawnCheck>("SpawnCheck", "WorldNode");
    registry.add_class<SpriteTargetingCheck>("SpriteTargetingCheck", "WorldNode");
    registry.add_class<WorldBossScenario>("WorldBossScenario", "WorldNode");
    registry.add_class<EffectGallery>("EffectGallery", "WorldNode")
        .field(
            "mode", [](const EffectGallery& g) { return g.mode; },
            [](EffectGallery& g, std::string v, std::string& error) {
                // The comparison is exact, so "Gallery" or an empty string is refused. The test
                // comes before the assignment, which keeps the previous mode in place on refusal.
                if (v != "gallery" && v != "fire") {
                    error = "mode : « gallery » ou « fire » attendu";
                    return false;
                }
                g.mode = std::move(v);
                return true;
            });
    registry.add_class<GlyphPreview>("GlyphPreview", "WorldNode")
        .field(
            "mode", [](const GlyphPreview& g) { return g.mode; },
            [](GlyphPreview& g, std::string v, std::string& error) {
                // The same contract as the setter above with its own pair of words: "gallery" is
                // refused here.
                if (v != "ingame" && v != "preview") {
                    error = "mode : « ingame » ou « preview » attendu";
                    return false;
                }
                g.mode = std::move(v);
                return true;
            });
    // Both values of a bool are valid, so this setter has no error to report and returns nothing.
    registry.add_class<ZonePreview>("ZonePreview", "WorldNode")
        .field(
            "littoral", [](const ZonePreview& z) { return z.littoral; },
            [](ZonePreview& z, bool v) { z.littoral = v; });
    registry.add_class<SizeLineup>("SizeLineup", "WorldNode")
        .field(
            "mode", [](const SizeLineup& s) { return s.mode; },
            [](SizeLineup& s, std::string v, std::string& error) {
                // A new mode has to be added both to this test and to the message below, or it is
                // refused or left unannounced.
                if (v != "printed" && v != "picture") {
                    error = "mode : « printed » ou « picture » attendu";
                    return false;
                }
                s.mode = std::move(v);
                return true;
            });
}

}  // namespace velmora::game
