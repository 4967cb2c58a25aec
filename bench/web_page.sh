#!/usr/bin/env bash
# The browser build's figures: download sizes (gzip -9, as a server would send them), then
# the page's time to its first screen and frame rate in headless Chromium (bench/web_page.mjs),
# and the renderer benchmark's scene (2,000 sprites, 200 labels) drawn in the page beside the
# desktop benchmark's figure of the same run (bench_render of DESKTOP_BUILD_DIR, under a
# display of its own when none is set).
# Usage: bench/web_page.sh [BUILD_WEB_DIR [DESKTOP_BUILD_DIR]]
#   (after scripts/build --web and web/install-test-deps; DESKTOP_BUILD_DIR: the first of
#   build, build-asan that is configured, where bench_render is built if missing)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web_dir="${1:-$root/build-web}"
desktop_dir="${2:-}"
if [ -z "$desktop_dir" ]; then
  for d in build build-asan; do
    if [ -f "$root/$d/CMakeCache.txt" ]; then desktop_dir="$root/$d" && break; fi
  done
fi
for f in velmora.wasm velmora.data velmora.js velmora.html; do
  printf '%-14s %9d octets, %9d compressés\n' "$f" "$(stat -c %s "$web_dir/$f")" "$(gzip -9 -c "$web_dir/$f" | wc -c)"
done
total=0
for f in velmora.wasm velmora.data velmora.js velmora.html; do total=$(( total + $(gzip -9 -c "$web_dir/$f" | wc -c) )); done
printf '%-14s %9s        %9d compressés\n' "au total" "" "$total"

# Debian's Emscripten runs its JavaScript tools with Debian's node modules.
NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs" cmake --build "$web_dir" --target velmora_render_bench >&2

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
port=$(( 20000 + RANDOM % 40000 ))
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web_dir" >/dev/null 2>&1 &
pids+=($!)
sleep 1
VELMORA_NPM_DIR="${VELMORA_NPM_DIR:-${VELMORA_WEB_CACHE:-$HOME/.cache/velmora-web}/npm/node_modules}" \
  node "$root/bench/web_page.mjs" "http://127.0.0.1:$port/velmora.html?server=ws://127.0.0.1:9" 3 \
  "http://127.0.0.1:$port/velmora_render_bench.html"

if [ -z "$desktop_dir" ]; then
  echo "scène du banc de rendu sur le bureau : pas de construction de bureau"
  exit 0
fi
cmake --build "$desktop_dir" --target bench_render >&2
if [ -z "${DISPLAY:-}" ]; then
  display=$(( 300 + RANDOM % 500 ))
  Xvfb ":$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$display"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
fi
# The rate is the table's column that ends in "/s".
fps=$(SDL_AUDIODRIVER=dummy "$desktop_dir/bench/bench_render" --benchmark_min_time=3 2>/dev/null |
  awk '/^BM_/ { for (i = 1; i <= NF; ++i) if ($i ~ /\/s$/) { sub(/\/s$/, "", $i); print $i; exit } }')
echo "scène du banc de rendu sur le bureau : ${fps:-?} images par seconde ($(basename "$desktop_dir"), rendu logiciel)"
