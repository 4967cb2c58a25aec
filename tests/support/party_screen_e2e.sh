#!/usr/bin/env bash
# A party formed from a name plate click, and a trade window driven by the mouse, in the real
# client under its own Xvfb against the real dedicated server, with a bot as the other
# player. Aude (the client) clicks Bea's name plate: the party menu opens; "Inviter dans le
# groupe" sends the invitation, which the bot accepts, and both read the group; the bot puts
# the star on Aude, drawn above her avatar, and Bea's card shows her vitality. A second
# click on the plate and "Proposer un échange" open the trade (the bot accepts); Aude clicks
# a bag entry into her offer, raises her sivres and declares herself ready; the bot is ready
# too and the server swaps. Screenshots in $VELMORA_SHOTS.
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
                             {"template_path": "Items/anneau_rubis", "quantity": 1, "uid": 6}]
record["sivres"] = 500
json.dump(record, open(sys.argv[1], "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
url="ws://127.0.0.1:$port"
"$bot_bin" --server="$url" --user-dir="$dir/bot-bea" --timeout=200 --guest --create=Bea:brask:female --play=150 \
  --accept-invites --accept-trades --offer-sivres=0 --mark=etoile:Aude >"$dir/bea.out" 2>&1 &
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

# The trade, from a second click on the plate.
drive click 740 274
sleep 1
drive click 640 411
for _ in $(seq 100); do grep -q "échange ouvert" "$dir/bea.out" && break; sleep 0.1; done
sleep 1.5
shot 05_fenetre_echange
# The first tile of the equipment tab: the hat.
drive click 300 304
sleep 1
shot 06_objet_propose
drive click 647 426
sleep 1
shot 07_sivres
drive click 436 533
for _ in $(seq 100); do grep -q "échange réussi" "$dir/bea.out" && break; sleep 0.1; done
sleep 1.5
shot 08_echange_fait
grep -q "échange réussi" "$dir/bea.out" || fail "l'échange n'a pas abouti : $(cat "$dir/bea.out")"
grep -qF "[ECHANGE] Aude <-> Bea : 1 et 0 objets, 100 et 0 sivres" "$log" || fail "échange inattendu"
grep -q "offre de l'autre : 1 objets, 100 sivres" "$dir/bea.out" || fail "l'offre d'Aude n'est pas arrivée"
# The social button opens the players list, with Bea already in the group.
drive click 1048 654
sleep 1.5
shot 09_social
kill -TERM "$bot_pid" 2>/dev/null || true
wait "$bot_pid" 2>/dev/null || true
echo "OK : groupe par la plaque, échange à la souris"
