#!/usr/bin/env bash
# Dungeons on the real server with three real bots over loopback WebSocket: Ana leads a party
# with Bea and picks difficulty 3 at the gatekeeper's entry window; each pays its own key and
# both enter the party's instance (key g<group>); Cyd, alone, pays his and gets his own
# instance (key p<peer>). Each instance spawns its layout once, at its own level, and each bot
# is shown only its own instance's monsters. When they leave, the instances are cleaned.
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
wait_for() {
  for _ in $(seq 900); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  fail "$1 : « $2 » attendu, reçu : $(cat "$1")"
}
refute() { if grep -qF -- "$2" "$1"; then fail "$1 : « $2 » ne devait pas arriver"; fi; }

write_stub_mailer
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
bot() { local who="$1"; shift; "$bot_bin" --server="$url" --user-dir="$dir/bot-$who" --timeout=120 "$@"; }
declare -A id
for who in Alice:Ana Beatrice:Bea Carla:Cyd; do
  user="${who%%:*}" name="${who#*:}"
  bot "$name" --signup --user="$user" --password=secret1 --email="$user@mail.com" --code-from="$mail_log" \
    --create="$name:brask:female" --leave >"$dir/$name.0" 2>&1 || fail "création de $name : $(cat "$dir/$name.0")"
  id[$name]="$(grep -o 'joue : brask_[0-9]*' "$dir/$name.0" | cut -d' ' -f3)"
done
stop_server || fail "arrêt non propre"

# Every one stands in the cave's return zone with one key of it.
for name in Ana Bea Cyd; do
  python3 - "$dir/hosted_saves/${id[$name]}.json" <<'PY'
import json, sys
record = json.load(open(sys.argv[1]))
record["current_scene"] = "data://Scenes/zone/peninsule_gelees.tmj"
record["position"] = None
record["tutorial_done"] = True
record["inventory_items"] = [{"template_path": "Items/cles/cle_grotte_varth", "quantity": 1, "uid": 5}]
json.dump(record, open(sys.argv[1], "w"))
PY
done

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
bots=()
play() {
  local user="$1" name="$2"; shift 2
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$name" --timeout=120 --user="$user" --password=secret1 \
    --claim="${id[$name]}" --play=40 "$@" >"$dir/$name.out" 2>&1 &
  bots+=($!)
}
cave="data://Scenes/zone/grotte_varth.tmj"
play Alice Ana --invite=Bea --use-key=Orsinel_grotte_varth --difficulty=3
play Beatrice Bea --accept-invites --use-key=Orsinel_grotte_varth
play Carla Cyd --use-key=Orsinel_grotte_varth

wait_for "$dir/Ana.out" "difficulté : 3"
wait_for "$dir/Ana.out" "entré : $cave:g1"
wait_for "$dir/Bea.out" "entré : $cave:g1"
wait_for "$dir/Cyd.out" "entré : $cave:p"
wait_for "$log" "[DUNGEON] instance $cave:g1 créée (difficulté 3)"
wait_for "$log" "[DUNGEON] pair"
grep -q "\[DUNGEON\] instance $cave:p[0-9]* créée (difficulté 1)" "$log" || fail "l'instance de Cyd n'a pas été créée"
[ "$(grep -c "\[DUNGEON\] instance $cave:g1 créée" "$log")" = 1 ] || fail "l'instance du groupe créée deux fois"
# Each is shown its own instance's seven monsters, never the other's.
layout=$(python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))['monsters']))" \
  "$VELMORA_DATA_DIR/Resources/Donjons/grotte_varth.json")
wait_for "$dir/Ana.out" "monstres : $layout dans $cave:g1"
wait_for "$dir/Bea.out" "monstres : $layout dans $cave:g1"
wait_for "$dir/Cyd.out" "monstres : $layout dans $cave:p"
refute "$dir/Cyd.out" "dans $cave:g1"
refute "$dir/Ana.out" "dans $cave:p"
# Every key was paid, each once.
for name in Ana Bea Cyd; do
  python3 - "$dir/hosted_saves/${id[$name]}.json" <<'PY' || fail "$name garde sa clé"
import json, sys
bag = json.load(open(sys.argv[1])).get("inventory_items", [])
sys.exit(0 if not any(i.get("template_path") == "Items/cles/cle_grotte_varth" for i in bag) else 1)
PY
done
wait "${bots[@]}" || true
wait_for "$log" "[DUNGEON] instance $cave:g1 nettoyée"
stop_server || fail "arrêt non propre"
echo "OK"
