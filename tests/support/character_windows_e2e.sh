#!/usr/bin/env bash
# The character windows of the real client in its own Xvfb, against the real dedicated
# server, driven with the mouse and keys like a player. A level 30 character whose bag holds
# a cape, a hat, a sword, a ring and five life potions, who owns two titles and whose account
# has 30 paragon levels (set in the saves while the server is down): the "Inventaire" button
# opens the bag; the cape is dragged onto its slot; a shift-click links the hat in the chat;
# the sword is locked; a title is chosen; the bag is sorted by name and filtered by a word;
# paragon points are planned, confirmed, then reset; a passive goes into the first open slot
# while the second shows its level. After a clean stop the hosted save holds every change;
# then the character plays again beside Pimmora's grulks, is wounded with its sheet open,
# and the sheet shows the vitality the potion key brings back without reopening. Screenshots
# of each step go to $VELMORA_SHOTS (default: test-screenshots/character_windows beside the
# program). VELMORA_E2E_PORT chooses the server's port (else a random free one).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/character_windows}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
source "$here/hud_road_lib.sh"
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }
start_xvfb || fail "Xvfb n'a pas démarré"

if [ -n "${VELMORA_E2E_PORT:-}" ]; then
  start_server() {
    port="$VELMORA_E2E_PORT"
    "$server_bin" --headless --user-dir="$dir" --port="$port" "$@" >"$log" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do grep -q "en écoute sur le port $port" "$log" && return 0; sleep 0.1; done
    return 1
  }
fi

start_server --dev-mail || fail "le serveur n'a pas démarré"
new_character Aude
pause_server
save=$(hosted_save Aude)
[ -n "$save" ] || fail "pas de sauvegarde hébergée pour Aude"
python3 - "$save" "$dir/accounts.json" <<'PY' || fail "sauvegardes illisibles"
import json, sys
save_path, accounts_path = sys.argv[1:3]
record = json.load(open(save_path))
record["level"] = 30
record["sivres"] = 5000
record["titles"] = ["Le Brave", "Chasseur de clovvits"]
record["active_title"] = ""
uid = 9000
def item(path, quantity=1):
    global uid
    uid += 1
    return {"template_path": path, "quantity": quantity, "uid": uid}
record["inventory_items"] = [item("Items/cape_apprenti"), item("Items/chapeau_apprenti"),
                             item("Items/epee_apprenti"), item("Items/anneau_rubis"),
                             item("Items/Potions/potion_vie_mineure", 5)]
record["potion_slots"] = ["Items/Potions/potion_vie_mineure", "", ""]
record["equipped_spells"] = ["data://Spells/Class/Brask/cri_de_guerre.json", "", "", "", "", ""]
json.dump(record, open(save_path, "w"))
accounts = json.load(open(accounts_path))
found = False
for name, account in accounts.items():
    if name.lower() == "alice" and isinstance(account, dict):
        account["paragon"] = {"level": 30, "xp": 0, "v": 2}
        found = True
if not found: sys.exit("compte Alice introuvable")
json.dump(accounts, open(accounts_path, "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
sleep 1
shot 01_en_jeu

# Positions of the 1280 x 720 screen: the round menu buttons, then the inventory's parts.
stats_button="916 654"
book_button="960 654"
inventory_button="1004 654"
cell() { echo $(( 444 + 54 * $1 )) 216; }   # bag cell N, from 0
cape_slot="382 224"; hat_slot="324 224"; weapon_slot="266 224"

# 1. The "Inventaire" button opens the bag with the seeded items.
closed=$(drive digest 420 190 300 60)
drive click $inventory_button
wait_change "420 190 300 60" "$closed" 10 >/dev/null || fail "le bouton Inventaire n'ouvre rien"
sleep 0.5
shot 02_inventaire

# 2. Sorted by name, then filtered by a word; the word goes, the sort stays.
drive click 898 169
sleep 0.5
drive click 914 242
sleep 0.8
shot 03_tri_par_nom
drive click 633 169
drive type cape
sleep 0.8
shot 04_filtre_cape
for _ in 1 2 3 4; do drive key BackSpace; done
sleep 0.5

# 3. By name: Anneau, Cape, Chapeau, Épée. Drags equip the cape, then the hat.
drive drag $(cell 1) $cape_slot
sleep 1.2
shot 05_cape_glissee
drive drag $(cell 1) $hat_slot
sleep 1.2
# 4. A shift-click on the sword links it in the chat input; then the sword onto its slot,
# shown in the details, and locked.
drive shiftclick $(cell 1)
sleep 0.5
drive drag $(cell 1) $weapon_slot
sleep 1.2
drive click $weapon_slot
sleep 0.5
drive click 378 348
sleep 1.2
shot 06_epee_equipee_verrouillee

# 5. A title: the list opens under itself; the second entry is the first title.
drive click 1104 185
sleep 0.5
shot 07_titres
drive click 1104 257
sleep 1.2
shot 08_titre_choisi
drive click 1184 64
sleep 0.8
shot 09_lien_dans_le_chat

# 6. The character sheet. The war cry spends mana: the gauge follows with the sheet open.
drive click $stats_button
sleep 1
shot 10_fiche
drive key 1
sleep 0.4
shot 11_fiche_apres_sort

# 7. The paragon tab: points planned, confirmed, then reset.
drive click 433 277
sleep 0.8
shot 13_parangon
for _ in 1 2 3 4 5; do drive click 625 480; sleep 0.3; done
for _ in 1 2 3; do drive click 1069 480; sleep 0.3; done
sleep 0.4
shot 14_parangon_prevu
drive click 1008 623
sleep 1.5
shot 15_parangon_valide
drive click 733 623
sleep 0.8
shot 16_parangon_question
drive click 590 411
sleep 1.5
shot 17_parangon_remis_a_zero
drive click 1064 54
sleep 0.6

# 8. The spell book's passives page: at level 30 one slot is open, the next names level 50.
drive click $book_button
sleep 1
shot 18_grimoire
drive click ${PASSIVES_TAB:-383 117}
sleep 1
shot 19_passifs
drive click ${FIRST_CHOOSE:-1050 300}
sleep 1.5
shot 20_passif_choisi

# 9. Leaving: the hosted save holds every change the server confirmed.
pause_server
python3 - "$save" <<'PY' || fail "la sauvegarde ne garde pas les changements"
import json, sys
record = json.load(open(sys.argv[1]))
worn = record.get("equipped_items", {})
problems = []
for slot, path in (("cape", "Items/cape_apprenti"), ("hat", "Items/chapeau_apprenti"), ("weapon", "Items/epee_apprenti")):
    if worn.get(slot, {}).get("template_path") != path:
        problems.append("%s ne porte pas %s" % (slot, path))
if not worn.get("weapon", {}).get("locked"):
    problems.append("l'épée n'est pas verrouillée")
if record.get("active_title") != "Le Brave":
    problems.append("titre affiché : %r" % record.get("active_title"))
if record.get("paragon_points"):
    problems.append("points de parangon restés : %r" % record.get("paragon_points"))
if record.get("sivres") != 4200:
    problems.append("sivres : %r (4200 attendus après une remise à zéro de 8 points)" % record.get("sivres"))
if not (record.get("passives") or [""])[0]:
    problems.append("aucun passif dans le premier emplacement")
if problems:
    print("\n".join(problems))
    sys.exit(1)
print("sauvegarde : cape, chapeau, épée verrouillée, titre, parangon remis à zéro, passif")
PY

# 10. Wounded, then healed with the sheet open: the character comes back in Pimmora, whose
# grulks roam a few steps south of the arrival; it walks to them and lets them hit.
python3 - "$save" <<'PY' || fail "sauvegarde illisible"
import json, sys
record = json.load(open(sys.argv[1]))
record["current_scene"] = record["respawn_scene"] = "data://Scenes/zone/Pimmora.tmj"
record["position"] = None
json.dump(record, open(sys.argv[1], "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré pour Pimmora"
back_in_play Aude
sleep 1
# Walks towards the pack, opens the sheet and waits for a blow; the grulks roam, so when
# none comes the sheet closes and the walk goes on a little further.
gauge="336 152 246 50"
hit=""
tries=0
for spot in "640 560" "590 590" "690 590" "640 590"; do
  drive click $spot
  sleep 3
  drive click $stats_button
  sleep 1
  full=$(drive digest $gauge)
  tries=$(( tries + 1 ))
  [ "$tries" = 1 ] && shot 21_fiche_pleine
  if wait_change "$gauge" "$full" 25 >/dev/null; then hit=1; break; fi
  drive click 1064 34
  sleep 0.5
done
[ -n "$hit" ] || fail "aucun coup reçu à Pimmora"
sleep 4
shot 22_fiche_blesse
wounded=$(drive digest $gauge)
drive key 5
wait_change "$gauge" "$wounded" 5 >/dev/null || fail "la fiche ne suit pas la potion"
sleep 0.3
shot 23_fiche_apres_potion
pause_server
python3 - "$save" <<'PY' || fail "la potion bue n'est pas dans la sauvegarde"
import json, sys
record = json.load(open(sys.argv[1]))
potions = [i for i in record.get("inventory_items", []) if i.get("template_path") == "Items/Potions/potion_vie_mineure"]
if not potions or potions[0].get("quantity") != 4:
    sys.exit("potions : %r" % [p.get("quantity") for p in potions])
print("sauvegarde : une potion bue")
PY
echo "OK : fenêtres du personnage"
