#!/usr/bin/env python3
"""Writes the monster scenes (data/Scenes/monstre/<member>.json) and the family spells
(data/Spells/Monsters/<Family>/) from the bestiary data/Monsters/bestiary.json.
Run it again after changing the table and commit what it writes; the art the scenes name is
drawn at build time by tools/artgen (MonsterArtWriter)."""
import json
import os
import sys

import world_boss_units

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "data")

# The families a player meets on the way up, by zone, with the levels they span (lowest and
# highest ordinary member; a boss stands one level above the band). Their statistics follow
# the level, so that a zone of a band is as hard for a character of that band whatever the
# family: the start zone's clovvits, the wolves of Morbel, Pimmora's grulks and jellies, the
# island's scalvens, embrix and fungus. The families met only in dungeons, the guardians and
# the invocations (whose numbers the class summons share) keep their statistics by tier.
BANDS = {
    "clovvit": (1, 3),
    "loup": (4, 7),
    "gelee": (7, 10),
    "grulk": (7, 11),
    "scalven": (11, 15),
    "embrix": (12, 15),
    "fungus": (11, 14),
    # The zones past the first island, up to the last level: the quarry's bonekos, the
    # cemetery's marsh spirits, Kessara's jungle, the clovvits' island coast, the abandoned
    # kennel's mastiffs, the brambles of the sylvorns' forest, the war camp's grulks, the
    # minotaurs of the Taurgax island, the deep scalvens and the mycelids of the fungus cave.
    "boneko": (16, 24),
    "tourbiere": (21, 29),
    "zelunga": (26, 44),
    "littoral": (31, 49),
    "molosse": (41, 59),
    "ronceux": (41, 59),
    "grulk_guerre": (46, 95),
    "minotaure": (51, 95),
    "scalven_abyssal": (61, 99),
    "mycelide": (61, 99),
}

# The kills a character of the band makes in a minute of hunting alone, and the minutes a
# level should take (`2 + level`): the experience a monster of a level pays, so that the
# first level takes a few minutes and ten take about an hour against the experience curve
# (60 l (l+1)^2 up to level 32).
KILLS_PER_MINUTE = 6.0

def level_xp(level):
    return max(1, round(60 * level * (level + 1) ** 2 / ((2 + level) * KILLS_PER_MINUTE)))

def level_stats(level, boss):
    """A banded monster's statistics at its level: a few seconds to kill for a character of
    that level with its first spell, growing about as fast as a level's damage bonus."""
    vit = round(40 * (1 + 0.12 * (level - 1)))
    return {
        "level": level,
        "max_vitality": vit * (8 if boss else 1),
        "max_mana": 100 + 4 * level,
        "vitality_regen": round(vit * 0.01, 1),
        "regen_delay": 4.0,
        "armor": 2 * level * (3 if boss else 1),
        "xp_reward": level_xp(level) * (10 if boss else 1),
    }

def band_level(fam, sp, members):
    """A member's level inside its family's band, by its tier among the family's ordinary members."""
    low, high = BANDS[fam]
    if sp.get("boss", False):
        return high + 1
    tiers = [m["tier"] for m in members if not m.get("boss", False)]
    if max(tiers) == min(tiers):
        return low
    return low + round((sp["tier"] - min(tiers)) * (high - low) / (max(tiers) - min(tiers)))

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

def member_stats(fam, sp, members):
    if fam in BANDS:
        return level_stats(band_level(fam, sp, members), sp.get("boss", False))
    return tier_stats(sp["tier"], sp.get("boss", False))

# The equipment catalogue (tools/itemgen) by level band of ten: a monster drops the pieces of
# its band, a boss more often; the bands above every monster's level (40 and up) drop, rarely,
# from the strongest bosses.
EQUIPMENT_DIR = os.path.join(DATA, "Items", "equipement")
DROP_PERCENT = 1.0
BOSS_DROP_PERCENT = 8.0
HIGH_BAND_FROM = 4
HIGH_BAND_BOSS_LEVEL = 25
HIGH_BAND_PERCENT = 0.5

def equipment_by_band():
    bands = {}
    for name in sorted(os.listdir(EQUIPMENT_DIR)):
        if name.endswith(".json"):
            with open(os.path.join(EQUIPMENT_DIR, name), encoding="utf-8") as f:
                level = json.load(f)["level_required"]
            bands.setdefault(level // 10, []).append("Items/equipement/" + name[:-5])
    return bands

def equipment_loot(level, boss, bands):
    band = min(level // 10, max(bands))
    entries = [{"item": p, "drop_chance": BOSS_DROP_PERCENT if boss else DROP_PERCENT} for p in bands.get(band, [])]
    if boss and level >= HIGH_BAND_BOSS_LEVEL:
        for b in sorted(bands):
            if b >= HIGH_BAND_FROM and b != band:
                entries += [{"item": p, "drop_chance": HIGH_BAND_PERCENT} for p in bands[b]]
    return entries

def damage_factor(fam):
    """The family spells' damage against the tier families' 6..9 blow: a banded family hits
    as hard as its band's lowest level asks (half as hard at level 1, rising 6 % a level)."""
    if fam not in BANDS:
        return 1.0
    return 0.5 * (1 + 0.06 * (BANDS[fam][0] - 1))

def scaled(fields, factor):
    out = dict(fields)
    for key in ("damage_min", "damage_max", "heal_min", "heal_max"):
        if key in out:
            out[key] = max(1, round(out[key] * factor))
    return out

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
            fields.update({"form": "rabbit", "first_origin": [300, 300], "spacing": [620, 520],
                           "label_offset": [-60, 60]})
        if fam == "sylvorn":
            # The ninth is the family's healer: its arena gets an injured ally to heal.
            fields.update({"form": "tree", "ally_arena": members[8], "ally": "sylvorn"})
        write(os.path.join(DATA, "Scenes/test", scene + ".json"), {"version": 1, "root": {
            "class": "MonsterSpellArena", "name": scene, "fields": fields}})
    return len(ARENAS)

def main():
    table = json.load(open(os.path.join(DATA, "Monsters/bestiary.json"), encoding="utf-8"))
    written = write_arenas(table)
    bands = equipment_by_band()
    for fam, info in table["families"].items():
        factor = damage_factor(fam)
        spells = {k: (n, scaled(f, factor)) for k, (n, f) in family_spells(fam, info).items()}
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
            stats = dict(member_stats(fam, sp, info["members"]), **sp.get("stats", {}))
            kinds = sp.get("extra_slots", []) + KIND_SLOTS[sp["kind"]]
            slots = ["data://Spells/Monsters/%s/%s.json" % (folder, spells[k][0]) for k in kinds]
            scene = {"version": 1, "root": {
                "class": "Monster", "name": sp["id"], "groups": ["enemies"],
                "fields": {"family": "" if fam == "invocation" else fam,
                           "speed": 0.0 if sp["id"] == "tourelle_de_siege" else (150.0 if boss else 170.0),
                           "loot": [] if fam == "invocation" else
                                   [{"item": "Items/poudres/poudre_mineure", "drop_chance": 10 + 2 * sp["tier"]}]
                                   + ([{"item": "Items/poudres/poudre_majeure", "drop_chance": 50}] if boss else [])
                                   + equipment_loot(stats["level"], boss, bands),
                           "collision_layer": 2, "collision_mask": 1},
                "children": [
                    {"class": "AnimatedSpriteNode", "name": "AnimatedSprite",
                     "fields": {"frames": "data://Art/monstre/%s/frames.json" % sp["id"], "offset": [0, -24],
                                "autoplay": "idle_se"}},
                    {"class": "ShapeNode", "name": "Shape",
                     "fields": {"shape": {"kind": "circle", "radius": 16 if boss else 10}}},
                    {"class": "CharacterStats", "name": "CharacterStats", "fields": stats},
                    {"class": "MonsterAI", "name": "AI", "fields": {"spells": slots}},
                ]}}
            write(os.path.join(DATA, "Scenes/monstre", sp["id"] + ".json"), scene)
            written += 1
    written += world_boss_units.write_all(DATA, write)
    print("generate_monsters : %d fichiers écrits" % written)
    return 0

if __name__ == "__main__":
    sys.exit(main())
