#!/usr/bin/env python3
"""Writes the zone maps (data/Scenes/zone/*.tmj) and their tile sets (tilesets/*.tsj).

The maps are data and are committed; run this again after changing a layout:
    python3 tools/tilegen/generate_zones.py
The pictures the tile sets name are drawn at build time by velmora_tilegen.

Every map has the same layers, in this order:
  Ground     floor pictures (grass, earth path, flagstones, sand, water)
  Collision  walls: a tile set of one full-diamond (or full-square) tile, so the
             collision merger can fold them into a few large shapes
  Decor      pictures standing on wall cells (trees, rocks, houses, crystals)
  Map_Limit  object layer holding the zone outline (one polygon, "Contour")
  Reperes    named spots: the avatar spawner ("PlayerSpawner") with the zone's static
             avatar ("Player", the one played offline), the save points, and the places
             later content uses (services, gatekeepers, ferrymen, bosses)
  then one object layer per place made of parts (the tutorial site), whose node has
             the parts as children
  and, where the zone has decor taller than a walker (the biggest trees, the pillars):
  Decor_haut   object layer of class DecorFondu: one tile object per tall picture, so
               the pictures fade while the avatar stands behind them
  Decor_objets object layer holding one DecorBatch, the bushes and pebbles at the feet
               of the tall decor; its two lists are JSON lists in properties typed
               "string" (the editor has no list type; the game's reader takes the
               value as it stands)
  and, in the open zones that have monsters:
  Monstres     object layer of MonsterSpawner rectangles, each with its pool

A dungeon's own monsters (its boss and room packs) are written to its layout,
data/Resources/Donjons/<dungeon>.json, from the spots of its map.

Layouts are drawn from a fixed seed per zone, so a second run writes the same files.
Every open cell is made reachable from the spawn: pockets the obstacles close off are
filled with wall.
"""
import json
import math
import os
import random
import sys

import town_rankings
import world_boss_lair

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
ZONE_DIR = os.path.join(ROOT, "data", "Scenes", "zone")
TILESET_DIR = os.path.join(ZONE_DIR, "tilesets")
ART = "../../../Art/Tiles/"  # from Scenes/zone/tilesets to the generated art

# Ground tiles (local ids), shared by both cell shapes.
GRASS, EARTH, STONE, SAND, WATER = range(5)
# Decor tiles.
TREE, ROCK, HOUSE, CRYSTAL = range(4)
# Tall decor tiles (taller than the fading height of DecorFondu, 140 px).
TALL_TREE, TALL_PILLAR = range(2)

ISO = {"tile": (64, 32), "decor": (64, 96), "tall": (96, 192), "props": ((32, 16), (21, 8)), "suffix": "iso"}
SQUARE = {"tile": (32, 32), "decor": (32, 64), "tall": (48, 160), "props": ((16, 16), (10, 8)), "suffix": "carre"}

FIRST_GROUND, FIRST_WALL, FIRST_DECOR, FIRST_TALL = 1, 6, 7, 11

# START_RESPAWN_POSITION of the save manager: the start zone is placed in the world so
# that this point is an open cell of it.
START_RESPAWN = (28940.0, 60675.0)


def tileset_files(shape):
    tw, th = shape["tile"]
    dw, dh = shape["decor"]
    s = shape["suffix"]
    ground = {
        "type": "tileset", "version": "1.10", "tiledversion": "1.10.2",
        "name": "sol_" + s, "tilewidth": tw, "tileheight": th, "tilecount": 5, "columns": 5,
        "image": ART + "sol_%s.png" % s, "imagewidth": tw * 5, "imageheight": th,
        "margin": 0, "spacing": 0,
    }
    if s == "iso":
        outline = [{"x": tw / 2, "y": 0}, {"x": tw, "y": th / 2}, {"x": tw / 2, "y": th}, {"x": 0, "y": th / 2}]
    else:
        outline = [{"x": 0, "y": 0}, {"x": tw, "y": 0}, {"x": tw, "y": th}, {"x": 0, "y": th}]
    wall = {
        "type": "tileset", "version": "1.10", "tiledversion": "1.10.2",
        "name": "collision_" + s, "tilewidth": tw, "tileheight": th, "tilecount": 1, "columns": 1,
        "image": ART + "collision_%s.png" % s, "imagewidth": tw, "imageheight": th,
        "margin": 0, "spacing": 0,
        "tiles": [{"id": 0, "objectgroup": {"type": "objectgroup", "name": "", "draworder": "index",
                                            "objects": [{"id": 1, "x": 0, "y": 0, "width": 0, "height": 0,
                                                         "rotation": 0, "visible": True, "name": "",
                                                         "polygon": outline}]}}],
    }
    decor = {
        "type": "tileset", "version": "1.10", "tiledversion": "1.10.2",
        "name": "decor_" + s, "tilewidth": dw, "tileheight": dh, "tilecount": 4, "columns": 4,
        "image": ART + "decor_%s.png" % s, "imagewidth": dw * 4, "imageheight": dh,
        "margin": 0, "spacing": 0,
    }
    hw, hh = shape["tall"]
    tall = {
        "type": "tileset", "version": "1.10", "tiledversion": "1.10.2",
        "name": "decor_haut_" + s, "tilewidth": hw, "tileheight": hh, "tilecount": 2, "columns": 2,
        "image": ART + "decor_haut_%s.png" % s, "imagewidth": hw * 2, "imageheight": hh,
        "margin": 0, "spacing": 0,
    }
    return {"sol_" + s: ground, "collision_" + s: wall, "decor_" + s: decor, "decor_haut_" + s: tall}


class Layout:
    """One zone's cells: floor picture, wall flag, decor picture, and its named spots."""

    def __init__(self, w, h, seed, floor=GRASS):
        self.w, self.h = w, h
        self.rng = random.Random(seed)
        self.ground = [[floor] * w for _ in range(h)]
        self.wall = [[False] * w for _ in range(h)]
        self.decor = [[None] * w for _ in range(h)]
        self.tall = {}  # (x, y) of a wall cell -> its tall decor picture
        self.spots = []  # (name, x, y) in cells
        self.groups = {}  # object layer name -> its named spots, for places made of parts
        self.keep = set()  # cells obstacles may not take
        self.typed = {}  # spot name -> (node class, properties) for spots that are characters

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h

    def border(self, thickness=1):
        for y in range(self.h):
            for x in range(self.w):
                if x < thickness or y < thickness or x >= self.w - thickness or y >= self.h - thickness:
                    self.wall[y][x] = True

    def rect(self, x0, y0, x1, y1, wall=None, ground=None):
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                if wall is not None:
                    self.wall[y][x] = wall
                if ground is not None:
                    self.ground[y][x] = ground

    def disc(self, cx, cy, r, wall=None, ground=None):
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    if wall is not None:
                        self.wall[y][x] = wall
                    if ground is not None:
                        self.ground[y][x] = ground

    def spot(self, name, x, y):
        self.spots.append((name, x, y))
        for dy in range(-2, 3):
            for dx in range(-2, 3):
                self.keep.add((x + dx, y + dy))
        self.rect(x - 1, y - 1, x + 1, y + 1, wall=False)

    def spot_in(self, layer, name, x, y):
        """A spot on an object layer of its own: the layer becomes a node with the spot as a child."""
        self.spot(name, x, y)
        self.spots.pop()
        self.groups.setdefault(layer, []).append((name, x, y))

    def path(self, a, b, ground=EARTH, width=2):
        """An L-shaped path of open cells from a to b (first along x, then along y)."""
        (x0, y0), (x1, y1) = a, b
        step = 1 if x1 >= x0 else -1
        for x in range(x0, x1 + step, step):
            self._paint_path(x, y0, ground, width)
        step = 1 if y1 >= y0 else -1
        for y in range(y0, y1 + step, step):
            self._paint_path(x1, y, ground, width)

    def _paint_path(self, x, y, ground, width):
        for dy in range(width):
            for dx in range(width):
                if self.inside(x + dx, y + dy) and 0 < x + dx < self.w - 1 and 0 < y + dy < self.h - 1:
                    self.wall[y + dy][x + dx] = False
                    if self.ground[y + dy][x + dx] != WATER:
                        self.ground[y + dy][x + dx] = ground
                    self.keep.add((x + dx, y + dy))

    def scatter(self, count, decor_choices, size=(1, 3)):
        """Obstacle clusters of walls with a tall picture on each."""
        for _ in range(count):
            cx = self.rng.randrange(2, self.w - 2)
            cy = self.rng.randrange(2, self.h - 2)
            r = self.rng.randint(*size)
            kind = self.rng.choice(decor_choices)
            for y in range(cy - r, cy + r + 1):
                for x in range(cx - r, cx + r + 1):
                    if not self.inside(x, y) or (x, y) in self.keep:
                        continue
                    if (x - cx) ** 2 + (y - cy) ** 2 > r * r + 1:
                        continue
                    if self.ground[y][x] == WATER:
                        continue
                    self.wall[y][x] = True
                    if self.rng.random() < 0.7:
                        self.decor[y][x] = kind
            # The heart of a copse is one tree taller than the rest.
            if kind == TREE and r >= 2 and self.inside(cx, cy) and self.wall[cy][cx] and (cx, cy) not in self.keep:
                self.tall[(cx, cy)] = TALL_TREE

    def building(self, x0, y0, x1, y1):
        self.rect(x0, y0, x1, y1, wall=True, ground=STONE)
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if (x + y) % 2 == 0:
                    self.decor[y][x] = HOUSE

    def water_outside(self, cx, cy, r):
        """An island: water (walled) everywhere farther than r from the centre, sand at its shore."""
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x - cx, y - cy) + self.rng.uniform(-1.2, 1.2)
                if d > r:
                    self.ground[y][x] = WATER
                    self.wall[y][x] = True
                elif d > r - 2.5:
                    self.ground[y][x] = SAND

    def close_pockets(self, spawn):
        """Walls over every open cell the spawn cannot walk to (8 ways, no corner cutting)."""
        sx, sy = spawn
        assert not self.wall[sy][sx], "spawn on a wall"
        seen = {(sx, sy)}
        todo = [(sx, sy)]
        while todo:
            x, y = todo.pop()
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)):
                nx, ny = x + dx, y + dy
                if (nx, ny) in seen or not self.open(nx, ny):
                    continue
                if dx and dy and not (self.open(x + dx, y) and self.open(x, y + dy)):
                    continue
                seen.add((nx, ny))
                todo.append((nx, ny))
        for y in range(self.h):
            for x in range(self.w):
                if not self.wall[y][x] and (x, y) not in seen:
                    self.wall[y][x] = True
        for name, x, y in self.spots + [s for g in self.groups.values() for s in g]:
            assert (x, y) in seen, "spot %s cut off" % name

    def open(self, x, y):
        return self.inside(x, y) and 0 < x < self.w - 1 and 0 < y < self.h - 1 and not self.wall[y][x]


def tile_layer(lid, name, cells, w, h, origin, infinite):
    if not infinite:
        return {"id": lid, "name": name, "type": "tilelayer", "x": 0, "y": 0, "width": w, "height": h,
                "opacity": 1, "visible": True, "data": [v for row in cells for v in row]}
    # Sparse 16 x 16 chunks placed at the zone's cell origin, as the editor writes them.
    ox, oy = origin
    chunks = []
    for cy in range(0, h, 16):
        for cx in range(0, w, 16):
            data = []
            for y in range(cy, cy + 16):
                for x in range(cx, cx + 16):
                    data.append(cells[y][x] if y < h and x < w else 0)
            if any(data):
                chunks.append({"x": ox + cx, "y": oy + cy, "width": 16, "height": 16, "data": data})
    return {"id": lid, "name": name, "type": "tilelayer", "x": 0, "y": 0, "startx": ox, "starty": oy,
            "width": (w + 15) // 16 * 16, "height": (h + 15) // 16 * 16, "opacity": 1, "visible": True,
            "chunks": chunks}


def to_object(shape, cx, cy):
    """Object coordinates of a point given in (continuous) cell units."""
    th = shape["tile"][1]
    if shape["suffix"] == "iso":
        return cx * th, cy * th  # the editor measures isometric objects in tile heights
    return cx * shape["tile"][0], cy * th


def write_zone(name, layout, shape, spawn, origin=(0, 0), spawn_point=None):
    layout.close_pockets(spawn)
    w, h = layout.w, layout.h
    infinite = origin != (0, 0)
    ox, oy = origin
    ground = [[FIRST_GROUND + layout.ground[y][x] for x in range(w)] for y in range(h)]
    wall = [[FIRST_WALL if layout.wall[y][x] else 0 for x in range(w)] for y in range(h)]
    tall = {c: k for c, k in layout.tall.items() if layout.wall[c[1]][c[0]]}
    decor = [[FIRST_DECOR + layout.decor[y][x]
              if layout.decor[y][x] is not None and layout.wall[y][x] and (x, y) not in tall else 0
              for x in range(w)] for y in range(h)]
    next_id = 1

    def obj(oname, cx, cy, **extra):
        nonlocal next_id
        x, y = to_object(shape, cx, cy)
        o = {"id": next_id, "name": oname, "type": "", "x": round(x, 3), "y": round(y, 3),
             "width": 0, "height": 0, "rotation": 0, "visible": True}
        o.update(extra)
        next_id += 1
        return o

    # The outline follows the inner edge of the outer wall ring: every open cell lies inside.
    lw, lh = to_object(shape, w - 2, h - 2)
    contour = obj("Contour", ox + 1, oy + 1, type="ZoneOutline",
                  polygon=[{"x": 0, "y": 0}, {"x": lw, "y": 0}, {"x": lw, "y": lh}, {"x": 0, "y": lh}])
    if spawn_point is None:
        sx, sy = to_object(shape, ox + spawn[0] + 0.5, oy + spawn[1] + 0.5)
    else:
        sx, sy = spawn_point
    spawner = {"id": next_id, "name": "PlayerSpawner", "type": "PlayerSpawner", "x": round(sx, 3), "y": round(sy, 3),
               "width": 0, "height": 0, "rotation": 0, "visible": True, "point": True}
    next_id += 1
    spots = [spawner] + world_avatar_objects(name, layout, origin, obj, (sx, sy))
    spots += [obj(n, ox + x + 0.5, oy + y + 0.5, point=True, **typed_spot(layout, n)) for n, x, y in layout.spots]
    groups = [(g, [obj(n, ox + x + 0.5, oy + y + 0.5, point=True) for n, x, y in members])
              for g, members in layout.groups.items()]
    s = shape["suffix"]
    tw, th = shape["tile"]
    decor_layers = tall_decor_layers(tall, shape, origin, obj)
    decor_layers += monster_spawner_layers(name, layout, shape, origin, obj, spawn)
    data = {
        "type": "map", "version": "1.10", "tiledversion": "1.10.2",
        "orientation": "isometric" if s == "iso" else "orthogonal", "renderorder": "right-down",
        "width": w if not infinite else (w + 15) // 16 * 16, "height": h if not infinite else (h + 15) // 16 * 16,
        "tilewidth": tw, "tileheight": th, "infinite": infinite, "compressionlevel": -1,
        "nextlayerid": 6 + len(groups) + len(decor_layers), "nextobjectid": next_id,
        "tilesets": [{"firstgid": FIRST_GROUND, "source": "tilesets/sol_%s.tsj" % s},
                     {"firstgid": FIRST_WALL, "source": "tilesets/collision_%s.tsj" % s},
                     {"firstgid": FIRST_DECOR, "source": "tilesets/decor_%s.tsj" % s},
                     {"firstgid": FIRST_TALL, "source": "tilesets/decor_haut_%s.tsj" % s}],
        "layers": [
            tile_layer(1, "Ground", ground, w, h, origin, infinite),
            tile_layer(2, "Collision", wall, w, h, origin, infinite),
            tile_layer(3, "Decor", decor, w, h, origin, infinite),
            {"id": 4, "name": "Map_Limit", "type": "objectgroup", "class": "MapLimit", "draworder": "index",
             "x": 0, "y": 0,
             "opacity": 1, "visible": True, "objects": [contour]},
            {"id": 5, "name": "Reperes", "type": "objectgroup", "draworder": "topdown", "x": 0, "y": 0,
             "opacity": 1, "visible": True, "objects": spots},
        ] + [dict({"id": 6 + i, "name": g, "type": "objectgroup", "draworder": "index", "x": 0, "y": 0,
                   "opacity": 1, "visible": True, "objects": members},
                  **({"class": GROUP_CLASSES[g]} if g in GROUP_CLASSES else {}))
             for i, (g, members) in enumerate(groups)]
        + [dict(layer, id=6 + len(groups) + i) for i, layer in enumerate(decor_layers)],
    }
    path = os.path.join(ZONE_DIR, name + ".tmj")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, separators=(",", ":"))
        f.write("\n")


# The node classes of the places made of parts: the tutorial's site.
GROUP_CLASSES = {"SiteTutoriel": "TutorialSite"}


# The talking characters of each zone: (node name, class, cell x, cell y, exported fields).
# Lists go into the map as JSON text, which the characters' fields read back.
NPC_PLACEMENTS = {
    "Zone_Morbel": [
        ("Banquiere", "Banquiere", 31, 31, {}),
        ("Alchimiste", "Alchimiste", 41, 31, {"recipes": [
            "Items/Potions/potion_vie_mineure", "Items/Potions/potion_mana_mineure",
            "Items/Potions/elixir_force", "Items/Potions/elixir_sagesse",
            "Items/Potions/elixir_armure", "Items/Potions/elixir_celerite",
            "Items/Potions/potion_vie_superieure", "Items/Potions/potion_mana_supreme"]}),
        ("Forgeron", "Forgeron", 31, 41, {}),
        ("HotelDeVente", "HotelDeVente", 41, 41, {}),
        ("Vendeuse", "Vendeuse", 36, 45, {"vendor_name": "Vendeuse de familiers", "stock": [
            {"item": "Items/Familiers/familier_loup", "price": 500},
            {"item": "Items/Familiers/familier_araignee", "price": 750}]}),
        ("Bibliothecaire", "Bibliothecaire", 26, 36, {}),
        ("Bijoutiere", "Bijoutiere", 46, 36, {}),
        ("Coloriste", "Coloriste", 28, 46, {}),
        ("Mystique", "Mystique", 40, 46, {}),
    ],
    "olvaris": [
        ("Guide", "TutorialGuide", 31, 33, {}),
        ("ConteurForet", "ConteurForet", 33, 30, {
            "npc_name": "Ysolde la conteuse",
            "leaf": "Items/feuille_conte",
            "pages": [
                "Il y a bien longtemps, la forêt d'Olvaris n'avait pas de chemins.\n"
                "Les arbres se tenaient si serrés que la lumière n'y entrait qu'en rêve.",
                "Un jour, une petite fille suivit une feuille d'or portée par le vent.\n"
                "Partout où la feuille se posait, les branches s'écartaient.",
                "Au matin, un sentier traversait la forêt jusqu'à Morbel.\n"
                "Garde cette feuille, voyageur : elle se souvient du chemin.",
            ]}),
    ],
}


# The dungeon gatekeepers of each zone: the spot already named "Orsinel_<dungeon>" becomes the
# gatekeeper of that dungeon, which takes one key of it (data/Items/cles/cle_<dungeon>).
GATEKEEPERS = {
    "ile_zelunga": ["canopee_zumbar", "canopee_orrath"],
}


def place_gatekeepers(layout, zone):
    """Types each gatekeeper spot of `zone` as an entrance to its dungeon."""
    for dungeon in GATEKEEPERS.get(zone, ()):
        layout.typed["Orsinel_" + dungeon] = ("Orsinel", {
            "dungeon_scene": "Scenes/zone/" + dungeon,
            "key_template_path": "Items/cles/cle_" + dungeon})


def place_npcs(layout, zone):
    """Stands each talking character of `zone` on its cell, with its exported fields."""
    placed = {n for n, _, _ in layout.spots}
    for name, cls, x, y, fields in NPC_PLACEMENTS.get(zone, ()):
        if name not in placed:
            layout.spot(name, x, y)
        layout.typed[name] = (cls, fields)


# The travel objects' settings keep their types: numbers as numbers, points and lists as the
# values themselves (typed "string", which the editor has no list type for).
TYPED_CLASSES = {"Totem", "Passeur", "GardePanda", "PorteLabyrinthe"}


def typed_property(cls, key, value):
    if isinstance(value, str):
        return {"name": key, "type": "string", "value": value}
    if cls in TYPED_CLASSES:
        if isinstance(value, bool):
            return {"name": key, "type": "bool", "value": value}
        if isinstance(value, int):
            return {"name": key, "type": "int", "value": value}
        if isinstance(value, float):
            return {"name": key, "type": "float", "value": value}
        return {"name": key, "type": "string", "value": value}
    return {"name": key, "type": "string", "value": json.dumps(value, ensure_ascii=False, separators=(",", ":"))}


def typed_spot(layout, name):
    """The class and properties of a spot that is a character; nothing for a plain marker."""
    if name not in layout.typed:
        return {}
    cls, fields = layout.typed[name]
    props = [typed_property(cls, k, v) for k, v in fields.items()]
    return {"type": cls, "properties": props} if props else {"type": cls}
# --- the world's objects: the offline avatar, save points, monster spawners -------------------
# Save points by zone, in cells: the nearest open cell to the given one takes the statue.
SAVE_POINTS = {
    "Zone_Morbel": [("Statue_Marche", 34, 39)],
    "olvaris": [("Statue_Guide", 33, 36)],
    "Pimmora": [("Statue_Pimmora", 30, 34)],
    "ile_zelunga": [("Statue_Ponton", 38, 61)],
}

# Zone name to its spawners: (x, y, width, height in cells, pool {monster: weight}, max monsters,
# smallest and largest pack[, shortest and longest wait in seconds]). Kept away from the arrival
# point; the spawners' own checks refuse points on walls or near the zone's edge. A boss stands
# alone: one at a time, a long wait before the next. The dungeons' monsters come with their
# instances, from the dungeon layouts, so no spawner stands in a dungeon map.
BOSS_WAIT = (240, 420)
# The hunting grounds of the zones a character levels in refill quickly, so that a crowd of
# newcomers each finds a monster a few steps away: packs come every few seconds up to a
# dozen monsters a spawner. The start zone sends them one or two at a time.
HUNT_WAIT = (3, 6)
MONSTER_SPAWNERS = {
    "olvaris": [(46, 44, 9, 9, {"clovvit": 3, "clovvit_brun": 2, "clovvit_agile": 1}, 10, 1, 2, HUNT_WAIT),
                (8, 8, 10, 10, {"clovvit": 2, "clovvit_sauvage": 2, "clovvit_malin": 1}, 10, 1, 2, HUNT_WAIT),
                (44, 10, 10, 10, {"clovvit_sauvage": 2, "clovvit_bagarreur": 1, "clovvit_soigneur": 1}, 10, 1, 2,
                 HUNT_WAIT)],
    "Zone_Morbel": [(4, 28, 8, 8, {"loup": 3, "loup_gris": 2, "loup_hurleur": 1}, 10, 1, 3, HUNT_WAIT),
                    (4, 40, 8, 8, {"loup": 2, "loup_gris": 2, "loup_alpha": 1}, 10, 1, 3, HUNT_WAIT),
                    (60, 20, 8, 8, {"loup_gris": 2, "loup_hurleur": 1, "loup_ombre": 1}, 10, 1, 3, HUNT_WAIT),
                    (60, 44, 8, 8, {"loup": 2, "loup_ombre": 1, "loup_alpha": 1}, 10, 1, 3, HUNT_WAIT)],
    "Pimmora": [(8, 8, 10, 10, {"grulk": 3, "grulk_archer": 2, "grulk_chaman": 1}, 12, 1, 3, HUNT_WAIT),
                (40, 40, 10, 10, {"gelee": 3, "gelee_bleue": 2, "gelee_verte": 2}, 12, 1, 3, HUNT_WAIT),
                (14, 16, 5, 5, {"grulkette": 1}, 1, 1, 1, BOSS_WAIT)],
    "ile_zelunga": [(10, 40, 8, 8, {"scalven": 3, "scalven_guetteur": 2, "scalven_soigneur": 1}, 10, 1, 3, HUNT_WAIT),
                    (50, 40, 8, 8, {"embrix": 3, "embrix_braise": 1, "embrix_agile": 1}, 10, 1, 2, HUNT_WAIT),
                    (28, 18, 8, 8, {"fungus": 3, "fungus_spore": 2, "fungus_toxique": 1}, 10, 1, 3, HUNT_WAIT),
                    (54, 50, 5, 5, {"tsika_tsika": 1}, 1, 1, 1, BOSS_WAIT)],
}


def nearest_open(layout, x, y):
    """The open cell nearest to (x, y), rings outward; the cell itself when open."""
    for r in range(0, max(layout.w, layout.h)):
        ring = [(x + dx, y + dy) for dy in range(-r, r + 1) for dx in range(-r, r + 1) if max(abs(dx), abs(dy)) == r]
        for cx, cy in ring:
            if layout.open(cx, cy):
                return cx, cy
    raise AssertionError("no open cell near (%d, %d)" % (x, y))


def world_avatar_objects(name, layout, origin, obj, spawn_point):
    """The zone's static avatar (the one played offline; online its spawner frees it), standing
    on the spawn point beside the "PlayerSpawner", then the zone's save points."""
    ox, oy = origin
    out = [obj("Player", 0, 0, type="PlayerCharacter", point=True)]
    out[0]["x"], out[0]["y"] = round(spawn_point[0], 3), round(spawn_point[1], 3)
    for point, x, y in SAVE_POINTS.get(name, []):
        cx, cy = nearest_open(layout, x, y)
        out.append(obj(point, ox + cx + 0.5, oy + cy + 0.5, type="SavePoint", point=True))
    return out


def monster_spawner_layers(name, layout, shape, origin, obj, spawn):
    """The object layer of a zone's monster spawners; nothing for a zone without any."""
    rows = MONSTER_SPAWNERS.get(name)
    if not rows:
        return []
    ox, oy = origin
    objects = []
    for i, row in enumerate(rows):
        x, y, w, h, pool, most, low, high = row[:8]
        wait = row[8] if len(row) > 8 else None
        # The area moves with its centre onto open ground when the layout put a copse there.
        centre = nearest_open(layout, x + w // 2, y + h // 2)
        x, y = centre[0] - w // 2, centre[1] - h // 2
        assert math.hypot(centre[0] - spawn[0], centre[1] - spawn[1]) >= 8, "%s: spawner %d on the arrival" % (
            name, i + 1)
        props = [{"name": "monster_pool", "type": "string",
                  "value": [{"monster_scene": "Scenes/monstre/" + sp, "spawn_weight": wgt} for sp, wgt in pool.items()]},
                 {"name": "max_monsters", "type": "int", "value": most},
                 {"name": "pack_size_min", "type": "int", "value": low},
                 {"name": "pack_size_max", "type": "int", "value": high}]
        if wait:
            props += [{"name": "spawn_interval_min", "type": "float", "value": wait[0]},
                      {"name": "spawn_interval_max", "type": "float", "value": wait[1]}]
        ow, oh = to_object(shape, w, h)
        objects.append(obj("Monstres_%d" % (i + 1), ox + x, oy + y, type="MonsterSpawner", width=ow, height=oh,
                           properties=props))
    return [{"name": "Monstres", "type": "objectgroup", "draworder": "index", "x": 0, "y": 0,
             "opacity": 1, "visible": True, "objects": objects}]


def cell_centre(shape, x, y):
    """Screen position of a cell's centre (the map loader's convention for both shapes)."""
    tw, th = shape["tile"]
    if shape["suffix"] == "iso":
        return (x - y) * tw / 2, (x + y + 1) * th / 2
    return (x + 0.5) * tw, (y + 0.5) * th


def tall_decor_layers(tall, shape, origin, obj):
    """The DecorFondu layer of the tall pictures and the DecorBatch of the props at their
    feet; nothing for a zone without tall decor."""
    if not tall:
        return []
    ox, oy = origin
    hw, hh = shape["tall"]
    iso = shape["suffix"] == "iso"
    # Drawn from the top of the screen down, so lower pictures cover higher ones.
    cells = sorted(tall, key=lambda c: ((c[0] + c[1]) if iso else c[1], c[0]))
    pictures = []
    for x, y in cells:
        # A tile object stands on its position: the cell's bottom corner (iso) or its
        # bottom-left corner (square), like the cell's own decor picture.
        at = (x + 1, y + 1) if iso else (x, y + 1)
        kind = tall[(x, y)]
        pictures.append(obj("Arbre_haut" if kind == TALL_TREE else "Pilier", ox + at[0], oy + at[1],
                            gid=FIRST_TALL + kind, width=hw, height=hh))
    items = []
    for i, (x, y) in enumerate(cells):
        px, py = cell_centre(shape, ox + x, oy + y)
        sway = (i * 7) % 5 - 2
        # A bush beside the trunk and pebbles before it: (x, y, texture, offset x, y, centred, scale x, y).
        items += [px - shape["tile"][0] * 0.3 + sway, py + 2, 0, 0, 0, 1, 1, 1]
        items += [px + shape["tile"][0] * 0.25, py + shape["tile"][1] * 0.3 - sway, 1, 0, 0, 1, 1, 1]
    s = shape["suffix"]
    batch = obj("Touffes", 0, 0, type="DecorBatch", point=True, properties=[
        {"name": "textures", "type": "string", "value": ["Art/Tiles/touffe_%s.png" % s, "Art/Tiles/cailloux_%s.png" % s]},
        {"name": "items", "type": "string", "value": [round(v, 3) for v in items]},
    ])
    return [
        {"name": "Decor_haut", "type": "objectgroup", "class": "DecorFondu", "draworder": "index", "x": 0, "y": 0,
         "opacity": 1, "visible": True, "objects": pictures},
        {"name": "Decor_objets", "type": "objectgroup", "draworder": "index", "x": 0, "y": 0,
         "opacity": 1, "visible": True, "objects": [batch]},
    ]


def dungeon(seed, rooms, floor=STONE, decor=(ROCK, CRYSTAL)):
    """Rooms joined by corridors, everything else rock. Gives the layout and the room centres."""
    w = max(r[0] + r[2] for r in rooms) + 3
    h = max(r[1] + r[3] for r in rooms) + 3
    lay = Layout(w, h, seed, floor)
    lay.rect(0, 0, w - 1, h - 1, wall=True)
    centres = []
    for x, y, rw, rh in rooms:
        lay.rect(x, y, x + rw - 1, y + rh - 1, wall=False)
        centres.append((x + rw // 2, y + rh // 2))
    for a, b in zip(centres, centres[1:]):
        lay.path(a, b, ground=floor, width=3)
    lay.keep.update((x, y) for x in range(w) for y in range(h) if lay.wall[y][x])
    # A few pillars inside the rooms.
    for x, y, rw, rh in rooms:
        for _ in range(max(1, rw * rh // 60)):
            px, py = lay.rng.randrange(x + 2, x + rw - 2), lay.rng.randrange(y + 2, y + rh - 2)
            if (px, py) not in lay.keep and all(math.hypot(px - c[0], py - c[1]) > 3 for c in centres):
                lay.wall[py][px] = True
                lay.decor[py][px] = lay.rng.choice(decor)
                lay.tall[(px, py)] = TALL_TREE if TREE in decor else TALL_PILLAR
    for y in range(h):
        for x in range(w):
            if lay.wall[y][x] and lay.decor[y][x] is None and lay.rng.random() < 0.08:
                lay.decor[y][x] = lay.rng.choice(decor)
    return lay, centres


def zone_morbel():
    lay = Layout(72, 72, 1101)
    lay.border(2)
    lay.rect(28, 28, 43, 43, ground=STONE)  # the market square
    spawn = (36, 36)
    services = [("Banquiere", 31, 31), ("Alchimiste", 41, 31), ("Forgeron", 31, 41), ("HotelDeVente", 41, 41),
                ("Totem", 36, 30)]
    for n, x, y in services:
        lay.spot(n, x, y)
    lay.spot("Orsinel_arene", 60, 36)
    lay.spot("Voyage", 36, 62)
    for b in ((20, 20, 26, 26), (46, 20, 52, 26), (20, 46, 26, 52), (46, 46, 52, 52),
              (8, 8, 14, 14), (56, 56, 62, 62), (8, 56, 14, 62), (56, 8, 62, 14)):
        lay.building(*b)
    for target in ((60, 36), (36, 62), (10, 36), (36, 10)):
        lay.path(spawn, target, width=3)
    lay.scatter(10, (TREE,), (1, 2))
    market_fountain(lay)
    return lay, spawn


def market_fountain(lay):
    """A stone fountain a few steps east of the market's arrival point, clear of its four paths
    and of the service characters: the first thing a newcomer walks around."""
    for x, y in ((39, 34), (40, 34), (39, 35), (40, 35)):
        lay.wall[y][x] = True
        lay.decor[y][x] = ROCK


def olvaris():
    lay = Layout(64, 64, 1102)
    lay.border(2)
    spawn = (28, 35)  # START_RESPAWN's cell once the zone is placed at its origin
    lay.spot("Guide", 31, 33)
    # The tutorial site: a node whose children are where the training monster appears and
    # the hunting ground the tracker points at.
    lay.spot_in("SiteTutoriel", "ApparitionFellox", 46, 20)
    lay.spot_in("SiteTutoriel", "Chasse", 50, 48)
    lay.spot("Totem", 24, 38)
    # Its exit toward Morbel, at the end of the path below, is placed with the world's roads.
    for target in ((44, 22), (50, 48), (10, 54)):
        lay.path(spawn, target)
    lay.disc(50, 48, 6, ground=GRASS)
    lay.scatter(26, (TREE, TREE, ROCK), (1, 3))
    return lay, spawn


def pimmora():
    lay = Layout(64, 64, 1103)
    lay.border(2)
    spawn = (32, 32)
    lay.rect(28, 28, 36, 36, ground=STONE)
    lay.spot("Totem", 34, 30)
    lay.spot("Orsinel_terrier_pimmora", 54, 12)
    lay.spot("Passeur", 10, 52)
    lay.spot("Passeur_destination", 52, 54)
    lay.spot("Campement", 16, 14)
    for target in ((54, 12), (10, 52), (52, 54), (16, 14)):
        lay.path(spawn, target)
    lay.building(20, 40, 24, 44)
    lay.building(40, 20, 44, 24)
    lay.scatter(24, (TREE, ROCK), (1, 3))
    return lay, spawn


def arene():
    lay = Layout(40, 40, 1104, SAND)
    lay.rect(0, 0, 39, 39, wall=True, ground=STONE)
    lay.disc(19.5, 19.5, 16, wall=False, ground=SAND)
    lay.keep.update((x, y) for x in range(40) for y in range(40))
    for x, y in ((12, 12), (27, 12), (12, 27), (27, 27)):  # the four pillars
        lay.rect(x, y, x + 1, y + 1, wall=True)
        lay.decor[y][x] = ROCK
        lay.tall[(x + 1, y + 1)] = TALL_PILLAR
    spawn = (19, 33)
    lay.spot("Orsinel_sortie", 22, 33)
    lay.spot("CentreArene", 19, 19)
    return lay, spawn


def ile_zelunga():
    lay = Layout(72, 72, 1105, GRASS)
    lay.water_outside(36, 36, 31)
    spawn = (36, 60)
    lay.spot("Passeur", 33, 62)
    lay.spot("Passeur_destination", 36, 9)
    lay.spot("Totem", 40, 58)
    lay.spot("Orsinel_canopee_zumbar", 14, 30)
    lay.spot("Orsinel_canopee_orrath", 58, 30)
    lay.spot("Orsinel_antre_abyssor", 36, 36)
    for target in ((14, 30), (58, 30), (36, 36), (36, 9)):
        lay.path(spawn, target)
    lay.scatter(30, (TREE, TREE, ROCK), (1, 3))
    return lay, spawn


def zone_test():
    lay = Layout(40, 30, 1106)
    lay.border(1)
    spawn = (5, 5)
    lay.rect(12, 4, 14, 22, wall=True)   # a long wall with a gap at the bottom
    lay.rect(24, 8, 26, 26, wall=True)   # and one with a gap at the top
    for x in range(12, 27):
        for y in range(4, 27):
            if lay.wall[y][x]:
                lay.decor[y][x] = ROCK
    lay.spot("Cible", 34, 24)
    lay.keep.update((x, y) for x in range(40) for y in range(30))
    return lay, spawn


DUNGEONS = {
    # name: (seed, rooms as (x, y, width, height), spot names after the entry)
    "grotte_varth": (1201, [(2, 2, 12, 10), (20, 4, 14, 12), (22, 24, 16, 14), (4, 26, 12, 12)]),
    "goulet_tremmic": (1202, [(2, 18, 10, 8), (16, 14, 10, 16), (32, 4, 10, 10), (32, 28, 12, 12), (48, 16, 14, 12)]),
    "canopee_zumbar": (1203, [(2, 2, 12, 12), (22, 6, 16, 10), (40, 20, 14, 14), (20, 32, 16, 12)]),
    "canopee_orrath": (1204, [(2, 30, 12, 12), (20, 24, 12, 12), (36, 10, 14, 14), (54, 2, 14, 14)]),
    "laboratoire_quellith": (1205, [(2, 2, 10, 10), (18, 2, 12, 10), (34, 2, 12, 10), (34, 18, 12, 12),
                                     (18, 20, 12, 10), (2, 20, 10, 12)]),
}


def make_dungeon(name):
    seed, rooms = DUNGEONS[name]
    canopy = name.startswith("canopee")
    lay, centres = dungeon(seed, rooms, floor=GRASS if canopy else STONE,
                           decor=(TREE, ROCK) if canopy else (ROCK, CRYSTAL))
    spawn = centres[0]
    lay.spot("Orsinel", spawn[0] + 2, spawn[1])
    for i, c in enumerate(centres[1:-1], start=1):
        lay.spot("Salle_%d" % i, c[0], c[1] + 1)
    lay.spot("Boss", centres[-1][0], centres[-1][1])
    return lay, spawn


# --- the dungeons' fixed monsters -------------------------------------------------------------
# A dungeon's monsters come with each instance from its layout (data/Resources/Donjons): its
# boss on the "Boss" spot, a pack in each room ("Salle_N") drawn in turn from the list.
DUNGEON_MONSTERS = {
    "grotte_varth": ("varth", ["gelee_noire", "gelee_mere", "loup_ombre"]),
    "goulet_tremmic": ("tremmic", ["scalven_harponneur", "scalven_traqueur", "grulk_brute"]),
    "canopee_zumbar": ("zumbar", ["sylvorn_epineux", "sylvorn_guerisseur", "sylvorn_lianes"]),
    "canopee_orrath": ("kessara_orrath", ["kessara_guerriere", "vixal_rusee", "kessara_oracle"]),
    "laboratoire_quellith": ("quellith", ["fleur_kessara", "bulbe_kessara", "liane_kessara"]),
}
DUNGEON_LAYOUT_DIR = os.path.join(ROOT, "data", "Resources", "Donjons")
ROOM_PACK = ((0, 0), (2, 0), (0, 2))  # cells from the room's spot (the nearest open one)


def write_dungeon_layout(name, layout, shape):
    boss, kinds = DUNGEON_MONSTERS[name]
    spots = {n: (x, y) for n, x, y in layout.spots}
    monsters = []

    def place(member, cell, optional=False):
        px, py = cell_centre(shape, *nearest_open(layout, cell[0], cell[1]))
        monsters.append({"monster_scene": "Scenes/monstre/" + member, "position": [px, py], "optional": optional})

    rooms = sorted((n for n in spots if n.startswith("Salle_")), key=lambda n: int(n.split("_")[1]))
    for i, room in enumerate(rooms):
        x, y = spots[room]
        for j, (dx, dy) in enumerate(ROOM_PACK):
            place(kinds[(i + j) % len(kinds)], (x + dx, y + dy))
    place(boss, spots["Boss"])
    with open(os.path.join(DUNGEON_LAYOUT_DIR, name + ".json"), "w", encoding="utf-8") as f:
        json.dump({"monsters": monsters}, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main():
    os.makedirs(TILESET_DIR, exist_ok=True)
    for shape in (ISO, SQUARE):
        for n, data in tileset_files(shape).items():
            with open(os.path.join(TILESET_DIR, n + ".tsj"), "w", encoding="utf-8") as f:
                json.dump(data, f, ensure_ascii=False, indent=1)
                f.write("\n")
    # Every overworld zone first, so that each exit can point at the cell beside its other end.
    layouts = {}
    for name, build in (("Zone_Morbel", zone_morbel), ("Pimmora", pimmora), ("ile_zelunga", ile_zelunga)):
        lay, spawn = build()
        layouts[name] = (lay, spawn, ISO, (0, 0))
    for name in WORLD_ZONES:
        lay, spawn = world_layout(name)
        world_zone_spots(name, lay, spawn, WORLD_ZONES[name][5])
        layouts[name] = (lay, spawn, ISO, (0, 0))
    # The start zone stands far from the world origin: its spawn is START_RESPAWN itself.
    lay, spawn = olvaris()
    u, v = START_RESPAWN[0] / (ISO["tile"][0] / 2), START_RESPAWN[1] / (ISO["tile"][1] / 2)
    cx, cy = (v + u) / 2, (v - u) / 2
    origin = (int(math.floor(cx)) - spawn[0], int(math.floor(cy)) - spawn[1])
    layouts["olvaris"] = (lay, spawn, ISO, origin)
    world_boss_lair.add_lair(layouts, dungeon, ROADS, ZONE_DISPLAY)
    town_rankings.add_boards(NPC_PLACEMENTS)
    for name, (lay, spawn, shape, origin) in layouts.items():
        place_npcs(lay, name)
        place_gatekeepers(lay, name)
        place_travel_objects(name, lay)
        if name in WORLD_ZONES:
            for spot_name, x, y in list(lay.spots):
                lay.path(spawn, (x, y))
            MONSTER_SPAWNERS[name] = world_spawners(name, lay, WORLD_ZONES[name][4], spawn)
    place_exits(layouts)
    for name, (lay, spawn, shape, origin) in layouts.items():
        if name == "olvaris":
            th = ISO["tile"][1]
            write_zone(name, lay, ISO, spawn, origin=origin, spawn_point=(cx * th, cy * th))
        else:
            write_zone(name, lay, ISO, spawn)
    lay, spawn = arene()
    write_zone("arene", lay, ISO, spawn)
    for name in DUNGEONS:
        lay, spawn = make_dungeon(name)
        write_zone(name, lay, ISO, spawn)
        write_dungeon_layout(name, lay, ISO)
    lay, spawn = zone_test()
    for node, cell, kind, fields in TEST_TOTEMS:
        lay.spot(node, *cell)
        lay.typed[node] = ("Totem", dict(fields, effect_type=kind))
    write_zone("Zone_test", lay, SQUARE, spawn)



# --- the world's other zones and the roads between them ----------------------------------------
# The zone-name table's overworld zones beyond the first ones: each is drawn from its biome
# and seed, with a save point and (for a Travik destination) a teleport totem near its
# arrival, its monsters from the families of its level band, and its exits.
ZONE_DISPLAY = {
    "Zone_Morbel": "Morbel", "olvaris": "Olvaris", "Pimmora": "Pimmora", "Kessara": "Kessara",
    "Territoire_Embrix": "Territoire Embrix", "foret_morbel": "Forêt d'Morbel",
    "Carrière_Morbel": "Carrière d'Morbel", "cimetiere_morbel": "Cimetière d'Morbel",
    "peninsule_gelees": "Péninsule des Gelées", "ile_clovvits": "Île des Clovvits",
    "caverne_hurlak": "Le chenil abandonné", "foret_sylvorns": "Forêt des Sylvorns",
    "campement_grulks": "Campement des Grulks", "ile_taurgax": "Île du Taurgax", "ile_zelunga": "Île de Zelunga",
    "presquile_scalvens": "Presqu'île des Scalvens", "caverne_fungus": "Caverne des Fungus",
    "chemin_olvaris": "Chemin d'Olvaris", "port_morbel": "Port d'Morbel",
}

# name: (seed, biome, width, height, families {family: weight of its spawners}, travik)
WORLD_ZONES = {
    "chemin_olvaris": (1301, "chemin", 72, 40, {"clovvit": 2, "loup": 1}, False),
    "port_morbel": (1302, "port", 64, 56, {"gelee": 1}, False),
    "foret_morbel": (1303, "foret", 72, 72, {"loup": 2, "gelee": 1}, True),
    "peninsule_gelees": (1304, "peninsule", 72, 64, {"gelee": 2, "scalven": 1}, True),
    "Carrière_Morbel": (1305, "carriere", 64, 64, {"boneko": 1}, True),
    "cimetiere_morbel": (1306, "cimetiere", 64, 64, {"tourbiere": 1, "boneko": 1}, True),
    "Kessara": (1307, "jungle", 72, 72, {"zelunga": 1}, True),
    "ile_clovvits": (1308, "ile", 68, 68, {"littoral": 2, "clovvit": 1}, True),
    "caverne_hurlak": (1309, "caverne", 0, 0, {"molosse": 1}, True),
    "foret_sylvorns": (1310, "foret", 76, 76, {"ronceux": 1}, True),
    "campement_grulks": (1311, "camp", 68, 68, {"grulk_guerre": 1}, True),
    "ile_taurgax": (1312, "labyrinthe", 72, 72, {"minotaure": 1}, True),
    "presquile_scalvens": (1313, "peninsule", 72, 64, {"scalven_abyssal": 1}, True),
    "caverne_fungus": (1314, "caverne", 0, 0, {"mycelide": 1}, True),
    "Territoire_Embrix": (1315, "carriere", 68, 68, {"embrix": 1}, False),
}

# The roads: (zone, exit cell, other zone, exit cell there, by boat). Each road is an exit at
# both ends, so a traveller can always go back the way it came.
ROADS = [
    ("olvaris", (10, 54), "Zone_Morbel", (10, 36), False),
    ("olvaris", (54, 30), "chemin_olvaris", (4, 20), False),
    ("chemin_olvaris", (67, 20), "Pimmora", (32, 60), False),
    ("Pimmora", (58, 32), "Zone_Morbel", (30, 66), False),
    ("Zone_Morbel", (36, 6), "foret_morbel", (36, 66), False),
    ("Zone_Morbel", (33, 66), "port_morbel", (32, 6), False),
    ("Zone_Morbel", (66, 50), "Carrière_Morbel", (4, 32), False),
    ("Zone_Morbel", (66, 22), "cimetiere_morbel", (4, 32), False),
    ("foret_morbel", (66, 36), "peninsule_gelees", (6, 32), False),
    ("foret_morbel", (6, 36), "caverne_hurlak", None, False),
    ("Carrière_Morbel", (58, 32), "Territoire_Embrix", (4, 34), False),
    ("port_morbel", (10, 46), "ile_clovvits", (34, 62), True),
    ("port_morbel", (32, 48), "ile_zelunga", (39, 63), True),
    ("port_morbel", (54, 46), "Kessara", (36, 66), True),
    ("Kessara", (66, 36), "foret_sylvorns", (6, 38), False),
    ("foret_sylvorns", (70, 38), "campement_grulks", (4, 34), False),
    ("ile_clovvits", (62, 34), "ile_taurgax", (8, 36), True),
    ("ile_zelunga", (60, 40), "presquile_scalvens", (6, 32), True),
    ("presquile_scalvens", (64, 32), "caverne_fungus", None, False),
]

# Ferrymen and labyrinth doors: zone -> (node name, cell, destination cell[, price]).
FERRIES = {
    "Pimmora": ("Passeur", (10, 52), (52, 54), 500),
    "peninsule_gelees": ("Passeur", (12, 50), (52, 20), 500),
    "presquile_scalvens": ("Passeur", (12, 50), (52, 20), 2000),
}
DOORS = {
    "ile_taurgax": [("Porte_anneau", (36, 10), (36, 28)), ("Porte_coeur", (40, 36), (36, 13))],
}

# Totems that give rewards, only in the test zone (a looping request would level a character
# in minutes anywhere a player can stand).
TEST_TOTEMS = [("Totem_XP", (30, 8), 0, {"xp_amount": 10000, "label_text": "Expérience"}),
               ("Totem_Objets", (30, 14), 1, {"item_template_paths": ["Items/Potions/potion_vie_mineure"],
                                               "label_text": "Objets"})]

TRAVIK_COLOR = {"r": 0.3, "g": 0.55, "b": 0.85}


def family_members(fam):
    with open(os.path.join(ROOT, "data", "Monsters", "bestiary.json"), encoding="utf-8") as f:
        members = json.load(f)["families"][fam]["members"]
    return [m["id"] for m in members if not m.get("boss")], [m["id"] for m in members if m.get("boss")]


def world_spawners(name, lay, families, spawn):
    """Two or three hunting grounds a family, away from the arrival, and its boss alone."""
    rows = []
    rng = random.Random(WORLD_ZONES[name][0] if name in WORLD_ZONES else 7)
    spots = [(x, y) for x in range(6, lay.w - 12, 6) for y in range(6, lay.h - 12, 6)
             if math.hypot(x + 4 - spawn[0], y + 4 - spawn[1]) >= 14]
    rng.shuffle(spots)
    for fam, weight in families.items():
        ordinary, bosses = family_members(fam)
        for i in range(1 + weight):
            if not spots:
                break
            x, y = spots.pop()
            pick = ordinary[i % len(ordinary):] + ordinary[:i % len(ordinary)]
            pool = {m: 3 - min(2, j) for j, m in enumerate(pick[:3])}
            rows.append((x, y, 8, 8, pool, 10, 1, 3, HUNT_WAIT))
        for boss in bosses[:1]:
            if spots:
                x, y = spots.pop()
                rows.append((x, y, 5, 5, {boss: 1}, 1, 1, 1, BOSS_WAIT))
    return rows


def world_layout(name):
    seed, biome, w, h, families, travik = WORLD_ZONES[name]
    if biome == "caverne":
        rooms = [(2, 14, 12, 12), (18, 4, 14, 12), (20, 22, 16, 14), (40, 8, 16, 14), (42, 30, 14, 14),
                 (60, 16, 14, 16)]
        lay, centres = dungeon(seed, rooms, floor=STONE if name == "caverne_hurlak" else EARTH,
                               decor=(ROCK, CRYSTAL) if name == "caverne_hurlak" else (CRYSTAL, ROCK))
        lay.keep = set()
        lay.cave_exit = centres[-1]
        return lay, centres[0]
    floor = {"port": STONE, "carriere": EARTH, "cimetiere": EARTH, "camp": EARTH, "labyrinthe": STONE,
             "jungle": GRASS}.get(biome, GRASS)
    lay = Layout(w, h, seed, floor)
    lay.border(2)
    spawn = (w // 2, h // 2)
    if biome == "chemin":
        spawn = (36, 20)
        lay.path((4, 20), (67, 20), width=3)
        lay.scatter(34, (TREE, TREE, ROCK), (1, 3))
    elif biome == "port":
        spawn = (32, 24)
        lay.rect(2, 40, w - 3, h - 3, wall=True, ground=WATER)
        lay.rect(2, 36, w - 3, 39, ground=SAND)
        for x in (10, 32, 54):  # the piers
            lay.rect(x - 1, 36, x + 1, 48, wall=False, ground=STONE)
        for b in ((8, 8, 14, 14), (48, 8, 54, 14), (8, 24, 14, 30), (48, 24, 54, 30)):
            lay.building(*b)
    elif biome == "foret":
        lay.scatter(40, (TREE, TREE, TREE, ROCK), (1, 3))
    elif biome == "jungle":
        lay.disc(20, 20, 6, ground=WATER, wall=True)
        lay.scatter(44, (TREE, TREE), (1, 2))
    elif biome == "peninsule":
        lay.water_outside(w // 2, h // 2 + 6, min(w, h) // 2 - 2)
        lay.rect(2, 26, 12, 38, wall=False, ground=SAND)  # the isthmus
        spawn = (w // 2, h // 2 + 4)
        lay.scatter(18, (ROCK, CRYSTAL), (1, 2))
    elif biome == "ile":
        lay.water_outside(w // 2, h // 2, min(w, h) // 2 - 3)
        lay.scatter(24, (TREE, ROCK), (1, 3))
    elif biome == "carriere":
        for cx, cy in ((18, 18), (46, 20), (20, 46), (46, 46)):
            lay.disc(cx, cy, 5, ground=STONE)
        lay.scatter(30, (ROCK, ROCK, CRYSTAL), (1, 3))
    elif biome == "cimetiere":
        for y in range(10, h - 10, 6):
            for x in range(10, w - 10, 6):
                if abs(x - spawn[0]) > 4 or abs(y - spawn[1]) > 4:
                    lay.wall[y][x] = True
                    lay.decor[y][x] = ROCK
                    if (x + y) % 12 == 0:
                        lay.tall[(x, y)] = TALL_PILLAR
        lay.scatter(10, (TREE,), (1, 2))
    elif biome == "camp":
        for b in ((14, 14, 20, 18), (44, 14, 50, 18), (14, 46, 20, 50), (44, 46, 50, 50), (30, 10, 36, 14)):
            lay.building(*b)
        lay.scatter(16, (TREE, ROCK), (1, 2))
    elif biome == "labyrinthe":
        # Hedges of stone in rings, each with one gap; the doors jump across them.
        for r, gap in ((30, "e"), (22, "w"), (14, "s")):
            for y in range(h):
                for x in range(w):
                    d = max(abs(x - w // 2), abs(y - h // 2))
                    if d == r:
                        lay.wall[y][x] = True
                        lay.decor[y][x] = ROCK if (x + y) % 3 else None
            gx, gy = {"e": (w // 2 + r, h // 2), "w": (w // 2 - r, h // 2), "s": (w // 2, h // 2 + r)}[gap]
            lay.rect(gx - 1, gy - 1, gx + 1, gy + 1, wall=False)
        spawn = (12, 36)
    sx, sy = spawn
    lay.rect(sx - 2, sy - 2, sx + 2, sy + 2, wall=False)
    return lay, spawn


# The dungeons each zone leads into: their gatekeepers' spots, typed once a dungeon has its
# map and its key.
DUNGEON_ENTRANCES = {
    "foret_morbel": ["tanieres_morbel"], "peninsule_gelees": ["grotte_varth"], "Carrière_Morbel": ["mine_morbel"],
    "cimetiere_morbel": ["crypte_morbel"], "Kessara": ["laboratoire_quellith"], "ile_clovvits": ["repaire_clovvits"],
    "caverne_hurlak": ["chenil_hurlak"], "foret_sylvorns": ["sanctuaire_sylvorns"],
    "campement_grulks": ["fort_grulks", "goulet_tremmic"], "ile_taurgax": ["labyrinthe_taurgax"],
    "presquile_scalvens": ["recif_scalvens"], "caverne_fungus": ["coeur_fungus"],
}


def world_zone_spots(name, lay, spawn, travik):
    sx, sy = spawn
    for i, dungeon in enumerate(DUNGEON_ENTRANCES.get(name, ())):
        lay.spot("Orsinel_" + dungeon, *nearest_open(lay, sx + 6 + 3 * i, sy + 5))
    lay.spot("Totem" if travik else "Repere_arrivee", *nearest_open(lay, sx + 3, sy - 2))
    save_cell = nearest_open(lay, sx - 3, sy + 2)
    SAVE_POINTS.setdefault(name, [("Statue_" + name, save_cell[0], save_cell[1])])


def zone_exits(name):
    """This zone's exits: (node name, cell, destination zone, destination exit name, by boat)."""
    out = []
    for a, ca, b, cb, boat in ROADS:
        if a == name:
            out.append(("Sortie_" + b, ca, b, "Sortie_" + a, boat))
        if b == name:
            out.append(("Sortie_" + a, cb, a, "Sortie_" + b, boat))
    return out


def cave_exit_cell(lay, centres):
    return centres[-1]


def place_exits(layouts):
    """Stands every exit's keeper on its cell (with a path from the arrival) and points it at the
    cell beside the matching exit in the other zone, once every zone's walls are final."""
    for name, (lay, spawn, shape, origin) in layouts.items():
        for node, cell, dest, back, boat in zone_exits(name):
            if cell is None:
                cell = lay.cave_exit
            lay.spot(node, *cell)
            lay.path(spawn, cell)
    for name, (lay, spawn, shape, origin) in layouts.items():
        lay.close_pockets(spawn)
    for name, (lay, spawn, shape, origin) in layouts.items():
        for node, cell, dest, back, boat in zone_exits(name):
            dlay, dspawn, dshape, dorigin = layouts[dest]
            bx, by = {n: (x, y) for n, x, y in dlay.spots}[back]
            # Three cells from the exit toward the arrival, on open ground.
            dx, dy = dspawn[0] - bx, dspawn[1] - by
            n = max(1.0, math.hypot(dx, dy))
            ax, ay = nearest_open(dlay, int(round(bx + 3 * dx / n)), int(round(by + 3 * dy / n)))
            px, py = cell_centre(dshape, dorigin[0] + ax, dorigin[1] + ay)
            label = ZONE_DISPLAY[dest]
            fields = {"npc_name": "Batelier" if boat else "Éclaireur", "destination_scene": "Scenes/zone/" + dest,
                      "destination_label": label, "arrival_position": [round(px, 3), round(py, 3)]}
            if not boat:
                fields["question"] = "Ce chemin mène à %s. Tu veux le prendre ?"
                fields["accept_label"] = "Prendre le chemin"
            if name == "olvaris" and dest == "Zone_Morbel":
                fields["npc_name"] = "Orsinel"
            lay.typed[node] = ("GardePanda", fields)


def place_travel_objects(name, lay):
    """The zone's teleport totem, ferryman and labyrinth doors, as typed spots."""
    spots = {n: (x, y) for n, x, y in lay.spots}
    if "Totem" in spots:
        lay.typed["Totem"] = ("Totem", {"effect_type": 2, "label_text": "Travik", "totem_color": TRAVIK_COLOR})
    if name in FERRIES:
        node, cell, dest, price = FERRIES[name]
        if node not in spots:
            lay.spot(node, *cell)
        if node + "_destination" not in spots:
            lay.spot(node + "_destination", *dest)
        tw, th = ISO["tile"]
        # The destination, in the ferryman's parent coordinates (the marker layer, at the map's origin).
        d = cell_centre(ISO, *dest)
        lay.typed[node] = ("Passeur", {"destination_name": ZONE_DISPLAY.get(name, name) + " (autre rive)",
                                       "destination": [round(d[0], 3), round(d[1], 3)], "price": price})
    for node, cell, dest in DOORS.get(name, ()):
        lay.spot(node, *cell)
        d = cell_centre(ISO, *nearest_open(lay, *dest))
        lay.typed[node] = ("PorteLabyrinthe", {"destination": [round(d[0], 3), round(d[1], 3)], "rayon": 40})


import dungeon_maps  # noqa: E402  (the dungeons beyond the first ones)
dungeon_maps.extend(sys.modules[__name__])
import arena_npcs  # noqa: E402  (the arena's entrance and master)
arena_npcs.extend(sys.modules[__name__])

if __name__ == "__main__":
    main()
