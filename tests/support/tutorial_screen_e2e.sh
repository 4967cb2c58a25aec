#!/usr/bin/env bash
# The tutorial's overlay on the real client in a real X server (its own Xvfb), against the
# real dedicated server, driven like a player: a new character arrives in olvaris and the
# guide's welcome comes; "Suivre le tutoriel" starts it and the panel points at the guide;
# talking to him gives the sword, the panel asks to wear it and the inventory button
# pulses, then, the inventory open, the sword's cell and the weapon slot pulse with the
# panel just above the action bar. The character is then set, in its hosted save while the
# server is down, at the hunt (two monsters beaten) and at the Morbel visits (one done), and
# each shows its panel. Screenshots of each step are kept in $VELMORA_SHOTS (default:
# test-screenshots/tutorial beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/tutorial}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
source "$here/hud_road_lib.sh"
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }

start_xvfb || fail "Xvfb n'a pas démarré"

# set_tutorial NAME STEP N VISITS [ZONE]: the hosted save of NAME at that step.
set_tutorial() {
  local save
  save=$(hosted_save "$1")
  [ -n "$save" ] || fail "pas de sauvegarde hébergée pour $1"
  python3 - "$save" "$2" "$3" "$4" "${5:-}" <<'PY' || fail "sauvegarde illisible"
import json, sys
path, step, n, visits, zone = sys.argv[1:6]
record = json.load(open(path))
record["tutorial_done"] = False
record["tutorial"] = {"step": int(step), "n": int(n), "visits": [v for v in visits.split(",") if v]}
if zone:
    record["current_scene"] = zone
    record["position"] = None
json.dump(record, open(path, "w"))
PY
}

# 1. A new character in olvaris: the guide's welcome comes two seconds later.
start_server --dev-mail || fail "le serveur n'a pas démarré"
keep_welcome=1
new_character Aude
wait_log "[TUTO] accueil du Maître Guide" 10 || fail "pas d'accueil du guide"
sleep 0.5
shot 01_accueil

# 2. "Suivre le tutoriel": the panel shows the step and the arrow leads to the guide.
drive click 560 400
wait_log "[TUTO] panneau : étape " 10 || fail "le panneau n'a pas paru"
sleep 0.6
shot 02_guide
grep -F "[TUTO] panneau" "$client_log" | tail -3

# 3. The guide, clicked, tells and gives: the sword's step, the inventory button pulses.
drive click 820 305
sleep 2.5
shot 03_intro
drive click 640 416
sleep 0.8
shot 04_cadeau
drive click 640 416
wait_log "[TUTO] panneau : étape 3" 15 || fail "le guide n'a pas donné l'épée"
sleep 0.8
shot 05_epee

# 4. The inventory open: the sword and the weapon slot pulse, the panel above the bar.
drive click 1004 654
sleep 1.2
shot 06_inventaire

# 5. At the hunt, two monsters beaten.
pause_server
set_tutorial Aude 9 2 ""
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
wait_log "[TUTO] panneau : étape 9" 15 || fail "pas de panneau à la chasse"
sleep 1
shot 07_chasse

# 6. In Morbel, the Travik visited: the checklist.
pause_server
set_tutorial Aude 11 0 "travik" "Scenes/zone/Zone_Morbel"
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
wait_log "[TUTO] panneau : étape 11" 15 || fail "pas de panneau à Morbel"
sleep 1
shot 08_morbel
echo "tutoriel à l'écran : $(ls "$shots" | tr '\n' ' ')"
