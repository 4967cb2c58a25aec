#!/usr/bin/env bash
# The chat panel of the real client in a real X server (its own Xvfb), against the real
# dedicated server: Aude plays in her zone; Bert, a bot in the same zone, shows a ring of his
# bag in a zone line. Aude's panel draws its tabs and the line with the ring's link; a click
# on the link opens the ring's card beside the log. Screenshots of each step are kept in
# $VELMORA_SHOTS (default: test-screenshots/chat beside the program).
set -euo pipefail
server_bin="$1"
bot_bin="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/chat}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
client_pid=""
bot_pid=""
xvfb_pid=""
finish() {
  for pid in "$client_pid" "$bot_pid" "$xvfb_pid"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  done
  cleanup
}
trap finish EXIT
fail() {
  echo "ÉCHEC : $*"
  echo "--- journal du client"; tail -40 "$client_log" 2>/dev/null || true
  echo "--- bot"; cat "$dir/bert.out" 2>/dev/null || true
  echo "--- journal du serveur"; tail -20 "$log"
  exit 1
}
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }

start_xvfb || fail "Xvfb n'a pas démarré"
drive() { python3 "$here/xdrive.py" "$@"; }
wait_log() {
  local limit=$(( ${2:-20} * 10 ))
  for _ in $(seq "$limit"); do grep -qF -- "$1" "$client_log" && return 0; sleep 0.1; done
  return 1
}
shot() { drive shot "$shots/$1.png" >/dev/null; }
# find RRGGBB X Y W H: the middle and the number of the rectangle's pixels of about that colour.
find() {
  python3 - "$here" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import xdrive
want = bytes.fromhex(sys.argv[2])
x, y, w, h = map(int, sys.argv[3:7])
_, _, rows = xdrive.screen_pixels()
hits = [(px, py) for py in range(y, y + h) for px in range(x, x + w)
        if all(abs(rows[py][px * 3 + i] - want[i]) <= 3 for i in range(3))]
n = len(hits)
print(sum(p[0] for p in hits) // max(n, 1), sum(p[1] for p in hits) // max(n, 1), n)
PY
}

# Bert, made first, carries a ruby ring (set in his save while the server is down).
start_server --dev-mail || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
codes="$dir/dev_mail_codes.txt"
"$bot_bin" --server="$url" --user-dir="$dir/bot" --timeout=60 --signup --user=Bruno --password=secret1 \
  --email=bruno@mail.com --code-from="$codes" --create=Bert:brask:male --leave >"$dir/bert.0" 2>&1 \
  || fail "création de Bert : $(cat "$dir/bert.0")"
bert="$(grep -o 'joue : brask_[0-9]*' "$dir/bert.0" | cut -d' ' -f3)"
stop_server || fail "arrêt non propre"
python3 - "$dir/hosted_saves/$bert.json" <<'PY'
import json, sys
record = json.load(open(sys.argv[1]))
record["inventory_items"] = [{"template_path": "Items/anneau_rubis", "quantity": 1, "uid": 3}]
json.dump(record, open(sys.argv[1], "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"

# Aude signs up in the real client and enters her zone.
mkdir -p "$dir/client"
printf '[language]\ncode="fr"\n' > "$dir/client/language.cfg"
"$server_bin" --user-dir="$dir/client" --server="$url" >>"$client_log" 2>&1 &
client_pid=$!
wait_log "[ACCUEIL] Connecté — identifie-toi ci-dessous." || fail "formulaire de connexion absent"
sleep 0.3
drive click 120 92; drive type Alice
drive click 304 92; drive type secret1
drive click 560 92
wait_log "[ACCUEIL] Entre ton adresse email" || fail "la boîte d'inscription ne s'ouvre pas"
drive type alice@example.com; drive key Return
for _ in $(seq 100); do grep -q "^alice@example.com " "$codes" 2>/dev/null && break; sleep 0.1; done
code=$(awk '$1 == "alice@example.com" { c = $2 } END { print c }' "$codes" 2>/dev/null)
[ -n "$code" ] || fail "pas de code envoyé"
drive type "$code"; drive key Return
wait_log "[ACCUEIL] Connecté — choisis un personnage." || fail "inscription non aboutie"
sleep 0.5
drive click 1030 110; drive type Aude
drive click 750 614
wait_log "[ZONE] écran retiré" 60 || fail "la zone n'est pas arrivée"
wait_log "[HUD] Aude : vitalité " 10 || fail "le HUD ne s'est pas lié à l'avatar"
answer_welcome Aude

# Bert shows his ring in the zone.
"$bot_bin" --server="$url" --user-dir="$dir/bot" --timeout=90 --user=Bruno --password=secret1 --claim="$bert" \
  --play=80 --chat-after=2 --link=Items/anneau_rubis --say="Regarde {objet}" >"$dir/bert.out" 2>&1 &
bot_pid=$!
for _ in $(seq 600); do grep -q "chat zone Bert : Regarde" "$dir/bert.out" && break; sleep 0.1; done
grep -q "chat zone Bert : Regarde" "$dir/bert.out" || fail "la ligne de Bert n'est pas partie"
sleep 1.5
shot 01_onglets_et_lien

# The link: the pixels of the link colour in the panel's log; the card: parchment beside it.
panel="16 248 380 248"
card="404 248 280 180"
read -r link_x link_y link_n < <(find f2c75c $panel)
[ "${link_n:-0}" -gt 20 ] || fail "pas de lien d'objet dans le panneau ($link_n pixels)"
before="$(find ded1b3 $card | cut -d' ' -f3)"
drive click "$link_x" "$link_y"
sleep 1
shot 02_carte_objet
after="$(find ded1b3 $card | cut -d' ' -f3)"
[ "$after" -gt $(( before + 2000 )) ] || fail "la carte de l'objet ne s'ouvre pas ($before puis $after pixels)"
echo "panneau de chat à l'écran : OK"
