#!/usr/bin/env bash
# Chat on the real server with three real bots over loopback WebSocket: Ana and Bea play in
# one zone, Cyd in another. A zone line of Ana reaches Ana and Bea only; her whisper and
# Cyd's global line cross zones; once Bea ignores Cyd, his lines no longer reach her. The
# public lines reach the chat export, the whisper does not; the ignore list is saved.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
mail_log="$dir/mail.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }
expect() { grep -qF -- "$2" "$1" || fail "$1 : attendu « $2 », reçu : $(cat "$1")"; }
refute() { if grep -qF -- "$2" "$1"; then fail "$1 : « $2 » ne devait pas arriver"; fi; }

cat > "$dir/stub_mail.py" <<PY
import sys
with open("$mail_log", "a") as f:
    f.write(" ".join(sys.argv[1:]) + "\n")
PY
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
bot() { local who="$1"; shift; "$bot_bin" --server="$url" --user-dir="$dir/bot-$who" --timeout=90 "$@"; }

# Cyd's character is made first, then moved to another zone while nobody plays it.
bot cyd --signup --user=Carla --password=secret1 --email=carla@mail.com --code-from="$mail_log" \
  --create=Cyd:brask:male --leave >"$dir/cyd0.out" 2>&1 || fail "création de Cyd : $(cat "$dir/cyd0.out")"
cyd_id="$(grep -o 'joue : brask_[0-9]*' "$dir/cyd0.out" | cut -d' ' -f3)"
save="$dir/hosted_saves/$cyd_id.json"
for _ in $(seq 50); do [ -f "$save" ] && break; sleep 0.1; done
python3 - "$save" <<'PY'
import json, sys
record = json.load(open(sys.argv[1]))
record["current_scene"] = "data://Scenes/zone/Zone_Morbel.tmj"
json.dump(record, open(sys.argv[1], "w"))
PY

# Bea ignores Cyd early; Ana speaks in her zone and whispers to Cyd; Cyd speaks last, in
# his zone and to everyone.
bot ana --signup --user=Alice --password=secret1 --email=alice@mail.com --code-from="$mail_log" \
  --create=Ana:brask:female --play=16 --chat-after=5 --say="bonjour la zone" --whisper="cyd:psst Cyd" \
  >"$dir/ana.out" 2>&1 &
ana_pid=$!
bot bea --signup --user=Beatrice --password=secret1 --email=bea@mail.com --code-from="$mail_log" \
  --create=Bea:brask:female --play=16 --chat-after=3 --ignore=Cyd >"$dir/bea.out" 2>&1 &
bea_pid=$!
bot cyd --user=Carla --password=secret1 --claim="$cyd_id" --play=16 --chat-after=8 \
  --say="ici Morbel" --global="salut tout le monde" >"$dir/cyd.out" 2>&1 &
cyd_pid=$!
wait "$ana_pid" || fail "Ana : $(cat "$dir/ana.out")"
wait "$bea_pid" || fail "Bea : $(cat "$dir/bea.out")"
wait "$cyd_pid" || fail "Cyd : $(cat "$dir/cyd.out")"

expect "$dir/ana.out" "apparu : data://Scenes/zone/olvaris.tmj"
expect "$dir/bea.out" "apparu : data://Scenes/zone/olvaris.tmj"
expect "$dir/cyd.out" "apparu : data://Scenes/zone/Zone_Morbel.tmj"
# The zone line: Ana and Bea, never Cyd.
expect "$dir/ana.out" "chat zone Ana : bonjour la zone"
expect "$dir/bea.out" "chat zone Ana : bonjour la zone"
refute "$dir/cyd.out" "bonjour la zone"
refute "$dir/ana.out" "ici Morbel"
expect "$dir/cyd.out" "chat zone Cyd : ici Morbel"
# The whisper crosses zones, named as spelled on the avatar.
expect "$dir/cyd.out" "chat whisper_in Ana : psst Cyd"
expect "$dir/ana.out" "chat whisper_out Cyd : psst Cyd"
# The global line crosses zones, but not to the player who ignores its sender.
expect "$dir/bea.out" "chat system  : Tu ignores désormais Cyd"
expect "$dir/ana.out" "chat global Cyd : salut tout le monde"
refute "$dir/bea.out" "salut tout le monde"
stop_server || fail "arrêt non propre"
# The ignore list went to the accounts file.
python3 - "$dir/accounts.json" <<'PY' || fail "liste d'ignorés absente de accounts.json"
import json, sys
accounts = json.load(open(sys.argv[1]))
ignored = accounts["Beatrice"].get("ignored", [])
sys.exit(0 if any(e.get("account") == "Carla" for e in ignored) else 1)
PY
python3 - "$dir/server_chat.json" <<'PY' || fail "export du chat : $(cat "$dir/server_chat.json" 2>/dev/null)"
import json, sys
lines = [(m["channel"], m["sender"], m["text"]) for m in json.load(open(sys.argv[1]))["messages"]]
wanted = [("zone", "Ana", "bonjour la zone"), ("zone", "Cyd", "ici Morbel"), ("global", "Cyd", "salut tout le monde")]
sys.exit(0 if all(w in lines for w in wanted) and not any("psst" in t for _, _, t in lines) else 1)
PY
echo "chat de bout en bout : OK"
