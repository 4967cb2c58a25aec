#!/usr/bin/env bash
# The HUD's windows of the real client in its own Xvfb, against the real dedicated server,
# driven with the mouse like a player: a level 12 character whose war cry sits in its second
# slot (set in its hosted save while the server is down) opens its spell book with the book
# button and drags the war cry's row onto the first slot, beneath the book's own panels; the
# server equips it there and empties the second slot (read in the hosted save after a clean
# stop). The storyteller beside the arrival point, clicked, pages through 1/3, 2/3, 3/3 and
# gives its leaf; told again, it gives none (one leaf in the save). Ten wheel notches over
# the world zoom 1.0 to 2.0 and an eleventh does nothing; a notch over the chat panel never
# zooms. Screenshots of each step are kept in $VELMORA_SHOTS (default:
# test-screenshots/hud_windows beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/hud_windows}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
source "$here/hud_road_lib.sh"
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }
start_xvfb || fail "Xvfb n'a pas démarré"

war_cry="data://Spells/Class/Brask/cri_de_guerre.json"
start_server --dev-mail || fail "le serveur n'a pas démarré"
new_character Aude
pause_server
save=$(hosted_save Aude)
[ -n "$save" ] || fail "pas de sauvegarde hébergée pour Aude"
python3 - "$save" "$war_cry" <<'PY' || fail "sauvegarde illisible"
import json, sys
path, spell = sys.argv[1:3]
record = json.load(open(path))
record["level"] = 12
record["equipped_spells"] = ["", spell, "", "", "", ""]
json.dump(record, open(path, "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
sleep 1
shot 01_cri_en_case_2

# 1. The book button opens the book; the war cry's row goes onto the first slot.
book_area="600 20 80 40"
closed=$(drive digest $book_area)
drive click 960 654
wait_change "$book_area" "$closed" 10 >/dev/null || fail "le bouton du grimoire n'ouvre rien"
sleep 0.8
shot 02_grimoire
# The rows, from the top: Frappe du colosse, Colère ancestrale, Ruée du taureau, Onde de
# choc, Cri de guerre. The first slot lies under the list panel.
drive drag 350 473 324 665
sleep 0.5
shot 03_cri_depose
drive click 1084 50
sleep 0.8
shot 04_grimoire_ferme

# 2. The storyteller, clicked: the avatar walks up to her and she tells her three pages.
drive click 980 335
wait_log "[HUD] Ysolde la conteuse (1/3)" 15 || fail "la conteuse ne parle pas"
sleep 0.5
shot 05_conte_1
drive click 590 422
wait_log "[HUD] Ysolde la conteuse (2/3)" 10 || fail "« Suivant » ne tourne pas la page"
sleep 0.3
drive click 590 422
wait_log "[HUD] Ysolde la conteuse (3/3)" 10 || fail "la dernière page ne vient pas"
sleep 0.3
shot 06_conte_3
drive click 590 422
sleep 1.5
shot 07_feuille_recue
# Told again: the last page's answer is now a goodbye, and no second leaf comes. The avatar
# stopped within reach on her left: she stands just right of the screen's centre now.
drive click 679 336
wait_count "[HUD] Ysolde la conteuse (1/3)" 2 15 || fail "la conteuse ne reparle pas"
for page in 2 3; do
  drive click 590 422
  wait_count "[HUD] Ysolde la conteuse ($page/3)" 2 10 || fail "la page $page ne revient pas"
done
sleep 0.3
shot 08_conte_au_revoir
drive click 590 422
sleep 0.5

# 3. The wheel: over the chat panel it scrolls the chat, over the world it zooms.
drive wheel up 1 200 360
sleep 0.5
[ "$(log_count "[HUD] zoom")" -eq 0 ] || fail "une molette sur le chat zoome : $(grep -F '[HUD] zoom' "$client_log")"
shot 09_zoom_1_0
drive wheel up 11 640 200
wait_log "[HUD] zoom 2.0" 10 || fail "dix crans ne mènent pas à 2.0 : $(grep -F '[HUD] zoom' "$client_log" | tr '\n' ' ')"
sleep 1
expected=$(for n in 1 2 3 4 5 6 7 8 9; do echo "[HUD] zoom 1.$n"; done; echo "[HUD] zoom 2.0")
[ "$(grep -oF '[HUD] zoom' "$client_log" | wc -l)" -eq 10 ] &&
  [ "$(grep -o '\[HUD\] zoom [0-9.]*' "$client_log")" = "$expected" ] ||
  fail "les crans ne vont pas de 1.1 à 2.0 un par un : $(grep -o '\[HUD\] zoom [0-9.]*' "$client_log" | tr '\n' ' ')"
shot 10_zoom_2_0

# 4. What the server kept: the war cry in the first slot, the second emptied, one leaf.
pause_server
python3 - "$save" "$war_cry" <<'PY' || fail "la sauvegarde hébergée ne montre pas ce qui a été fait"
import json, sys
path, spell = sys.argv[1:3]
record = json.load(open(path))
slots = record["equipped_spells"]
def same(a, b):
    bare = lambda p: p.removeprefix("data://").removesuffix(".json")
    return bare(a) == bare(b)
if not same(slots[0], spell) or slots[1] != "":
    sys.exit(f"sorts équipés : {slots}")
leaves = sum(int(i.get("quantity", 1)) for i in record.get("inventory_items", [])
             if "feuille_conte" in i.get("template_path", ""))
if leaves != 1:
    sys.exit(f"{leaves} feuilles du conte dans le sac : {record.get('inventory_items')}")
PY
echo "fenêtres du HUD : OK (captures dans $shots)"
