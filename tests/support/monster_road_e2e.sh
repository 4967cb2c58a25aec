#!/usr/bin/env bash
# The monster road with the real server and real bots over loopback WebSocket. A guest's new
# character arrives in the start zone, whose spawners fill once a player is there; the bot is
# shown the zone's monsters, walks up to the nearest pack and is chased by one of them (it
# then walks back to where it arrived, which a loaded machine may cut short). Beside it, on
# the same server: a fighter that wears a wolf cub kills monsters until one drops loot for it
# (the kill pays it experience) while its pet follows it and takes the drop; a summoner calls
# a boar that takes its share of the summoner's vitality and leaves the world with it, as a
# third bot sees. The server logs no error on the way.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }
expect() { grep -qF -- "$2" <<<"$1" || fail "attendu « $2 », reçu : $1"; }
bot() { local home="$1"; shift; "$bot_bin" --server="ws://127.0.0.1:$port" --user-dir="$dir/$home" --timeout=120 "$@"; }

# The fighter's character, played once so that its save exists, then given what a few
# evenings of play would have left: the level its pet asks and the pet worn.
start_server || fail "le serveur n'a pas démarré"
out="$(bot fighter --guest --create=Dresseuse:brask:female --play=1)" || fail "première partie : $out"
read -r guest_id guest_token <<<"$(grep -o '^invité : .*' <<<"$out" | cut -d' ' -f3-)"
fighter_id="$(grep -o 'joue : brask_[0-9]*' <<<"$out" | cut -d' ' -f3)"
[ -n "$guest_id" ] && [ -n "$fighter_id" ] || fail "invité ou personnage inconnu : $out"
stop_server || fail "arrêt non propre"
python3 - "$dir/hosted_saves/$fighter_id.json" <<'PY'
import json, sys
path = sys.argv[1]
save = json.load(open(path))
save["level"] = 5
save.setdefault("equipped_items", {})["pet"] = {
    "template_path": "Items/Familiers/familier_loup", "stats_v": 4, "quantity": 1, "uid": 91}
json.dump(save, open(path, "w"))
PY

start_server || fail "le serveur n'a pas redémarré"
bot hunter --guest --create=Chasseur:brask:male --play=40 --hunt >"$dir/hunter.out" 2>&1 &
hunter=$!
bot fighter --guest --guest-id="$guest_id" --token="$guest_token" --claim="$fighter_id" --play=80 --cast=0 \
  --fight >"$dir/fighter.out" 2>&1 &
fighter=$!
bot summoner --guest --create=Invocatrice:thornak:female --play=12 --watch-kills \
  --cast=0:Spells/Class/Thornak/appel_du_sanglier >"$dir/summoner.out" 2>&1 &
summoner=$!
bot witness --guest --create=Temoin:brask:male --play=24 --watch-kills >"$dir/witness.out" 2>&1 &
witness=$!
status=0
for pid in $hunter $fighter $summoner $witness; do wait "$pid" || status=1; done
show() { for who in hunter fighter summoner witness; do echo "--- $who"; cat "$dir/$who.out"; done; }
[ "$status" = 0 ] || { show; fail "un bot a échoué"; }

out="$(cat "$dir/hunter.out")"
expect "$out" "apparu : data://Scenes/zone/olvaris.tmj"
expect "$out" "monstres en vue : "
expect "$out" "approche : Monster_"
expect "$out" "poursuivi par : Monster_"
expect "$out" "personnage quitté"

# The kill pays the killer and leaves its loot on the ground for it; the pet follows and
# takes it.
out="$(cat "$dir/fighter.out")"
expect "$out" "tué : Monster_"
expect "$out" "expérience gagnée : "
expect "$out" "butin au sol : "
expect "$out" "familier : Pet_"
expect "$out" "ramassé par le familier : "

# The boar: 30 % of its summoner's vitality on top of its own, then gone with its summoner.
out="$(cat "$dir/summoner.out")"
boar="$(grep -o '^invocation : Monster_[0-9]*' <<<"$out" | head -1 | cut -d' ' -f3)"
[ -n "$boar" ] || { show; fail "pas d'invocation"; }
grep -qE "^invocation : $boar .* part=30 %" <<<"$out" || { show; fail "la part de l'invocation"; }
expect "$out" "personnage quitté"
out="$(cat "$dir/witness.out")"
if ! grep -qF "invocation tombée : $boar" <<<"$out"; then
  expect "$out" "invocation partie : $boar"
fi
! grep -q "ERREUR" "$log" || fail "le serveur a noté une erreur"
stop_server || fail "arrêt non propre"
echo "route des monstres : OK"
