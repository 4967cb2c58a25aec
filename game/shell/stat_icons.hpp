#pragma once
// StatIcons: how the client words and pictures what items and stats do. It holds the stat
// vocabulary (for each of the 40 stat keys a label format, a name and a 20 px icon), the
// number format of every stat value, the item tooltip (ordered lines, each stat line marked
// as malus or boost), the registry that lets `make_tooltip_control` colour those lines
// wherever the tooltip text is shown again, and the item frame colours. Static only;
// the item windows, the character sheet, the spell book and the chat call it, and the rule
// classes that word stats reach it through `vocabulary()`. Client main thread.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/color.hpp"
#include "game/data/item_data.hpp"
#include "game/data/stat_vocabulary.hpp"

namespace velmora::engine {
class Texture;
class UiControl;
class UiImage;
}  // namespace velmora::engine

namespace velmora::game {

class StatIcons {
public:
    StatIcons() = delete;

    struct StatEntry {
        std::string_view key;
        std::string_view format;  // French source; "%s" takes the signed value
        std::string_view icon;    // the icon constant's name, empty for none
    };
    static constexpr int STAT_COUNT = 40;
    static constexpr std::array<StatEntry, STAT_COUNT> STATS = {{
        {"mana_regen_bonus", "Régén. mana: %s /sec", "REGEN_MANA"},
        {"vitality_bonus", "Vitalité: %s", "VITALITE"},
        {"mana_bonus", "Mana: %s", "MANA"},
        {"vitality_regen_bonus", "Régén. vitalité: %s /sec", "REGEN_VITA"},
        {"damage_bonus", "Dommages: %s", "DEGATS_FIXES"},
        {"damage_bonus_percent", "Dommages: %s%%", "DEGATS_POURCENT"},
        {"damage_dealt_percent", "Dégâts infligés: %s%%", "DEGATS_POURCENT"},
        {"invisibility", "Invisible : les monstres perdent ta trace", ""},
        {"heal_bonus", "Soins: %s", "SOINS_FIXES"},
        {"heal_bonus_percent", "Soins: %s%%", "SOINS_POURCENT"},
        {"movement_speed_percent", "Vitesse de déplacement: %s%%", "VITESSE"},
        {"cooldown_reduction_percent", "Réduction de cooldown: %s%%", "REDUC_COOLDOWN"},
        {"armor_bonus", "Armure: %s", "ARMURE"},
        {"xp_bonus_percent", "Expérience: %s%%", "EXPERIENCE"},
        {"crit_chance_bonus", "Chance de critique: %s%%", "CRIT_CHANCE"},
        {"crit_damage_bonus_percent", "Dégâts critiques: %s%%", "CRIT_DEGATS"},
        {"dot_damage_bonus_percent", "Dommages sur la durée: %s%%", "DEGATS_DUREE"},
        {"poison_damage_bonus_percent", "Dommages de poison: %s%%", "POISON"},
        {"final_damage_percent", "Dommages finaux: %s%%", "MONOCIBLE"},
        {"aoe_size_percent", "Taille des zones: %s%%", "ZONE"},
        {"melee_damage_bonus_percent", "Dommages de mêlée: %s%%", "MELEE"},
        {"ranged_damage_bonus_percent", "Dommages à distance: %s%%", "DISTANCE"},
        {"armor_penetration_percent", "Pénétration d'armure: %s%%", "PENETRATION_ARMURE"},
        {"heal_over_time_bonus_percent", "Soins sur la durée: %s%%", "SOINS_DUREE"},
        {"final_heal_percent", "Soins finaux: %s%%", "SOINS_MONOCIBLE"},
        {"buff_duration_bonus_percent", "Durée des bonus: %s%%", "DUREE_BUFFS"},
        {"buff_power_bonus_percent", "Puissance des bonus: %s%%", "PUISSANCE_BUFFS"},
        {"life_steal_bonus_percent", "Vol de vie: %s%%", "VOL_DE_VIE"},
        {"damage_reflect_percent", "Renvoi de dégâts: %s%%", "RENVOI"},
        {"dot_resistance_percent", "Résistance aux dégâts sur la durée: %s%%", "RESIST_DUREE"},
        {"poison_resistance_percent", "Résistance au poison: %s%%", "RESIST_POISON"},
        {"melee_resistance_percent", "Résistance aux dégâts de mêlée: %s%%", "RESIST_MELEE"},
        {"ranged_resistance_percent", "Résistance aux dégâts à distance: %s%%", "RESIST_DISTANCE"},
        {"spell_range_bonus", "Portée des sorts: %s px", "PORTEE"},
        {"slow_resistance_percent", "Résistance aux ralentissements: %s%%", "RESIST_RALENTISSEMENT"},
        {"crit_resistance_percent", "Résistance aux critiques: %s%%", "RESIST_CRITIQUE"},
        {"knockback_resistance_percent", "Résistance aux poussées/attractions: %s%%", "RESIST_POUSSEE"},
        {"slow_duration_bonus_percent", "Durée des ralentissements: %s%%", "DUREE_RALENTISSEMENT"},
        {"summon_count_bonus", "Invocations simultanées: %s", "NOMBRE_INVOCATIONS"},
        {"summon_power_bonus_percent", "Puissance des invocations: %s%%", "PUISSANCE_INVOCATIONS"},
    }};
    static constexpr std::string_view ICON_FOLDER = "Art/ui/stat_icons/";
    static constexpr std::string_view MYSTIC_MARK = "Art/ui/mystique_marque.png";
    static constexpr double ICON_SIZE = 20;

    static constexpr engine::Color OVERMAX_FRAME_COLOR{0.9, 0.12, 0.12, 1.0};
    static constexpr engine::Color COSMETIC_FRAME_COLOR{0.2, 0.78, 0.25, 1.0};
    static constexpr engine::Color MYSTIC_COLOR{0.55, 0.25, 0.75, 1.0};
    static constexpr engine::Color MALUS_COLOR{0.78, 0.1, 0.08, 1.0};
    static constexpr engine::Color BOOST_COLOR{0.86, 0.42, 0.0, 1.0};
    static constexpr engine::Color MALUS_COLOR_DARK{1.0, 0.36, 0.3, 1.0};
    static constexpr engine::Color BOOST_COLOR_DARK{1.0, 0.66, 0.2, 1.0};
    static constexpr std::string_view LOCKED_TEXT = "Verrouillé : ne peut être ni fondu ni sacrifié";
    static constexpr std::string_view MALUS = "malus";
    static constexpr std::string_view BOOST = "boost";
    // The registry is emptied before a registration once it holds more keys than this.
    static constexpr size_t REGISTRY_LIMIT = 2000;

    // --- numbers -------------------------------------------------------------------
    // Two decimals at most, trailing zeros and point dropped: 2.5, 10, 0 ("-0" never).
    static std::string fmt(double value);
    // "+" or "-" before the formatted absolute value; a value that rounds to 0 is "+0".
    static std::string signed_amount(double value);

    // --- vocabulary ----------------------------------------------------------------
    static const StatEntry* find(std::string_view stat);
    // The translated label with the signed value; a key outside the table is returned as is.
    static std::string stat_label(std::string_view stat, double value);
    // The translated label up to its first colon ("Dommages").
    static std::string stat_name(std::string_view stat);
    // Packaged image path, empty for `invisibility` and keys outside the table.
    static std::string stat_icon_path(std::string_view stat);
    // "REGEN_MANA" -> "Art/ui/stat_icons/stat_regen_mana.png" (the art generator draws them).
    static std::string icon_path(std::string_view icon_constant) {
        std::string path = std::string(ICON_FOLDER) + "stat_";
        for (char c : icon_constant) path += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        return path + ".png";
    }
    // The vocabulary the rule classes word stats with.
    static const StatVocabulary& vocabulary();

    // The stat's icon, nullptr for none.
    static std::shared_ptr<const engine::Texture> stat_icon(std::string_view stat);
    // An image control of ICON_SIZE showing the texture fitted and centred.
    static std::unique_ptr<engine::UiImage> make_icon(std::shared_ptr<const engine::Texture> texture);

    // --- badges --------------------------------------------------------------------
    static constexpr double BADGE_SIZE = 16;
    static constexpr std::string_view MYSTIC_BADGE = "MysticBadge";
    static constexpr std::string_view LOCK_BADGE = "LockBadge";
    // The padlock, drawn once per process at 24 x 24.
    static const std::shared_ptr<const engine::Texture>& lock_texture();
    // The Mystique's mark beside a rerolled stat line, with its tooltip.
    static std::unique_ptr<engine::UiImage> mystic_line_badge();
    // Shows the padlock in the holder's top-left corner while the item is locked; the badge
    // is made once, when first needed.
    static void refresh_lock_badge(engine::UiControl& holder, const ItemData* item, double badge_size = BADGE_SIZE);
    // The lock badge, then the Mystique's mark in the top-right corner for a rerolled item.
    static void refresh_mystic_badge(engine::UiControl& holder, const ItemData* item, double badge_size = BADGE_SIZE);

    // --- kinds and colours ---------------------------------------------------------
    static std::string_view stat_kind(const ItemData* item, std::string_view stat, double value);
    static engine::Color kind_color(std::string_view kind, const engine::Color& fallback, bool dark_bg = false);
    static engine::Color item_frame_color(const ItemData* item);

    // --- item lines ----------------------------------------------------------------
    static std::string overmax_suffix(const ItemData& item, std::string_view stat);
    static std::string stat_range_suffix(const ItemData& item, std::string_view stat);
    static std::string mystic_text(const ItemData* item);

    struct Tooltip {
        std::vector<std::string> lines;
        std::map<int, std::string> kinds;  // only lines with a kind
    };
    // Reads the item only: hovering never changes what it records.
    static Tooltip item_tooltip(const ItemData& item);
    // The lines joined by line breaks; a tooltip with kinds is registered for colouring.
    static std::string item_tooltip_text(const ItemData& item);
    // [line, kind] pairs, the name first, the kind empty where none.
    static std::vector<std::pair<std::string, std::string>> item_tooltip_entries(const ItemData& item);

    // A column of labels coloured by kind when `text` holds a registered item tooltip;
    // nullptr otherwise (the plain tooltip shows the text).
    static std::unique_ptr<engine::UiControl> make_tooltip_control(const std::string& text);
    // The kinds `text` would be coloured with, by line of `text` (what the control shows).
    static std::map<int, std::string> tooltip_kinds(const std::string& text);
    static size_t registry_size();
    static void clear_registry();
};

}  // namespace velmora::game
