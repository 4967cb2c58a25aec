#!/usr/bin/env bash
# The town's services on the real dedicated server, asked for by the bot: a character
# brought to Morbel with sivres, powder, gems and equipment (its hosted save edited while
# the server is down) walks up to each service character in turn and asks for its service.
# Each is told done by the bag the server pushes back, the purchase of a row
# the vendor does not have is refused with her line, and the save written at the leave holds what
# the services made of the bag.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }

start_server || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
out="$("$bot_bin" --server="$url" --user-dir="$dir/bot" --timeout=60 --guest --create=Servie:brask:female \
       --play=1)" || fail "création : $out"
read -r _ _ guest token <<<"$(grep '^invité : ' <<<"$out")"
id="$(grep -o 'joue : brask_[0-9]*' <<<"$out" | cut -d' ' -f3)"
[ -n "$guest" ] && [ -n "$token" ] && [ -n "$id" ] || fail "invité ou personnage inconnu : $out"
stop_server || fail "arrêt non propre"
save="$dir/hosted_saves/$id.json"
python3 - "$save" <<'PY' || fail "sauvegarde illisible"
import json, sys
record = json.load(open(sys.argv[1]))
record["current_scene"] = "data://Scenes/zone/Zone_Morbel.tmj"
record["level"] = 30
record["sivres"] = 200000
uid = 7000
def item(path, quantity=1):
    global uid
    uid += 1
    return {"template_path": path, "quantity": quantity, "uid": uid}
record["inventory_items"] = [item("Items/poudres/poudre_mineure", 400), item("Items/poudres/poudre_majeure", 400),
                             item("Items/Gems/gemme_amethyste_03", 4), item("Items/cape_apprenti"),
                             item("Items/chapeau_apprenti"), item("Items/chapeau_apprenti"),
                             item("Items/chapeau_apprenti"), item("Items/amulette_veilleur"),
                             item("Items/anneau_rubis")]
json.dump(record, open(sys.argv[1], "w"))
PY

start_server || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
steps="craft:1:2,smelt:Items/cape_apprenti,upgrade:Items/Gems/gemme_amethyste_03"
steps+=",socket:Items/anneau_rubis:Items/Gems/gemme_amethyste_03,unsocket:Items/anneau_rubis"
steps+=",sacrifice:Items/chapeau_apprenti,reroll:Items/amulette_veilleur,recolor,buy:0,buy:7"
"$bot_bin" --server="$url" --user-dir="$dir/bot" --timeout=150 --guest --guest-id="$guest" --token="$token" \
  --claim="$id" --play=140 --services="$steps" >"$dir/road.out" 2>&1 || { cat "$dir/road.out"; fail "le bot a échoué"; }
for step in craft:1:2 smelt:Items/cape_apprenti upgrade:Items/Gems/gemme_amethyste_03 \
            socket:Items/anneau_rubis:Items/Gems/gemme_amethyste_03 unsocket:Items/anneau_rubis \
            sacrifice:Items/chapeau_apprenti reroll:Items/amulette_veilleur recolor buy:0; do
  grep -qxF "service fait : $step" "$dir/road.out" || { cat "$dir/road.out"; fail "service non rendu : $step"; }
done
grep -qxF "service refusé : buy:7 (Achat refusé.)" "$dir/road.out" ||
  { cat "$dir/road.out"; fail "l'achat trop cher n'est pas refusé par la ligne de la vendeuse"; }
stop_server || fail "arrêt non propre"
python3 - "$save" <<'PY' || { cat "$dir/road.out"; fail "la sauvegarde ne montre pas les services"; }
import json, sys
record = json.load(open(sys.argv[1]))
bag = {}
for i in record.get("inventory_items", []):
    bag[i["template_path"]] = bag.get(i["template_path"], 0) + i.get("quantity", 1)
problems = []
if bag.get("Items/cape_apprenti"): problems.append("la cape n'est pas fondue")
if bag.get("Items/chapeau_apprenti") != 1: problems.append("les copies du chapeau ne sont pas sacrifiées")
if bag.get("Items/Gems/gemme_amethyste_04") != 1: problems.append("pas de gemme de rang 4")
if bag.get("Items/Potions/potion_mana_mineure") != 2: problems.append("pas deux potions de mana")
if bag.get("Items/Familiers/familier_loup") != 1: problems.append("pas de loup acheté")
if problems: sys.exit("; ".join(problems) + " : " + json.dumps(bag))
PY
echo "services de Morbel par le bot : OK"
