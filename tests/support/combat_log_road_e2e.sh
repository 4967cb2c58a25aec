#!/usr/bin/env bash
# The combat log and the account's paragon level on the real server with real bots. Alice's
# character has just reached level 100 with 40 experience points left over, and her account
# stands 10 points short of a paragon level (set in the files while the server is down).
# When the character enters play, the server moves its leftover experience to the account
# (once: the character is saved as seeded), which makes the paragon level: the new level is
# in accounts.json at once and reaches both of her connections, the one that plays and one
# that only logged in. Meanwhile she plays with "/dps 10" armed, walks up to a monster and
# casts at it: the damage meter adds up exactly the hits the server reported to her.
# (No kill pays a level-100 character: every monster stands more than 50 levels below.)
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
# wait_for FILE TEXT: up to 90 s for the line to show up.
wait_for() {
  for _ in $(seq 900); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  fail "$1 : « $2 » attendu, reçu : $(cat "$1")"
}

write_stub_mailer
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
"$bot_bin" --server="$url" --user-dir="$dir/bot-0" --timeout=90 --signup --user=Alice --password=secret1 \
  --email=alice@mail.com --code-from="$mail_log" --create=Ana:brask:female --leave >"$dir/ana.0" 2>&1 \
  || fail "création d'Ana : $(cat "$dir/ana.0")"
id="$(grep -o 'joue : brask_[0-9]*' "$dir/ana.0" | cut -d' ' -f3)"
stop_server || fail "arrêt non propre"

python3 - "$dir/hosted_saves/$id.json" "$dir/accounts.json" <<'PY'
import json, sys
save_path, accounts_path = sys.argv[1], sys.argv[2]
save = json.load(open(save_path))
save["level"] = 100
save["xp"] = 40
save["paragon_seeded"] = False
json.dump(save, open(save_path, "w"))
accounts = json.load(open(accounts_path))
# The cost of paragon level 2 -> 3 under the current curve, less ten points.
cost = round(4850000 * 1.002 ** 2)
accounts["Alice"]["paragon"] = {"level": 2, "xp": cost - 10, "v": 2}
json.dump(accounts, open(accounts_path, "w"))
PY

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
bots=()
"$bot_bin" --server="$url" --user-dir="$dir/bot-1" --timeout=120 --user=Alice --password=secret1 --stay=110 \
  >"$dir/watcher.out" 2>&1 &
bots+=($!)
wait_for "$dir/watcher.out" "identifié"
"$bot_bin" --server="$url" --user-dir="$dir/bot-2" --timeout=120 --user=Alice --password=secret1 --claim="$id" \
  --play=100 --dps=10 --approach --cast=0 >"$dir/ana.out" 2>&1 &
bots+=($!)

level_line="chat system  : Parangon 3 atteint : +1 point(s) de statistique à répartir"
wait_for "$dir/ana.out" "dps : Mesure du DPS sur 10 s : elle démarre à ton prochain coup."
wait_for "$dir/ana.out" "dps : DPS sur 10 s : "
wait_for "$dir/ana.out" "$level_line"
wait_for "$dir/watcher.out" "$level_line"
python3 - "$dir/accounts.json" "$dir/hosted_saves/$id.json" <<'PY' || fail "parangon : $(cat "$dir/accounts.json")"
import json, sys
paragon = json.load(open(sys.argv[1]))["Alice"]["paragon"]
seeded = json.load(open(sys.argv[2])).get("paragon_seeded")
sys.exit(0 if paragon == {"level": 3, "xp": 30, "v": 2} and seeded is True else 1)
PY

# The report counts the hits printed between its arming and its first line, and nothing else.
python3 - "$dir/ana.out" <<'PY' || fail "le compte du DPS : $(grep -E 'dps|dégâts' "$dir/ana.out")"
import re, sys
lines = open(sys.argv[1]).read().splitlines()
armed = next(i for i, l in enumerate(lines) if l.startswith("dps : Mesure du DPS"))
report = next(i for i, l in enumerate(lines) if l.startswith("dps : DPS sur"))
hits = [int(m.group(1)) for l in lines[armed:report] if (m := re.match(r"dégâts infligés : (\d+) ", l))]
group = lambda n: f"{n:,}".replace(",", " ")
total = sum(hits)
assert hits, "no hit measured"
rate = int(total / 10 + 0.5)
assert lines[report] == f"dps : DPS sur 10 s : {group(rate)} dégâts/s", lines[report]
totals = lines[report + 1]
assert totals.startswith(f"dps : Total {group(total)} dégâts en {len(hits)} coups, "), totals
assert totals.endswith(f", plus gros coup {group(max(hits))}"), totals
PY
kill -TERM "${bots[@]}" 2>/dev/null || true
wait "${bots[@]}" 2>/dev/null || true
stop_server || fail "arrêt non propre"
echo "journal de combat et parangon de bout en bout : OK"
