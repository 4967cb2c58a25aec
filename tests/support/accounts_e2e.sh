#!/usr/bin/env bash
# The account road with the real server and the real bot over loopback WebSocket: sign-up
# with a mailed code, a wrong code, a password reset, a guest created, resumed and
# converted, characters created, listed, claimed and deleted, and two bots racing to claim
# one character. The mail script is a stub that records its arguments.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
mail_log="$dir/mail.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; echo "--- courriels"; cat "$mail_log" 2>/dev/null || true; exit 1; }

write_stub_mailer
salt=00112233445566778899aabbccddeeff
hash="$(printf '%s' "secret1$salt" | sha256sum | cut -d' ' -f1)"
printf '{"Carole":{"salt":"%s","hash":"%s","email":"carole@mail.com"}}' "$salt" "$hash" > "$dir/accounts.json"

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
bot() { "$bot_bin" --server="$url" --user-dir="$dir/bot" --timeout=20 "$@"; }
expect() { grep -qF -- "$2" <<<"$1" || fail "attendu « $2 », reçu : $1"; }

# Sign-up: the code comes from the mail the stub recorded.
out="$(bot --signup --user=Alice --password=secret1 --email=' Alice@Mail.com' --code-from="$mail_log")" || fail "inscription : $out"
expect "$out" "code envoyé : alice@mail.com"
expect "$out" "identifié"
grep -q "^alice@mail.com [0-9]\{6\} Alice signup$" "$mail_log" || fail "arguments du script inattendus"

set +e
out="$(bot --signup --user=Bob --password=secret1 --email=bob@mail.com --code=abcdef)"
status=$?
set -e
[ "$status" -eq 1 ] || fail "mauvais code accepté ($status)"
expect "$out" "inscription refusée : Code incorrect (encore 4 essais)."

# Reset through the mailed code, then the new password logs in.
out="$(bot --reset --email=carole@mail.com --password=nouveau1 --code-from="$mail_log")" || fail "réinitialisation : $out"
expect "$out" "identifié"
out="$(bot --user=Carole --password=nouveau1)" || fail "connexion après réinitialisation : $out"

# Guest: created, resumed with its token, converted.
out="$(bot --guest)" || fail "invité : $out"
guest_line="$(grep '^invité : ' <<<"$out")"
guest_id="$(cut -d' ' -f3 <<<"$guest_line")"
token="$(cut -d' ' -f4 <<<"$guest_line")"
[ -n "$token" ] || fail "pas de jeton : $out"
out="$(bot --guest --guest-id="$guest_id" --token="$token" --convert --user=Gwen --password=secret2 \
        --email=gwen@mail.com --code-from="$mail_log")" || fail "conversion : $out"
expect "$out" "compte converti : Gwen"
out="$(bot --user=Gwen --password=secret2)" || fail "connexion après conversion : $out"

# Characters.
out="$(bot --user=Alice --password=secret1 --create=Aria:brask:female)" || fail "création : $out"
id="$(grep '^joue : ' <<<"$out" | cut -d' ' -f3)"
[ -n "$id" ] || fail "pas d'identifiant : $out"
out="$(bot --user=Alice --password=secret1 --list --claim="$id")" || fail "liste et choix : $out"
expect "$out" "personnages : 1"
expect "$out" "personnage : $id Aria"
expect "$out" "joue : $id"
[ -f "$dir/hosted_saves/$id.json" ] || fail "fiche absente"

# Two bots claim the same character at once: only one is left playing.
bot --user=Alice --password=secret1 --claim="$id" --stay=4 >"$dir/race1" 2>&1 &
race1=$!
bot --user=Alice --password=secret1 --claim="$id" --stay=4 >"$dir/race2" 2>&1 &
race2=$!
wait "$race1" || true
wait "$race2" || true
playing=0
for f in "$dir/race1" "$dir/race2"; do
  if grep -q "^joue : $id" "$f" && ! grep -q "expulsé" "$f"; then playing=$((playing + 1)); fi
done
[ "$playing" -eq 1 ] || fail "course : $playing joueurs ($(cat "$dir/race1" "$dir/race2"))"

out="$(bot --user=Alice --password=secret1 --delete="$id")" || fail "suppression : $out"
expect "$out" "personnages : 0"
[ ! -f "$dir/hosted_saves/$id.json" ] || fail "fiche encore là"

status=0
stop_server || status=$?
[ "$status" -eq 0 ] || fail "arrêt avec le code $status"
# The codes mailed are nowhere in the journal (as whole words: the scratch folder's random
# name may hold any six digits).
for sent in $(awk '{ print $2 }' "$mail_log"); do
  ! grep -v "^\[dev-mail\]" "$log" | grep -qw -- "$sent" || fail "le code $sent est dans le journal"
done
echo "ok"
