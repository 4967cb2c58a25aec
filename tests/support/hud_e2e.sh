#!/usr/bin/env bash
# The zone HUD of the real client in a real X server (its own Xvfb), against the real
# dedicated server, driven like a player: a new character enters its zone and its HUD binds
# ("[HUD] Aude : vitalité N / N, mana N / N, Niv. 1"); the character is then given, in its
# hosted save while the server is down, level 12, a war cry in its first spell slot and
# potions in its first potion slot; back in play, the potion key drinks (the slot shows the
# count going down and its cooldown counting), the spell key casts the war cry and the buff
# bar shows it with its seconds left counting down. The death countdown ("Réapparition
# dans 10...") has its own road, hud_death_e2e.sh. Screenshots of each step are kept in
# $VELMORA_SHOTS (default: test-screenshots/hud beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/hud}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
source "$here/hud_road_lib.sh"
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }

start_xvfb || fail "Xvfb n'a pas démarré"
# changes AREA SECONDS: whether the rectangle's picture changes within the time.
changes() {
  local before now
  before=$(drive digest $1)
  for _ in $(seq $(( $2 * 10 ))); do
    sleep 0.1
    now=$(drive digest $1)
    [ "$now" != "$before" ] && return 0
  done
  return 1
}

# 1. A new character in its zone: the HUD binds to it.
start_server --dev-mail || fail "le serveur n'a pas démarré"
new_character Aude
grep -E '\[HUD\] Aude : vitalité [0-9]+ / [0-9]+, mana [0-9]+ / [0-9]+, Niv\. 1$' "$client_log" >/dev/null ||
  fail "le HUD ne montre pas « %d / %d » et « Niv. %d » : $(grep -F '[HUD]' "$client_log")"
sleep 1
shot 01_hud_lie

# 2. Level 12, the war cry in slot 1 and three potions in potion slot 1, in the hosted save.
pause_server
save=$(hosted_save Aude)
[ -n "$save" ] || fail "pas de sauvegarde hébergée pour Aude"
python3 - "$save" <<'PY' || fail "sauvegarde illisible"
import json, sys
path = sys.argv[1]
record = json.load(open(path))
record["level"] = 12
record["equipped_spells"] = ["data://Spells/Class/Brask/cri_de_guerre.json", "", "", "", ""]
record.setdefault("inventory_items", []).append(
    {"template_path": "Items/Potions/potion_vie_mineure", "quantity": 3})
record["potion_slots"] = ["Items/Potions/potion_vie_mineure", "", ""]
json.dump(record, open(path, "w"))
PY

# 3. Back in play with the same account.
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
grep -qF "Niv. 12" "$client_log" || fail "le HUD ne montre pas le niveau 12 : $(grep -F '[HUD]' "$client_log")"
# The bag follows the avatar: the potion slot turns from "0" to its count when it comes.
changes "663 643 46 46" 10 || true
sleep 0.5
shot 03_retour

# 4. The potion key drinks: the slot's count drops and its cooldown counts down.
potion_slot="663 643 46 46"
shot 04_potion_avant
# The bag reaches the client a moment after the avatar: a press before it drinks nothing.
drank=""
for _ in 1 2 3 4 5; do
  drive key 5
  if changes "$potion_slot" 4; then drank=1; break; fi
done
[ -n "$drank" ] || fail "la touche de potion n'a rien changé à l'emplacement"
sleep 0.3
shot 05_potion_bue
changes "$potion_slot" 3 || fail "le temps de recharge de la potion ne décompte pas"
shot 06_potion_decompte

# 5. The spell key casts the war cry: the buff bar shows it, its seconds counting down.
buff_bar="400 560 480 56"
cast=""
for _ in 1 2 3 4 5; do
  drive key 1
  if changes "$buff_bar" 4; then cast=1; break; fi
done
[ -n "$cast" ] || fail "le buff n'apparaît pas dans la barre"
sleep 0.3
shot 07_buff
changes "$buff_bar" 3 || fail "le temps du buff ne décompte pas"
shot 08_buff_decompte
echo "captures dans $shots"
