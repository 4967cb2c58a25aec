"""The world boss of the Abyssor's lair: the controller scene (Scenes/monstre/abyssor_world_boss),
the giant body with its three mechanic spells, the pinned tentacles, and the shell, exposure
and enrage buffs (data/Spells/Monsters/Abyssor/). The body and tentacles wear the lair
Abyssor's art; the ink adds are the family's own scene. Called by generate_monsters.py."""
import json
import os

FOLDER = "Abyssor"

def spell_path(name):
    return "data://Spells/Monsters/%s/%s.json" % (FOLDER, name)

# The mechanic spells are cast by the controller alone (their slots stay locked for the
# body's own brain); they resolve at once, so a boss that vanishes leaves none pending.
SPELLS = {
    "ysor_raz": {"spell_name": "Raz-de-marée", "mana_cost": 0, "cooldown": 1, "cast_range": 0,
                 "aoe_radius": 520, "damage_min": 260, "damage_max": 340,
                 "description": "L'Abyssor soulève la mer autour de lui."},
    "ysor_pluie": {"spell_name": "Pluie d'encre", "mana_cost": 0, "cooldown": 1, "cast_range": 1600,
                   "aoe_radius": 120, "damage_min": 140, "damage_max": 190,
                   "description": "Une averse d'encre s'abat sur un aventurier."},
    "ysor_flaque": {"spell_name": "Flaque d'encre", "mana_cost": 0, "cooldown": 1, "cast_range": 1600,
                    "aoe_radius": 90, "damage_min": 60, "damage_max": 90,
                    "description": "L'encre retombée brûle ceux qui restent dedans."},
    # Armour past the immunity level of the damage rules: hits on the shell take nothing.
    "ysor_carapace": {"spell_name": "Carapace abyssale", "spell_type": "BUFF", "self_only": True,
                      "mana_cost": 0, "cooldown": 0, "cast_range": 0, "buff_duration": 99999,
                      "armor_bonus": 25000, "description": "Tant qu'une tentacule vit, rien ne l'entame."},
    "ysor_expose": {"spell_name": "Abyssor exposé", "spell_type": "BUFF", "self_only": True,
                    "mana_cost": 0, "cooldown": 0, "cast_range": 0, "buff_duration": 25,
                    "armor_bonus": -500, "description": "Sans ses tentacules, sa chair est à nu."},
    "ysor_fureur": {"spell_name": "Fureur abyssale", "spell_type": "BUFF", "self_only": True,
                    "mana_cost": 0, "cooldown": 0, "cast_range": 0, "buff_duration": 99999,
                    "damage_bonus_percent": 150, "description": "Trop longtemps combattu, il frappe deux fois plus fort."},
}

BODY = "abyssor_geant"
TENTACLE = "abyssor_geant_tentacule"
INK = "abyssor_encre"

def unit(name, art, radius, stats, spells, loot, title=""):
    fields = {"family": "gardien", "speed": 0.0, "loot": loot, "collision_layer": 2, "collision_mask": 1}
    if title:
        # The bestiary lists no world boss: its title makes the body a boss (the HUD's boss bar).
        fields["boss_title"] = title
    return {"version": 1, "root": {
        "class": "Monster", "name": name, "groups": ["enemies"],
        # Pinned to its spot by the controller: it never walks.
        "fields": fields,
        "children": [
            {"class": "AnimatedSpriteNode", "name": "AnimatedSprite",
             "fields": {"frames": "data://Art/monstre/%s/frames.json" % art, "offset": [0, -24], "autoplay": "idle_se"}},
            {"class": "ShapeNode", "name": "Shape", "fields": {"shape": {"kind": "circle", "radius": radius}}},
            {"class": "CharacterStats", "name": "CharacterStats", "fields": stats},
            {"class": "MonsterAI", "name": "AI", "fields": {"spells": spells}},
        ]}}

def controller(fields):
    return {"version": 1, "root": {"class": "WorldBoss", "name": "AbyssorWorldBoss", "fields": fields}}

# The settings every placement of the Abyssor shares (the lair's map object carries the same).
CONTROLLER_FIELDS = {
    "boss_scene": "Scenes/monstre/" + BODY,
    "tentacle_scene": "Scenes/monstre/" + TENTACLE,
    "ink_scene": "Scenes/monstre/" + INK,
    "boss_id": "abyssor",
    "boss_name": "Abyssor Géant",
    "place_name": "l'Antre du Abyssor, sur l'île d'Zelunga",
    "shield_buff": spell_path("ysor_carapace"),
    "expose_debuff": spell_path("ysor_expose"),
    "enrage_buff": spell_path("ysor_fureur"),
}

def body_loot(base_loot):
    # The lair boss's own table and a key of each canopy dungeon for every winner's set.
    keys = [{"item": "Items/cles/cle_canopee_zumbar", "drop_chance": 60},
            {"item": "Items/cles/cle_canopee_orrath", "drop_chance": 60}]
    return keys + base_loot

def write_all(data, write):
    for name, fields in SPELLS.items():
        record = {"resource_type": "SpellData"}
        record.update(fields)
        write(os.path.join(data, "Spells/Monsters", FOLDER, name + ".json"), record)
    lair = json.load(open(os.path.join(data, "Scenes/monstre/abyssor.json"), encoding="utf-8"))
    base_loot = lair["root"]["fields"]["loot"]
    gardien = ["data://Spells/Monsters/Gardiens/gardien_%s.json" % s for s in ("eclat", "trait", "coup")]
    mechanics = [spell_path(s) for s in ("ysor_raz", "ysor_pluie", "ysor_flaque")]
    write(os.path.join(data, "Scenes/monstre", BODY + ".json"), unit(
        BODY, "abyssor", 40,
        {"level": 40, "max_vitality": 300000, "max_mana": 2000, "vitality_regen": 0, "regen_delay": 4.0,
         "armor": 500, "xp_reward": 60000},
        gardien + mechanics, body_loot(base_loot), CONTROLLER_FIELDS["boss_name"]))
    write(os.path.join(data, "Scenes/monstre", TENTACLE + ".json"), unit(
        TENTACLE, "abyssor_tentacule", 14,
        {"level": 38, "max_vitality": 10000, "max_mana": 400, "vitality_regen": 0, "regen_delay": 4.0,
         "armor": 200, "xp_reward": 0},
        ["data://Spells/Monsters/Gardiens/gardien_trait.json", "data://Spells/Monsters/Gardiens/gardien_coup.json"],
        []))
    write(os.path.join(data, "Scenes/monstre", "abyssor_world_boss.json"), controller(CONTROLLER_FIELDS))
    return len(SPELLS) + 3
