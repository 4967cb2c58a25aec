# Sourced by the end-to-end scripts that drive the real dedicated server. The script sets
# server_bin, dir (its scratch folder, removed on exit) and log (the server's output)
# first. A server still running when the script ends is killed.
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

# start_server [--port-apart] [ARG...]: the headless server on a random free port with the
# user folder $dir and any extra arguments; sets port and server_pid once it listens.
# --port-apart gives the port as "--port N" instead of "--port=N". Another process may take
# the port first, so it tries five ports; fails when none works.
start_server() {
  local attempt apart=""
  if [ "${1:-}" = "--port-apart" ]; then apart=1; shift; fi
  for attempt in 1 2 3 4 5; do
    port=$(( 20000 + RANDOM % 40000 ))
    local port_args=("--port=$port")
    if [ -n "$apart" ]; then port_args=(--port "$port"); fi
    "$server_bin" --headless --user-dir="$dir" "${port_args[@]}" "$@" >"$log" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do
      grep -q "en écoute sur le port $port" "$log" && break
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    grep -q "en écoute sur le port $port" "$log" && return 0
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  done
  return 1
}

# write_stub_mailer: a mail script at $dir/stub_mail.py for the server's --mail-script, which
# appends each mail's arguments ("ADDRESS CODE ACCOUNT KIND") to $mail_log.
write_stub_mailer() {
  cat > "$dir/stub_mail.py" <<PY
import sys
with open("$mail_log", "a") as f:
    f.write(" ".join(sys.argv[1:]) + "\n")
PY
}

# stop_server: asks the server to stop (TERM) and returns its exit code.
stop_server() {
  local status=0
  kill -TERM "$server_pid"
  wait "$server_pid" || status=$?
  server_pid=""
  return "$status"
}

# start_xvfb: a virtual X server of its own on a free display, 1280 x 720; sets xvfb_pid and
# exports DISPLAY (and a silent audio driver). The script kills xvfb_pid on exit. Fails
# when no display could be started.
start_xvfb() {
  # The server picks a free display itself and writes its number (-displayfd): roads started
  # at once never pick the same one, and the stale sockets of killed servers do not count.
  local number_file display
  number_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    display="$(tr -dc 0-9 <"$number_file")"
    if [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
      rm -f "$number_file"
      export DISPLAY=":$display" SDL_AUDIODRIVER=dummy
      return 0
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  return 1
}

# answer_welcome NAME: a new character's tutorial greets it two seconds after it arrives
# (the client roads, with their drive, wait_log and fail); the player skips it ("Je
# connais le jeu : passer", then "Passer"), so neither the box nor the panel stands in the
# road's way (keep_welcome=1 keeps the welcome for the tutorial's road).
answer_welcome() {
  wait_log "[TUTO] accueil du Maître Guide" 10 || fail "pas d'accueil du tutoriel"
  sleep 0.3
  drive click 715 411
  sleep 0.5
  drive click 596 411
  for _ in $(seq 100); do grep -q "\[TUTO\] $1 : .*(fini)" "$log" && return 0; sleep 0.1; done
  fail "le tutoriel n'a pas été passé"
}
