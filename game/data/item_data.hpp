#pragma once
// ItemData: the one type for every item of the game, as a template (designer data under
// Items/, loaded once through the resource cache and shared read-only) and as an instance
// (a plain copy that its holder owns: a bag, an equipment slot, a ground item, a trade).
// It also defines what every subsystem shares about items: categories, slot kinds and slot
// ids and potion effects; the bonus stats in their fixed order and their caps come from the
// stat table.
// Loot, inventories, services, records and tooltips use it on every peer; only the server
// decides which instances exist.
//
// A template file (data/Items/**.json) is one JSON object: "resource_type": "ItemData", then
// any designer field by its name (`item_name`, `category`, `equip_slot`, ..., `<stat>_min`,
// `<stat>_max`, `<stat>`, `gem_type`, `gem_rank`). Enumerations are their integers, other
// packaged data (set, powder, icon, pet scene, buff spell, drawings) is named by packaged
// path, and an absent field keeps its default.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "game/data/stat_table.hpp"

namespace velmora::game {

class ItemSet;

// One real per bonus stat, indexed as BONUS_STATS.
using StatValues = std::array<double, BONUS_STAT_COUNT>;
// The value each stat had when last rolled; a stat may have none.
using StatRolls = std::array<std::optional<double>, BONUS_STAT_COUNT>;

class ItemData : public engine::Resource {
public:
    // The integers are stored in templates and sent in requests: never renumber.
    enum class Category : int { EQUIPMENT = 0, POTION = 1, RESOURCE = 2, QUEST = 3 };
    enum class EquipSlot : int {
        NONE = 0,
        OVALINE = 1,
        RING = 2,
        SHIELD = 3,
        WEAPON = 4,
        HAT = 5,
        CAPE = 6,
        AMULET = 7,
        BELT = 8,
        BOOTS = 9,
        PET = 10,
    };
    enum class PotionEffect : int { VITALITY = 0, MANA = 1, BUFF = 2 };

    struct SlotId {
        std::string_view id;
        EquipSlot kind;
        bool cosmetic;
    };
    // The equipment slots of a character and the kind of item each takes.
    static constexpr std::array<SlotId, 20> SLOT_IDS = {{
        {"ovaline1", EquipSlot::OVALINE, false},  {"ovaline2", EquipSlot::OVALINE, false},
        {"ovaline3", EquipSlot::OVALINE, false},  {"ovaline4", EquipSlot::OVALINE, false},
        {"ovaline5", EquipSlot::OVALINE, false},  {"ovaline6", EquipSlot::OVALINE, false},
        {"ring1", EquipSlot::RING, false},        {"ring2", EquipSlot::RING, false},
        {"shield", EquipSlot::SHIELD, false},     {"weapon", EquipSlot::WEAPON, false},
        {"hat", EquipSlot::HAT, false},           {"cape", EquipSlot::CAPE, false},
        {"amulet", EquipSlot::AMULET, false},     {"belt", EquipSlot::BELT, false},
        {"boots", EquipSlot::BOOTS, false},       {"pet", EquipSlot::PET, false},
        {"cosm_hat", EquipSlot::HAT, true},       {"cosm_cape", EquipSlot::CAPE, true},
        {"cosm_shield", EquipSlot::SHIELD, true}, {"cosm_pet", EquipSlot::PET, true},
    }};
    // The kind of a slot id; nothing for an unknown id.
    static std::optional<EquipSlot> slot_kind(std::string_view slot_id);

    // Largest stack an item may hold. No play reaches it; a record beyond it is damaged or
    // forged and holds no item, so no count read from outside can overflow a sum of stacks.
    // Whatever merges stacks (bags, banks) keeps each one at or below it.
    static constexpr int64_t MAX_QUANTITY = 1'000'000'000;

    // Share of its ceiling that sacrifices can add to a stat (also used by pets).
    static constexpr double MAX_BONUS_PCT = 0.3;

    // --- designer fields -------------------------------------------------------------
    std::string item_name;
    std::string icon;  // packaged path of the icon image; the generated one when the template names none
    // Where the build draws the icon of every template (tools/artgen's ItemArtWriter).
    static constexpr const char* GENERATED_ICON_FOLDER = "Art/items";
    static std::string generated_icon_path(std::string_view template_path);
    std::string description;
    Category category = Category::EQUIPMENT;
    bool stackable = false;
    EquipSlot equip_slot = EquipSlot::NONE;
    int64_t level_required = 1;
    std::shared_ptr<const ItemSet> item_set;  // shared by the template and all its instances
    std::vector<std::string> boosted_stats;
    bool is_cosmetic = false;
    std::string pet_family;
    int64_t pet_kills_to_max = 100;
    std::string pet_scene;  // packaged path of the pet body scene
    PotionEffect potion_effect = PotionEffect::VITALITY;
    double potion_instant_amount = 0.0;
    double potion_over_time_amount = 0.0;
    double potion_tick_interval = 1.0;
    double potion_duration = 0.0;
    std::string potion_buff_spell;  // packaged path of the spell whose buff the potion applies
    int64_t craft_sivres_cost = 0;
    std::shared_ptr<const ItemData> craft_powder;
    int64_t craft_powder_amount = 0;
    std::string swf_visual;  // packaged path of the accessory drawings laid over the body
    StatValues stat_min{};   // the `<stat>_min` fields
    StatValues stat_max{};   // the `<stat>_max` fields
    StatValues stats{};      // the `<stat>` value fields
    std::string gem_type;
    int64_t gem_rank = 0;

    // --- instance fields -------------------------------------------------------------
    std::string template_path;
    int64_t quantity = 1;
    std::string socketed_gem_path;  // as stored; see socketed_gem() for the checked gem
    int64_t pet_kills = 0;
    double pet_overmax = 0.0;
    StatRolls initial_rolls{};
    std::string mystic_stat;
    bool locked = false;
    int64_t uid = 0;

    // --- stats by name ---------------------------------------------------------------
    // 0 for a name that is not a bonus stat.
    double get_stat(std::string_view stat) const;
    // False (and no change) for a name that is not a bonus stat.
    bool set_stat(std::string_view stat, double value);
    std::optional<double> initial_roll(std::string_view stat) const;

    // --- operations ------------------------------------------------------------------
    // A fresh instance of this template, stats rolled from the process-wide generator (or
    // the one given, so that a seeded caller repeats exactly).
    ItemData create_instance() const;
    ItemData create_instance(engine::Random& rng) const;
    // The first steps of making an instance, shared with the record reader: a copy of this
    // template with every instance field at its default and `template_path` set, stats not
    // rolled yet.
    ItemData copy_as_instance() const;
    void recompute_pet_bonuses();
    static double capped_stat(std::string_view stat, double value);
    bool is_gem() const { return !gem_type.empty() && gem_rank > 0; }
    bool is_pet() const { return equip_slot == EquipSlot::PET; }
    bool can_lock() const { return category == Category::EQUIPMENT && !is_cosmetic; }

    // Sockets the gem named by `path` (text from a record or a request). The gem counts
    // only when the path names a gem template under Items/Gems/, and is then stored by its
    // normalised path; any other text counts as no gem but is kept as given (when it is
    // valid UTF-8 of at most 512 bytes) so that the record round-trips. An empty path
    // removes the gem. True when it counts.
    bool set_socketed_gem(std::string_view path, engine::ResourceCache& cache = engine::ResourceCache::shared());
    // The checked gem template, or nullptr when there is none or the text names none.
    const std::shared_ptr<const ItemData>& socketed_gem() const { return _socketed_gem; }
    // Packaged path of the socketed gem's icon; empty when there is no valid gem.
    std::string socketed_gem_icon() const;
    // The packaged path that records name this item by: its template, or its own path
    // when it is a template.
    const std::string& record_path() const { return template_path.empty() ? resource_path : template_path; }

    // --- loading ---------------------------------------------------------------------
    // Folders of the checked loaders.
    static constexpr std::string_view ITEMS_FOLDER = "Items/";
    static constexpr std::string_view GEMS_FOLDER = "Items/Gems/";

    // The normalised packaged path when `path` may name a file of `folder` (no "..", no
    // absolute or user-folder path, no other extension than ".json", at most 512 bytes,
    // valid UTF-8); nothing otherwise.
    static std::optional<std::string> checked_path(std::string_view path, std::string_view folder);
    // The item template at an untrusted path under Items/, or nullptr when the path is
    // refused or names no item template. No message for a path that names no file.
    static std::shared_ptr<const ItemData> load_template(
        std::string_view path, engine::ResourceCache& cache = engine::ResourceCache::shared());
    // The gem template at an untrusted path under Items/Gems/, or nullptr.
    static std::shared_ptr<const ItemData> load_gem(std::string_view path,
                                                    engine::ResourceCache& cache = engine::ResourceCache::shared());
    // The "resource_type" that a template file names to be read as one.
    static constexpr std::string_view RESOURCE_TYPE = "ItemData";
    // Teaches `cache` to build item templates (idempotent; the loaders above call it).
    static void register_loader(engine::ResourceCache& cache);
    // Builds a template from its JSON object. Bad fields are reported in `warnings` (one
    // French line each, naming the key) and keep their defaults; nothing when `data` is not
    // an object. References to other templates and sets are loaded through `cache`.
    static std::shared_ptr<ItemData> from_variant(const engine::Variant& data, const std::string& packaged_path,
                                                  engine::ResourceCache& cache, std::vector<std::string>& warnings);

private:
    std::shared_ptr<const ItemData> _socketed_gem;
};

}  // namespace velmora::game
