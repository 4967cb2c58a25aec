#!/usr/bin/env bash
# The headless role keeps looping until it is told to stop, then exits 0 after its last line.
set -euo pipefail
binary="$1"
user_dir="$(mktemp -d)"
log="$user_dir/log.txt"
trap 'rm -rf "$user_dir"' EXIT
"$binary" --headless --user-dir="$user_dir" --port=$(( 20000 + RANDOM % 40000 )) >"$log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  grep -q "en écoute sur le port" "$log" && break
  sleep 0.1
done
sleep 0.3
kill -0 "$pid"  # still running: it waits for a signal
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
cat "$log"
[ "$status" -eq 0 ]
grep -q "arrêt demandé" "$log"
