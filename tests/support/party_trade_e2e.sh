#!/usr/bin/env bash
# Parties and trades on the real server with two real bots over loopback WebSocket. Ana
# finds Bea in the social list and invites her: the group forms, each reads the other's
# vitality, Ana's mark on Bea and her danger ping reach both with the ping's sound and a
# glyph on the map. Then they trade: Bea changes her offer once Ana is ready, which resets
# both ready flags; when both are ready again the server swaps and saves both characters.
# In a second meeting Bea leaves in the middle of a trade: Ana reads that she left and
# nothing moves. The items and sivres of the two characters on disk stay the same in all.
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
refute() { if grep -qF -- "$2" "$1"; then fail "$1 : « $2 » ne devait pas arriver"; fi; }
wait_for() {
  for _ in $(seq 900); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  fail "$1 : « $2 » attendu, reçu : $(cat "$1")"
}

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
stop_server || fail "arrêt non propre"

# Ana carries ten potions and 500 sivres, Bea a hat, three powders and 200 sivres.
python3 - "$dir/hosted_saves/${id[Ana]}.json" "$dir/hosted_saves/${id[Bea]}.json" <<'PY'
import json, sys
def give(path, items, sivres):
    record = json.load(open(path))
    record["inventory_items"] = items
    record["sivres"] = sivres
    json.dump(record, open(path, "w"))
give(sys.argv[1], [{"template_path": "Items/Potions/potion_vie_mineure", "quantity": 10, "uid": 5}], 500)
give(sys.argv[2], [{"template_path": "Items/chapeau_apprenti", "quantity": 1, "uid": 7},
                   {"template_path": "Items/poudres/poudre_mineure", "quantity": 3, "uid": 8}], 200)
PY
totals() {
  python3 - "$dir/hosted_saves/${id[Ana]}.json" "$dir/hosted_saves/${id[Bea]}.json" <<'PY'
import json, sys
items = sivres = 0
for path in sys.argv[1:]:
    record = json.load(open(path))
    items += sum(i.get("quantity", 1) for i in record.get("inventory_items", []))
    sivres += record.get("sivres", 0)
print(items, sivres)
PY
}
before="$(totals)"

play_for=20
play() {
  local name="$1" round="$2"; shift 2
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$name" --timeout=90 --guest --guest-id="${guest[$name]}" \
    --token="${token[$name]}" --claim="${id[$name]}" --play="$play_for" "$@" >"$dir/$name.$round" 2>&1 &
}

start_server || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
play Ana 1 --invite=Bea --mark=croix:Bea --signal=danger --trade-with=Bea \
  --offer=Items/Potions/potion_vie_mineure:4 --offer-sivres=120
ana=$!
play Bea 1 --accept-invites --accept-trades --offer=Items/chapeau_apprenti:1 --offer-sivres=50 --change-offer
bea=$!
for name in Ana Bea; do
  wait_for "$dir/$name.1" "groupe : 1, chef Ana, membres Ana, Bea"
  wait_for "$dir/$name.1" "groupe (avis) : Bea a rejoint le groupe."
  wait_for "$dir/$name.1" "marque : Bea croix (Art/ui/marqueurs/croix.png)"
  wait_for "$dir/$name.1" "signal reçu : danger de Ana"
  wait_for "$dir/$name.1" "son : audio/sfx/pings/ping_danger"
  wait_for "$dir/$name.1" "glyphes sur la carte : 1"
  wait_for "$dir/$name.1" "échange réussi"
done
wait_for "$dir/Ana.1" "vitalité de Bea : "
wait_for "$dir/Bea.1" "vitalité de Ana : "
# Bea's change after Ana was ready set both flags back.
python3 - "$dir/Ana.1" <<'PY' || fail "le prêt d'Ana n'a pas été annulé par le changement de Bea : $(cat "$dir/Ana.1")"
import sys
lines = [l.strip() for l in open(sys.argv[1])]
first_ready = lines.index("prêt : moi oui")
changed = lines.index("offre de l'autre : 1 objets, 51 sivres", first_ready)
sys.exit(0 if "prêt : moi non" in lines[changed:] else 1)
PY
wait_for "$log" "[ECHANGE] Ana <-> Bea : 1 et 1 objets, 120 et 51 sivres"
wait_for "$dir/Ana.1" "sac : 7 objets, 431 sivres"
wait_for "$dir/Bea.1" "sac : 7 objets, 269 sivres"
wait "$ana" "$bea" || true
[ "$(totals)" = "$before" ] || fail "totaux sur disque : avant $before, après $(totals)"

# Second meeting: Bea leaves in the middle of the trade.
play Ana 2 --trade-with=Bea --offer-sivres=10
ana=$!
play Bea 2 --accept-trades --quit-in-trade
bea=$!
wait_for "$dir/Ana.2" "échange annulé : L'autre joueur s'est déconnecté."
wait_for "$dir/Bea.2" "départ en plein échange"
refute "$dir/Ana.2" "échange réussi"
kill -TERM "$ana" 2>/dev/null || true
wait "$ana" "$bea" 2>/dev/null || true
stop_server || fail "arrêt non propre"
[ "$(totals)" = "$before" ] || fail "totaux sur disque : avant $before, après $(totals)"
[ ! -e "$dir/commit_journal.json" ] || fail "un journal est resté"
echo "OK : groupe, marque, signal, échange et départ ; totaux $before"
