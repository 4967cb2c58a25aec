#!/usr/bin/env python3
"""Writes the monster scenes (data/Scenes/monstre/<member>.json) and the family spells
(data/Spells/Monsters/<Family>/) from the bestiary data/Monsters/bestiary.json.
Run it again after changing the table and commit what it writes; the art the scenes name is
drawn at build time by tools/artgen (MonsterArtWriter)."""
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "data")

# Statistics by tier (1 weakest), only those a unit scene may set; a boss's are scaled up.
def tier_stats(tier, boss):
    vit = 60 * tier * tier + 40 * tier
    stats = {
        "level": max(1, tier * 4 - 3),
        "max_vitality": vit * (6 if boss else 1),
        "max_mana": 100 + 20 * tier,
        "vitality_regen": round(vit * 0.01, 1),
        "regen_delay": 4.0,
        "armor": 20 * tier * (3 if boss else 1),
        "xp_reward": 12 * tier * tier * (8 if boss else 1),
    }
    return stats

def family_spells(fam, info):
    p = info["spell_prefix"]
    melee = "clovvit_coup_de_nabbet" if fam == "clovvit" else p + "_coup"
    return {
        "melee": (melee, {"spell_name": "Coup", "mana_cost": 0, "cooldown": 1.5, "cast_range": 70,
                          "damage_min": 6, "damage_max": 9}),
        "ranged": (p + "_trait", {"spell_name": "Trait", "delivery_mode": "PROJECTILE", "mana_cost": 4,
                                  "cooldown": 2.2, "cast_range": 320, "projectile_speed": 520,
                                  "damage_min": 5, "damage_max": 8}),
        "caster": (p + "_eclat", {"spell_name": "Éclat", "mana_cost": 10, "cooldown": 4, "cast_range": 260,
                                  "aoe_radius": 70, "damage_min": 10, "damage_max": 14}),
        "healer": (p + "_soin", {"spell_name": "Soin", "spell_type": "HEAL", "mana_cost": 12, "cooldown": 6,
                                 "cast_range": 260, "heal_min": 30, "heal_max": 45}),
        "buffer": (p + "_rage", {"spell_name": "Rage", "spell_type": "BUFF", "self_only": True, "mana_cost": 10,
                                 "cooldown": 15, "cast_range": 0, "buff_duration": 8,
                                 "damage_dealt_percent": 20}),
        "volley": (p + "_eventail", {"spell_name": "Éventail", "delivery_mode": "PROJECTILE", "mana_cost": 8,
                                     "cooldown": 3.0, "cast_range": 320, "projectile_speed": 480,
                                     "projectile_count": 5, "projectile_spread_angle": 60,
                                     "projectile_hit_once_per_volley": True, "damage_min": 6, "damage_max": 9}),
        "summoner": (p + "_appel", {"spell_name": "Appel", "spell_type": "SUMMON", "mana_cost": 20,
                                    "cooldown": 20, "cast_range": 200, "summon_duration": 20,
                                    "max_active_summons": 2,
                                    "summon_scene": "data://Scenes/monstre/" + info["members"][0]["id"] + ".json"}),
    }

# The slots of each kind, in priority order (heals and buffs first, the basic blow last).
KIND_SLOTS = {
    "melee": ["melee"],
    "ranged": ["ranged", "melee"],
    "caster": ["caster", "melee"],
    "healer": ["healer", "melee"],
    "buffer": ["buffer", "melee"],
    "summoner": ["summoner", "melee"],
    "boss": ["buffer", "caster", "ranged", "melee"],
}

def projectile_scene(name, rel):
    return {"version": 1, "root": {"class": "Projectile", "name": "Effet_" + name, "children": [
        {"class": "SpellEffect", "name": "Image", "fields": {
            "frames": "data://Art/spells/effects/%s.json" % rel, "animation_name": "default",
            "draw_under_units": False, "keep_upright": False}}]}}

def write(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent="\t")
        f.write("\n")

# The family arenas: scene, family key, heading word, arenas a row, overview centre and zoom.
ARENAS = [
    ("test_sylvorns_spells", "sylvorn", "Sylvornians", 4, [1520, 1020], 0.5),
    ("test_grulks_spells", "grulk", "Grulks", 4, [1520, 1020], 0.4),
    ("test_scalvens_spells", "scalven", "Scalvens", 4, [1520, 1020], 0.4),
    ("test_embrix_spells", "embrix", "Embrix", 4, [1520, 1020], 0.4),
    ("test_fungus_spells", "fungus", "Fungus", 4, [1520, 1020], 0.4),
    ("test_gelees_spells", "gelee", "Gelées", 4, [1520, 700], 0.45),
    ("test_loups_spells", "loup", "Loups", 3, [1140, 700], 0.55),
    ("test_taurgax_spells", "taurgax", "Taurgax", 4, [1520, 1020], 0.4),
    ("test_kessara_spells", "kessara", "Kessara", 4, [1520, 1020], 0.4),
    ("test_clovvit_spells", "clovvit", "Clovvits", 4, [1230, 820], 0.62),
]

def write_arenas(table):
    """One monster spell arena per family, staging every member in the table's order."""
    for scene, fam, heading, per_row, centre, zoom in ARENAS:
        members = [sp["id"] for sp in table["families"][fam]["members"]]
        fields = {"monsters": members, "heading": heading, "per_row": per_row,
                  "overview_center": centre, "overview_zoom": zoom, "track_damage_debuff": fam != "loup"}
        if fam == "clovvit":
            # The rabbits' arena keeps its own clock and pictures: 20 s, six set times.
            fields.update({"duration": 20.0, "shot_times": [1.0, 2.2, 3.4, 6.0, 9.5, 12.8],
                           "shot_pattern": "arena_%d.png"})
        write(os.path.join(DATA, "Scenes/test", scene + ".json"), {"version": 1, "root": {
            "class": "MonsterSpellArena", "name": scene, "fields": fields}})
    return len(ARENAS)

def main():
    table = json.load(open(os.path.join(DATA, "Monsters/bestiary.json"), encoding="utf-8"))
    written = write_arenas(table)
    for fam, info in table["families"].items():
        spells = family_spells(fam, info)
        folder = info["spell_folder"]
        # A member may cast more than its kind gives (a boss's fan, a summoning elder).
        used = set(k for sp in info["members"] for k in KIND_SLOTS[sp["kind"]] + sp.get("extra_slots", []))
        for kind, (name, fields) in spells.items():
            if kind == "volley" and kind not in used:
                continue
            record = {"resource_type": "SpellData"}
            record.update(fields)
            record["description"] = "Sort de la famille " + fam + "."
            if record.get("delivery_mode") == "PROJECTILE":
                # A projectile needs a scene to be seen; its frames are drawn by the art generator.
                rel = "Monsters/%s/%s" % (folder, name)
                record["effect_scene"] = "data://Scenes/effects/%s.json" % rel
                write(os.path.join(DATA, "Scenes/effects", rel + ".json"), projectile_scene(name, rel))
            write(os.path.join(DATA, "Spells/Monsters", folder, name + ".json"), record)
            written += 1
        for sp in info["members"]:
            boss = sp.get("boss", False)
            kinds = sp.get("extra_slots", []) + KIND_SLOTS[sp["kind"]]
            slots = ["data://Spells/Monsters/%s/%s.json" % (folder, spells[k][0]) for k in kinds]
            scene = {"version": 1, "root": {
                "class": "Monster", "name": sp["id"], "groups": ["enemies"],
                "fields": {"family": "" if fam == "invocation" else fam,
                           "speed": 0.0 if sp["id"] == "tourelle_de_siege" else (150.0 if boss else 170.0),
                           "loot": [] if fam == "invocation" else
                                   [{"item": "Items/poudres/poudre_mineure", "drop_chance": 10 + 2 * sp["tier"]}]
                                   + ([{"item": "Items/poudres/poudre_majeure", "drop_chance": 50}] if boss else []),
                           "collision_layer": 2, "collision_mask": 1},
                "children": [
                    {"class": "AnimatedSpriteNode", "name": "AnimatedSprite",
                     "fields": {"frames": "data://Art/monstre/%s/frames.json" % sp["id"], "offset": [0, -24],
                                "autoplay": "idle_se"}},
                    {"class": "ShapeNode", "name": "Shape",
                     "fields": {"shape": {"kind": "circle", "radius": 16 if boss else 10}}},
                    {"class": "CharacterStats", "name": "CharacterStats",
                     "fields": dict(tier_stats(sp["tier"], boss), **sp.get("stats", {}))},
                    {"class": "MonsterAI", "name": "AI", "fields": {"spells": slots}},
                ]}}
            write(os.path.join(DATA, "Scenes/monstre", sp["id"] + ".json"), scene)
            written += 1
    print("generate_monsters : %d fichiers écrits" % written)
    return 0

if __name__ == "__main__":
    sys.exit(main())
