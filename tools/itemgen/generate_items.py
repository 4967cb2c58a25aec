#!/usr/bin/env python3
"""Writes the equipment catalogue: one template for each of the ten slot kinds in each level
band of ten levels (data/Items/equipement/<slot>_<title>.json), the scenes of its pets
(data/Scenes/familier/), their English names (data/lang/en/items_equipment.json) and the
table of the ranges these templates and the apprentice pieces gave under the first stat rules
(game/data/legacy_stat_ranges.cpp). Run it again after changing the tables below, then
tools/monstergen/generate_monsters.py (the monsters' loot follows the catalogue), and commit
what they write; the icons are drawn at build time by tools/artgen (ItemArtWriter)."""
import json
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "data")
FOLDER = "Items/equipement"

# The ten bands, lowest first: the level an item asks, the title in its name (French, English).
BANDS = [
    (1, "trappeur", "du trappeur", "Trapper's"),
    (10, "forestier", "du forestier", "Forester's"),
    (20, "garde", "du garde", "Guard's"),
    (30, "chevalier", "du chevalier", "Knight's"),
    (40, "capitaine", "du capitaine", "Captain's"),
    (50, "champion", "du champion", "Champion's"),
    (60, "seigneur", "du seigneur", "Lord's"),
    (70, "heros", "du héros", "Hero's"),
    (80, "roi", "du roi", "King's"),
    (90, "ancien", "des anciens", "Ancients'"),
]

# The slot kinds (ItemData::EquipSlot): id, French noun, English noun, French description,
# English description, and the stats the kind rolls, the first always.
SLOTS = [
    (1, "ovaline", "Ovaline", "Ovaline", "Une ovaline taillée pour qui va plus loin que la forêt.",
     "An ovaline cut for those who go further than the forest.",
     ["damage_bonus_percent", "heal_bonus_percent", "crit_chance_bonus", "dot_damage_bonus_percent",
      "poison_damage_bonus_percent", "summon_power_bonus_percent", "buff_power_bonus_percent"]),
    (2, "anneau", "Anneau", "Ring", "Un anneau lourd, gravé d'une devise oubliée.",
     "A heavy ring, engraved with a forgotten motto.",
     ["vitality_bonus", "damage_bonus", "mana_bonus", "crit_damage_bonus_percent", "life_steal_bonus_percent",
      "mana_regen_bonus", "final_heal_percent"]),
    (3, "bouclier", "Bouclier", "Shield", "Un bouclier qui a déjà arrêté bien des coups.",
     "A shield that has already stopped many blows.",
     ["armor_bonus", "melee_resistance_percent", "ranged_resistance_percent", "damage_reflect_percent",
      "vitality_bonus", "crit_resistance_percent", "slow_resistance_percent"]),
    (4, "lame", "Lame", "Blade", "Une lame bien équilibrée, affûtée de frais.",
     "A well-balanced blade, freshly sharpened.",
     ["damage_bonus", "final_damage_percent", "crit_chance_bonus", "melee_damage_bonus_percent",
      "ranged_damage_bonus_percent", "crit_damage_bonus_percent", "life_steal_bonus_percent"]),
    (5, "chapeau", "Chapeau", "Hat", "Un chapeau solide, fait pour les longues routes.",
     "A sturdy hat, made for long roads.",
     ["vitality_bonus", "armor_bonus", "mana_bonus", "cooldown_reduction_percent", "heal_bonus",
      "crit_resistance_percent", "poison_resistance_percent"]),
    (6, "cape", "Cape", "Cape", "Une cape épaisse qui garde du vent et des sorts.",
     "A thick cape that keeps off the wind and spells.",
     ["mana_bonus", "dot_resistance_percent", "buff_duration_bonus_percent", "heal_over_time_bonus_percent",
      "ranged_resistance_percent", "vitality_bonus", "mana_regen_bonus"]),
    (7, "amulette", "Amulette", "Amulet", "Une amulette qui tiédit quand le danger approche.",
     "An amulet that warms when danger draws near.",
     ["vitality_bonus", "heal_bonus_percent", "final_heal_percent", "damage_bonus_percent", "vitality_regen_bonus",
      "mana_regen_bonus", "buff_power_bonus_percent"]),
    (8, "ceinture", "Ceinture", "Belt", "Une ceinture de cuir tressé à boucle ciselée.",
     "A belt of plaited leather with a chased buckle.",
     ["vitality_bonus", "dot_resistance_percent", "poison_resistance_percent", "vitality_regen_bonus",
      "armor_bonus", "slow_resistance_percent", "heal_bonus"]),
    (9, "bottes", "Bottes", "Boots", "Des bottes qui ne craignent ni la boue ni les ronces.",
     "Boots that fear neither mud nor brambles.",
     ["movement_speed_percent", "armor_bonus", "slow_resistance_percent", "vitality_bonus",
      "ranged_resistance_percent", "crit_resistance_percent", "dot_resistance_percent"]),
    (10, "familier", None, None, None, None,
     ["damage_bonus", "vitality_bonus", "crit_chance_bonus", "heal_bonus", "mana_bonus", "summon_power_bonus_percent",
      "armor_bonus"]),
]

# The pets, one a band: the family whose kills make it grow, the monster whose art it wears
# (small), its name and description in French and English.
PETS = [
    ("clovvit", "clovvit", "Petit clovvit", "Little Clovvit", "Il grandit à chaque clovvit que son maître abat.",
     "It grows with every clovvit its master fells."),
    ("scalven", "scalven", "Scalvenneau", "Scalven Hatchling", "Il grandit à chaque scalven que son maître abat.",
     "It grows with every scalven its master fells."),
    ("kessara", "ronce_kessara", "Pousse de kessara", "Kessara Sprout",
     "Elle grandit à chaque kessara que son maître abat.", "It grows with every kessara its master fells."),
    ("taurgax", "taurin", "Taurillon", "Bull Calf", "Il grandit à chaque taurin que son maître abat.",
     "It grows with every taurin its master fells."),
    ("grulk", "grulk", "Grulkinet", "Grulkling", "Il grandit à chaque grulk que son maître abat.",
     "It grows with every grulk its master fells."),
    ("gelee", "gelee", "Gelée de poche", "Pocket Jelly", "Elle grandit à chaque gelée que son maître abat.",
     "It grows with every jelly its master fells."),
    ("loup", "loup_ombre", "Loup de lune", "Moon Wolf", "Il grandit à chaque loup que son maître abat.",
     "It grows with every wolf its master fells."),
    ("fungus", "fungus", "Sporelin", "Sporeling", "Il grandit à chaque fungus que son maître abat.",
     "It grows with every fungus its master fells."),
    ("embrix", "embrix", "Braisillon", "Emberling", "Il grandit à chaque embrix que son maître abat.",
     "It grows with every embrix its master fells."),
    ("sylvorn", "sylvorn", "Jeune sylvorn", "Young Sylvorn", "Il grandit à chaque sylvorn que son maître abat.",
     "It grows with every sylvorn its master fells."),
]

# A stat's lower roll at level 1; flat stats grow with the level, shares of percent slowly.
BASE = {
    "vitality_bonus": 8, "mana_bonus": 8, "mana_regen_bonus": 0.5, "vitality_regen_bonus": 0.5,
    "damage_bonus": 2, "damage_bonus_percent": 1.5, "heal_bonus": 2, "heal_bonus_percent": 1.5,
    "movement_speed_percent": 3, "cooldown_reduction_percent": 1, "armor_bonus": 3, "crit_chance_bonus": 1,
    "crit_damage_bonus_percent": 3, "dot_damage_bonus_percent": 2, "poison_damage_bonus_percent": 2,
    "final_damage_percent": 0.1, "melee_damage_bonus_percent": 2, "ranged_damage_bonus_percent": 2,
    "heal_over_time_bonus_percent": 2, "final_heal_percent": 0.1, "buff_duration_bonus_percent": 2,
    "buff_power_bonus_percent": 2, "life_steal_bonus_percent": 0.5, "damage_reflect_percent": 1,
    "dot_resistance_percent": 1, "poison_resistance_percent": 1, "melee_resistance_percent": 1,
    "ranged_resistance_percent": 1, "slow_resistance_percent": 2, "crit_resistance_percent": 1,
    "summon_power_bonus_percent": 2,
}
FLAT = {"vitality_bonus", "mana_bonus", "damage_bonus", "heal_bonus", "armor_bonus", "mana_regen_bonus",
        "vitality_regen_bonus"}
# Stats the game caps below what the top bands would roll.
CAPS = {"movement_speed_percent": 15, "cooldown_reduction_percent": 12, "crit_chance_bonus": 15,
        "life_steal_bonus_percent": 8, "damage_reflect_percent": 12}

# The apprentice pieces' rows, as the first rules gave them.
APPRENTICE_ROWS = {
    "items/epee_apprenti": {"damage_bonus": (1.0, 3.0), "final_damage_percent": (0.06, 0.18),
                            "crit_chance_bonus": (1.0, 2.0)},
    "items/chapeau_apprenti": {"vitality_bonus": (5.0, 10.0), "armor_bonus": (2.0, 4.0)},
    "items/cape_apprenti": {"mana_bonus": (5.0, 8.0)},
    "items/bottes_apprenti": {"movement_speed_percent": (3.0, 3.0), "armor_bonus": (1.0, 3.0)},
    "items/ceinture_apprenti": {"vitality_bonus": (4.0, 6.0), "dot_resistance_percent": (1.8, 3.0)},
}


def tidy(x):
    return round(x, 2) if x < 10 else float(round(x))


def stat_range(stat, level):
    growth = 1 + level / 8 if stat in FLAT else 1 + level / 30
    low = BASE[stat] * growth
    if stat in CAPS:
        low = min(low, CAPS[stat] / 2)
    return tidy(low), tidy(low * 2)


def stats_of(pool, band):
    """The kind's first stat and, more for higher bands, others taken round its list."""
    count = 2 + band // 2
    rest = pool[1:]
    return [pool[0]] + [rest[(band + i) % len(rest)] for i in range(count - 1)]


def legacy_row(slot_id, band, ranges):
    """What the first rules gave: about two thirds of today's ranges, without the stat the band
    added last; the boots' speed and the lower shields' armour rolled one fixed value."""
    row = {}
    kept = list(ranges.items())
    if len(kept) > 2:
        kept = kept[:-1]
    for stat, (low, high) in kept:
        old_low, old_high = tidy(low * 0.65), tidy(high * 0.65)
        if (slot_id == 9 and stat == "movement_speed_percent") or (
                slot_id == 3 and band < 3 and stat == "armor_bonus"):
            old_low = old_high
        row[stat] = (old_low, old_high)
    return row


def write_json(path, value, indent="\t"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=indent)
        f.write("\n")


def pet_scene(scene_name, art_member):
    return {"version": 1, "root": {
        "class": "Pet", "name": scene_name,
        "fields": {"speed": 220.0, "follow_buffer": 70.0, "leash_range": 400.0, "pickup_radius": 90.0,
                   "loot_search_radius": 300.0},
        "children": [{"class": "AnimatedSpriteNode", "name": "AnimatedSprite",
                      "fields": {"frames": "data://Art/monstre/%s/frames.json" % art_member, "offset": [0, -24],
                                 "scale": [0.55, 0.55], "autoplay": "idle_se"}}]}}


def cpp_number(x):
    text = repr(float(x))
    return text


def write_legacy_table(rows):
    lines = []
    for key in sorted(rows):
        stats = ", ".join('{"%s", {%s, %s}}' % (s, cpp_number(a), cpp_number(b)) for s, (a, b) in rows[key].items())
        lines.append('    {"%s", {%s}},' % (key, stats))
    text = '''#include "game/data/legacy_stat_ranges.hpp"

#include <cctype>

namespace velmora::game {

// The catalogue's ranges as the first stat rules gave them (written by tools/itemgen with the
// templates): the apprentice pieces and the equipment of every slot kind and level band.
const std::map<std::string, LegacyStatRanges::Row, std::less<>> LegacyStatRanges::RANGES = {
%s
};

const LegacyStatRanges::Row& LegacyStatRanges::for_template(std::string_view template_path) {
    static const Row empty;
    std::string key(template_path);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = RANGES.find(key);
    return it == RANGES.end() ? empty : it->second;
}

}  // namespace velmora::game
''' % "\n".join(lines)
    path = os.path.join(ROOT, "game", "data", "legacy_stat_ranges.cpp")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    fmt = os.path.join(ROOT, "scripts", "format")
    if os.access(fmt, os.X_OK):
        subprocess.run([fmt, path], check=False, stdout=subprocess.DEVNULL)


def main():
    english = {}
    rows = dict(APPRENTICE_ROWS)
    written = 0
    for band, (level, title_id, title_fr, title_en) in enumerate(BANDS):
        for slot_id, word, noun_fr, noun_en, desc_fr, desc_en, pool in SLOTS:
            ranges = {s: stat_range(s, level) for s in stats_of(pool, band)}
            item = {"resource_type": "ItemData"}
            if slot_id == 10:
                family, art, name_fr, name_en, desc_fr, desc_en = PETS[band]
                file_id = "familier_" + family
                scene = "petit_" + family
                item.update({"item_name": name_fr, "description": desc_fr, "category": 0, "equip_slot": 10,
                             "level_required": level, "pet_family": family,
                             "pet_kills_to_max": 100 + 50 * band, "pet_scene": "Scenes/familier/" + scene})
                write_json(os.path.join(DATA, "Scenes", "familier", scene + ".json"), pet_scene(name_fr, art),
                           indent=" ")
            else:
                file_id = "%s_%s" % (word, title_id)
                name_fr, name_en = "%s %s" % (noun_fr, title_fr), "%s %s" % (title_en, noun_en)
                item.update({"item_name": name_fr, "description": desc_fr, "category": 0, "equip_slot": slot_id,
                             "level_required": level})
            for stat, (low, high) in ranges.items():
                item[stat + "_min"] = low
                item[stat + "_max"] = high
            write_json(os.path.join(DATA, FOLDER, file_id + ".json"), item)
            english[name_fr] = name_en
            english[desc_fr] = desc_en
            rows[("%s/%s" % (FOLDER, file_id)).lower()] = legacy_row(slot_id, band, ranges)
            written += 1
    write_json(os.path.join(DATA, "lang", "en", "items_equipment.json"), english)
    # What the record reader's re-roll relies on.
    stats = {s for row in rows.values() for s in row}
    equal = sum(1 for row in rows.values() for a, b in row.values() if a == b)
    assert len(rows) == 105, len(rows)
    assert len(stats) == 31, len(stats)
    assert equal == 14, equal
    assert all(1 <= len(row) <= 15 and all(0 < b and a <= b for a, b in row.values()) for row in rows.values())
    write_legacy_table(rows)
    print("generate_items : %d modèles, %d lignes d'anciennes plages" % (written, len(rows)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
