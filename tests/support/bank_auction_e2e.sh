#!/usr/bin/env bash
# The account bank and the auction house on the real server with real bots over loopback
# WebSocket, in Morbel where the banker and the auction house stand. Ana banks a hat, four
# potions and 200 sivres; Ana's second character of the same account takes the hat and the
# sivres back out. Bea's bank of 1,234 entries arrives in three parts. Ana lists potions
# (paying the fee) and a ring, withdraws the ring; Bea finds the potions by a French and an
# English word and buys the cheapest; Ana, away, hears of the sale at her next entry. A
# listing 60 days old when the server starts goes back to its seller's bank at the first
# expiry pass. The auction file survives a restart; the items and sivres on disk are the
# same at the end as at the start, less the listing fees.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }
expect() { grep -qF -- "$2" "$1" || fail "$1 : attendu « $2 », reçu : $(cat "$1")"; }
wait_for() {
  for _ in $(seq "${3:-600}"); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  fail "$1 : « $2 » attendu, reçu : $(cat "$1")"
}
POTION=Items/Potions/potion_vie_mineure
HAT=Items/chapeau_apprenti
RING=Items/anneau_rubis

start_server || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
declare -A id guest token
for name in Ana Bea; do
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$name" --timeout=60 --guest --create="$name:brask:female" --leave \
    >"$dir/$name.0" 2>&1 || fail "création de $name : $(cat "$dir/$name.0")"
  id[$name]="$(grep -o 'joue : brask_[0-9]*' "$dir/$name.0" | cut -d' ' -f3)"
  guest[$name]="$(grep -o 'invité : .*' "$dir/$name.0" | cut -d' ' -f3)"
  token[$name]="$(grep -o 'invité : .*' "$dir/$name.0" | cut -d' ' -f4)"
done
# Ana's second character, on the same account.
sleep 1.1
"$bot_bin" --server="$url" --user-dir="$dir/bot-Ana" --timeout=60 --guest --guest-id="${guest[Ana]}" \
  --token="${token[Ana]}" --create="Anette:brask:female" --leave >"$dir/Anette.0" 2>&1 ||
  fail "création d'Anette : $(cat "$dir/Anette.0")"
id[Anette]="$(grep -o 'joue : brask_[0-9]*' "$dir/Anette.0" | cut -d' ' -f3)"
stop_server || fail "arrêt non propre"

python3 - "$dir" "${id[Ana]}" "${id[Anette]}" "${id[Bea]}" "${guest[Bea]}" <<'PY'
import json, os, sys, time
folder, ana, anette, bea, bea_account = sys.argv[1:]
def give(character, items, sivres):
    path = os.path.join(folder, "hosted_saves", character + ".json")
    record = json.load(open(path))
    record["inventory_items"] = items
    record["sivres"] = sivres
    record["current_scene"] = "data://Scenes/zone/Zone_Morbel.tmj"
    record["tutorial_done"] = True
    json.dump(record, open(path, "w"))
give(ana, [{"template_path": "Items/Potions/potion_vie_mineure", "quantity": 14},
           {"template_path": "Items/chapeau_apprenti", "quantity": 1},
           {"template_path": "Items/anneau_rubis", "quantity": 1}], 500)
give(anette, [], 0)
give(bea, [], 300)
os.makedirs(os.path.join(folder, "banks"), exist_ok=True)
entries = [{"template_path": "Items/poudres/poudre_mineure", "quantity": 1, "locked": i % 2 == 0} for i in range(1234)]
json.dump({"items": entries, "sivres": 5}, open(os.path.join(folder, "banks", bea_account + ".json"), "w"))
# A listing of Bea's, 60 days and a minute old.
old = int(time.time()) - 60 * 24 * 3600 - 60
json.dump({"next_id": 7, "notices": {}, "listings": [
    {"id": 6, "seller": bea_account, "seller_name": "Bea", "price": 99, "created": old,
     "item": {"template_path": "Items/chapeau_apprenti", "quantity": 1}}]}, open(os.path.join(folder, "hdv.json"), "w"))
PY
totals() {
  python3 - "$dir" <<'PY'
import glob, json, os, sys
folder = sys.argv[1]
items = sivres = 0
for path in glob.glob(os.path.join(folder, "hosted_saves", "*.json")):
    record = json.load(open(path))
    items += sum(i.get("quantity", 1) for i in record.get("inventory_items", []))
    sivres += record.get("sivres", 0)
for path in glob.glob(os.path.join(folder, "banks", "*.json")):
    bank = json.load(open(path))
    items += sum(i.get("quantity", 1) for i in bank.get("items", []))
    sivres += bank.get("sivres", 0)
# The auction file and its parts.
for path in [os.path.join(folder, "hdv.json")] + glob.glob(os.path.join(folder, "hdv", "part_*.json")):
    if os.path.exists(path):
        items += sum(l["item"].get("quantity", 1) for l in json.load(open(path)).get("listings", []))
print(items, sivres)
PY
}
before="$(totals)"

play() {
  local name="$1" account="$2" round="$3"; shift 3
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$account" --timeout=120 --guest --guest-id="${guest[$account]}" \
    --token="${token[$account]}" --claim="${id[$name]}" --play=60 "$@" >"$dir/$name.$round" 2>&1
}

started=$(date +%s)
start_server || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"

# The bank, shared by the account's characters.
play Ana Ana 1 --bank="deposit:$HAT,deposit:$POTION:4,deposit-sivres:200" \
  --auction="sell:$POTION:1:30,sell:$POTION:1:45,sell:$RING:1:100,cancel:$RING" || true
expect "$dir/Ana.1" "banque : 1 entrées, 1 objets, 0 sivres, 1 parties"
expect "$dir/Ana.1" "banque : 2 entrées, 5 objets, 200 sivres, 1 parties"
expect "$dir/Ana.1" "hdv ok : Potion de vie mineure mis en vente pour 30 sivres (taxe : 1 sivres)."
expect "$dir/Ana.1" "hdv ok : Anneau de rubis du veilleur mis en vente pour 100 sivres (taxe : 2 sivres)."
expect "$dir/Ana.1" "hdv ok : Anneau de rubis du veilleur retiré de la vente et rendu dans ton sac."
wait_for "$log" "HDV : Ana (${guest[Ana]}) met en vente 1 x Potion de vie mineure pour 30 sivres"
play Anette Ana 1 --bank="withdraw:$HAT,withdraw-sivres:200" || true
expect "$dir/Anette.1" "banque : 2 entrées, 5 objets, 200 sivres, 1 parties"
expect "$dir/Anette.1" "banque : 1 entrées, 4 objets, 0 sivres, 1 parties"

# Bea: her big bank in parts, then a search in both languages and a purchase.
play Bea Bea 1 --bank= --auction="search:vie mineure,search:health potion,buy:$POTION" || true
expect "$dir/Bea.1" "3 parties"
expect "$dir/Bea.1" "hdv recherche : vie mineure -> 1 modèles ($POTION)"
expect "$dir/Bea.1" "hdv recherche : health potion -> 1 modèles ($POTION)"
expect "$dir/Bea.1" "hdv ok : Tu as acheté Potion de vie mineure pour 30 sivres."
wait_for "$log" "HDV : Bea (${guest[Bea]}) achète Potion de vie mineure à ${guest[Ana]} pour 30 sivres"

# The expiry pass runs within a minute of the start.
wait_for "$log" "HDV : vente expirée, Chapeau de l'apprenti rendu dans la banque de ${guest[Bea]}" 900

# Ana, back, hears of the sale.
play Ana Ana 2 --play=7 || true
expect "$dir/Ana.2" "Hôtel de vente : Bea a acheté ton objet Potion de vie mineure pour 30 sivres, versés dans ta banque. (pendant ton absence)"
stop_server || fail "arrêt non propre"

# The file across a restart.
start_server || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
play Ana Ana 3 --auction=mine || true
expect "$dir/Ana.3" "hdv mes ventes : 1"
stop_server || fail "arrêt non propre"
[ ! -e "$dir/commit_journal.json" ] || fail "un journal est resté"
after="$(totals)"
# Three fees (1 + 1 + 2) left the world; nothing else did.
python3 - "$before" "$after" <<'PY' || fail "totaux sur disque : avant $before, après $after"
import sys
bi, bs = map(int, sys.argv[1].split()); ai, as_ = map(int, sys.argv[2].split())
sys.exit(0 if (ai, as_) == (bi, bs - 4) else 1)
PY
echo "OK : banque partagée, banque en 3 parties, vente, recherche fr/en, achat, avis, retrait, expiration, redémarrage ; totaux $before -> $after"
