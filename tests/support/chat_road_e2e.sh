#!/usr/bin/env bash
# Chat on the real server with four real bots over loopback WebSocket: Ana and Bea play in
# one zone; Cyd and Dan each hand a key to the same dungeon's gatekeeper and enter their own
# instance of that dungeon (keys p<peer>). A zone line of Ana reaches Ana and Bea only; the
# zone lines of Cyd and Dan stay in their own instance; Ana's whisper and Cyd's global line
# cross zones; once Bea ignores Cyd, his lines no longer reach her. The public lines reach the
# chat export, the whisper does not; the ignore list is saved; the instances are cleaned when
# their players leave.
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
# wait_for FILE TEXT: up to 90 s for the line to show up.
wait_for() {
  for _ in $(seq 900); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  fail "$1 : « $2 » attendu, reçu : $(cat "$1")"
}

write_stub_mailer
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
bot() { local who="$1"; shift; "$bot_bin" --server="$url" --user-dir="$dir/bot-$who" --timeout=120 "$@"; }

# The four characters are made first, each by its own account.
declare -A id
for who in Alice:Ana Beatrice:Bea Carla:Cyd Daniel:Dan; do
  user="${who%%:*}" name="${who#*:}"
  bot "$name" --signup --user="$user" --password=secret1 --email="$user@mail.com" --code-from="$mail_log" \
    --create="$name:brask:female" --leave >"$dir/$name.0" 2>&1 || fail "création de $name : $(cat "$dir/$name.0")"
  id[$name]="$(grep -o 'joue : brask_[0-9]*' "$dir/$name.0" | cut -d' ' -f3)"
done
stop_server || fail "arrêt non propre"

# Cyd and Dan stand on the island of the dungeon's gatekeeper, a key of it in the bag.
for name in Cyd Dan; do
  python3 - "$dir/hosted_saves/${id[$name]}.json" <<'PY'
import json, sys
record = json.load(open(sys.argv[1]))
record["current_scene"] = "data://Scenes/zone/ile_zelunga.tmj"
record["inventory_items"] = [{"template_path": "Items/cles/cle_canopee_zumbar", "quantity": 1, "uid": 5}]
json.dump(record, open(sys.argv[1], "w"))
PY
done

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
go="$dir/go"
bots=()
play() {
  local user="$1" name="$2"; shift 2
  # The bot itself, not a shell around it, gets the signal that ends its game.
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$name" --timeout=120 --user="$user" --password=secret1 \
    --claim="${id[$name]}" --play=100 "$@" >"$dir/$name.out" 2>&1 &
  bots+=($!)
}
play Alice Ana --chat-when="$go" --say="bonjour la zone" --whisper="cyd:psst Cyd"
play Beatrice Bea --chat-after=2 --ignore=Cyd
play Carla Cyd --use-key=Orsinel_canopee_zumbar --chat-when="$go" --say="ici Cyd" --global="salut tout le monde"
play Daniel Dan --use-key=Orsinel_canopee_zumbar --chat-when="$go" --say="ici Dan"

wait_for "$dir/Ana.out" "apparu : data://Scenes/zone/olvaris.tmj"
wait_for "$dir/Bea.out" "chat system  : Tu ignores désormais Cyd"
wait_for "$dir/Cyd.out" "entré : data://Scenes/zone/canopee_zumbar.tmj:p"
wait_for "$dir/Dan.out" "entré : data://Scenes/zone/canopee_zumbar.tmj:p"
touch "$go"

# Each line reaches its own sender once it went out; the others are then on their way.
wait_for "$dir/Ana.out" "chat zone Ana : bonjour la zone"
wait_for "$dir/Cyd.out" "chat zone Cyd : ici Cyd"
wait_for "$dir/Dan.out" "chat zone Dan : ici Dan"
wait_for "$dir/Ana.out" "chat global Cyd : salut tout le monde"
wait_for "$dir/Cyd.out" "chat whisper_in Ana : psst Cyd"
wait_for "$dir/Bea.out" "chat zone Ana : bonjour la zone"
sleep 2

# Two instances of one dungeon, one for each.
cyd_zone="$(grep -o 'entré : .*' "$dir/Cyd.out" | cut -d' ' -f3)"
dan_zone="$(grep -o 'entré : .*' "$dir/Dan.out" | cut -d' ' -f3)"
[ "$cyd_zone" != "$dan_zone" ] || fail "Cyd et Dan dans la même instance : $cyd_zone"
grep -qF "[DUNGEON] instance $cyd_zone créée" "$log" || fail "instance de Cyd non créée"
grep -qF "[DUNGEON] instance $dan_zone créée" "$log" || fail "instance de Dan non créée"
# Zone lines: the olvaris line stays in olvaris, each instance's line in its instance.
for other in Cyd Dan; do refute "$dir/$other.out" "bonjour la zone"; done
refute "$dir/Cyd.out" "ici Dan"
refute "$dir/Dan.out" "ici Cyd"
for other in Ana Bea; do refute "$dir/$other.out" "ici Cyd"; refute "$dir/$other.out" "ici Dan"; done
# The whisper is told to its sender, named as spelled on the avatar.
expect "$dir/Ana.out" "chat whisper_out Cyd : psst Cyd"
# The global line crosses zones, but not to the player who ignores its sender.
expect "$dir/Dan.out" "chat global Cyd : salut tout le monde"
refute "$dir/Bea.out" "salut tout le monde"
# The players quit: each instance is left empty, and cleaned.
kill -TERM "${bots[@]}" 2>/dev/null || true
wait "${bots[@]}" 2>/dev/null || true
wait_for "$log" "[DUNGEON] instance $cyd_zone nettoyée"
wait_for "$log" "[DUNGEON] instance $dan_zone nettoyée"
stop_server || fail "arrêt non propre"
# The key was spent, and the spent key saved.
python3 - "$dir/hosted_saves/${id[Cyd]}.json" <<'PY' || fail "la clé de Cyd est restée dans son sac"
import json, sys
bag = json.load(open(sys.argv[1])).get("inventory_items", [])
sys.exit(0 if not any(i.get("template_path") == "Items/cles/cle_canopee_zumbar" for i in bag) else 1)
PY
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
wanted = [("zone", "Ana", "bonjour la zone"), ("zone", "Cyd", "ici Cyd"), ("global", "Cyd", "salut tout le monde")]
sys.exit(0 if all(w in lines for w in wanted) and not any("psst" in t for _, _, t in lines) else 1)
PY
echo "chat de bout en bout : OK"
