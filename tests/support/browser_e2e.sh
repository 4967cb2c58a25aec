#!/usr/bin/env bash
# The browser build against the shipped server, played in headless Chromium from the page
# served on loopback (tests/support/browser_e2e.mjs drives it): the first screen within 10 s,
# a sign-up through the development mailer, a character created and its zone entered, a
# click that walks the avatar, a guest resumed after a reload, the light mode's frame cap
# and the memory line. Here the server's side: the page's WebSocket reached it, the
# character's hosted save holds the point the click walked to once the page left, and the
# guest was created once and logged in again with its token. Skips (exit 77) with a message
# when Chromium, Node, puppeteer-core or the browser build is missing.
# Usage: browser_e2e.sh SERVER_BINARY BUILD_WEB_DIR
set -euo pipefail
server_bin="$1"
web_dir="$2"
npm_dir="${VELMORA_NPM_DIR:-${VELMORA_WEB_CACHE:-$HOME/.cache/velmora-web}/npm/node_modules}"
skip() { echo "IGNORÉ : $*"; exit 77; }
command -v chromium >/dev/null 2>&1 || skip "chromium absent (apt-get install chromium)"
command -v node >/dev/null 2>&1 || skip "node absent"
[ -d "$npm_dir/puppeteer-core" ] || skip "puppeteer-core absent ($npm_dir)"
[ -f "$web_dir/velmora.html" ] || skip "construction navigateur absente (scripts/build --web)"

dir="$(mktemp -d)"
log="$dir/server.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
http_pid=""
trap 'if [ -n "$http_pid" ]; then kill "$http_pid" 2>/dev/null || true; fi; cleanup' EXIT
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }

start_server --dev-mail || fail "le serveur n'a pas démarré"
for attempt in 1 2 3 4 5; do
  http_port=$(( 20000 + RANDOM % 40000 ))
  python3 -m http.server "$http_port" --bind 127.0.0.1 --directory "$web_dir" >"$dir/http.log" 2>&1 &
  http_pid=$!
  for _ in $(seq 50); do
    grep -q "Serving HTTP" "$dir/http.log" && break
    kill -0 "$http_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "Serving HTTP" "$dir/http.log" && break
  http_pid=""
done
[ -n "$http_pid" ] || fail "le serveur de la page n'a pas démarré"

url="http://127.0.0.1:$http_port/velmora.html?server=ws://127.0.0.1:$port"
shot="${VELMORA_BROWSER_SHOT:-$dir/first_screen.png}"
page_log="$dir/page.log"
VELMORA_NPM_DIR="$npm_dir" node "$(dirname "${BASH_SOURCE[0]}")/browser_e2e.mjs" "$url" "$dir/dev_mail_codes.txt" \
  "$shot" "$(command -v chromium)" >"$page_log" 2>&1 || { cat "$page_log"; fail "la partie dans la page a échoué"; }
grep -vF "[page]" "$page_log"
grep -qE "Serveur dédié : pair [0-9]+ \(127\.0\.0\.1[^)]*\) connecté\." "$log" ||
  { cat "$page_log"; fail "la WebSocket de la page n'a pas atteint le serveur"; }

# The walk: once the page left, the hosted save holds a point about the click's offset
# away from where the avatar entered the zone (the view is not zoomed).
alice_peer=$(sed -n 's/.*compte "Alice" créé par le pair \([0-9]*\).*/\1/p' "$log" | head -1)
[ -n "$alice_peer" ] || fail "le compte d'Alice n'a pas été créé"
# The page connects once: its start screen's connection is the one that signs up.
first_peer=$(sed -n 's/.*Serveur dédié : pair \([0-9]*\) (127\.0\.0\.1.*connecté\..*/\1/p' "$log" | head -1)
[ "$first_peer" = "$alice_peer" ] || fail "la page s'est connectée deux fois (pair $first_peer puis $alice_peer)"
grep -q "\"Aude\" (brask) créé par \"Alice\"" "$log" || fail "le serveur n'a pas noté la création"
for _ in $(seq 100); do grep -q "pair $alice_peer déconnecté" "$log" && break; sleep 0.1; done
grep -q "pair $alice_peer déconnecté" "$log" || fail "la page fermée n'a pas quitté le serveur"
save=$(grep -l '"character_name": *"Aude"' "$dir"/hosted_saves/*.json | head -1 || true)
[ -n "$save" ] || fail "pas de sauvegarde hébergée pour Aude"
read -r dx dy < <(sed -n 's/^clic de marche : //p' "$page_log")
walked() {
  python3 - "$save" "$dx" "$dy" <<'PY'
import json, math, sys
record = json.load(open(sys.argv[1]))
dx, dy = float(sys.argv[2]), float(sys.argv[3])
start, end = record.get("respawn_position"), record.get("position")
if not start or not end:
    print("pas encore de position")
    sys.exit(1)
miss = math.hypot(end["x"] - start["x"] - dx, end["y"] - start["y"] - dy)
print(f"marche : de ({start['x']:.0f}, {start['y']:.0f}) à ({end['x']:.0f}, {end['y']:.0f}), "
      f"clic à ({dx:+.0f}, {dy:+.0f}) de l'avatar, écart {miss:.0f}")
sys.exit(0 if record["current_scene"].endswith("olvaris.tmj") and miss < 48 else 1)
PY
}
# The save on leaving is written in the background: a moment for it to land.
for _ in $(seq 50); do walked >"$dir/walk.txt" && break; sleep 0.1; done
cat "$dir/walk.txt"
walked >/dev/null || fail "l'avatar n'a pas marché jusqu'au clic"

# The guest: created once, then logged in again from the token the page kept.
guest=$(sed -n 's/^invité : //p' "$page_log")
[ -n "$guest" ] || fail "pas d'invité"
[ "$(grep -cF "compte invité \"$guest\" créé" "$log")" -eq 1 ] || fail "l'invité $guest n'a pas été créé une seule fois"
# Its creation logs it in once; the reload's login is the second.
[ "$(grep -cF "identifié en tant que \"$guest\" (invité)" "$log")" -eq 2 ] || fail "l'invité $guest n'a pas été repris"
echo "navigateur : inscription, création, marche, invité repris, mode allégé et ligne mémoire"
