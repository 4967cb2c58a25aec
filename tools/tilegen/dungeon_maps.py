"""The dungeons' own maps beyond the first ones, their layouts' monsters, and their
gatekeepers: the entrance Orsinel in each return zone and the exit one inside each dungeon.

Imported once by generate_zones.py, which hands itself to extend() before it writes anything.
"""

# name: (seed, rooms as (x, y, width, height)); the first room holds the arrival and the exit
# gatekeeper, the last one the boss.
NEW_DUNGEONS = {
    "terrier_pimmora": (1207, [(2, 2, 10, 10), (16, 4, 12, 10), (16, 20, 12, 12), (32, 12, 14, 14)]),
    "tanieres_morbel": (1208, [(2, 14, 10, 10), (16, 4, 12, 10), (20, 22, 14, 12), (38, 10, 14, 14)]),
    "mine_morbel": (1209, [(2, 2, 10, 10), (16, 2, 14, 8), (34, 2, 12, 10), (34, 18, 14, 14)]),
    "crypte_morbel": (1210, [(2, 20, 10, 10), (16, 18, 12, 12), (32, 6, 12, 12), (32, 30, 16, 14)]),
    "repaire_clovvits": (1211, [(2, 2, 12, 12), (20, 6, 14, 10), (20, 22, 14, 12), (40, 12, 16, 16)]),
    "chenil_hurlak": (1212, [(2, 10, 10, 10), (16, 2, 12, 12), (16, 20, 12, 12), (34, 8, 16, 16)]),
    "sanctuaire_sylvorns": (1213, [(2, 2, 12, 12), (20, 2, 14, 12), (40, 8, 14, 12), (24, 24, 18, 16)]),
    "fort_grulks": (1214, [(2, 18, 10, 10), (16, 6, 14, 10), (16, 28, 14, 10), (36, 14, 18, 16)]),
    "labyrinthe_taurgax": (1215, [(2, 2, 10, 10), (16, 2, 10, 14), (16, 22, 12, 10), (32, 26, 10, 10),
                                  (46, 10, 18, 18)]),
    "recif_scalvens": (1216, [(2, 24, 12, 10), (18, 20, 12, 14), (34, 6, 14, 12), (52, 16, 16, 16)]),
    "coeur_fungus": (1217, [(2, 2, 10, 10), (16, 6, 12, 12), (32, 2, 12, 10), (32, 18, 12, 12),
                            (48, 8, 18, 18)]),
}

# name: (boss, the packs of its rooms)
NEW_DUNGEON_MONSTERS = {
    "terrier_pimmora": ("clovvit_reine_terrier", ["clovvit_terrier", "clovvit_brun", "clovvit_bagarreur"]),
    "tanieres_morbel": ("croc_noir", ["loup_gris", "loup_hurleur", "loup_alpha"]),
    "mine_morbel": ("roklin", ["boneko", "boneko_elite", "grulk_porteur"]),
    "crypte_morbel": ("gardien_crypte", ["boneko_elite", "tourbeux", "feu_des_marais"]),
    "repaire_clovvits": ("clovvit_roi", ["clovvit_geant", "clovvit_sauvage", "wa_clovvit"]),
    "chenil_hurlak": ("hurlak", ["molosse_enrage", "molosse_hurleur", "meute_du_chenil"]),
    "sanctuaire_sylvorns": ("sylvorn_doyen", ["sylvorn_sentinelle", "sylvorn_ecorce", "ronceux_sage"]),
    "fort_grulks": ("grulk_contremaitre", ["grulk_champion", "grulk_arbaletrier", "grulk_envouteur"]),
    "labyrinthe_taurgax": ("taurgax", ["minotaure_lancier", "taurin_garde", "minotaure_shaman"]),
    "recif_scalvens": ("scalven_roi", ["scalven_titan", "scalven_oracle", "crabe_abysse"]),
    "coeur_fungus": ("quorn", ["mycelide_colosse", "mycelide_cracheur", "fungus_geant"]),
}

# Where each dungeon's entrance gatekeeper stands (the spot "Orsinel_<dungeon>" of that zone).
ENTRANCES = {
    "Pimmora": ["terrier_pimmora"], "foret_morbel": ["tanieres_morbel"], "peninsule_gelees": ["grotte_varth"],
    "Carrière_Morbel": ["mine_morbel"], "cimetiere_morbel": ["crypte_morbel"], "Kessara": ["laboratoire_quellith"],
    "ile_clovvits": ["repaire_clovvits"], "caverne_hurlak": ["chenil_hurlak"],
    "foret_sylvorns": ["sanctuaire_sylvorns"], "campement_grulks": ["fort_grulks", "goulet_tremmic"],
    "ile_taurgax": ["labyrinthe_taurgax"], "presquile_scalvens": ["recif_scalvens"],
    "caverne_fungus": ["coeur_fungus"],
}

# The deepest dungeon asks for three pieces beside its key.
EXTRA_KEYS = {"coeur_fungus": ["Items/cles/piece_spore_ambre", "Items/cles/piece_spore_azur",
                               "Items/cles/piece_spore_rubis"]}

# The one timed run: its guardian stands before the boss room and leads into it.
RUN_GUARDIANS = {"labyrinthe_taurgax": ("PasseurTaurgax", "Items/cles/cle_course_taurgax", "taurgax")}

# Their lair is another subsystem's map: its gatekeeper and layout stay as they are.
LEFT_ALONE = {"antre_abyssor"}


def extend(g):
    g.DUNGEONS.update({n: v for n, v in NEW_DUNGEONS.items()})
    g.DUNGEON_MONSTERS.update(NEW_DUNGEON_MONSTERS)
    g.TYPED_CLASSES.update({"Orsinel", "PasseurDonjon"})
    for zone, dungeons in ENTRANCES.items():
        listed = g.GATEKEEPERS.setdefault(zone, [])
        listed.extend(d for d in dungeons if d not in listed)
    plain_place = g.place_gatekeepers

    def place_gatekeepers(layout, zone):
        plain_place(layout, zone)
        for dungeon in g.GATEKEEPERS.get(zone, ()):
            if dungeon in EXTRA_KEYS:
                layout.typed["Orsinel_" + dungeon][1]["extra_key_template_paths"] = EXTRA_KEYS[dungeon]

    g.place_gatekeepers = place_gatekeepers
    plain_make = g.make_dungeon

    def make_dungeon(name):
        lay, spawn = plain_make(name)
        if name in LEFT_ALONE:
            return lay, spawn
        boss = g.DUNGEON_MONSTERS[name][0]
        lay.typed["Orsinel"] = ("Orsinel", {"mode": 1, "required_boss_scene": "Scenes/monstre/" + boss})
        if name in RUN_GUARDIANS:
            node, key, run_boss = RUN_GUARDIANS[name]
            spots = {n: (x, y) for n, x, y in lay.spots}
            bx, by = spots["Boss"]
            lay.spot(node, *g.nearest_open(lay, bx - 8, by))
            lay.spot(node + "_destination", *g.nearest_open(lay, bx - 3, by))
            lay.typed[node] = ("PasseurDonjon", {
                "npc_name": "Gardien du passage", "key_template_path": key,
                "destination": node + "_destination",
                "text_missing_items": "Le labyrinthe ne laisse passer que celui qu'il reconnaît. Reviens quand tu "
                                      "porteras : %s.\nIl te manque : %s.",
                "text_missing_key": "Tu portes ce qu'il faut, mais le passage reste scellé. Il me faut une %s.",
                "text_offer": "Le labyrinthe te reconnaît. Me donner ta %s pour passer ?",
                "shortcut_boss_scenes": ["Scenes/monstre/" + run_boss]})
        return lay, spawn

    g.make_dungeon = make_dungeon
