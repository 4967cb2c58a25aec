#!/usr/bin/env bash
# A crowded zone on the shipped programs, run by hand: the Release `velmora --headless` on a
# port and user folder of its own, N `velmora-bot` guests that create a character, enter
# olvaris and keep walking (--roam) and casting (--cast=0), each from an address of its own
# (the `?ip=` a trusted front passes; the server trusts it from loopback). Once every bot
# stands in the zone, it reads the bytes the server's sockets had delivered to each
# connection (ss bytes_acked) at the start and at the end of a window, and prints kbit/s per
# player (min / median / mean / max), the server's share of a core and its slow frames.
#
# With --client, the shipped client (under an Xvfb of its own, pinned to two cores) signs up
# and stands among the bots; its frame report (VELMORA_FRAME_REPORT) gives the frames per
# second of each report over the window (min / median / max).
#
#   bench/zone_crowd.sh [--bots=N] [--roam=PIXELS] [--window=SECONDS] [--build=DIR]
#                       [--client] [--cores=LIST] [--perf=FILE] [--shot=FILE] [--keep]
#     --bots     bots in the zone (default 25)
#     --roam     radius of their walks around the arrival point (default 300: all in one view)
#     --window   seconds measured once all are in (default 20)
#     --build    the Release build folder (default build/ of this tree)
#     --client   a real client among them; --cores its CPUs for taskset (default 0,1)
#     --perf     record the client with perf (call graphs) over the window into FILE
#     --shot     with --client, a screenshot of its window at the window's start into FILE (PNG)
#     --keep     keep the scratch folder (logs) and print its path
# Exit status: 0 when every bot arrived and the figures were read, 1 otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bots=25
roam=300
window=20
build="$root/build"
with_client=""
cores="0,1"
perf_file=""
shot_file=""
keep=""
for arg in "$@"; do
  case "$arg" in
    --bots=*) bots="${arg#*=}" ;;
    --roam=*) roam="${arg#*=}" ;;
    --window=*) window="${arg#*=}" ;;
    --build=*) build="${arg#*=}" ;;
    --client) with_client=1 ;;
    --cores=*) cores="${arg#*=}" ;;
    --perf=*) perf_file="${arg#*=}" ;;
    --shot=*) shot_file="${arg#*=}" ;;
    --keep) keep=1 ;;
    *) echo "option inconnue : $arg" >&2; exit 2 ;;
  esac
done
for n in "$bots" "$roam" "$window"; do
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] && [ "$n" -le 2000 ] || { echo "nombre hors limites : $n" >&2; exit 2; }
done
server_bin="$build/velmora"
bot_bin="$build/tools/velmora-bot/velmora-bot"
[ -x "$server_bin" ] && [ -x "$bot_bin" ] || { echo "velmora ou velmora-bot absent de $build" >&2; exit 2; }
here="$root/tests/support"
dir="$(mktemp -d "${TMPDIR:-/tmp}/zone_crowd.XXXXXX")"
log="$dir/server.log"
client_log="$dir/client.log"
shots="$dir"
export VELMORA_DATA_DIR="$build/data"
export VELMORA_GENERATED_DATA_DIR="$build/data-gen"
source "$here/e2e_lib.sh"
source "$here/hud_road_lib.sh"
bot_pids=()
perf_pid=""
finish() {
  [ -n "$perf_pid" ] && { kill -INT "$perf_pid" 2>/dev/null || true; wait "$perf_pid" 2>/dev/null || true; }
  for pid in "${bot_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${bot_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$keep" ]; then echo "dossier gardé : $dir"; dir="$(mktemp -d)"; fi
  hud_road_finish
}
trap finish EXIT
fail() {
  echo "ÉCHEC : $*"
  echo "--- journal du serveur"; tail -20 "$log"
  [ -s "$client_log" ] && { echo "--- journal du client"; tail -20 "$client_log"; }
  exit 1
}

echo "charge avant : $(cut -d' ' -f1-3 /proc/loadavg)"
start_server --dev-mail || fail "le serveur n'a pas démarré"

# The bots, a little apart (the server creates one guest account and one character each).
for i in $(seq 1 "$bots"); do
  mkdir -p "$dir/bot$i"
  "$bot_bin" --server="ws://127.0.0.1:$port/ws?ip=10.77.$(( i / 250 )).$(( i % 250 + 1 ))" \
    --user-dir="$dir/bot$i" --guest --create="Foule$i:brask:male" --play=100000 --timeout=200000 \
    --cast=0 --roam="$roam" >"$dir/bot$i.out" 2>&1 &
  bot_pids+=($!)
  sleep 0.2
done
arrived() { grep -l "apparu : data://Scenes/zone/olvaris.tmj" "$dir"/bot*.out 2>/dev/null | wc -l; }
for _ in $(seq 600); do [ "$(arrived)" -ge "$bots" ] && break; sleep 0.2; done
[ "$(arrived)" -ge "$bots" ] || fail "$(arrived) bots sur $bots sont arrivés dans olvaris"
echo "$bots bots dans olvaris"

if [ -n "$with_client" ]; then
  command -v Xvfb >/dev/null || fail "Xvfb absent"
  start_xvfb || fail "Xvfb n'a pas démarré"
  export VELMORA_FRAME_REPORT=2
  # The road's sign-up and first character, with the client pinned to its cores.
  start_client() {
    mkdir -p "$dir/client"
    printf '[language]\ncode="fr"\n' >"$dir/client/language.cfg"
    : >"$client_log"
    taskset -c "$cores" "$build/velmora" --user-dir="$dir/client" --server="ws://127.0.0.1:$port" >>"$client_log" 2>&1 &
    client_pid=$!
  }
  new_character Temoin
fi

# Walking and casting settle for a few seconds, then the window.
sleep 3
sockets() { ss -tnHi state established "( sport = :$port )"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
sockets >"$dir/ss.before"
ticks_before="$(cpu_ticks "$server_pid")"
[ -n "$with_client" ] && client_before="$(cpu_ticks "$client_pid")"
reports_before="$(grep -c "^.*Images : " "$client_log" 2>/dev/null || true)"
if [ -n "$perf_file" ] && [ -n "$with_client" ]; then
  perf record -g --call-graph dwarf,16384 -F 199 -o "$perf_file" -p "$client_pid" >/dev/null 2>&1 &
  perf_pid=$!
fi
[ -n "$shot_file" ] && [ -n "$with_client" ] && drive shot "$shot_file" >/dev/null
sleep "$window"
sockets >"$dir/ss.after"
ticks_after="$(cpu_ticks "$server_pid")"
[ -n "$with_client" ] && client_after="$(cpu_ticks "$client_pid")"
if [ -n "$perf_pid" ]; then kill -INT "$perf_pid" 2>/dev/null || true; wait "$perf_pid" 2>/dev/null || true; perf_pid=""; fi
echo "charge pendant : $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$dir/ss.before" "$dir/ss.after" "$window" <<'PY'
import re, sys
def acked(path):
    # ss -i prints each socket on one line and its figures on the next.
    out, peer = {}, None
    for line in open(path):
        if line.strip() and not line[0].isspace():
            peer = line.split()[-1]
            continue
        found = re.search(r"bytes_acked:(\d+)", line)
        if found and peer:
            out[peer] = int(found.group(1))
        peer = None
    return out
before, after, seconds = acked(sys.argv[1]), acked(sys.argv[2]), float(sys.argv[3])
rates = sorted((after[k] - before[k]) * 8 / 1000 / seconds for k in after if k in before)
if not rates:
    print("aucune connexion mesurée")
    sys.exit(1)
n = len(rates)
median = rates[n // 2] if n % 2 else (rates[n // 2 - 1] + rates[n // 2]) / 2
print("connexions %d ; kbit/s par joueur : min %.1f, médiane %.1f, moyenne %.1f, max %.1f"
      % (n, rates[0], median, sum(rates) / n, rates[-1]))
PY
hz="$(getconf CLK_TCK)"
# share WHO TICKS_BEFORE TICKS_AFTER: the process's processor time over the window.
share() {
  python3 -c 'import sys; t0, t1, hz, s = map(float, sys.argv[2:]); print("%s : %.0f %% d'"'"'un cœur" % (sys.argv[1], (t1 - t0) / hz / s * 100))' \
    "$1" "$2" "$3" "$hz" "$window"
}
share serveur "$ticks_before" "$ticks_after"
[ -n "$with_client" ] && share client "$client_before" "$client_after"
echo "images lentes du serveur (avertissements) : $(grep -c "Image lente" "$log" || true)"
casts="$(cat "$dir"/bot*.out | grep -c "sort lancé" || true)"
echo "sorts lancés par les bots : $casts"

if [ -n "$with_client" ]; then
  tail -n +"$(( reports_before + 1 ))" <(grep "Images : " "$client_log") >"$dir/reports"
  python3 - "$dir/reports" <<'PY'
import re, sys
fps = sorted(float(m.group(1)) for m in (re.search(r"Images : ([0-9.]+) i/s", l) for l in open(sys.argv[1])) if m)
if not fps:
    print("client : aucun relevé d'images")
    sys.exit(1)
print("client : %d relevés, i/s min %.1f, médiane %.1f, max %.1f" % (len(fps), fps[0], fps[len(fps) // 2], fps[-1]))
PY
fi
