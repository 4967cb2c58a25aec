#!/usr/bin/env python3
"""Holds the include arrows of the tree to the order game/README.md gives.

    layercheck.py [ROOT]      check the tree at ROOT (default: this checkout)
    layercheck.py --self-test check the small trees under fixtures/ and compare the verdicts

game/README.md holds one table of the game folders, bottom to top, with a "may include"
column naming (in backticks, comma separated) the folders each one stands on. A file under
game/<folder>/ may include engine/, standard and system headers, its own folder and the
folders of its row; a file directly in game/ may include every folder. Every folder named
in a row must sit on an earlier row, every folder under game/ must have a row, and no file
under engine/ includes game/ or app/.

engine/README.md gives each engine folder a paragraph opening "**name** - "; its sentence
beginning "Stands on" or "Includes" names (in backticks) the engine folders it may include,
or single headers of one (`scene/cell_geometry.hpp`), and the folders its overview calls
"the base every other folder may include" are open to every other folder. A file under
engine/<folder>/ may include its own folder and those; every folder under engine/ must have
a paragraph, and every folder a paragraph names must have one too.

Each offence prints one line, "file:line: ..." (paths relative to ROOT), and the exit status
is 1 when there is any, 2 when the README or its table cannot be read, 0 otherwise.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
TICKED = re.compile(r"`([^`]*)`")
# Top-level folders of the tree: a quoted include naming one of them is ours, whatever the
# including file; anything else quoted that does not resolve beside the file is a library's.
OUR_TOP_FOLDERS = ("app", "bench", "engine", "game", "tests", "tools")


class TableError(Exception):
    pass


def _cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def read_table(readme_path):
    """Rows of the folder table as (line number, folder, [may include], may-include line)."""
    try:
        with open(readme_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise TableError(f"game/README.md: cannot be read ({e.strerror})")
    for i, line in enumerate(lines):
        if not line.lstrip().startswith("|"):
            continue
        header = [c.lower() for c in _cells(line)]
        if "folder" not in header or "may include" not in header:
            continue
        folder_col, include_col = header.index("folder"), header.index("may include")
        rows = []
        for n in range(i + 2, len(lines)):  # past the header and its --- line
            if not lines[n].lstrip().startswith("|"):
                break
            cells = _cells(lines[n])
            if len(cells) <= max(folder_col, include_col):
                raise TableError(f"game/README.md:{n + 1}: row has too few cells")
            folder = TICKED.findall(cells[folder_col])
            if len(folder) != 1:
                raise TableError(f"game/README.md:{n + 1}: the folder cell must hold one `name/`")
            allowed = [t.strip().strip("/") for t in TICKED.findall(cells[include_col])]
            rows.append((n + 1, folder[0].strip().strip("/"), allowed))
        return rows
    raise TableError(f"game/README.md: no table with \"folder\" and \"may include\" columns")


def _sources(top):
    for base, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def _includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def _target(root, including_file, name):
    """The tree-relative path an include names, or None for a library header."""
    if name.split("/", 1)[0] in OUR_TOP_FOLDERS:
        return name
    beside = os.path.normpath(os.path.join(os.path.dirname(including_file), name))
    if os.path.exists(beside):
        rel = os.path.relpath(beside, root)
        if not rel.startswith(".."):
            return rel.replace(os.sep, "/")
    return None


ENGINE_PARAGRAPH = re.compile(r"^\*\*([a-z0-9_]+)\*\* - ")
# The end of a sentence: a full stop or a colon before a space or the end (not the dot of
# "cell_geometry.hpp").
SENTENCE_END = re.compile(r"[.:](?=\s|$)")
BASE_SENTENCE = "the base every other folder may include"


def read_engine_rules(readme_path):
    """The engine folders' paragraphs: ({folder: (line number, {allowed names})}, base set)."""
    try:
        with open(readme_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise TableError(f"engine/README.md: cannot be read ({e.strerror})")
    paragraphs = []  # (line number, text)
    for number, line in enumerate(lines, 1):
        if not line.strip():
            paragraphs.append((number + 1, ""))
        elif paragraphs and paragraphs[-1][1]:
            paragraphs[-1] = (paragraphs[-1][0], paragraphs[-1][1] + " " + line.strip())
        else:
            paragraphs.append((number, line.strip()))
    rules = {}
    base = set()
    for number, text in paragraphs:
        sentences = [t.strip() for t in SENTENCE_END.split(text)]
        for sentence in sentences:
            if BASE_SENTENCE in sentence:
                base |= set(TICKED.findall(sentence))
        m = ENGINE_PARAGRAPH.match(text)
        if not m:
            continue
        stands = [t for t in sentences if t.startswith(("Stands on", "Includes"))]
        if len(stands) != 1:
            raise TableError(f"engine/README.md:{number}: the paragraph of {m.group(1)} needs one sentence "
                             f"beginning \"Stands on\" or \"Includes\"")
        rules[m.group(1)] = (number, set(TICKED.findall(stands[0])))
    return rules, base


def check_engine(root):
    """Offence lines of engine/'s own folder rules."""
    rules, base = read_engine_rules(os.path.join(root, "engine", "README.md"))
    problems = []
    for folder, (number, names) in sorted(rules.items()):
        for name in sorted(names):
            if name.split("/", 1)[0] not in rules:
                problems.append(f"engine/README.md:{number}: folder {folder} stands on {name}, which has no paragraph")
    engine = os.path.join(root, "engine")
    for entry in sorted(os.listdir(engine)):
        if os.path.isdir(os.path.join(engine, entry)) and entry not in rules:
            problems.append(f"engine/{entry}/: folder has no paragraph in engine/README.md")
    for path in _sources(engine):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        parts = rel.split("/")
        if len(parts) < 3 or parts[1] not in rules:
            continue
        folder = parts[1]
        allowed = rules[folder][1] | (base - {folder} if folder not in base else set())
        for number, name in _includes(path):
            target = _target(root, path, name)
            if target is None:
                continue
            top = target.split("/")
            if top[0] != "engine" or len(top) < 3 or top[1] == folder:
                continue
            if top[1] in allowed or "/".join(top[1:]) in allowed:
                continue
            problems.append(f'{rel}:{number}: include "{name}" (engine folder {folder} may not include {top[1]})')
    return problems


EXCEPTION_LINE = re.compile(r"^- `(game/[^`]+)` still includes ((?:`[a-z_]+`(?:, )?)+):")


def read_exceptions(readme_path):
    """Files the README names as still reaching up, with the folders each may reach.

    An exception is a debt written down where the order is: each line says why, and one
    that no longer matches an include is reported, so the list cannot outlive its reason."""
    exceptions = {}
    with open(readme_path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = EXCEPTION_LINE.match(line)
            if m:
                exceptions[m.group(1)] = (number, set(re.findall(r"`([a-z_]+)`", m.group(2))))
    return exceptions


def check(root):
    """Offence lines of the tree at root, in a stable order."""
    readme = os.path.join(root, "game", "README.md")
    rows = read_table(readme)
    exceptions = read_exceptions(readme)
    used = set()
    problems = []
    allowed = {}
    for number, folder, below in rows:
        for name in below:
            if name not in allowed:
                problems.append(f"game/README.md:{number}: folder {folder} may include {name}, "
                                f"which is not on an earlier row")
        allowed[folder] = set(below)

    game = os.path.join(root, "game")
    for entry in sorted(os.listdir(game)):
        if os.path.isdir(os.path.join(game, entry)) and entry not in allowed:
            problems.append(f"game/{entry}/: folder has no row in game/README.md")

    for path in _sources(game):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        parts = rel.split("/")
        folder = parts[1] if len(parts) > 2 else None  # None: a file directly in game/
        for number, name in _includes(path):
            target = _target(root, path, name)
            if target is None or folder is None:
                continue
            top = target.split("/")
            if top[0] == "engine":
                continue
            if top[0] != "game":
                problems.append(f'{rel}:{number}: include "{name}" (folder {folder} may not include {top[0]}/)')
                continue
            if len(top) < 3:
                problems.append(f'{rel}:{number}: include "{name}" (folder {folder} may not include game/)')
                continue
            other = top[1]
            if other != folder and rel in exceptions and other in exceptions[rel][1]:
                used.add((rel, other))
                continue
            if other != folder and other not in allowed.get(folder, set()):
                problems.append(f'{rel}:{number}: include "{name}" (folder {folder} may not include {other})')

    for rel, (number, folders) in sorted(exceptions.items()):
        for other in sorted(folders):
            if (rel, other) not in used:
                problems.append(f"game/README.md:{number}: {rel} no longer includes {other}: drop it from the list")

    for path in _sources(os.path.join(root, "engine")):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        for number, name in _includes(path):
            target = _target(root, path, name)
            if target is not None and target.split("/")[0] in ("game", "app"):
                problems.append(f'{rel}:{number}: include "{name}" (engine may not include {target.split("/")[0]}/)')
    return problems + check_engine(root)


def run(root, out=sys.stdout):
    try:
        problems = check(root)
    except TableError as e:
        print(e, file=out)
        return 2
    for p in problems:
        print(p, file=out)
    return 1 if problems else 0


def self_test():
    """Each fixture tree holds the verdict it must get in expected.txt: the exit status on
    the first line, then the exact lines the check prints."""
    import io

    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
    failed = 0
    for name in sorted(os.listdir(fixtures)):
        tree = os.path.join(fixtures, name)
        with open(os.path.join(tree, "expected.txt"), encoding="utf-8") as f:
            expected = f.read().splitlines()
        out = io.StringIO()
        status = run(tree, out)
        got = [str(status)] + out.getvalue().splitlines()
        if got != expected:
            failed += 1
            print(f"fixture {name}: expected\n  " + "\n  ".join(expected) + "\ngot\n  " + "\n  ".join(got))
    print(f"layercheck self-test: {'FAILED' if failed else 'passed'}")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[1] if len(argv) == 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    return run(os.path.abspath(root))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
