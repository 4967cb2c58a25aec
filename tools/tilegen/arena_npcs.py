"""The arena's two characters: its entrance in Morbel (the spot "Orsinel_arene", east of the
market) takes a token for a pass, and its master inside the arena, beside the arrival,
starts the waves. Imported once by generate_zones.py, which hands itself to extend()."""

ENTRANCE = ("Orsinel_arene", "ArenaNpc", 60, 36, {"mode": 0, "npc_name": "Maître de l'arène"})
MASTER = ("MaitreArene", 16, 33, {"mode": 1, "npc_name": "Maître de l'arène"})


def extend(g):
    g.TYPED_CLASSES.add("ArenaNpc")
    g.NPC_PLACEMENTS.setdefault("Zone_Morbel", []).append(ENTRANCE)
    plain_arena = g.arene

    def arene():
        lay, spawn = plain_arena()
        name, x, y, fields = MASTER
        lay.spot(name, x, y)
        lay.typed[name] = ("ArenaNpc", dict(fields))
        return lay, spawn

    g.arene = arene
