#!/usr/bin/env bash
# A family's monster spell arena through the real program: it runs offline, prints the
# heading and one line per staged monster with its damage per second, counts casts, and
# quits by itself with status 0.
set -euo pipefail
bin="$1"
scene="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "ÉCHEC : $*" >&2; cat "$dir/out" >&2 || true; exit 1; }

SDL_AUDIODRIVER=dummy timeout 120 "$bin" --headless --user-dir="$dir/user" --scene="$scene" -- --auto --duration=4 \
  >"$dir/out" 2>"$dir/err" || fail "code $?"
grep -q '^===== .* : 4 s de combat' "$dir/out" || fail "pas d'en-tête"
members=$(python3 -c "
import json, sys
scene = json.load(open(sys.argv[1]))
print('\n'.join(scene['root']['fields']['monsters']))" "$(dirname "$0")/../../data/$scene.json")
for name in $members; do
  grep -Eq "^$name +[0-9]+ dps \|" "$dir/out" || fail "aucune ligne pour $name"
done
# The monsters fought: some damage reached the dummies and spells were counted.
grep -Eq ' [1-9][0-9]* dps \| .+ x[1-9]' "$dir/out" || fail "aucun sort lancé"
cat "$dir/out"
