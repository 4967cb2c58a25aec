#!/usr/bin/env bash
# Death on the real client in its own Xvfb, against the real dedicated server: a level 1
# character brought to Pimmora (its hosted save edited while the server is down) walks into
# a pack of grulks and is killed there for real; the HUD shows "Réapparition dans 10..."
# and counts down a second at a time to 1 (the client's journal has each second), then the
# character is back in play at its respawn point, its HUD bound again. Screenshots of each
# step are kept in $VELMORA_SHOTS (default: test-screenshots/hud_death beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/hud_death}"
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
record["current_scene"] = "data://Scenes/zone/Pimmora.tmj"
record["level"] = 1
json.dump(record, open(sys.argv[1], "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
sleep 1
shot 01_pimmora

# The grulks' packs (level 5) roam north of the arrival point. The avatar heads for the
# nearest red mark of the minimap, as a player would, and walks into the pack.
toward_monsters() {
  python3 - "$here" <<'PY'
import math, sys
sys.path.insert(0, sys.argv[1])
import xdrive
# The minimap's frame and how many of its pixels make one of the world's (Pimmora's outline
# is 3968 x 1984 on the isometric world, drawn at most 280 x 210, with its 40 px growth).
LEFT, TOP, RIGHT, BOTTOM = 972, 68, 1264, 222
SCALE = min(280 / (3968 + 80), 210 / (1984 + 80))
SELF, ENEMY = (255, 235, 51), (235, 51, 38)
_, _, rows = xdrive.screen_pixels()
def near(rgb, want):
    return all(abs(a - b) <= 40 for a, b in zip(rgb, want))
me, enemies = [], []
for y in range(TOP, BOTTOM):
    row = rows[y]
    for x in range(LEFT, RIGHT):
        rgb = tuple(row[x * 3:x * 3 + 3])
        if near(rgb, SELF):
            me.append((x, y))
        elif near(rgb, ENEMY):
            enemies.append((x, y))
if not me or not enemies:
    print("none")
    sys.exit()
cx, cy = sum(p[0] for p in me) / len(me), sum(p[1] for p in me) / len(me)
ex, ey = min(enemies, key=lambda p: math.dist(p, (cx, cy)))
dx, dy = (ex - cx) / SCALE, (ey - cy) / SCALE
far = math.hypot(dx, dy)
step = min(far, 230) / far if far > 0 else 0
print(f"{round(640 + dx * step)} {round(360 + dy * step)}")
PY
}
for _ in $(seq 60); do
  grep -qF "[HUD] Réapparition dans 10..." "$client_log" && break
  target=$(toward_monsters)
  if [ "$target" != none ]; then drive click $target; fi
  sleep 1
done
wait_log "[HUD] Réapparition dans 10..." 5 || fail "le personnage n'est pas mort chez les grulks"
shot 02_mort
for second in 9 8 7 6 5 4 3 2 1; do
  wait_log "[HUD] Réapparition dans $second..." 5 || fail "le décompte s'arrête avant $second"
  [ "$second" = 7 ] && shot 03_decompte_7
done
[ "$(grep -o 'Réapparition dans [0-9]*' "$client_log" | tr -dc '0-9\n' | tr '\n' ' ')" = "10 9 8 7 6 5 4 3 2 1 " ] ||
  fail "le décompte ne va pas de 10 à 1 : $(grep -o 'Réapparition dans [0-9]*' "$client_log" | tr '\n' ' ')"
# Back at its respawn point: Olvaris for a new character, its HUD bound again there; or
# Pimmora's statue when a click on the way to the grulks happened to activate it.
wait_log "[AVATAR] Aude réapparaît : " 40 || fail "le serveur ne fait pas réapparaître le personnage"
if grep -qF "[AVATAR] Aude réapparaît : data://Scenes/zone/olvaris" "$client_log"; then
  wait_count "[HUD] Aude : vitalité" 2 40 || fail "le personnage ne revient pas en jeu"
  wait_log "[ZONE] écran retiré (olvaris)" 40 || fail "le personnage ne réapparaît pas à Olvaris"
else
  grep -qF "[AVATAR] Aude réapparaît : data://Scenes/zone/Pimmora.tmj (-128, 1040)" "$client_log" ||
    fail "le personnage réapparaît ailleurs qu'à un point de retour : $(grep -F réapparaît "$client_log")"
fi
sleep 1
shot 04_retour
echo "mort et décompte : OK (captures dans $shots)"
