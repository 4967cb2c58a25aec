#!/usr/bin/env bash
# Death, respawn and a full bag on the real server with three real bots over loopback
# WebSocket. Three characters are made and played once; then, while the server is down,
# Bert (level 1) is saved in the wolves' zone with the zone's statue as its save point,
# Aude is saved there too, and Cali (level 100) is given a bag of 300 entries. Back in play
# at once: Bert walks into the wolves and stands among them until they kill him; 10 s later the
# server puts him back at the statue, which he and Aude (watching from the zone's arrival
# point) both see. Meanwhile Cali hunts in the start zone: piles of sivres still reach her
# purse, while the first item she goes for stays on the ground and she hears that her bag
# is full; nothing she had is lost and her save keeps its 300 entries.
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
# The wolves' zone and its statue, in zone coordinates.
wolves="data://Scenes/zone/Zone_Morbel.tmj"
statue="-160,1184"

write_stub_mailer

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
# The watchers leave at the respawn; the long play only leaves room for a loaded machine.
bot() { local home="$1"; shift; "$bot_bin" --server="$url" --user-dir="$dir/$home" --timeout=260 "$@"; }
new_character() {
  local out
  out="$(bot "$1" --signup --user="$2" --password=secret1 --email="$1@mail.com" --code-from="$mail_log" \
           --create="$3":brask:"$4" --play=1)" || fail "$2 : $out"
  grep -o 'joue : brask_[0-9]*' <<<"$out" | cut -d' ' -f3
}
id_a="$(new_character a Alice Aude female)"
id_b="$(new_character b Bruno Bert male)"
id_c="$(new_character c Carla Cali female)"
stop_server || fail "arrêt non propre"

python3 - "$dir/hosted_saves" "$id_a" "$id_b" "$id_c" "$wolves" "$statue" <<'PY'
import json, os, sys
folder, id_a, id_b, id_c, wolves, statue = sys.argv[1:]
def edit(id, change):
    path = os.path.join(folder, id + ".json")
    save = json.load(open(path))
    change(save)
    json.dump(save, open(path, "w"))
def watcher(save):
    save["current_scene"] = wolves
def victim(save):
    x, y = (float(v) for v in statue.split(","))
    save["current_scene"] = wolves
    save["respawn_scene"] = wolves
    save["respawn_position"] = {"x": x, "y": y}
def hoarder(save):
    save["level"] = 100
    save["sivres"] = 50
    save["inventory_items"] = [
        {"template_path": "Items/amulette_veilleur", "stats_v": 4, "quantity": 1} for _ in range(300)]
edit(id_a, watcher)
edit(id_b, victim)
edit(id_c, hoarder)
PY

start_server || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
bot a --user=Alice --password=secret1 --claim="$id_a" --play=220 --watch-state --until-respawn >"$dir/a.out" 2>&1 &
pid_a=$!
bot b --user=Bruno --password=secret1 --claim="$id_b" --play=220 --watch-state --until-respawn --loot=1000 \
  >"$dir/b.out" 2>&1 &
pid_b=$!
bot c --user=Carla --password=secret1 --claim="$id_c" --play=100 --watch-state --loot=1 --cast=0 >"$dir/c.out" 2>&1 &
pid_c=$!
wait "$pid_a" || fail "le bot d'Alice : $(cat "$dir/a.out")"
wait "$pid_b" || fail "le bot de Bruno : $(cat "$dir/b.out")"
wait "$pid_c" || fail "le bot de Carla : $(cat "$dir/c.out")"
a="$(cat "$dir/a.out")"
b="$(cat "$dir/b.out")"
c="$(grep -v '^moi : ' "$dir/c.out")"
show() { echo "--- Alice"; echo "$a"; echo "--- Bruno"; echo "$b"; echo "--- Carla"; echo "$c"; }

# The death, then the server's placing at the save point 10 s later, as both clients see it.
for seen in "$a" "$b"; do
  grep -q "^apparu : $wolves" <<<"$seen" || { show; fail "pas dans la zone des loups"; }
  grep -q "^mort : Bert à " <<<"$seen" || { show; fail "la mort de Bert n'est pas vue"; }
  back="$(grep "^réapparu : Bert à " <<<"$seen" | head -1)" || { show; fail "le retour de Bert n'est pas vu"; }
  grep -qF "réapparu : Bert à $statue après " <<<"$back" || { show; fail "Bert n'est pas à la statue : $back"; }
  delay="$(grep -o 'après [0-9.]*' <<<"$back" | cut -d' ' -f2)"
  python3 -c "import sys; sys.exit(0 if 9.0 <= $delay <= 13.0 else 1)" || { show; fail "retour après $delay s"; }
done
died_at="$(grep -o '^mort : Bert à [-0-9,]*' <<<"$b" | cut -d' ' -f5)"
[ "$died_at" != "$statue" ] || { show; fail "Bert est mort à la statue même"; }

# The full bag: piles still reach the purse, the first item stays on the ground, the owner is told.
grep -q "^refusé : Items/" <<<"$c" || { show; fail "Cali n'a trouvé aucun objet à refuser"; }
grep -q "^ramassé : Items/" <<<"$c" && { show; fail "un objet est entré dans un sac plein"; }
grep -q "^perdu : " <<<"$c" && { show; fail "une prise s'est perdue"; }
grep -qF "chat error  : Tu es trop chargé ! Ton sac est plein (300 objets maximum) : va le vider." <<<"$c" \
  || { show; fail "Cali n'a pas appris que son sac est plein"; }
stop_server || fail "arrêt non propre"
python3 - "$dir/hosted_saves/$id_c.json" <<'PY' || fail "la sauvegarde de Cali a changé de sac"
import json, sys
save = json.load(open(sys.argv[1]))
sys.exit(0 if len(save["inventory_items"]) == 300 and save["sivres"] >= 50 else 1)
PY
echo "mort, retour et sac plein de bout en bout : OK"
