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
source "$here/hud_road_lib.sh"
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }

start_xvfb || fail "Xvfb n'a pas démarré"
start_server --dev-mail || fail "le serveur n'a pas démarré"
new_character Aude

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
