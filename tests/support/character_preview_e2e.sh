#!/usr/bin/env bash
# The character preview against the zone's avatar, on the real client in its own Xvfb and
# the real dedicated server. Three characters of one account, of three classes, each in
# colours of its own and wearing a hat, a cape and a shield (written in the saves while the
# server is down): the character screen shows their previews; each is played in turn, shot
# in the zone, then with its character sheet open. Screenshots go to $VELMORA_SHOTS
# (default: test-screenshots/character_preview beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/character_preview}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
source "$here/hud_road_lib.sh"
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }
start_xvfb || fail "Xvfb n'a pas démarré"

start_server --dev-mail || fail "le serveur n'a pas démarré"
new_character Aude
pause_server
save=$(hosted_save Aude)
[ -n "$save" ] || fail "pas de sauvegarde hébergée pour Aude"
python3 - "$save" <<'PY' || fail "sauvegardes illisibles"
import json, os, sys
save_path = sys.argv[1]
leader = json.load(open(save_path))
folder = os.path.dirname(save_path)
def rgb(r, g, b):
    return {"r": r, "g": g, "b": b, "a": 1.0}
worn = {"hat": "Items/chapeau_apprenti", "cape": "Items/cape_apprenti", "shield": "Items/bouclier_chene"}
# Played last first: Aude, then Bela, then Cyr on the character screen.
people = [(leader, "Aude", "brask", "male", (rgb(0.15, 0.35, 0.75), rgb(0.95, 0.85, 0.2), rgb(0.8, 0.1, 0.1), rgb(0.55, 0.38, 0.28))),
          (dict(leader), "Bela", "solvane", "female", (rgb(0.55, 0.1, 0.55), rgb(0.1, 0.1, 0.1), rgb(0.2, 0.8, 0.3), rgb(0.95, 0.8, 0.7))),
          (dict(leader), "Cyr", "kelsh", "male", (rgb(0.85, 0.45, 0.1), rgb(0.9, 0.9, 0.9), rgb(0.1, 0.3, 0.2), rgb(0.4, 0.28, 0.2)))]
for n, (record, name, class_id, gender, colors) in enumerate(people):
    if n:
        record["id"] = "%s_%d" % (class_id, 800 + n)
    record["character_name"] = name
    record["class_id"] = class_id
    record["gender"] = gender
    record["level"] = 5
    record["last_played"] = leader.get("last_played", 0) - n
    for key, color in zip(("outfit_color", "hair_color", "accent_color", "skin_color"), colors):
        record[key] = color
    record["equipped_items"] = {slot: {"template_path": path, "quantity": 1, "uid": 9100 + 10 * n + i}
                                for i, (slot, path) in enumerate(worn.items())}
    record["inventory_items"] = []
    out = save_path if n == 0 else os.path.join(folder, record["id"] + ".json")
    json.dump(record, open(out, "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"

# play_row ROW NAME SHOT: logs in, shows the character list, plays the character of that row,
# shoots it in the zone and with its sheet open, and leaves.
play_row() {
  log_in
  sleep 1
  [ "$1" = 0 ] && shot 01_ecran_des_personnages
  drive click 485 $(( 151 + 104 * $1 ))
  # Several characters: the team picker opens; below level 30 its "Jouer" plays alone.
  sleep 1
  [ "$1" = 0 ] && shot 01b_equipe
  drive click 462 482
  wait_log "[ZONE] écran retiré" 60 || fail "la zone n'est pas arrivée pour $2"
  wait_log "[HUD] $2 : vitalité " 10 || fail "le HUD ne s'est pas lié à $2"
  sleep 2
  # A few steps south-east, so the avatar stands facing as the preview does, and the camera
  # zoomed in on it.
  drive click 700 390
  sleep 2
  drive wheel up 8 640 360
  sleep 1.5
  shot "$3_zone"
  drive click 916 654
  sleep 1.2
  shot "$3_fiche"
  stop_client
}
play_row 0 Aude 02_brask
play_row 1 Bela 03_solvane
play_row 2 Cyr 04_kelsh
echo "aperçus et zone : OK"
