# Sourced by the HUD's screen roads after e2e_lib.sh: the real client in its own Xvfb beside
# the real dedicated server, driven like a player. The script sets server_bin, dir, log,
# client_log, shots and here first, and calls start_xvfb itself.
client_pid=""
xvfb_pid=""
hud_road_finish() {
  if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  cleanup
}
trap hud_road_finish EXIT
fail() {
  echo "ÉCHEC : $*"
  echo "--- journal du client"; tail -40 "$client_log" 2>/dev/null || true
  echo "--- journal du serveur"; tail -20 "$log"
  exit 1
}
drive() { python3 "$here/xdrive.py" "$@"; }
shot() { drive shot "$shots/$1.png" >/dev/null; }
# wait_log TEXT [SECONDS]: until the client's journal holds TEXT.
wait_log() {
  local limit=$(( ${2:-20} * 10 ))
  for _ in $(seq "$limit"); do grep -qF -- "$1" "$client_log" && return 0; sleep 0.1; done
  return 1
}
# log_count TEXT: how many lines of the client's journal hold TEXT.
log_count() { grep -cF -- "$1" "$client_log" || true; }
# wait_count TEXT N [SECONDS]: until N lines of the client's journal hold TEXT.
wait_count() {
  local limit=$(( ${3:-20} * 10 ))
  for _ in $(seq "$limit"); do [ "$(log_count "$1")" -ge "$2" ] && return 0; sleep 0.1; done
  return 1
}
start_client() {
  mkdir -p "$dir/client"
  printf '[language]\ncode="fr"\n' > "$dir/client/language.cfg"
  : >"$client_log"
  "$server_bin" --user-dir="$dir/client" --server="ws://127.0.0.1:$port" >>"$client_log" 2>&1 &
  client_pid=$!
}
stop_client() { kill "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; client_pid=""; }

# new_character NAME: a new account (Alice, by mail code) and its first character NAME,
# played until its HUD binds.
new_character() {
  start_client
  wait_log "[ACCUEIL] Connecté — identifie-toi ci-dessous." || fail "formulaire de connexion absent"
  sleep 0.3
  drive click 120 92; drive type Alice
  drive click 304 92; drive type secret1
  drive click 560 92
  wait_log "[ACCUEIL] Entre ton adresse email" || fail "la boîte d'inscription ne s'ouvre pas"
  drive type alice@example.com; drive key Return
  local codes="$dir/dev_mail_codes.txt" code
  for _ in $(seq 100); do grep -q "^alice@example.com " "$codes" 2>/dev/null && break; sleep 0.1; done
  code=$(awk '$1 == "alice@example.com" { c = $2 } END { print c }' "$codes" 2>/dev/null)
  [ -n "$code" ] || fail "pas de code envoyé"
  drive type "$code"; drive key Return
  wait_log "[ACCUEIL] Connecté — choisis un personnage." || fail "inscription non aboutie"
  sleep 0.5
  drive click 1030 110; drive type "$1"
  drive click 750 614
  wait_log "[ZONE] écran retiré" 60 || fail "la zone n'est pas arrivée"
  wait_log "[HUD] $1 : vitalité " 10 || fail "le HUD ne s'est pas lié à l'avatar"
  [ -n "${keep_welcome:-}" ] || answer_welcome "$1"
}

# log_in: a new client logs the account in again, up to its character list.
log_in() {
  start_client
  wait_log "[ACCUEIL] Connecté — identifie-toi ci-dessous." || fail "formulaire de connexion absent au retour"
  sleep 0.3
  drive click 120 92; drive type Alice
  drive click 304 92; drive type secret1; drive key Return
  wait_log "[ACCUEIL] Connecté — choisis un personnage." || fail "connexion non aboutie au retour"
}

# back_in_play NAME: the account logs in again and plays its first character NAME.
back_in_play() {
  log_in
  sleep 0.5
  drive click 485 151
  wait_log "[ZONE] écran retiré" 60 || fail "la zone n'est pas arrivée au retour"
  wait_log "[HUD] $1 : vitalité " 10 || fail "le HUD ne s'est pas lié au retour"
}

# hosted_save NAME: the path of the server's save of character NAME.
hosted_save() { grep -l "\"character_name\": *\"$1\"" "$dir"/hosted_saves/*.json | head -1; }

# pause_server: the client and the server stop cleanly, so the hosted save can be read or edited.
pause_server() {
  stop_client
  stop_server || fail "le serveur ne s'est pas arrêté proprement"
}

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

# morbel_route CHARACTER:WINDOW:STAND...: the clicks of a walk through Morbel to each service
# character in turn, one line each: "walk X Y SECONDS -" for a click on the ground, "talk X Y
# SECONDS WINDOW" for a click on a character.
# The route, planned from the zone map: where each character stands, where the avatar
# arrives (the map's spawn point), and where it stops by a character (just within reach,
# on the side it came from). The camera keeps the avatar at the screen's centre, so each
# click is the point's place on screen seen from where the avatar is. Three characters
# stand behind the chat panel from the arrival point: the avatar first walks to a second
# standing point, further west, to click them. From one character to the next the avatar
# walks straight on when the next one is in sight.
morbel_route() {
  python3 - "$here/../../data/Scenes/zone/Zone_Morbel.tmj" "$@" <<'PY'
import json, math, sys
# The route's stops, in order: CHARACTER:WINDOW:STAND, STAND "home" (the arrival point) or
# "west" (a second standing point further west).
stops = [a.split(":") for a in sys.argv[2:]]
windows = {name: window for name, window, _ in stops}
spots, spawn = {}, None
for layer in json.load(open(sys.argv[1]))["layers"]:
    for o in layer.get("objects") or []:
        kind = o.get("type") or o.get("class")
        if kind in windows:
            spots[kind] = (o["x"], o["y"])
        elif kind == "PlayerSpawner":
            spawn = (o["x"], o["y"])
missing = set(windows) - set(spots)
if missing or not spawn:
    sys.exit(f"carte sans {sorted(missing) or 'point d arrivée'}")
def world(p):  # the map's grid point drawn on the isometric world
    return (p[0] - p[1], (p[0] + p[1]) / 2)
REACH, LIFT = 38.0, 22.0  # where the walk stops short of a character; its clicked figure above its feet
CLEAR = [(16, 248, 396, 496), (972, 68, 1264, 222), (205, 620, 1075, 712), (0, 0, 200, 40), (1230, 8, 1272, 50)]
def screen(point, avatar):  # where a world point is clicked, None behind the interface
    x, y = 640 + point[0] - avatar[0], 360 + point[1] - avatar[1]
    if not (0 < x < 1280 and 0 < y < 720) or any(l <= x <= r and t <= y <= b for (l, t, r, b) in CLEAR):
        return None
    return round(x), round(y)
def walk(stand, avatar, depth=0):  # in two halves where the end lies behind the interface
    if depth > 4:
        sys.exit("pas de chemin cliquable")
    at = screen(stand, avatar)
    if at is None:
        half = ((stand[0] + avatar[0]) / 2, (stand[1] + avatar[1]) / 2)
        walk(half, avatar, depth + 1)
        walk(stand, half, depth + 1)
        return
    print(f"walk {at[0]} {at[1]} {1.5 + 2 * math.dist(stand, avatar) / 200:.1f} -")
home = world(spawn)
west = (home[0] - 450, home[1])
avatar = home
for name, stand in [(name, home if where == "home" else west) for name, _, where in stops]:
    feet = world(spots[name])
    # Straight from the last character when this one is in sight, else by the standing point.
    if screen((feet[0], feet[1] - LIFT), avatar) is None:
        walk(stand, avatar)
        avatar = stand
    at = screen((feet[0], feet[1] - LIFT), avatar)
    if at is None:
        sys.exit(f"{name} est derrière l'interface")
    x, y = at
    print(f"talk {x} {y} 20 {windows[name]}")
    away = math.dist(avatar, feet)
    avatar = (feet[0] + (avatar[0] - feet[0]) * REACH / away, feet[1] + (avatar[1] - feet[1]) * REACH / away)
PY
}
