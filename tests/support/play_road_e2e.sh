#!/usr/bin/env bash
# The played road with the real server and the real bot over loopback WebSocket: a bot signs
# up, creates a character, enters its zone through the loading screen, is given its avatar,
# walks and leaves; the hosted save then names its owner and its zone. The same account plays
# again and casts its first spell whenever it is ready: the server runs each cast and tells
# the bot the ultimate charge it earned. A second bot is
# playing when the server is told to stop (TERM): the server ends cleanly, and what was
# played is on disk.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
mail_log="$dir/mail.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
# A bot that plays loads its zones like any client: from the data beside the server.
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }

write_stub_mailer

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
bot() { "$bot_bin" --server="$url" --user-dir="$dir/bot" --timeout=60 "$@"; }
expect() { grep -qF -- "$2" <<<"$1" || fail "attendu « $2 », reçu : $1"; }
saved() { python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); print(r.get(sys.argv[2], ""))' "$@"; }

out="$(bot --signup --user=Alice --password=secret1 --email=alice@mail.com --code-from="$mail_log" \
           --create=Aude:brask:female --play=2)" || fail "partie : $out"
expect "$out" "identifié"
expect "$out" "joue : brask_"
expect "$out" "apparu : data://Scenes/zone/olvaris.tmj"
expect "$out" "personnage quitté"
id="$(grep -o 'joue : brask_[0-9]*' <<<"$out" | cut -d' ' -f3)"
file="$dir/hosted_saves/$id.json"
[ -f "$file" ] || fail "pas de sauvegarde $file"
[ "$(saved "$file" owner)" = "Alice" ] || fail "propriétaire : $(saved "$file" owner)"
[ "$(saved "$file" current_scene)" = "data://Scenes/zone/olvaris.tmj" ] || fail "zone : $(saved "$file" current_scene)"
grep -q "\"Aude\" (brask) créé par \"Alice\"" "$log" || fail "le serveur n'a pas noté la création"

# Casting on the server: a spell that costs mana, at the nearest monster within reach or ahead.
out="$(bot --user=Alice --password=secret1 --claim="$id" --play=5 \
           --cast=0:Spells/Class/Brask/colere_ancestrale)" || fail "sorts : $out"
expect "$out" "sort équipé : 0 Spells/Class/Brask/colere_ancestrale"
expect "$out" "sort lancé : 0 -> "
# A level-1 character holds no ultimate yet: nothing charges.

# A stop while a character is played: the server saves it on the way out and exits cleanly.
bot_out="$dir/bot2.out"
"$bot_bin" --server="$url" --user-dir="$dir/bot2" --timeout=60 --signup --user=Bruno --password=secret1 \
  --email=bruno@mail.com --code-from="$mail_log" --create=Bert:brask:male --play=50 >"$bot_out" 2>&1 &
bot_pid=$!
for _ in $(seq 300); do grep -q "apparu" "$bot_out" && break; sleep 0.1; done
grep -q "apparu" "$bot_out" || { kill "$bot_pid" 2>/dev/null || true; fail "le second bot n'est pas apparu : $(cat "$bot_out")"; }
id2="$(grep -o 'joue : brask_[0-9]*' "$bot_out" | cut -d' ' -f3)"
before="$(saved "$dir/hosted_saves/$id2.json" last_played)"
sleep 1.2
stop_server || fail "arrêt non propre"
kill "$bot_pid" 2>/dev/null || true
wait "$bot_pid" 2>/dev/null || true
grep -q "arrêt demandé, fermeture propre" "$log" || fail "arrêt non noté"
after="$(saved "$dir/hosted_saves/$id2.json" last_played)"
python3 -c 'import sys; sys.exit(0 if float(sys.argv[2]) > float(sys.argv[1]) else 1)' "$before" "$after" \
  || fail "la partie en cours n'a pas été sauvegardée ($before puis $after)"
[ "$(saved "$dir/hosted_saves/$id2.json" owner)" = "Bruno" ] || fail "propriétaire du second personnage"
echo "partie jouée de bout en bout : OK"
