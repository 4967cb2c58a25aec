#!/usr/bin/env python3
"""help_check.py BOT SOURCE_DIR: fails when an option the bot's sources read (args.has,
args.last_value, args.int_value) has no line in `BOT --help`, or when --help fails.
help_check.py --self-test: the check catches an option read but not shown."""
import glob
import os
import re
import subprocess
import sys

READ = re.compile(r'args\.(?:has|last_value|int_value)\("(--[a-z0-9-]+)"\)')
SHOWN = re.compile(r"^\s+(--[a-z0-9-]+)", re.M)


def missing(sources, help_text):
    read = set()
    for text in sources:
        read.update(READ.findall(text))
    shown = set(SHOWN.findall(help_text))
    return sorted(read - shown)


def self_test():
    sources = ['if (args.has("--hunt")) {}', 'auto x = args.last_value("--planted-option");']
    text = "usage: bot\n  --hunt  walk\n"
    if missing(sources, text) != ["--planted-option"]:
        print("help_check: the self-test missed a planted option")
        return 1
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    bot, source_dir = sys.argv[1], sys.argv[2]
    run = subprocess.run([bot, "--help"], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        print("velmora-bot --help: exit status %d" % run.returncode)
        return 1
    sources = [open(f, encoding="utf-8").read() for f in sorted(glob.glob(os.path.join(source_dir, "*.cpp")))]
    absent = missing(sources, run.stdout)
    for name in absent:
        print("velmora-bot --help does not show %s" % name)
    if self_test() != 0:
        return 1
    return 1 if absent else 0


if __name__ == "__main__":
    sys.exit(main())
