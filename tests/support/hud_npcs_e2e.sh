#!/usr/bin/env bash
# The service characters of Morbel on the real client in its own Xvfb, against the real
# dedicated server: a character brought to Morbel (its hosted save edited while the server
# is down) clicks each of the nine service characters in turn; the avatar walks up to
# each and, within reach, the character opens its window through the HUD: the seven service
# windows open ("[SERVICE] Fenêtre ouverte : ShopMenu"...) and are closed by a press on their
# backdrop; the bank and the auction house, which come later, leave the HUD's word that the
# window is not there ("[HUD] Fenêtre non disponible : BankMenu"). Screenshots of
# each step are kept in $VELMORA_SHOTS (default: test-screenshots/hud_npcs beside the
# program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/hud_npcs}"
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
record["current_scene"] = "data://Scenes/zone/Zone_Morbel.tmj"
json.dump(record, open(sys.argv[1], "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
sleep 1
shot 00_morbel

# The route, planned from the zone map: where each character stands, where the avatar
# arrives (the map's spawn point), and where it stops by a character (just within reach,
# on the side it came from). The camera keeps the avatar at the screen's centre, so each
# click is the point's place on screen seen from where the avatar is. Three characters
# stand behind the chat panel from the arrival point: the avatar first walks to a second
# standing point, further west, to click them. From one character to the next the avatar
# walks straight on when the next one is in sight.
plan=$(python3 - "$here/../../data/Scenes/zone/Zone_Morbel.tmj" <<'PY'
import json, math, sys
windows = {"Banquiere": "BankMenu", "Alchimiste": "PotionMenu", "HotelDeVente": "HdvMenu",
           "Bijoutiere": "JewelerMenu", "Bibliothecaire": "SacrificeMenu", "Mystique": "MysticMenu",
           "Forgeron": "SmeltMenu", "Vendeuse": "ShopMenu", "Coloriste": "ColoristMenu"}
spots, spawn = {}, None
for layer in json.load(open(sys.argv[1]))["layers"]:
    for o in layer.get("objects") or []:
        kind = o.get("type") or o.get("class")
        if kind in windows:
            spots[kind] = (o["x"], o["y"])
        elif kind == "PlayerSpawner":
            spawn = (o["x"], o["y"])
missing = set(windows) - set(spots)
if missing or not spawn:
    sys.exit(f"carte sans {sorted(missing) or 'point d arrivée'}")
def world(p):  # the map's grid point drawn on the isometric world
    return (p[0] - p[1], (p[0] + p[1]) / 2)
REACH, LIFT = 38.0, 22.0  # where the walk stops short of a character; its clicked figure above its feet
CLEAR = [(16, 248, 396, 496), (972, 68, 1264, 222), (205, 620, 1075, 712), (0, 0, 200, 40), (1230, 8, 1272, 50)]
def screen(point, avatar):  # where a world point is clicked, None behind the interface
    x, y = 640 + point[0] - avatar[0], 360 + point[1] - avatar[1]
    if not (0 < x < 1280 and 0 < y < 720) or any(l <= x <= r and t <= y <= b for (l, t, r, b) in CLEAR):
        return None
    return round(x), round(y)
def walk(stand, avatar, depth=0):  # in two halves where the end lies behind the interface
    if depth > 4:
        sys.exit("pas de chemin cliquable")
    at = screen(stand, avatar)
    if at is None:
        half = ((stand[0] + avatar[0]) / 2, (stand[1] + avatar[1]) / 2)
        walk(half, avatar, depth + 1)
        walk(stand, half, depth + 1)
        return
    print(f"walk {at[0]} {at[1]} {1.5 + 2 * math.dist(stand, avatar) / 200:.1f} -")
home = world(spawn)
west = (home[0] - 450, home[1])
avatar = home
for name, stand in [("Banquiere", home), ("Alchimiste", home), ("HotelDeVente", home),
                    ("Bijoutiere", home), ("Bibliothecaire", home), ("Mystique", home),
                    ("Forgeron", west), ("Vendeuse", west), ("Coloriste", west)]:
    feet = world(spots[name])
    # Straight from the last character when this one is in sight, else by the standing point.
    if screen((feet[0], feet[1] - LIFT), avatar) is None:
        walk(stand, avatar)
        avatar = stand
    at = screen((feet[0], feet[1] - LIFT), avatar)
    if at is None:
        sys.exit(f"{name} est derrière l'interface")
    x, y = at
    print(f"talk {x} {y} 20 {windows[name]}")
    away = math.dist(avatar, feet)
    avatar = (feet[0] + (avatar[0] - feet[0]) * REACH / away, feet[1] + (avatar[1] - feet[1]) * REACH / away)
PY
) || fail "pas de route : $plan"

step=0
while read -r what x y limit window; do
  drive click "$x" "$y"
  if [ "$what" = walk ]; then
    sleep "$limit"
    continue
  fi
  step=$((step + 1))
  case "$window" in
    BankMenu | HdvMenu)
      wait_log "[HUD] Fenêtre non disponible : $window" "$limit" ||
        fail "le personnage de $window, cliqué en ($x, $y), n'ouvre rien par le HUD"
      sleep 0.3
      shot "$(printf '%02d' $step)_$window"
      ;;
    *)
      wait_log "[SERVICE] Fenêtre ouverte : $window" "$limit" ||
        fail "le personnage de $window, cliqué en ($x, $y), n'ouvre pas sa fenêtre"
      sleep 0.4
      shot "$(printf '%02d' $step)_$window"
      # A press on the backdrop, above the panel, closes it.
      drive click 640 14
      sleep 0.3
      ;;
  esac
done <<<"$plan"
[ "$(log_count "[HUD] Fenêtre non disponible")" -eq 2 ] && [ "$(log_count "[SERVICE] Fenêtre ouverte")" -eq 7 ] ||
  fail "pas une fenêtre par personnage : $(grep -F 'Fenêtre' "$client_log" | tr '\n' ' ')"
echo "personnages de service : OK (captures dans $shots)"
