#!/usr/bin/env bash
# Avatars in the world: two real clients, each in an X server of its own, against the real
# dedicated server. Aude (a Brask) and Bruna (a Thornak) sign up with the dev-mail code, are
# created and enter play; their hosted saves (and that of a bot's character, Cid) are then
# moved to the market town while the server is down, since a new character starts in the
# forest. Back in play, each client draws the other's avatar "Player_<peer>" in Morbel in its
# own class art. Aude is sent by a click behind the market fountain: her walk goes round it,
# and Bruna's client sees her walk there and stop, facing the way she walked (Bruna's journal
# tells each gait or facing change of the avatars it sees, with VELMORA_LOG=debug). The bot
# plays Cid as a modified client that jumps 600 px at once: the server refuses it and puts
# it back. Bruna clicks the alchemist, walks round the fountain to her, and talks to her
# once. Screenshots of each step are kept in $VELMORA_SHOTS (default:
# test-screenshots/avatar beside the program).
set -euo pipefail
server_bin="$1"
bot_bin="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/avatar}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
declare -A client_pid=() screen=() screen_pid=()
finish() {
  local who
  for who in "${!client_pid[@]}"; do
    kill "${client_pid[$who]}" 2>/dev/null || true
    wait "${client_pid[$who]}" 2>/dev/null || true
  done
  for who in "${!screen_pid[@]}"; do
    kill "${screen_pid[$who]}" 2>/dev/null || true
    wait "${screen_pid[$who]}" 2>/dev/null || true
  done
  cleanup
}
trap finish EXIT
fail() {
  echo "ÉCHEC : $*"
  local who
  for who in a b; do
    echo "--- journal du client $who"
    grep -v '^$' "$dir/client_$who.log" 2>/dev/null | tail -30 || true
  done
  echo "--- journal du serveur"; tail -30 "$log"
  exit 1
}
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }

# Each client in an X server of its own.
for who in a b; do
  start_xvfb || fail "Xvfb n'a pas démarré"
  screen[$who]="$DISPLAY"
  screen_pid[$who]="$xvfb_pid"
done
drive() { local who="$1"; shift; DISPLAY="${screen[$who]}" python3 "$here/xdrive.py" "$@"; }
shot() { drive "$1" shot "$shots/$2.png" >/dev/null; }
wait_log() {
  local limit=$(( ${3:-20} * 10 ))
  for _ in $(seq "$limit"); do grep -qF -- "$2" "$dir/client_$1.log" && return 0; sleep 0.1; done
  return 1
}
start_client() {
  local who="$1"
  mkdir -p "$dir/client_$who"
  printf '[language]\ncode="fr"\n' > "$dir/client_$who/language.cfg"
  : >"$dir/client_$who.log"
  DISPLAY="${screen[$who]}" SDL_AUDIODRIVER=dummy VELMORA_LOG=debug \
    "$server_bin" --user-dir="$dir/client_$who" --server="ws://127.0.0.1:$port" >>"$dir/client_$who.log" 2>&1 &
  client_pid[$who]=$!
}
stop_client() {
  kill "${client_pid[$1]}" 2>/dev/null || true
  wait "${client_pid[$1]}" 2>/dev/null || true
  unset "client_pid[$1]"
}
login_form() {
  wait_log "$1" "[ACCUEIL] Connecté — identifie-toi ci-dessous." 40 || fail "$1 : formulaire de connexion absent"
  sleep 0.3
  drive "$1" click 120 92; drive "$1" type "$2"
  drive "$1" click 304 92; drive "$1" type secret1
}
# sign_up WHO ACCOUNT ADDRESS CHARACTER CLASS_ROW: a new account with the dev-mail code, then
# a character of the class on that row of the class list; it enters play.
sign_up() {
  local who="$1" account="$2" address="$3" name="$4" row="$5" code=""
  login_form "$who" "$account"
  drive "$who" click 560 92
  wait_log "$who" "[ACCUEIL] Entre ton adresse email" || fail "$who : la boîte d'inscription ne s'ouvre pas"
  drive "$who" type "$address"; drive "$who" key Return
  for _ in $(seq 100); do grep -q "^$address " "$dir/dev_mail_codes.txt" 2>/dev/null && break; sleep 0.1; done
  code=$(awk -v a="$address" '$1 == a { c = $2 } END { print c }' "$dir/dev_mail_codes.txt" 2>/dev/null)
  [ -n "$code" ] || fail "$who : pas de code envoyé"
  drive "$who" type "$code"; drive "$who" key Return
  wait_log "$who" "[ACCUEIL] Connecté — choisis un personnage." || fail "$who : inscription non aboutie"
  sleep 0.5
  drive "$who" click 1030 146; sleep 0.5; drive "$who" click 1030 "$row"; sleep 0.3
  drive "$who" click 1030 110; drive "$who" type "$name"
  drive "$who" click 750 614
  wait_log "$who" "[ZONE] écran retiré" 60 || fail "$who : la zone n'est pas arrivée"
}
# play_again WHO ACCOUNT: back in with the password; the one character enters play.
play_again() {
  login_form "$1" "$2"; drive "$1" key Return
  wait_log "$1" "[ACCUEIL] Connecté — choisis un personnage." || fail "$1 : connexion non aboutie au retour"
  sleep 0.5
  drive "$1" click 485 151
}

# 1. Two new characters of two classes, and the bot's, in the start forest.
start_server --dev-mail || fail "le serveur n'a pas démarré"
start_client a
start_client b
sign_up a Alice alice@example.com Aude 183
sign_up b Bruno bruno@example.com Bruna 218
"$bot_bin" --server="ws://127.0.0.1:$port" --user-dir="$dir/bot" --timeout=60 --signup --user=Carla \
  --password=secret1 --email=carla@example.com --code-from="$dir/dev_mail_codes.txt" --create=Cid:velk:male \
  >"$dir/bot0.out" 2>&1 || fail "création de Cid : $(cat "$dir/bot0.out")"
cid="$(grep -o 'joue : velk_[0-9]*' "$dir/bot0.out" | cut -d' ' -f3)"
grep -q "\"Aude\" (brask) créé" "$log" || fail "Aude n'est pas une Brask"
grep -q "\"Bruna\" (thornak) créé" "$log" || fail "Bruna n'est pas une Thornak"
grep -qF "[ZONE] écran retiré (olvaris)" "$dir/client_a.log" || fail "un nouveau personnage commence ailleurs qu'en forêt"

# 2. The three of them to the market town, in their saves, while nobody is connected.
stop_client a
stop_client b
stop_server || fail "le serveur ne s'est pas arrêté proprement"
python3 - "$dir"/hosted_saves/*.json <<'PY' || fail "sauvegardes illisibles"
import json, sys
for path in sys.argv[1:]:
    record = json.load(open(path))
    record["current_scene"] = "data://Scenes/zone/Zone_Morbel.tmj"
    # Past the tutorial: its welcome would stop the clicks of the walk below.
    record["tutorial_done"] = True
    json.dump(record, open(path, "w"))
PY

# 3. Both back in play in Morbel: each draws the other in the other's class art.
start_server --dev-mail || fail "le serveur n'a pas redémarré"
start_client a
start_client b
play_again a Alice
play_again b Bruno
wait_log a "[ZONE] écran retiré (Zone_Morbel)" 60 || fail "Aude n'arrive pas à Morbel"
wait_log b "[ZONE] écran retiré (Zone_Morbel)" 60 || fail "Bruna n'arrive pas à Morbel"
wait_log b "(Aude) : dessiné en brask (" 20 || fail "Bruna ne voit pas Aude en Brask"
wait_log a "(Bruna) : dessiné en thornak (" 20 || fail "Aude ne voit pas Bruna en Thornak"
peer_a="$(grep -o 'Player_[0-9]* (Aude) : dessiné' "$dir/client_b.log" | head -1 | cut -d' ' -f1)"
peer_b="$(grep -o 'Player_[0-9]* (Bruna) : dessiné' "$dir/client_a.log" | head -1 | cut -d' ' -f1)"
[ -n "$peer_a" ] && [ -n "$peer_b" ] && [ "$peer_a" != "$peer_b" ] || fail "noms d'avatars : $peer_a, $peer_b"
sleep 1
shot a 01_aude_a_morbel
shot b 02_bruna_a_morbel

# 4. Aude is sent behind the fountain, east of the arrival point: 300 px right, 80 px down on
# a screen centred on her. Bruna, who stands where Aude arrived, sees her go.
target_area="900 360 80 100"
before="$(drive b digest $target_area)"
drive a click 940 440
wait_log b "$peer_a (Aude) : marche" 20 || fail "Bruna ne voit pas Aude marcher"
for _ in $(seq 150); do
  [ "$(grep -F "$peer_a (Aude) :" "$dir/client_b.log" | tail -1 | grep -c immobile)" = 1 ] && break
  sleep 0.1
done
sleep 0.5
shot a 03_aude_arrivee
shot b 04_bruna_voit_aude
[ "$(drive b digest $target_area)" != "$before" ] || fail "l'écran de Bruna ne montre pas Aude derrière la fontaine"
grep -F "$peer_a (Aude) :" "$dir/client_b.log" | python3 -c '
import math, re, sys
rows = []
for line in sys.stdin:
    m = re.search(r": (marche|immobile), face (\d), en \((-?\d+), (-?\d+)\)", line)
    if m:
        rows.append((m.group(1) == "marche", int(m.group(2)), float(m.group(3)), float(m.group(4))))
walk = [i for i, r in enumerate(rows) if r[0]]
if not walk:
    sys.exit("aucune marche vue")
first = walk[0]
stop = next((i for i in range(first, len(rows)) if not rows[i][0]), None)
if stop is None:
    sys.exit("Aude ne s'\''arrête pas : %s" % rows)
start, end = rows[first][2:], rows[stop][2:]
moved = (end[0] - start[0], end[1] - start[1])
if math.hypot(moved[0] - 300, moved[1] - 80) > 30:
    sys.exit("Aude arrive à %s de son départ, pas à (300, 80)" % (moved,))
# Round the fountain: the turning points stand off the straight line.
def off_line(p):
    dx, dy = end[0] - start[0], end[1] - start[1]
    return abs((p[0] - start[0]) * dy - (p[1] - start[1]) * dx) / math.hypot(dx, dy)
detour = max(off_line(rows[i][2:]) for i in range(first, stop + 1))
if detour < 12:
    sys.exit("le chemin ne contourne pas la fontaine (écart %.0f px) : %s" % (detour, rows[first:stop + 1]))
# Each facing is the way of the leg walked after it, and the stop keeps the last one.
def facing(v):
    return round(math.atan2(v[1], v[0]) / (math.pi / 4)) % 8
for i in range(first, stop):
    leg = (rows[i + 1][2] - rows[i][2], rows[i + 1][3] - rows[i][3])
    if math.hypot(*leg) >= 12 and (rows[i][1] - facing(leg)) % 8 not in (0, 1, 7):
        sys.exit("face %d pour une marche vers %d : %s" % (rows[i][1], facing(leg), rows[first:stop + 1]))
last_leg = (end[0] - rows[stop - 1][2], end[1] - rows[stop - 1][3])
last_way = facing(last_leg) if math.hypot(*last_leg) >= 12 else rows[stop - 1][1]
if (rows[stop][1] - last_way) % 8 not in (0, 1, 7):
    sys.exit("Aude arrêtée face %d après une marche vers %d" % (rows[stop][1], last_way))
print("Aude : %d changements de pas ou de face, écart au droit chemin %.0f px, arrêtée face %d"
      % (stop - first + 1, detour, rows[stop][1]))
' || fail "la marche d'Aude vue par Bruna"
if grep -q "Aude replacé" "$log"; then fail "le serveur a refusé la marche d'Aude : $(grep -F 'Aude replacé' "$log")"; fi

# 5. A forged 600 px jump in the same zone is refused and put back.
"$bot_bin" --server="ws://127.0.0.1:$port" --user-dir="$dir/bot" --timeout=60 --user=Carla --password=secret1 \
  --claim="$cid" --play=20 --forge-jump >"$dir/bot.out" 2>&1 || fail "Cid : $(cat "$dir/bot.out")"
grep -qF "apparu : data://Scenes/zone/Zone_Morbel.tmj" "$dir/bot.out" || fail "Cid n'est pas à Morbel : $(cat "$dir/bot.out")"
grep -qF "saut forgé : " "$dir/bot.out" || fail "pas de saut forgé : $(cat "$dir/bot.out")"
grep -qF "saut refusé, replacé en " "$dir/bot.out" || fail "saut non corrigé : $(cat "$dir/bot.out")"
grep -qF "Serveur dédié : Cid replacé (déplacement refusé vers " "$log" || fail "le serveur n'a pas noté le saut"

# 6. Bruna clicks the alchemist, north-east beyond the fountain: she walks up and talks to her
# once.
drive b click 960 338
wait_log b "[AVATAR] Bruna : interaction avec Alchimiste" 20 || fail "Bruna ne parle pas à l'alchimiste"
sleep 1.5
shot b 05_alchimiste
talks="$(grep -cF "[AVATAR] Bruna : interaction avec" "$dir/client_b.log")"
[ "$talks" = 1 ] || fail "$talks interactions pour un clic"
echo "captures dans $shots"
