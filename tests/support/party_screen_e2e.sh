#!/usr/bin/env bash
# A party formed from a name plate click, and a trade window driven by the mouse, in the real
# client under its own Xvfb against the real dedicated server, with a bot as the other
# player. Aude (the client) clicks Bea's name plate: the party menu opens; "Inviter dans le
# groupe" sends the invitation, which the bot accepts, and both read the group; the bot puts
# the star on Aude, drawn above her avatar, and Bea's card shows her vitality. A second
# click on the plate and "Proposer un échange" open the trade (the bot accepts); Aude clicks
# drags the hat into her offer, offers 3 of her 5 potions through the quantity prompt, types
# 100 sivres and declares herself ready; the bot is ready too and the server swaps. Before
# that, her signal wheel sends "ici" to Bea and Bea's card opens the member menu. Screenshots in $VELMORA_SHOTS.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/party_screen}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
source "$here/hud_road_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }
start_xvfb || fail "Xvfb n'a pas démarré"

start_server --dev-mail || fail "le serveur n'a pas démarré"
new_character Aude
pause_server
save=$(hosted_save Aude)
python3 - "$save" <<'PY' || fail "sauvegarde illisible"
import json, sys
record = json.load(open(sys.argv[1]))
record["inventory_items"] = [{"template_path": "Items/chapeau_apprenti", "quantity": 1, "uid": 5},
                             {"template_path": "Items/anneau_rubis", "quantity": 1, "uid": 6},
                             {"template_path": "Items/Potions/potion_vie_mineure", "quantity": 5, "uid": 7}]
record["sivres"] = 500
json.dump(record, open(sys.argv[1], "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
url="ws://127.0.0.1:$port"
"$bot_bin" --server="$url" --user-dir="$dir/bot-bea" --timeout=200 --guest --create=Bea:brask:female --play=150 \
  --accept-invites --accept-trades --offer-sivres=0 --mark=etoile:Aude --chat-after=1 --say="Salut Aude" >"$dir/bea.out" 2>&1 &
bot_pid=$!
for _ in $(seq 300); do grep -q "apparu" "$dir/bea.out" && break; sleep 0.1; done
sleep 3
shot 01_bea_en_vue
drive key p
sleep 1
shot 02_noms_affiches
drive click 740 274
sleep 1
shot 03_menu_du_joueur
drive click 640 369
for _ in $(seq 100); do grep -q "groupe : " "$dir/bea.out" && break; sleep 0.1; done
sleep 1
shot 04_groupe_forme
# Bea puts the star on Aude: it floats above Aude's avatar on Aude's screen.
for _ in $(seq 100); do grep -q "marque : Aude etoile" "$dir/bea.out" && break; sleep 0.1; done
sleep 1
shot 04b_marque
grep -q "groupe : 1, chef Aude, membres Aude, Bea" "$dir/bea.out" || fail "pas de groupe : $(cat "$dir/bea.out")"

# The signal wheel: a middle press on the ground, a drag up to "Ici" and the release; the
# rings of the signal then pulse where the wheel opened.
drive down 2 ${SIGNAL_AT:-900 470}
drive move 900 420
drive move 900 370
sleep 0.5
shot 04c_roue_des_signaux
drive up 2 900 370
for _ in $(seq 100); do grep -q "signal reçu : ici de Aude" "$dir/bea.out" && break; sleep 0.1; done
sleep 0.3
shot 04d_signal_ici
grep -q "signal reçu : ici de Aude" "$dir/bea.out" || fail "le signal de la roue n'est pas arrivé : $(cat "$dir/bea.out")"
# Bea's card opens the member menu (Aude leads: marks, trade, lead, exclusion); a press
# outside closes it.
drive click ${BEA_CARD:-120 167}
sleep 1
shot 04e_menu_du_membre
drive click 1150 450
sleep 0.5
# Bea's name in the chat opens the name menu (message, invitation, trade, ignore); a press
# outside closes it.
drive click ${BEA_IN_CHAT:-32 296}
sleep 0.7
shot 04f_menu_du_nom
drive click 1150 450
sleep 0.5

# The trade, from a second click on the plate.
drive click 740 274
sleep 1
drive click 640 411
for _ in $(seq 100); do grep -q "échange ouvert" "$dir/bea.out" && break; sleep 0.1; done
sleep 1.5
shot 05_fenetre_echange
# The hat dragged from the bag onto the own offer.
drive drag 337 304 560 260
sleep 1
shot 06_objet_propose
# The potions' tab: a stack of 5 asks how many; 3 are offered. (The bag column's hint takes
# one or two lines as the offer widens its neighbour: these points hit the tab and the first
# tile either way.)
drive click 329 252
sleep 0.5
drive click 337 292
sleep 0.7
shot 06b_quantite
drive key End
drive key BackSpace
drive type 3
drive key Return
sleep 1
shot 06c_potions_proposees
# The amount typed in the sivres field goes 0.6 s after the last key.
drive click ${SIVRES_FIELD:-561 443}
drive key End
drive key BackSpace
drive type 100
sleep 1.5
shot 07_sivres
drive click ${READY_BUTTON:-436 526}
for _ in $(seq 100); do grep -q "échange réussi" "$dir/bea.out" && break; sleep 0.1; done
sleep 1.5
shot 08_echange_fait
grep -q "échange réussi" "$dir/bea.out" || fail "l'échange n'a pas abouti : $(cat "$dir/bea.out")"
grep -qF "[ECHANGE] Aude <-> Bea : 2 et 0 objets, 100 et 0 sivres" "$log" || fail "échange inattendu"
grep -q "offre de l'autre : 2 objets, 100 sivres" "$dir/bea.out" || fail "l'offre d'Aude n'est pas arrivée"
python3 - "$(hosted_save Aude)" <<'PY' || fail "le sac d'Aude après l'échange : $(cat "$(hosted_save Aude)")"
import json, sys
bag = json.load(open(sys.argv[1]))["inventory_items"]
left = {item["template_path"]: item.get("quantity", 1) for item in bag}
# The hat went by drag, 3 of the 5 potions through the quantity prompt; the ring stayed.
assert "Items/chapeau_apprenti" not in left, left
assert left.get("Items/Potions/potion_vie_mineure") == 2, left
assert "Items/anneau_rubis" in left, left
PY
# The social button opens the players list, with Bea already in the group.
drive click 1048 654
sleep 1.5
shot 09_social
kill -TERM "$bot_pid" 2>/dev/null || true
wait "$bot_pid" 2>/dev/null || true
echo "OK : groupe par la plaque, échange à la souris"
