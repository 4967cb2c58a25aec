#pragma once
// SpellData is the one record of every spell: class spells, monster and summon spells,
// potion buffs, random-draw faces, extra casts and on-hit effects. Designers write one JSON
// file per spell under data/Spells/; the packaged path names the spell everywhere (remote
// calls, saves, passives, buff mirrors, spell books). One record is loaded per path through
// the resource cache and shared read-only by every unit that casts it; passive variants are
// separate copies made by PassiveSystem. The record also carries the spell logic that needs
// only the spell and the caster's statistics (rolls, random draws, area geometry, projectile
// fans, range). Used on every peer, on the main thread.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/stat_table.hpp"
#include "game/data/unit_stats_view.hpp"

namespace velmora::game {

class SpellData;
using SpellRef = std::shared_ptr<const SpellData>;

enum class SpellType { DAMAGE, HEAL, BUFF, DISPLACEMENT, SUMMON, CHARGE, DEBUFF };
enum class DamageMode { INSTANT, OVER_TIME };
enum class HealMode { INSTANT, OVER_TIME };
enum class DeliveryMode { INSTANT, PROJECTILE, AURA, TRAP };
enum class AoeShape { CIRCLE, LINE, CROSS, CONE };
enum class KnockbackOrigin { FROM_CASTER, FROM_IMPACT };

// How a field is stored, for loading, the passive modifiers and the data check.
enum class SpellFieldType { TEXT, REAL, INTEGER, FLAG, ENUM, IMAGE, SOUND, SCENE, SPELL, SPELL_LIST, REAL_LIST };

struct SpellField {
    std::string_view name;
    SpellFieldType type = SpellFieldType::REAL;
    std::span<const std::string_view> members;  // ENUM: member names by number
    // REAL, INTEGER, FLAG, ENUM: the value as a number, and a conversion back (false when
    // the number does not fit the field, e.g. an enum member that does not exist).
    double (*get_number)(const SpellData&) = nullptr;
    bool (*set_number)(SpellData&, double) = nullptr;
    // TEXT and the resource references held as packaged paths.
    std::string SpellData::*text = nullptr;
    SpellRef SpellData::*spell = nullptr;
    std::vector<SpellRef> SpellData::*spells = nullptr;
    std::vector<float> SpellData::*reals = nullptr;

    bool is_number() const {
        return type == SpellFieldType::REAL || type == SpellFieldType::INTEGER || type == SpellFieldType::FLAG ||
               type == SpellFieldType::ENUM;
    }
    bool is_resource_path() const {
        return type == SpellFieldType::IMAGE || type == SpellFieldType::SOUND || type == SpellFieldType::SCENE;
    }
};

class SpellData : public engine::Resource {
public:
    static constexpr double ECHO_DELAY = 0.35;
    static constexpr double MELEE_RANGE = 150.0;
    static constexpr int HIT_NONE = 0;
    static constexpr int HIT_MELEE = 1;
    static constexpr int HIT_RANGED = 2;
    static constexpr int HIT_POISON = 3;
    static constexpr std::array<std::string_view, 2> EXTRA_STAT_FIELDS = {"damage_dealt_percent", "invisibility"};
    static constexpr size_t STAT_COUNT = BONUS_STAT_COUNT;
    // Nested references (extra casts, on-hit spells, faces) deeper than this are refused at
    // load, as are references back to a spell still being loaded.
    static constexpr int MAX_REFERENCE_DEPTH = 16;
    // Projectiles of one cast and reels of one draw. A count past these is a designer slip
    // (or a passive's excess) that would put hundreds of projectiles or drawn faces on the
    // network per cast; loaded records and passive variants are brought within them.
    static constexpr int MAX_PROJECTILE_COUNT = 36;
    static constexpr int MAX_REELS = 5;

    // Designer fields, with their defaults.
    std::string spell_name;
    std::string icon;  // image path, empty for none
    int level_required = 1;
    bool is_ultimate = false;
    std::string description;
    double mana_cost = 0.0;
    double cast_range = 300.0;
    double cooldown = 0.8;
    double cast_time = 0.0;
    double duration = 1.0;
    std::string effect_scene;
    bool effect_starts_at_cast = false;
    std::string cast_anim_base = "cast";
    std::string cast_sound;
    std::string impact_sound;
    double cast_sound_volume_db = 0.0;
    double impact_sound_volume_db = 0.0;
    SpellType spell_type = SpellType::DAMAGE;
    DeliveryMode delivery_mode = DeliveryMode::INSTANT;
    double projectile_speed = 600.0;
    double projectile_hit_radius = 20.0;
    bool projectile_multi_target = false;
    int projectile_count = 1;
    double projectile_spread_angle = 60.0;
    bool projectile_hit_once_per_volley = true;
    DamageMode damage_mode = DamageMode::INSTANT;
    double damage_min = 0.0;
    double damage_max = 0.0;
    double tick_interval = 0.5;
    bool can_crit = false;
    double crit_chance = 0.0;
    double crit_bonus_percent = 50.0;
    HealMode heal_mode = HealMode::INSTANT;
    double heal_min = 0.0;
    double heal_max = 0.0;
    AoeShape aoe_shape = AoeShape::CIRCLE;
    double aoe_radius = 30.0;
    double aoe_width = 40.0;
    double aoe_cone_angle = 60.0;
    double slow_percent = 0.0;
    double slow_duration = 1.0;
    double knockback_distance = 0.0;
    KnockbackOrigin knockback_origin = KnockbackOrigin::FROM_CASTER;
    double life_steal_percent = 0.0;
    double poison_damage_min = 0.0;
    double poison_damage_max = 0.0;
    double poison_duration = 5.0;
    double poison_tick_interval = 1.0;
    double trap_lifetime = 30.0;
    double trap_trigger_radius = 35.0;
    std::string trap_mark_scene;
    double charge_speed = 1500.0;
    double charge_hit_width = 60.0;
    std::string summon_scene;
    double summon_duration = 20.0;
    int max_active_summons = 1;
    int summon_count = 1;
    bool self_only = false;
    double buff_duration = 10.0;
    std::string buff_group;
    double scaling_percent_per_level = 0.0;
    // Buff amounts of the 38 bonus stats, in the order of the shared bonus stat list.
    std::array<double, STAT_COUNT> stat_amounts{};
    double damage_dealt_percent = 0.0;
    double invisibility = 0.0;
    std::vector<SpellRef> tirage;
    std::vector<float> tirage_poids;
    int tirage_rouleaux = 1;
    std::vector<SpellRef> also_cast;
    double self_damage_percent = 0.0;
    SpellRef on_hit_spell;
    SpellRef on_hit_self_spell;
    double tick_double_chance = 0.0;
    double echo_chance = 0.0;
    double execute_threshold_percent = 0.0;
    double execute_bonus_percent = 0.0;

    // Run-time fields, never stored with the record.
    std::string class_passive_id;
    std::vector<SpellRef> passive_extra_casts;
    // Written by every roll of this shared record and read by the caller right after.
    mutable bool last_roll_critical = false;
    mutable double last_roll_crit_multiplier = 1.0;

    // Buff amount of a bonus stat or of one of the two extra buff fields; 0 for other names.
    double stat_amount(std::string_view stat) const;
    void set_stat_amount(std::string_view stat, double amount);

    double roll_damage(const UnitStatsView* caster) const;
    double roll_heal(const UnitStatsView* caster) const;
    double damage_bonus_percent_for(const UnitStatsView* stats, int hit_count, double target_distance) const;
    double heal_bonus_percent_for(const UnitStatsView* stats, int hit_count) const;
    bool is_melee_at(double distance) const;
    int hit_kind_at(double distance) const;
    bool deals_damage() const;
    bool is_stat_spell() const;
    // One face index per reel; empty when the spell has no faces.
    std::vector<int32_t> draw_faces() const;

    bool hits_point(engine::Vec2 point, engine::Vec2 origin, engine::Vec2 target, const UnitStatsView* stats) const;
    double aoe_radius_for(const UnitStatsView* stats) const;
    double aoe_width_for(const UnitStatsView* stats) const;
    double aoe_cone_angle_for(const UnitStatsView* stats) const;
    engine::Vec2 effect_scale_for(const UnitStatsView* stats) const;
    bool is_directed_shape() const;
    static double aoe_size_factor(const UnitStatsView* stats);
    std::vector<engine::Vec2> projectile_directions(engine::Vec2 aim) const;
    double range_for(const UnitStatsView* stats) const;

    // One positional playback through the installed sound player; nothing without a sound
    // or without a player (servers and tests install none).
    void play_cast_sound(engine::Vec2 world_position) const;
    void play_impact_sound(engine::Vec2 world_position) const;
    using SoundPlayer = std::function<void(const std::string& sound, engine::Vec2 position, double volume_db)>;
    static void set_sound_player(SoundPlayer player);

    // The process-wide generator of rolls and draws (main thread only); tests seed it.
    static engine::Random& random();

    // True when this spell, through its extra casts, on-hit spells and faces, leads to the
    // spell of that packaged path (itself included).
    bool reaches(std::string_view packaged_path) const;

    // Every designer field, in the record's order.
    static const std::vector<SpellField>& fields();
    static const SpellField* field(std::string_view name);

    // Loading. The loader is registered on first use; `issues` gathers every unknown field,
    // wrong type, bad value, dangling or circular reference (French, without the file name).
    static void register_loader(engine::ResourceCache& cache);
    static SpellRef load(std::string_view packaged_path,
                         engine::ResourceCache& cache = engine::ResourceCache::shared());
    // Brings `projectile_count` and `tirage_rouleaux` within 1 and their maximum; one issue
    // (French) per count that was out.
    void bound_counts(std::vector<std::string>* issues = nullptr);
    static std::shared_ptr<SpellData> from_variant(const engine::Variant& record, const std::string& packaged_path,
                                                   engine::ResourceCache& cache, std::vector<std::string>& issues);
    // A spell reference as written in data ("data://Spells/...", with or without prefix or
    // extension), loaded with the same cycle and depth guard as the loader's own references.
    static SpellRef load_reference(std::string_view written, engine::ResourceCache& cache,
                                   std::vector<std::string>* issues);
};

}  // namespace velmora::game
