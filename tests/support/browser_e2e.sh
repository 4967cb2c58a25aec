#!/usr/bin/env bash
# The browser build against the shipped server: headless Chromium loads the page served on
# loopback, the first screen is not one colour within 10 s, the server logs the page's
# WebSocket connection, and a file of the user folder survives a reload. Skips (exit 77) with a message when Chromium, Node, puppeteer-core
# or the browser build is missing. Usage: browser_e2e.sh SERVER_BINARY BUILD_WEB_DIR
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

start_server || fail "le serveur n'a pas démarré"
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
VELMORA_NPM_DIR="$npm_dir" node "$(dirname "${BASH_SOURCE[0]}")/browser_e2e.mjs" "$url" "$shot" "$(command -v chromium)" \
  >"$dir/page.log" 2>&1 || { cat "$dir/page.log"; fail "la page n'a pas montré son premier écran"; }
grep -E "premier écran|dossier utilisateur" "$dir/page.log"
grep -qE "Serveur dédié : pair [0-9]+ \(127\.0\.0\.1[^)]*\) connecté\." "$log" ||
  { cat "$dir/page.log"; fail "la WebSocket de la page n'a pas atteint le serveur"; }
echo "navigateur : premier écran, connexion au serveur et dossier utilisateur gardé"
