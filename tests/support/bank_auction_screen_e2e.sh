#!/usr/bin/env bash
# The bank and auction windows on the real client in its own Xvfb, against the real dedicated
# server, driven by injected clicks and keys only. A character brought to Morbel with sivres,
# a hat and potions (its hosted save edited while the server is down; another account's ring
# and hat already on sale) walks to the banker: it banks the hat and takes it back, banks four
# potions through the quantity prompt, and banks 1.000 sivres typed the French way. At the
# auction house it finds the ring in the summary, picks the offer, buys it with two presses,
# puts the hat on sale far under the other hat (the window asks again before it sends: it
# knows that price though the hat was chosen right after the tab's own query), then
# withdraws it from its own listings. Each window shows its results only from the server's
# answer ("[SERVICE] ..." lines of the client's journal), and the files on disk show them
# all at the end. Screenshots of each step are kept in $VELMORA_SHOTS (default:
# test-screenshots/bank_auction_screen beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/bank_auction_screen}"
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
python3 - "$save" "$dir" <<'PY' || fail "sauvegarde illisible"
import json, os, sys, time
record = json.load(open(sys.argv[1]))
record["current_scene"] = "data://Scenes/zone/Zone_Morbel.tmj"
record["sivres"] = 5000
record["inventory_items"] = [{"template_path": "Items/chapeau_apprenti", "quantity": 1, "uid": 7001},
                             {"template_path": "Items/Potions/potion_vie_mineure", "quantity": 14, "uid": 7002}]
json.dump(record, open(sys.argv[1], "w"))
now = int(time.time())
def listing(id, path, price):
    return {"id": id, "seller": "bob", "seller_name": "Bob", "price": price, "created": now,
            "item": {"template_path": path, "quantity": 1}}
json.dump({"next_id": 3, "notices": {}, "listings": [listing(1, "Items/anneau_rubis", 300),
                                                     listing(2, "Items/chapeau_apprenti", 1000)]},
          open(os.path.join(sys.argv[2], "hdv.json"), "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
sleep 1

plan=$(morbel_route Banquiere:BankMenu:home HotelDeVente:HdvMenu:home) || fail "pas de route : $plan"
# answer TEXT: the window's message line after the server's answer, as the journal tells it.
answer() { wait_log "$1" 8 || fail "la fenêtre n'a pas montré : $1"; sleep 0.4; }
# retype X Y TEXT: a click in a field, what it held rubbed out, TEXT typed.
retype() {
  drive click "$1" "$2"
  drive key End
  for _ in 1 2 3 4 5 6 7 8; do drive key BackSpace; done
  drive type "$3"
}
# Where the controls stand: both windows are centred on the 1280 x 720 screen at their
# minimum size (the bank 1000 x 620, the auction house 1040 x 640).
bank_window() {
  shot 10_banque
  drive click 184 349  # the hat, first tile of the bag's equipment
  answer "[SERVICE] BankMenu : Chapeau de l'apprenti déposé en banque."
  shot 11_banque_chapeau_depose
  drive click 675 349  # the hat, first tile of the bank's equipment
  answer "[SERVICE] BankMenu : Chapeau de l'apprenti retiré de la banque."
  shot 12_banque_chapeau_retire
  drive click 258 218  # the bag's potions
  sleep 0.3
  drive click 184 349
  sleep 0.4
  shot 13_banque_quantite
  retype 546 608 4
  drive click 655 608  # Confirmer
  answer "[SERVICE] BankMenu : Potion de vie mineure déposé en banque."
  shot 14_banque_potions_deposees
  retype 341 149 "1.000"
  drive click 452 149  # Déposer
  answer "[SERVICE] BankMenu : 1000 sivres déposés en banque."
  shot 15_banque_sivres_deposes
}
hdv_window() {
  sleep 1.2
  shot 20_hdv_achat
  drive click 315 316  # the ring, second row of the summary (the lowest level first)
  sleep 1.2
  shot 21_hdv_anneau
  drive click 826 303  # its one offer
  sleep 0.4
  drive click 1031 318  # Acheter: it only arms
  sleep 0.4
  shot 22_hdv_confirmer
  [ "$(log_count "[SERVICE] HdvMenu : Tu as acheté")" -eq 0 ] || fail "l'achat est parti à la première pression"
  drive click 1031 318
  answer "[SERVICE] HdvMenu : Tu as acheté Anneau de rubis du veilleur pour 300 sivres."
  shot 23_hdv_achete
  sleep 1.2
  drive click 323 139  # Vendre
  sleep 0.3
  # Chosen at once: the window holds its price check back until the server takes queries
  # again, or it would be dropped and the other hat's price never known.
  drive click 234 265  # the hat, second tile of the bag (taken back from the bank last)
  sleep 1.8
  shot 24_hdv_vente
  retype 798 337 50
  drive click 860 603  # Mettre en vente
  sleep 0.4
  shot 25_hdv_prix_bas
  [ "$(log_count "mis en vente pour")" -eq 0 ] || fail "la vente à bas prix est partie sans confirmation"
  drive click 637 442  # Confirmer
  answer "[SERVICE] HdvMenu : Chapeau de l'apprenti mis en vente pour 50 sivres (taxe : 1 sivres)."
  shot 26_hdv_mis_en_vente
  sleep 1.2
  drive click 467 139  # Mes ventes
  sleep 1.2
  drive click 380 230  # the one listing
  sleep 0.4
  shot 27_hdv_mes_ventes
  drive click 897 603  # Retirer de la vente
  answer "[SERVICE] HdvMenu : Chapeau de l'apprenti retiré de la vente et rendu dans ton sac."
  shot 28_hdv_retire
}

while read -r what x y limit window; do
  drive click "$x" "$y"
  if [ "$what" = walk ]; then
    sleep "$limit"
    continue
  fi
  wait_log "[SERVICE] Fenêtre ouverte : $window" "$limit" ||
    fail "le personnage de $window, cliqué en ($x, $y), n'ouvre pas sa fenêtre"
  sleep 0.6
  case "$window" in
    BankMenu) bank_window ;;
    HdvMenu) hdv_window ;;
  esac
  # A press on the backdrop, above the panel, closes it.
  drive click 640 14
  sleep 0.4
done <<<"$plan"
[ "$(log_count "[SERVICE] HdvMenu : refus")" -eq 0 ] && [ "$(log_count "[SERVICE] BankMenu : refus")" -eq 0 ] ||
  fail "une demande a été refusée : $(grep -F 'refus' "$client_log" | tr '\n' ' ')"
pause_server
python3 - "$save" "$dir" <<'PY' || fail "les fichiers ne montrent pas la banque et la vente"
import glob, json, os, sys
record = json.load(open(sys.argv[1]))
bag = {}
for i in record.get("inventory_items", []):
    bag[i["template_path"]] = bag.get(i["template_path"], 0) + i.get("quantity", 1)
banks = {os.path.basename(p)[:-5]: json.load(open(p)) for p in glob.glob(os.path.join(sys.argv[2], "banks", "*.json"))}
mine = [b for name, b in banks.items() if name != "bob"]
problems = []
if bag.get("Items/chapeau_apprenti") != 1: problems.append("le chapeau n'est pas revenu dans le sac")
if bag.get("Items/anneau_rubis") != 1: problems.append("l'anneau acheté n'est pas dans le sac")
if bag.get("Items/Potions/potion_vie_mineure") != 10: problems.append("pas 10 potions dans le sac")
if record.get("sivres") != 5000 - 1000 - 300 - 1: problems.append(f"sivres portés : {record.get('sivres')}")
if len(mine) != 1 or mine[0].get("sivres") != 1000 or \
        sum(i.get("quantity", 1) for i in mine[0].get("items", [])) != 4:
    problems.append(f"banque du compte : {mine}")
if banks.get("bob", {}).get("sivres") != 300: problems.append("le vendeur n'a pas été payé dans sa banque")
listings = []
for path in glob.glob(os.path.join(sys.argv[2], "hdv", "part_*.json")):
    listings += json.load(open(path)).get("listings", [])
if [l["id"] for l in listings] != [2]: problems.append(f"offres restantes : {[l['id'] for l in listings]}")
if problems: sys.exit("; ".join(problems))
PY
echo "fenêtres de la banque et de l'hôtel de vente : OK (captures dans $shots)"
