"""The ranking board of Morbel's market square (a talking character of class Ladder whose
window shows the server's ladder) and, across the square, the level-100 podium.
Called by generate_zones.py before the characters are placed."""

BOARDS = [("Classement", "Ladder", 36, 29, {}), ("PodiumNiveau100", "PodiumNiveau100", 32, 33, {})]


def add_boards(npc_placements):
    npc_placements.setdefault("Zone_Morbel", []).extend(BOARDS)
