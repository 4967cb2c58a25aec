#!/usr/bin/env bash
# Dungeons on the real server with three real bots over loopback WebSocket: Ana leads a party
# with Bea and picks difficulty 3 at the gatekeeper's entry window; each pays its own key and
# both enter the party's instance (key g<group>); Cyd, alone, pays his and gets his own
# instance (key p<peer>). Each instance spawns its layout once, at its own level, and each bot
# is shown only its own instance's monsters. When they leave, the instances are cleaned.
# Bea's bot is then killed outright: her link drops, she is no longer listed in the party's
# instance, and once she comes back she plays outside it. Cyd, at level 20 of his own
# instance, walks up to its monsters and dies: he comes back in the return zone. Dan, an
# administrator made strong by his own command, clears his own instance of the Clovvits' den
# at level 1 against the clock: his time is ranked, and a restarted server reads it back in
# its ranking.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
mail_log="$dir/mail.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }
# wait_for FILE TEXT [TENTHS]: up to TENTHS tenths of a second (default 900).
wait_for() {
  for _ in $(seq "${3:-900}"); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  fail "$1 : « $2 » attendu, reçu : $(cat "$1")"
}
refute() { if grep -qF -- "$2" "$1"; then fail "$1 : « $2 » ne devait pas arriver"; fi; }

write_stub_mailer
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
bot() { local who="$1"; shift; "$bot_bin" --server="$url" --user-dir="$dir/bot-$who" --timeout=120 "$@"; }
declare -A id
for who in Alice:Ana Beatrice:Bea Carla:Cyd Daniel:Dan; do
  user="${who%%:*}" name="${who#*:}"
  bot "$name" --signup --user="$user" --password=secret1 --email="$user@mail.com" --code-from="$mail_log" \
    --create="$name:brask:female" --leave >"$dir/$name.0" 2>&1 || fail "création de $name : $(cat "$dir/$name.0")"
  id[$name]="$(grep -o 'joue : brask_[0-9]*' "$dir/$name.0" | cut -d' ' -f3)"
done
stop_server || fail "arrêt non propre"

# The operator makes Dan an administrator by hand, server stopped.
python3 - "$dir/accounts.json" <<'PY'
import json, sys
accounts = json.load(open(sys.argv[1]))
accounts["Daniel"]["admin"] = True
json.dump(accounts, open(sys.argv[1], "w"))
PY
# stand NAME ZONE DUNGEON: NAME stands in ZONE with one key of DUNGEON.
stand() {
  python3 - "$dir/hosted_saves/${id[$1]}.json" "$2" "$3" <<'PY'
import json, sys
record = json.load(open(sys.argv[1]))
record["current_scene"] = "data://Scenes/zone/%s.tmj" % sys.argv[2]
record["position"] = None
record["tutorial_done"] = True
record["inventory_items"] = [{"template_path": "Items/cles/cle_%s" % sys.argv[3], "quantity": 1, "uid": 5}]
json.dump(record, open(sys.argv[1], "w"))
PY
}
# Every one stands in the cave's return zone; Dan's clear is the Clovvits' den, a small one.
for name in Ana Bea Cyd; do stand "$name" peninsule_gelees grotte_varth; done
stand Dan ile_clovvits repaire_clovvits

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
bots=()
play() {
  local user="$1" name="$2"; shift 2
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$name" --timeout=120 --user="$user" --password=secret1 \
    --claim="${id[$name]}" --play=40 "$@" >"$dir/$name.out" 2>&1 &
  last=$!
  bots+=($last)
}
cave="data://Scenes/zone/grotte_varth.tmj"
den="data://Scenes/zone/repaire_clovvits.tmj"
play Alice Ana --invite=Bea --use-key=Orsinel_grotte_varth --difficulty=3
play Beatrice Bea --accept-invites --use-key=Orsinel_grotte_varth
bea_bot=$last
play Carla Cyd --use-key=Orsinel_grotte_varth --difficulty=20 --charge --watch-state
play Daniel Dan --play=280 --timeout=300 --use-key=Orsinel_repaire_clovvits --charge --cast=0 \
  --say="/give Dan xp 100000000"
dan_bot=$last

wait_for "$dir/Ana.out" "difficulté : 3"
wait_for "$dir/Ana.out" "entré : $cave:g1"
wait_for "$dir/Bea.out" "entré : $cave:g1"
wait_for "$dir/Cyd.out" "entré : $cave:p"
wait_for "$log" "[DUNGEON] instance $cave:g1 créée (difficulté 3)"
wait_for "$log" "[DUNGEON] pair"
grep -q "\[DUNGEON\] instance $cave:p[0-9]* créée (difficulté 20)" "$log" || fail "l'instance de Cyd n'a pas été créée"
[ "$(grep -c "\[DUNGEON\] instance $cave:g1 créée" "$log")" = 1 ] || fail "l'instance du groupe créée deux fois"
# Each is shown its own instance's seven monsters, never the other's.
layout=$(python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))['monsters']))" \
  "$VELMORA_DATA_DIR/Resources/Donjons/grotte_varth.json")
wait_for "$dir/Ana.out" "monstres : $layout dans $cave:g1"
wait_for "$dir/Bea.out" "monstres : $layout dans $cave:g1"
wait_for "$dir/Cyd.out" "monstres : $layout dans $cave:p"
refute "$dir/Cyd.out" "dans $cave:g1"
refute "$dir/Ana.out" "dans $cave:p"

# Bea's bot crashes: her link drops and the party's instance lists Ana alone.
bea_peer=$(grep -o 'pair [0-9]* (127.0.0.1) identifié en tant que "Beatrice"' "$log" | head -1 | cut -d' ' -f2)
[ -n "$bea_peer" ] || fail "l'arrivée de Bea n'est pas au journal"
kill -KILL "$bea_bot"
wait_for "$log" "[DUNGEON] pair $bea_peer quitte $cave:g1 (1 restants)"
"$bot_bin" --server="$url" --user-dir="$dir/bot-Bea" --timeout=60 --user=Beatrice --password=secret1 \
  --claim="${id[Bea]}" --play=3 >"$dir/Bea.again" 2>&1 || fail "Bea ne revient pas : $(cat "$dir/Bea.again")"
[ "$(grep -c "entre dans $cave:g1" "$log")" = 2 ] || fail "Bea est de nouveau dans l'instance du groupe"

# Cyd falls to his instance's monsters and comes back at the dungeon's door.
wait_for "$dir/Cyd.out" "mort : Cyd"
wait_for "$dir/Cyd.out" "sorti : data://Scenes/zone/peninsule_gelees.tmj"
wait_for "$dir/Cyd.out" "réapparu : Cyd"
# Every key was paid, each once.
for name in Ana Bea Cyd Dan; do
  python3 - "$dir/hosted_saves/${id[$name]}.json" <<'PY' || fail "$name garde sa clé"
import json, sys
bag = json.load(open(sys.argv[1])).get("inventory_items", [])
sys.exit(0 if not any(i.get("template_path", "").startswith("Items/cles/") for i in bag) else 1)
PY
done
wait_for "$log" "[DUNGEON] instance $cave:g1 nettoyée"
# Dan's clear at level 1 was timed and ranked, and written down; then he is done.
wait_for "$log" "[DUNGEON] classement $den : " 2700
kill "$dan_bot"
wait "${bots[@]}" || true
grep -q "\[DUNGEON\] classement $den : [0-9:.]* (solo, rang 1)" "$log" || fail "le temps de Dan n'est pas classé"
[ -s "$dir/dungeon_records.json" ] || fail "pas de fichier des records"
stop_server || fail "arrêt non propre"

# A restarted server reads the record back and tells it in its ranking.
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
"$bot_bin" --server="$url" --user-dir="$dir/bot-Dan" --timeout=60 --user=Daniel --password=secret1 \
  --claim="${id[Dan]}" --play=3 --records >"$dir/Dan.again" 2>&1 || fail "Dan ne revient pas : $(cat "$dir/Dan.again")"
grep -q "^record : $den solo [0-9]* Dan$" "$dir/Dan.again" || fail "le record de Dan perdu : $(cat "$dir/Dan.again")"
stop_server || fail "arrêt non propre"
echo "OK"
