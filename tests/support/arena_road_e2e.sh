#!/usr/bin/env bash
# The arena on the real server with two real bots over loopback WebSocket: Ana and Bea form a
# party in Morbel, each hands the entrance one token (Ana keeps her second one) and both enter
# the party's arena; Ana asks the master for the waves. The waves are drawn by level (wave 1
# from levels 1 to 5, sized for two characters), every cleared wave adds time, and when time
# runs out (or a bot falls and wakes in town, leaving the run) each bot is paid once for the
# waves cleared, the run is ranked with both of them and both are back in Morbel.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
mail_log="$dir/mail.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
fail() {
  echo "ÉCHEC : $*"
  for out in "$dir"/*.out; do echo "--- $out"; grep -v "sort lancé\|dégâts infligés\|approche :" "$out" | tail -20; done
  echo "--- journal du serveur"; cat "$log"; exit 1
}
wait_for() {
  for _ in $(seq 1500); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  fail "$1 : « $2 » attendu, reçu : $(cat "$1")"
}

write_stub_mailer
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
declare -A id
for who in Alice:Ana Beatrice:Bea; do
  user="${who%%:*}" name="${who#*:}"
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$name" --timeout=120 --signup --user="$user" --password=secret1 \
    --email="$user@mail.com" --code-from="$mail_log" --create="$name:brask:female" --leave >"$dir/$name.0" 2>&1 ||
    fail "création de $name : $(cat "$dir/$name.0")"
  id[$name]="$(grep -o 'joue : brask_[0-9]*' "$dir/$name.0" | cut -d' ' -f3)"
done
stop_server || fail "arrêt non propre"

# Both stand in Morbel, strong enough for a few waves; Ana carries two tokens, Bea one.
for name in Ana Bea; do
  tokens=1; [ "$name" = Ana ] && tokens=2
  python3 - "$dir/hosted_saves/${id[$name]}.json" "$tokens" <<'PY'
import json, sys
record = json.load(open(sys.argv[1]))
record["current_scene"] = "data://Scenes/zone/Zone_Morbel.tmj"
record["position"] = None
record["tutorial_done"] = True
record["level"] = 80
record["inventory_items"] = [{"template_path": "Items/jeton_arene", "quantity": int(sys.argv[2]), "uid": 5}]
json.dump(record, open(sys.argv[1], "w"))
PY
done

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
bots=()
play() {
  local user="$1" name="$2"; shift 2
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$name" --timeout=200 --user="$user" --password=secret1 \
    --claim="${id[$name]}" --play=180 --arena --approach --cast=0 "$@" >"$dir/$name.out" 2>&1 &
  bots+=($!)
}
arena="data://Scenes/zone/arene.tmj"
town="data://Scenes/zone/Zone_Morbel.tmj"
play Alice Ana --invite=Bea --arena-start
play Beatrice Bea --accept-invites

for name in Ana Bea; do
  wait_for "$dir/$name.out" "jeton donné : Orsinel_arene"
  wait_for "$dir/$name.out" "entré : $arena:g1"
done
wait_for "$dir/Ana.out" "vagues demandées"
wait_for "$log" "[ARENE] $arena:g1 lancée (2 joueurs)"
wait_for "$log" "monstres possibles dans les vagues"
wait_for "$log" "[ARENE] $arena:g1 vague 1 : 5 monstres"
# Wave 1 is drawn from levels 1 to 5.
python3 - "$log" "$VELMORA_DATA_DIR" <<'PY' || fail "la vague 1 sort de sa bande de niveaux"
import json, re, sys
line = next(l for l in open(sys.argv[1]) if "vague 1 : " in l)
names = re.search(r"monstres \((.*)\)", line).group(1).split(", ")
for name in names:
    scene = json.load(open(f"{sys.argv[2]}/Scenes/monstre/{name}.json"))
    stats = next(c for c in scene["root"]["children"] if c["name"] == "CharacterStats")
    level = stats.get("fields", {}).get("level", 1)
    if not 1 <= level <= 5:
        print(name, level)
        sys.exit(1)
PY
wait_for "$dir/Ana.out" "arène : Arène · Vague 2"
wait_for "$log" "[ARENE] classement duo : "
waves="$(grep -o 'classement duo : [0-9]*' "$log" | grep -o '[0-9]*$')"
[ "$waves" -ge 1 ] || fail "aucune vague vaincue"
for name in Ana Bea; do
  wait_for "$dir/$name.out" "sorti : $town"
  [ "$(grep -c 'chat system  : .* Arène : [0-9]* vagues* vaincues*\.' "$dir/$name.out")" = 1 ] ||
    fail "$name n'a pas été payé une fois"
  # Paid for the waves cleared while it took part: 300 sivres each.
  own="$(grep -o 'Arène : [0-9]* vagues* vaincues*\. Récompenses : [0-9]* sivres' "$dir/$name.out" || true)"
  cleared="$(echo "$own" | grep -o 'Arène : [0-9]*' | grep -o '[0-9]*$')"
  paid="$(echo "$own" | grep -o '[0-9]* sivres' | grep -o '^[0-9]*')"
  [ -n "$cleared" ] && [ "$cleared" -le "$waves" ] && [ "$paid" = "$((cleared * 300))" ] ||
    fail "$name : paie « $own » pour un classement à $waves vagues"
done
# The record is told when the run ends, as its last player leaves: whoever left first may
# have quit by then, so one of the two hears it.
grep -q "classement duo : $waves vagues, rang 1" "$log" || fail "le classement n'est pas un record"
cat "$dir/Ana.out" "$dir/Bea.out" | grep -qF "Nouveau record d'arène ! " || fail "le record n'a pas été annoncé"
wait "${bots[@]}" || true
stop_server || fail "arrêt non propre"
# Each token was paid once: Ana keeps her second one, Bea has none left.
for pair in Ana:1 Bea:0; do
  name="${pair%%:*}" left="${pair#*:}"
  python3 - "$dir/hosted_saves/${id[$name]}.json" "$left" <<'PY' || fail "$name : jetons restants inattendus"
import json, sys
bag = json.load(open(sys.argv[1])).get("inventory_items", [])
held = sum(i.get("quantity", 1) for i in bag if i.get("template_path") == "Items/jeton_arene")
sys.exit(0 if held == int(sys.argv[2]) else 1)
PY
done
echo "OK"
