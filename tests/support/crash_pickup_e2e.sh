#!/usr/bin/env bash
# What a crash may cost: a level-100 character hunts on the real server; the moment its bot
# is told of its first pick-up (sivres or an item), the server is killed with SIGKILL, and
# the character's save already holds the pick-up.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }

start_server || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
out="$("$bot_bin" --server="$url" --user-dir="$dir/bot" --timeout=60 --guest --create=Rapide:brask:female \
       --play=1)" || fail "création : $out"
read -r _ _ guest token <<<"$(grep '^invité : ' <<<"$out")"
id="$(grep -o 'joue : brask_[0-9]*' <<<"$out" | cut -d' ' -f3)"
[ -n "$guest" ] && [ -n "$token" ] && [ -n "$id" ] || fail "invité ou personnage inconnu : $out"
stop_server || fail "arrêt non propre"
save="$dir/hosted_saves/$id.json"
sivres_before="$(python3 - "$save" <<'PY'
import json, sys
save = json.load(open(sys.argv[1]))
save["level"] = 100
json.dump(save, open(sys.argv[1], "w"))
print(save.get("sivres", 0))
PY
)"

start_server || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
"$bot_bin" --server="$url" --user-dir="$dir/bot" --timeout=150 --guest --guest-id="$guest" --token="$token" \
  --claim="$id" --play=140 --loot=1 --cast=0 >"$dir/hunt.out" 2>&1 &
bot_pid=$!
picked=""
for _ in $(seq 3000); do
  picked="$(grep -m1 '^ramassé : ' "$dir/hunt.out" || true)"
  [ -n "$picked" ] && break
  kill -0 "$bot_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$picked" ] || { cat "$dir/hunt.out"; fail "rien ramassé"; }
kill -KILL "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=""
wait "$bot_pid" 2>/dev/null || true
echo "ramassage puis arrêt brutal : $picked"
python3 - "$save" "$picked" "$sivres_before" <<'PY' || { cat "$dir/hunt.out"; fail "la sauvegarde a perdu : $picked"; }
import json, sys
save = json.load(open(sys.argv[1]))
words, before = sys.argv[2].split(), int(sys.argv[3])
if words[2] == "sivres":
    gained = int(words[3].lstrip("+"))
    ok = save.get("sivres", 0) >= before + gained
else:
    count = int(next(w for w in words if w.startswith("quantité=")).split("=")[1])
    ok = sum(i.get("quantity", 1) for i in save.get("inventory_items", []) if i.get("template_path") == words[2]) == count
sys.exit(0 if ok else 1)
PY
echo "arrêt brutal après un ramassage : OK"
