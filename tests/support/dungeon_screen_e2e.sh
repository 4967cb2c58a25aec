#!/usr/bin/env bash
# A dungeon on the real client in its own Xvfb, against the real dedicated server, driven
# with the mouse like a player: the character stands in the Varth cave's return zone with
# its key, clicks the gatekeeper, reads the entry window (level 1, its key 1 / 1), picks
# level -3, presses "Entrer" and stands among its own instance's monsters. Screenshots of each step go to
# $VELMORA_SHOTS (default: test-screenshots/dungeon beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/dungeon}"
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
python3 - "$save" <<'PY' || fail "sauvegarde illisible"
import json, sys
record = json.load(open(sys.argv[1]))
record["current_scene"] = "data://Scenes/zone/peninsule_gelees.tmj"
record["position"] = None
record["tutorial_done"] = True
record["inventory_items"] = [{"template_path": "Items/cles/cle_grotte_varth", "quantity": 1, "uid": 77}]
json.dump(record, open(sys.argv[1], "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
sleep 2
# The gatekeeper stands (32, 176) px from the arrival point, its face 70 px above its feet;
# the camera keeps the avatar at the screen's centre.
drive click 672 466
wait_log "[HUD] fenêtre DungeonEntryMenu" 15 || sleep 4
sleep 1.5
shot 01_fenetre_entree
grep -q "instance" "$log" && fail "une instance avant l'entrée"
# Level -3 asked: the window shows it once the server's state came back.
drive click 440 287
for _ in $(seq 50); do grep -q "Difficulté -3" "$client_log" && break; sleep 0.1; done
sleep 1
shot 02_niveau_moins_3
drive click 856 588
for _ in $(seq 300); do grep -q "\[DUNGEON\] pair .* entre dans data://Scenes/zone/grotte_varth.tmj:p" "$log" && break; sleep 0.1; done
grep -q "\[DUNGEON\] instance data://Scenes/zone/grotte_varth.tmj:p[0-9]* créée (difficulté -3)" "$log" ||
  fail "l'instance n'a pas été créée"
wait_log "[ZONE] écran retiré" 60 || true
sleep 3
shot 03_dans_le_donjon
# Toward the first room, where the instance's first pack waits.
drive click 960 520
sleep 5
drive click 960 520
sleep 5
shot 04_les_monstres_de_l_instance
echo "OK"
