"""The Abyssor's lair as an open zone of the island: the rooms of the old dungeon, a road from
the island's lair entrance, and the world boss controller standing in the last room (its
settings are the monster generator's, so the map and the staging scene agree). Called by
generate_zones.py before the exits are placed."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "monstergen"))
import world_boss_units  # noqa: E402

NAME = "antre_abyssor"
SEED = 1206
ROOMS = [(2, 20, 12, 10), (20, 18, 12, 14), (38, 6, 12, 10), (38, 34, 12, 10), (56, 16, 18, 18)]
# The island's entrance stands beside its old gatekeeper spot; the lair's exit in the first room.
ISLAND_EXIT = (38, 36)
DISPLAY = "Antre du Abyssor"


def add_lair(layouts, dungeon, roads, display):
    lay, centres = dungeon(SEED, ROOMS)
    spawn = centres[0]
    boss = centres[-1]
    lay.spot("WorldBoss", boss[0], boss[1])
    lay.typed["WorldBoss"] = ("WorldBoss", dict(world_boss_units.CONTROLLER_FIELDS))
    layouts[NAME] = (lay, spawn, layouts["ile_zelunga"][2], (0, 0))
    roads.append(("ile_zelunga", ISLAND_EXIT, NAME, (spawn[0] - 3, spawn[1]), False))
    display[NAME] = DISPLAY
