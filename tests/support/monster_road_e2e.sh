#!/usr/bin/env bash
# The monster road with the real server and the real bot over loopback WebSocket: a guest's
# new character arrives in the start zone, whose spawners fill once a player is there; the
# bot is shown the zone's monsters, walks up to the nearest pack and is chased by one of them
# (it then walks back to where it arrived, which a loaded machine may cut short); the server
# logs no error on the way.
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

start_server || fail "le serveur n'a pas démarré"
out="$("$bot_bin" --server="ws://127.0.0.1:$port" --user-dir="$dir/bot" --timeout=120 --guest \
         --create=Chasseur:brask:male --play=40 --hunt)" || fail "partie : $out"
expect "$out" "apparu : data://Scenes/zone/olvaris.tmj"
expect "$out" "monstres en vue : "
expect "$out" "approche : Monster_"
expect "$out" "poursuivi par : Monster_"
expect "$out" "personnage quitté"
! grep -q "ERREUR" "$log" || fail "le serveur a noté une erreur"
stop_server || fail "arrêt non propre"
echo "route des monstres : OK"
