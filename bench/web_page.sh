#!/usr/bin/env bash
# The browser build's figures: download sizes (gzip -9, as a server would send them), then
# the page's time to its first screen and frame rate in headless Chromium (bench/web_page.mjs).
# Usage: bench/web_page.sh [BUILD_WEB_DIR]   (after scripts/build --web and web/install-test-deps)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web_dir="${1:-$root/build-web}"
for f in velmora.wasm velmora.data velmora.js velmora.html; do
  printf '%-14s %9d octets, %9d compressés\n' "$f" "$(stat -c %s "$web_dir/$f")" "$(gzip -9 -c "$web_dir/$f" | wc -c)"
done
port=$(( 20000 + RANDOM % 40000 ))
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web_dir" >/dev/null 2>&1 &
http_pid=$!
trap 'kill "$http_pid" 2>/dev/null || true' EXIT
sleep 1
VELMORA_NPM_DIR="${VELMORA_NPM_DIR:-${VELMORA_WEB_CACHE:-$HOME/.cache/velmora-web}/npm/node_modules}" \
  node "$root/bench/web_page.mjs" "http://127.0.0.1:$port/velmora.html?server=ws://127.0.0.1:9" 3
