#!/usr/bin/env python3
"""rescheck.py SOURCE_ROOT DATA_DIR GENERATED_DIR: every resource path the program names
resolves to a file. It reads the string literals of game/ and app/ sources that start with a
folder of the packaged data ("Art/...", "Items/...", with or without "data://") and every
string of the data files (json, tmj, tsj) that does, and resolves each the way the game does:
the committed data first, then the generated data; a path without an extension takes the
first of the extensions the loaders add; a path ending in "/" names a folder. One line per
miss, "file:line: path"; exit status 1 when there is any.
rescheck.py --self-test: plants a missing path in a small tree and expects exactly that miss."""
import json
import os
import re
import sys
import tempfile

FOLDERS = ("Art", "Audio", "Fonts", "Items", "Monsters", "Resources", "Scenes", "Spells", "lang")
PREFIX = "data://"
# What the loaders add to a path written without one (scenes and data, textures, zone maps,
# sounds, fonts).
EXTENSIONS = (".json", ".png", ".tmj", ".tsj", ".wav", ".ogg", ".ttf")
LITERAL = re.compile(r'"((?:data://)?(?:%s)/[^"\\]*)"' % "|".join(FOLDERS))
# A literal that is only the start of a path the code completes ("Art/items/" + name, a
# printf pattern, a path followed by a quoted piece): its folder part is what is checked.
PATTERN_MARK = re.compile(r"%[sd0-9.]|\{")


def candidates(path):
    path = path[len(PREFIX):] if path.startswith(PREFIX) else path
    if ".." in path.split("/"):
        return None
    m = PATTERN_MARK.search(path)
    if m:
        path = path[:m.start()]
        path = path[:path.rfind("/") + 1]
    return path


def resolves(path, roots):
    if path.endswith("/"):
        return any(os.path.isdir(os.path.join(r, path)) for r in roots)
    for r in roots:
        full = os.path.join(r, path)
        if os.path.isfile(full) or os.path.isdir(full):
            return True
        if not os.path.splitext(path)[1] and any(os.path.isfile(full + e) for e in EXTENSIONS):
            return True
    return False


def source_paths(root):
    for top in ("game", "app"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".hpp")):
                    continue
                file = os.path.join(folder, name)
                with open(file, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        stripped = line.lstrip()
                        if stripped.startswith("//"):
                            continue
                        for m in LITERAL.finditer(line):
                            yield os.path.relpath(file, root), number, m.group(1)


def strings_of(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for v in value:
            yield from strings_of(v)
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings_of(v)


def data_paths(data_dir):
    for folder, _, files in os.walk(data_dir):
        for name in sorted(files):
            if not name.endswith((".json", ".tmj", ".tsj")):
                continue
            file = os.path.join(folder, name)
            try:
                with open(file, encoding="utf-8") as f:
                    value = json.load(f)
            except (OSError, ValueError):
                continue  # the data checks report unreadable files
            for text in strings_of(value):
                # Embedded JSON (the zone maps' object properties) holds paths too.
                inner = [text]
                if text[:1] in "[{":
                    try:
                        inner = list(strings_of(json.loads(text)))
                    except ValueError:
                        pass
                for s in inner:
                    if s.startswith(PREFIX) or s.split("/", 1)[0] in FOLDERS and "/" in s:
                        yield os.path.relpath(file, data_dir), 0, s


def check(source_root, data_dir, generated_dir, out=sys.stdout):
    roots = [data_dir, generated_dir]
    misses = 0
    seen = set()
    for file, line, text in list(source_paths(source_root)) + list(data_paths(data_dir)):
        path = candidates(text)
        if path is None or path in ("", "/") or (file, path) in seen:
            continue
        seen.add((file, path))
        if not resolves(path, roots):
            misses += 1
            where = "%s:%d" % (file, line) if line else file
            print("%s: %s" % (where, text), file=out)
    return misses


def self_test():
    with tempfile.TemporaryDirectory() as tmp:
        src, data, gen = (os.path.join(tmp, d) for d in ("src", "data", "gen"))
        for d in (os.path.join(src, "game"), os.path.join(data, "Items"), os.path.join(gen, "Art", "ui")):
            os.makedirs(d)
        open(os.path.join(gen, "Art", "ui", "sivres.png"), "wb").close()
        with open(os.path.join(data, "Items", "epee.json"), "w") as f:
            json.dump({"icon": "data://Art/ui/sivres.png", "scene": "data://Scenes/absente.json"}, f)
        with open(os.path.join(src, "game", "drop.hpp"), "w") as f:
            f.write('const char* A = "Art/ui/sivres";\nconst char* B = "Art/UI/icone_sivres";\n'
                    'const char* C = "Items/epee";\n')

        class Lines(list):
            def write(self, s):
                self.append(s)

        lines = Lines()
        misses = check(src, data, gen, lines)
        text = "".join(lines)
        ok = misses == 2 and "game/drop.hpp:2: Art/UI/icone_sivres" in text and "data://Scenes/absente.json" in text
        if not ok:
            print("rescheck: the self-test expected the two planted misses, got:\n" + text)
        return 0 if ok else 1


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    misses = check(*sys.argv[1:4])
    print("rescheck : %d chemin(s) introuvable(s)" % misses)
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
