#!/usr/bin/env python3
"""The pace of a new character, measured: one bot of each class, each alone on its own guest
account, hunts on a headless dedicated server for the given time and the script prints, per
minute and class, the level, the experience, the kills and the deaths, then a summary table.

    tools/progression/progression.py --build=build --minutes=60 [--port=7840]
        [--user-dir=/tmp/velmora-progression] [--classes=brask,kelsh] [--checkpoints=5,15,60]

The run is cut into legs that end at the checkpoints (and every 15 minutes after the first
one); between two legs the server stops, each character is moved to the zone of its level
band (as a player walks on once the start zone's monsters are too weak for it), and the server
starts again. The level is read from the bot's experience through the experience curve, which
this script mirrors.
"""
import argparse
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

CLASSES = ["brask", "thornak", "solvane", "velk", "hemkar", "wardel", "gribbel", "rootwen", "gatimor", "kelsh",
           "brumbel"]
# The zone a character hunts in from each level on, lowest first.
BANDS = [(1, "olvaris"), (4, "Zone_Morbel"), (7, "Pimmora"), (11, "ile_zelunga")]


def xp_for_level(level):
    """The experience a level costs (the game's ExperienceCurve, up to level 100)."""
    f = 0.4
    if level >= 65:
        f = 1.0
    elif level > 32:
        f = 0.4 + 0.6 * (level - 32) / (65 - 32)
    return round(150 * level * (level + 1) ** 2 * f)


def level_of(total_xp):
    level = 1
    while level < 100 and total_xp >= xp_for_level(level):
        total_xp -= xp_for_level(level)
        level += 1
    return level


def band_zone(level):
    zone = BANDS[0][1]
    for low, name in BANDS:
        if level >= low:
            zone = name
    return zone


def spawn_point(data_dir, zone):
    """The world position of a zone's "PlayerSpawner" (isometric maps measure objects in tile heights)."""
    with open(os.path.join(data_dir, "Scenes", "zone", zone + ".tmj"), encoding="utf-8") as f:
        tmj = json.load(f)
    tw, th = tmj["tilewidth"], tmj["tileheight"]
    for layer in tmj["layers"]:
        for obj in layer.get("objects") or []:
            if obj.get("name") == "PlayerSpawner":
                cx, cy = obj["x"] / th, obj["y"] / th
                return [(cx - cy) * tw / 2, (cx + cy) * th / 2]
    raise SystemExit("no PlayerSpawner in " + zone)


class Server:
    def __init__(self, binary, port, user_dir):
        self.binary, self.port, self.user_dir = binary, port, user_dir
        self.proc = None

    def start(self):
        path = os.path.join(self.user_dir, "server.log")
        # The log grows over the legs: only what this start wrote tells that it listens.
        offset = os.path.getsize(path) if os.path.exists(path) else 0
        log = open(path, "a")
        self.proc = subprocess.Popen([self.binary, "--headless", "--port=%d" % self.port,
                                      "--user-dir=" + self.user_dir], stdout=log, stderr=subprocess.STDOUT)
        wanted = "en écoute sur le port %d" % self.port
        for _ in range(300):
            time.sleep(0.1)
            with open(path, encoding="utf-8", errors="replace") as f:
                f.seek(offset)
                if wanted in f.read():
                    return
            if self.proc.poll() is not None:
                break
        raise SystemExit("the server did not start (see %s/server.log)" % self.user_dir)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None


class Hunter:
    """One class's character: its account, its running bot and what it told so far."""

    def __init__(self, cls):
        self.cls = cls
        self.name = "Essai" + cls.capitalize()
        self.guest = None
        self.character = None
        self.xp = 0
        self.kills = 0
        self.deaths = 0
        self.proc = None
        self.lines = queue.Queue()

    def launch(self, bot, port, home, seconds, address):
        self.log_path = home + ".log"
        # Each player from an address of its own, as the front proxy names it (the server
        # trusts loopback for that): the per-address connection cap is for crowds, not for us.
        args = [bot, "--server=ws://127.0.0.1:%d/?ip=%s" % (port, address), "--user-dir=" + home, "--timeout=%d" % (seconds + 120),
                "--play=%d" % seconds, "--cast=0", "--loot=1000", "--watch-kills", "--watch-state"]
        if self.guest:
            args += ["--guest", "--guest-id=" + self.guest[0], "--token=" + self.guest[1], "--claim=" + self.character]
        else:
            args += ["--guest", "--create=%s:%s:male" % (self.name, self.cls)]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                     errors="replace")
        threading.Thread(target=self._read, args=(self.proc,), daemon=True).start()

    def _read(self, proc):
        # The bot's lines are kept beside its folder; a full disk loses the copy, never the
        # counting (a reader that stopped would leave the bot blocked on its output).
        log = None
        try:
            log = open(self.log_path, "a", encoding="utf-8")
        except OSError:
            pass
        for line in proc.stdout:
            self.lines.put(line.rstrip("\n"))
            try:
                if log:
                    log.write(line)
            except OSError:
                log = None

    def drain(self):
        while True:
            try:
                line = self.lines.get_nowait()
            except queue.Empty:
                return
            if m := re.match(r"^invité : (\S+)(?: (\S+))?", line):
                if m.group(2):
                    self.guest = (m.group(1), m.group(2))
            elif m := re.match(r"^joue : (\S+)", line):
                self.character = m.group(1)
            elif m := re.match(r"^expérience gagnée : (\d+)", line):
                # Alone, only its own kills pay it ("tué" tells of every death in sight).
                self.xp += int(m.group(1))
                self.kills += 1
            elif line.startswith("mort : " + self.name + " "):
                self.deaths += 1

    def running(self):
        return self.proc is not None and self.proc.poll() is None


def move_to_band(user_dir, data_dir, hunter):
    """Puts the character, between two legs, at the arrival of its level band's zone."""
    if not hunter.character:
        return
    path = os.path.join(user_dir, "hosted_saves", hunter.character + ".json")
    if not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as f:
        save = json.load(f)
    zone = band_zone(int(save.get("level", 1)))
    scene = "data://Scenes/zone/%s.tmj" % zone
    if save.get("current_scene") == scene:
        return
    save["current_scene"] = scene
    save["position"] = None
    save["respawn_scene"] = scene
    save["respawn_position"] = spawn_point(data_dir, zone)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(save, f, ensure_ascii=False)
    os.replace(tmp, path)


def legs(minutes, checkpoints):
    ends = sorted({c for c in checkpoints if 0 < c < minutes} | {minutes})
    out, start = [], 0
    for end in ends:
        while end - start > 15:
            out.append((start, start + 15))
            start += 15
        out.append((start, end))
        start = end
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the build folder holding velmora and velmora-bot")
    parser.add_argument("--minutes", type=int, default=15)
    parser.add_argument("--port", type=int, default=7840)
    parser.add_argument("--user-dir", default="/tmp/velmora-progression")
    parser.add_argument("--classes", default=",".join(CLASSES))
    parser.add_argument("--checkpoints", default="5,15,60")
    opts = parser.parse_args()

    build = os.path.abspath(opts.build)
    server_bin, bot_bin = os.path.join(build, "velmora"), os.path.join(build, "tools", "velmora-bot", "velmora-bot")
    # The server and the bots read the data beside them, or where VELMORA_DATA_DIR says (a
    # snapshot keeps a long run apart from edits made meanwhile).
    data_dir = os.environ.get("VELMORA_DATA_DIR", os.path.join(build, "data"))
    for binary in (server_bin, bot_bin):
        if not os.access(binary, os.X_OK):
            raise SystemExit("missing " + binary)
    shutil.rmtree(opts.user_dir, ignore_errors=True)
    os.makedirs(opts.user_dir)
    checkpoints = [int(c) for c in opts.checkpoints.split(",") if c]
    hunters = [Hunter(c) for c in opts.classes.split(",") if c]
    server = Server(server_bin, opts.port, opts.user_dir)
    snapshots = {}
    print("minute  " + "  ".join("%-22s" % h.cls for h in hunters))
    print("        " + "  ".join("%-22s" % "niv  exp     tués morts" for _ in hunters))
    last = {h.cls: (0, 0) for h in hunters}
    for start, end in legs(opts.minutes, checkpoints):
        for h in hunters:
            move_to_band(opts.user_dir, data_dir, h)
        server.start()
        began = time.monotonic()
        for i, h in enumerate(hunters):
            h.launch(bot_bin, opts.port, os.path.join(opts.user_dir, "bot-" + h.cls), (end - start) * 60,
                     "198.51.100.%d" % (i + 1))
        for minute in range(start + 1, end + 1):
            while time.monotonic() - began < (minute - start) * 60:
                time.sleep(0.5)
                left = (end - start) * 60 - (time.monotonic() - began)
                for i, h in enumerate(hunters):
                    h.drain()
                    # A bot the server turned away (or that lost its way in) comes back for
                    # the rest of the leg.
                    if not h.running() and left > 30:
                        h.launch(bot_bin, opts.port, os.path.join(opts.user_dir, "bot-" + h.cls), int(left),
                                 "198.51.100.%d" % (i + 1))
            row = []
            for h in hunters:
                kills, deaths = h.kills - last[h.cls][0], h.deaths - last[h.cls][1]
                last[h.cls] = (h.kills, h.deaths)
                row.append("%-22s" % ("%3d %7d %5d %5d" % (level_of(h.xp), h.xp, kills, deaths)))
            print("%6d  %s" % (minute, "  ".join(row)), flush=True)
            if minute in checkpoints:
                snapshots[minute] = {h.cls: (level_of(h.xp), h.deaths) for h in hunters}
        for h in hunters:
            if h.proc:
                try:
                    h.proc.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    h.proc.terminate()
                    h.proc.wait()
            h.drain()
        server.stop()
    print()
    shown = [c for c in checkpoints if c in snapshots]
    print("| class | " + " | ".join("level @%d min | deaths @%d min" % (c, c) for c in shown) + " |")
    print("|---|" + "---|---|" * len(shown))
    for h in hunters:
        cells = []
        for c in shown:
            level, deaths = snapshots[c][h.cls]
            cells += [str(level), str(deaths)]
        print("| %s | %s |" % (h.cls, " | ".join(cells)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
