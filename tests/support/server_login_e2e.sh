#!/usr/bin/env bash
# The real server and the real bot over loopback WebSocket: start lines, a login, a wrong
# password, a version refusal, and a second server on the same port that must fail.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }

salt=00112233445566778899aabbccddeeff
hash="$(printf '%s' "secret1$salt" | sha256sum | cut -d' ' -f1)"
printf '{"Alice":{"salt":"%s","hash":"%s"}}' "$salt" "$hash" > "$dir/accounts.json"

start_server || fail "le serveur n'a pas démarré"
grep -q "Serveur dédié : index de 0 personnages lu en" "$log" || fail "ligne d'index absente"

out="$("$bot_bin" --server="ws://127.0.0.1:$port" --user=Alice --password=secret1 --user-dir="$dir/bot")" || fail "connexion refusée : $out"
grep -q "^identifié$" <<<"$out" || fail "pas identifié : $out"

set +e
out="$("$bot_bin" --server="ws://127.0.0.1:$port" --user=Alice --password=nope --user-dir="$dir/bot")"
status=$?
set -e
[ "$status" -eq 1 ] || fail "mot de passe faux accepté ($status)"
grep -q "Mot de passe incorrect (4 essais restants)." <<<"$out" || fail "refus inattendu : $out"

set +e
out="$("$bot_bin" --server="ws://127.0.0.1:$port" --version=1.6 --user-dir="$dir/bot")"
set -e
grep -q "serveur : 1.7.0, toi : 1.6" <<<"$out" || fail "refus de version inattendu : $out"

set +e
"$server_bin" --headless --user-dir="$dir/other" --port="$port" >"$dir/second.log" 2>&1
status=$?
set -e
[ "$status" -ne 0 ] || fail "un second serveur sur le même port a démarré"
grep -q "Serveur dédié : échec du démarrage (erreur" "$dir/second.log" || fail "erreur du second serveur absente"

status=0
stop_server || status=$?
[ "$status" -eq 0 ] || fail "arrêt avec le code $status"
grep -q "identifié en tant que \"Alice\"" "$log" || fail "ligne d'identification absente"
echo "ok"
