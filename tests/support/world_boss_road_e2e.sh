#!/usr/bin/env bash
# The world boss on the real server with three real bots over loopback WebSocket, over a copy
# of the game's data where the Abyssor is sized for a short fight, its mechanics sting instead
# of killing and its units strike no blows of their own: Ana and Bea fight by the boss, Cyd
# stands in the lair's first room, beyond the boss's reach, hitting what comes near. The boss
# rises by world_boss.json, is fought through its shell, both later phases and its enrage, and
# falls; only the two who fought near it are rewarded, and the next rise is on record.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
mail_log="$dir/mail.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
fail() {
  echo "ÉCHEC : $*"
  for out in "$dir"/*.out; do echo "--- $out"; grep -v "sort lancé\\|dégâts infligés\\|approche :" "$out" | tail -20; done
  echo "--- journal du serveur"; cat "$log"; exit 1
}
# wait_for FILE TEXT [TENTHS]: up to TENTHS tenths of a second (150 s by default).
wait_for() {
  for _ in $(seq "${3:-1500}"); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  fail "$1 : « $2 » attendu, reçu : $(cat "$1")"
}

# The data copy: every folder is the game's own but the lair's map and the boss's spells.
source_data="$(dirname "$server_bin")/data"
data="$dir/data"
python3 - "$source_data" "$data" <<'PY'
import json, os, sys
src, out = os.path.realpath(sys.argv[1]), sys.argv[2]
units = ["abyssor_geant", "abyssor_geant_tentacule", "abyssor_encre"]
changed = {"Scenes/zone/antre_abyssor.tmj", "Spells/Monsters/Abyssor"} | {"Scenes/monstre/%s.json" % u for u in units}
def mirror(rel):
    os.makedirs(os.path.join(out, rel), exist_ok=True)
    for name in os.listdir(os.path.join(src, rel)):
        path = os.path.join(rel, name) if rel else name
        if any(c == path for c in changed):
            continue
        if any(c.startswith(path + "/") for c in changed):
            mirror(path)
        else:
            os.symlink(os.path.join(src, path), os.path.join(out, path))
mirror("")
lair = json.load(open(os.path.join(src, "Scenes/zone/antre_abyssor.tmj")))
for layer in lair["layers"]:
    for o in layer.get("objects") or []:
        if o.get("type") == "WorldBoss":
            o["properties"] += [{"name": "hp_per_player", "type": "float", "value": 250.0},
                                {"name": "tentacle_hp_per_player", "type": "float", "value": 40.0},
                                {"name": "first_spawn_delay", "type": "float", "value": 3.0},
                                {"name": "enrage_time", "type": "float", "value": 30.0}]
json.dump(lair, open(os.path.join(out, "Scenes/zone/antre_abyssor.tmj"), "w"))
# The units' own blows would fell one-spell bots of level 40 before the last phase (they wake
# in town, out of the fight): only the body's mechanics are left, and they sting.
for u in units:
    scene = json.load(open(os.path.join(src, "Scenes/monstre/%s.json" % u)))
    for child in scene["root"]["children"]:
        if child["class"] == "MonsterAI":
            child["fields"]["spells"] = [s for s in child["fields"]["spells"] if "/Abyssor/" in s]
    json.dump(scene, open(os.path.join(out, "Scenes/monstre/%s.json" % u), "w"))
spells = os.path.join(src, "Spells/Monsters/Abyssor")
os.makedirs(os.path.join(out, "Spells/Monsters/Abyssor"), exist_ok=True)
for name in os.listdir(spells):
    spell = json.load(open(os.path.join(spells, name)))
    if "damage_min" in spell:
        spell["damage_min"], spell["damage_max"] = 1, 2
    json.dump(spell, open(os.path.join(out, "Spells/Monsters/Abyssor", name), "w"))
PY
export VELMORA_DATA_DIR="$data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"

write_stub_mailer
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
declare -A id
for who in Alice:Ana Beatrice:Bea Carla:Cyd; do
  user="${who%%:*}" name="${who#*:}"
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$name" --timeout=120 --signup --user="$user" --password=secret1 \
    --email="$user@mail.com" --code-from="$mail_log" --create="$name:brask:female" --leave >"$dir/$name.0" 2>&1 ||
    fail "création de $name : $(cat "$dir/$name.0")"
  id[$name]="$(grep -o 'joue : brask_[0-9]*' "$dir/$name.0" | cut -d' ' -f3)"
done
stop_server || fail "arrêt non propre"

# All three in the lair: Ana and Bea by the boss's spot, Cyd at the lair's arrival, 2000 px off.
for name in Ana Bea Cyd; do
  python3 - "$dir/hosted_saves/${id[$name]}.json" "$name" <<'PY'
import json, sys
record = json.load(open(sys.argv[1]))
record["current_scene"] = "data://Scenes/zone/antre_abyssor.tmj"
record["position"] = None if sys.argv[2] == "Cyd" else {"x": 1280.0, "y": 1590.0}
record["tutorial_done"] = True
record["level"] = 40
json.dump(record, open(sys.argv[1], "w"))
PY
done

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
bots=()
play() {
  local user="$1" name="$2"; shift 2
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$name" --timeout=500 --user="$user" --password=secret1 \
    --claim="${id[$name]}" --play=460 --boss --cast=0 "$@" >"$dir/$name.out" 2>&1 &
  bots+=($!)
}
play Alice Ana --approach
play Beatrice Bea --approach
play Carla Cyd

wait_for "$log" "[WORLD BOSS] abyssor apparu (data://Scenes/zone/antre_abyssor.tmj)"
for name in Ana Bea Cyd; do wait_for "$dir/$name.out" "boss en vue : Abyssor Géant"; done
wait_for "$log" "[WORLD BOSS] abyssor : combat engagé"
# A loaded machine slows the bots' casts: the fight may take minutes.
wait_for "$log" "[WORLD BOSS] abyssor vaincu en " 4000
grep -q "\[WORLD BOSS\] abyssor vaincu en [0-9]* s : 2 participant(s) récompensé(s)" "$log" ||
  fail "le boss n'a pas récompensé ses deux combattants"
for name in Ana Bea Cyd; do wait_for "$dir/$name.out" "expérience après le boss : +"; done
for name in Ana Bea; do
  grep -q "expérience après le boss : +[1-9]" "$dir/$name.out" || fail "$name n'a rien gagné"
done
grep -qF "expérience après le boss : +0" "$dir/Cyd.out" || fail "Cyd, loin du boss, a été récompensé"
# The fight the fighters heard: the shell cut, both phase dives with their new tentacles, the enrage.
for words in "Tranchez ses tentacules" "Les tentacules sont tranchées" "entre dans une fureur abyssale"; do
  grep -qF "$words" "$dir/Ana.out" || fail "Ana n'a pas entendu « $words »"
done
[ "$(grep -cF "plonge dans l'encre, furieux" "$dir/Ana.out")" -ge 2 ] || fail "Ana n'a pas vu les deux phases suivantes"
wait "${bots[@]}" || true
python3 - "$dir/world_boss.json" <<'PY' || fail "la prochaine apparition n'est pas notée"
import json, sys, time
sys.exit(0 if json.load(open(sys.argv[1])).get("abyssor", 0) > time.time() + 3000 else 1)
PY
stop_server || fail "arrêt non propre"
echo "OK"
