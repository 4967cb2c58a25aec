#!/usr/bin/env bash
# The service characters of Morbel on the real client in its own Xvfb, against the real
# dedicated server: a character brought to Morbel (its hosted save edited while the server
# is down) clicks each of the nine service characters in turn; the avatar walks up to
# each and, within reach, the character opens its window through the HUD: the seven service
# windows, the bank and the auction house open ("[SERVICE] Fenêtre ouverte : ShopMenu"...)
# and are closed by a press on their backdrop. Screenshots of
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

plan=$(morbel_route Banquiere:BankMenu:home Alchimiste:PotionMenu:home HotelDeVente:HdvMenu:home \
  Bijoutiere:JewelerMenu:home Bibliothecaire:SacrificeMenu:home Mystique:MysticMenu:home \
  Forgeron:SmeltMenu:west Vendeuse:ShopMenu:west Coloriste:ColoristMenu:west) || fail "pas de route : $plan"

step=0
while read -r what x y limit window; do
  drive click "$x" "$y"
  if [ "$what" = walk ]; then
    sleep "$limit"
    continue
  fi
  step=$((step + 1))
  wait_log "[SERVICE] Fenêtre ouverte : $window" "$limit" ||
    fail "le personnage de $window, cliqué en ($x, $y), n'ouvre pas sa fenêtre"
  sleep 0.4
  shot "$(printf '%02d' $step)_$window"
  # A press on the backdrop, above the panel, closes it.
  drive click 640 14
  sleep 0.3
done <<<"$plan"
[ "$(log_count "[HUD] Fenêtre non disponible")" -eq 0 ] && [ "$(log_count "[SERVICE] Fenêtre ouverte")" -eq 9 ] ||
  fail "pas une fenêtre par personnage : $(grep -F 'Fenêtre' "$client_log" | tr '\n' ' ')"
echo "personnages de service : OK (captures dans $shots)"
