#!/usr/bin/env bash
# The minimap of the real client in its own Xvfb, against the real dedicated server: a new
# character enters its zone, the minimap shows the zone's picture top right, and the M key
# hides it and shows it again. Screenshots of each step are kept in $VELMORA_SHOTS
# (default: test-screenshots/minimap beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/minimap}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
client_pid=""
xvfb_pid=""
finish() {
  if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  cleanup
}
trap finish EXIT
fail() {
  echo "ÉCHEC : $*"
  echo "--- journal du client"; tail -40 "$client_log" 2>/dev/null || true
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
# wait_change AREA BEFORE [SECONDS]: until the digest of AREA differs from BEFORE; prints it.
wait_change() {
  local now limit=$(( ${3:-5} * 10 ))
  for _ in $(seq "$limit"); do
    now=$(drive digest $1)
    [ "$now" != "$2" ] && { echo "$now"; return 0; }
    sleep 0.1
  done
  echo "$now"
  return 1
}

start_server --dev-mail || fail "le serveur n'a pas démarré"
mkdir -p "$dir/client"
printf '[language]\ncode="fr"\n' > "$dir/client/language.cfg"
"$server_bin" --user-dir="$dir/client" --server="ws://127.0.0.1:$port" >"$client_log" 2>&1 &
client_pid=$!
wait_log "[ACCUEIL] Connecté — identifie-toi ci-dessous." || fail "formulaire de connexion absent"
sleep 0.3
drive click 120 92; drive type Alice
drive click 304 92; drive type secret1
drive click 560 92
wait_log "[ACCUEIL] Entre ton adresse email" || fail "la boîte d'inscription ne s'ouvre pas"
drive type alice@example.com; drive key Return
codes="$dir/dev_mail_codes.txt"
for _ in $(seq 100); do grep -q "^alice@example.com " "$codes" 2>/dev/null && break; sleep 0.1; done
code=$(awk '$1 == "alice@example.com" { c = $2 } END { print c }' "$codes" 2>/dev/null)
[ -n "$code" ] || fail "pas de code envoyé"
drive type "$code"; drive key Return
wait_log "[ACCUEIL] Connecté — choisis un personnage." || fail "inscription non aboutie"
sleep 0.5
drive click 1030 110; drive type Aude
drive click 750 614
wait_log "[ZONE] écran retiré" 60 || fail "la zone n'est pas arrivée"

# The minimap: top right, 16 px from the right edge, its top at 68 px.
map_area="1100 72 150 60"
sleep 1.5
shot 01_zone_avec_minimap
shown=$(drive digest $map_area)
[ "$(drive colours $map_area)" -gt 3 ] || fail "pas de mini-carte en haut à droite"

drive key m
hidden=$(wait_change "$map_area" "$shown") || fail "M ne cache pas la mini-carte"
shot 02_minimap_cachee
drive key m
wait_change "$map_area" "$hidden" >/dev/null || fail "M ne remontre pas la mini-carte"
shot 03_minimap_revenue

echo "mini-carte : OK (captures dans $shots)"
