#!/usr/bin/env bash
# One developer scene of Scenes/test/ through the real program, offline: it must end by
# itself with the status given, print every line pattern given (extended regular
# expressions, in any order) and, when asked, write a number of PNG screenshots.
#   sandbox_scene_e2e.sh BIN SCENE --status=N [--window] [--pngs=N] [--expect=REGEX]... -- OPTIONS...
# In the scene's OPTIONS, @DIR@ stands for a fresh folder (where screenshots go). With
# --window the scene runs in its own Xvfb (skipped, with the reason, without Xvfb); the
# screenshots are kept in $VELMORA_SHOTS/<scene> (default: test-screenshots/sandbox beside
# the program).
set -euo pipefail
bin="$1"
scene="$2"
shift 2
status=0
window=0
pngs=0
expects=()
while [ $# -gt 0 ]; do
  case "$1" in
    --status=*) status="${1#--status=}" ;;
    --window) window=1 ;;
    --pngs=*) pngs="${1#--pngs=}" ;;
    --expect=*) expects+=("${1#--expect=}") ;;
    --) shift; break ;;
    *) echo "argument inconnu : $1" >&2; exit 2 ;;
  esac
  shift
done
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
xvfb_pid=""
# Named apart from e2e_lib's cleanup, which sourcing it would put in this one's place.
finish() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
fail() { echo "ÉCHEC ($scene) : $*" >&2; cat "$dir/out" >&2 || true; tail -20 "$dir/err" >&2 || true; exit 1; }

words=()
for w in "$@"; do words+=("${w//@DIR@/$dir/shots}"); done

mode=(--headless)
if [ "$window" = 1 ]; then
  command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }
  source "$here/e2e_lib.sh"
  trap finish EXIT
  start_xvfb || fail "Xvfb n'a pas démarré"
  mode=()
fi
code=0
SDL_AUDIODRIVER=dummy timeout 170 "$bin" "${mode[@]}" --user-dir="$dir/user" --scene="$scene" -- "${words[@]}" \
  >"$dir/out" 2>"$dir/err" || code=$?
[ "$code" = "$status" ] || fail "code $code, attendu $status"
for e in "${expects[@]}"; do
  grep -Eq -- "$e" "$dir/out" || fail "aucune ligne « $e »"
done
if [ "$pngs" -gt 0 ]; then
  found=$(find "$dir/shots" -name '*.png' -size +1k 2>/dev/null | wc -l)
  [ "$found" -ge "$pngs" ] || fail "$found captures, $pngs attendues"
  keep="${VELMORA_SHOTS:-$(dirname "$bin")/test-screenshots/sandbox}/$(basename "$scene")"
  mkdir -p "$keep" && cp "$dir"/shots/*.png "$keep"/
fi
cat "$dir/out"
