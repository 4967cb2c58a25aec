"""The ranking board of Morbel's market square: a talking character of class Ladder whose
window shows the server's ladder. Called by generate_zones.py before the characters are placed."""

BOARDS = [("Classement", "Ladder", 36, 29, {})]


def add_boards(npc_placements):
    npc_placements.setdefault("Zone_Morbel", []).extend(BOARDS)
