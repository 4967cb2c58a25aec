#!/usr/bin/env bash
# The boss bar of the real client in its own Xvfb, against the real dedicated server: Aude
# watches from Pimmora's arrival point while Tor, a level 100 bot, walks up to the zone's boss
# (Grulkette) and holds it in a fight. Her HUD shows the engaged boss's bar; she walks away
# by clicks until it goes, then back until it comes again. The journal gives her distance to
# the boss at each change: the bar is there up to 1,200 px and gone beyond, and it changes
# within a few frames' walk of that distance. Only the zone's data differs from the packaged
# one (a copy in the test's folder): the boss stands alone, comes a second after a player
# arrives instead of four to seven minutes, and waits a little further from the arrival point
# so the walk away stays in the open. Screenshots of each step are kept in $VELMORA_SHOTS
# (default: test-screenshots/hud_boss beside the program).
set -euo pipefail
server_bin="$1"
bot_bin="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/hud_boss}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
source "$here/hud_road_lib.sh"
bot_pid=""
finish() {
  if [ -n "$bot_pid" ]; then kill "$bot_pid" 2>/dev/null || true; wait "$bot_pid" 2>/dev/null || true; fi
  hud_road_finish
}
trap finish EXIT
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }

cp -rL "${VELMORA_DATA_DIR:-$(dirname "$server_bin")/data}" "$dir/data"
export VELMORA_DATA_DIR="$dir/data"
python3 - "$dir/data/Scenes/zone/Pimmora.tmj" <<'PY' || fail "carte de Pimmora illisible"
import json, sys
path = sys.argv[1]
zone = json.load(open(path))
for layer in zone["layers"]:
    if layer["name"] != "Monstres":
        continue
    layer["objects"] = [o for o in layer["objects"]
                        if any(p["name"] == "monster_pool" and "grulkette" in json.dumps(p["value"])
                               for p in o.get("properties", []))]
    assert len(layer["objects"]) == 1, "le boss de Pimmora n'a plus son générateur"
    boss = layer["objects"][0]
    # Cells 9 to 11 across, 26 to 28 down: about 700 px from the arrival point, on the far
    # side from the open ground the watcher walks over.
    boss.update(x=296, y=840, width=64, height=64)
    for p in boss["properties"]:
        if p["name"] == "spawn_interval_min":
            p["value"] = 1
        if p["name"] == "spawn_interval_max":
            p["value"] = 2
json.dump(zone, open(path, "w"))
PY

start_xvfb || fail "Xvfb n'a pas démarré"
start_server --dev-mail || fail "le serveur n'a pas démarré"
new_character Aude
out="$("$bot_bin" --server="ws://127.0.0.1:$port" --user-dir="$dir/tor" --timeout=120 --signup --user=Bruno \
  --password=secret1 --email=bruno@example.com --code-from="$dir/dev_mail_codes.txt" --create=Tor:brask:male \
  --play=1)" || fail "le bot de Tor : $out"
tor="$(grep -o 'joue : brask_[0-9]*' <<<"$out" | cut -d' ' -f3)"
[ -n "$tor" ] || fail "pas de personnage pour Tor : $out"
pause_server
save=$(hosted_save Aude)
[ -n "$save" ] || fail "pas de sauvegarde hébergée pour Aude"
python3 - "$save" "$dir/hosted_saves/$tor.json" <<'PY' || fail "sauvegardes illisibles"
import json, sys
for path, level in ((sys.argv[1], 1), (sys.argv[2], 100)):
    record = json.load(open(path))
    record["current_scene"] = "data://Scenes/zone/Pimmora.tmj"
    record["level"] = level
    json.dump(record, open(path, "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
"$bot_bin" --server="ws://127.0.0.1:$port" --user-dir="$dir/tor" --timeout=150 --user=Bruno --password=secret1 \
  --claim="$tor" --play=120 --approach >"$dir/tor.out" 2>&1 &
bot_pid=$!

wait_log "[HUD] Barre de boss affichée : Grulkette" 60 || fail "pas de barre pour le boss engagé ($(cat "$dir/tor.out"))"
sleep 1
shot 01_barre

# bar_pixels: how many pixels of the bar's red fill the top of the screen holds.
bar_pixels() {
  python3 - "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import xdrive
_, _, rows = xdrive.screen_pixels()
fill = (199, 33, 26)
print(sum(1 for y in range(0, 90) for x in range(400, 880)
          if all(abs(rows[y][x * 3 + i] - fill[i]) <= 12 for i in range(3))))
PY
}
[ "$(bar_pixels)" -gt 200 ] || fail "la barre du boss n'est pas à l'écran"

# walk_until TEXT N X Y: clicks at (X, Y), 100 px from the avatar, once a second until N
# lines of the journal hold TEXT (at most 12 clicks).
walk_until() {
  for _ in $(seq 12); do
    [ "$(log_count "$1")" -ge "$2" ] && break
    drive click "$3" "$4"
    sleep 1
  done
  wait_count "$1" "$2" 2
}
# Away from the boss, down and to the right of the screen (the open ground south-east of
# the arrival point); then back the same way.
walk_until "[HUD] Barre de boss retirée : Grulkette" 1 718 423 || fail "la barre reste quand Aude s'éloigne"
sleep 0.5
shot 02_hors_de_portee
[ "$(bar_pixels)" -lt 20 ] || fail "la barre du boss est encore à l'écran"
walk_until "[HUD] Barre de boss affichée : Grulkette" 2 562 297 || fail "la barre ne revient pas quand Aude se rapproche"
sleep 0.5
shot 03_de_retour
[ "$(bar_pixels)" -gt 200 ] || fail "la barre revenue n'est pas à l'écran"

grep -F "[HUD] Barre de boss" "$client_log" >"$dir/changes.txt"
python3 - "$dir/changes.txt" <<'PY' || fail "portée de la barre : $(cat "$dir/changes.txt")"
import re, sys
changes = [(m.group(1), float(m.group(2))) for m in
           (re.search(r"Barre de boss (affichée|retirée) : Grulkette à ([0-9.]+) px", line) for line in open(sys.argv[1]))
           if m]
kinds = [kind for kind, _ in changes]
assert kinds[:3] == ["affichée", "retirée", "affichée"], kinds
for kind, distance in changes[:3]:
    assert (distance <= 1200) == (kind == "affichée"), (kind, distance)
# The change comes as the distance crosses 1,200 px, not somewhere else on the way (a slow
# frame of a loaded machine may carry the walk a few dozen pixels past it).
assert changes[1][1] <= 1260 and changes[2][1] >= 1140, changes
print("distances :", ", ".join("%s %.1f px" % c for c in changes[:3]))
PY
grep -q "approche : " "$dir/tor.out" || fail "Tor ne va pas au boss : $(cat "$dir/tor.out")"
echo "barre de boss : OK (captures dans $shots)"
