#!/usr/bin/env bash
# The shipped programs run as the README says, by a newcomer and by an operator: --help (the
# README's options table), --version, a mistyped option and a missing value (exit 2), the
# space form of --port, a user folder that cannot be written and a data folder without zones
# (exit 1, nothing listens), a first sign-up through the dev-mail codes file, the status
# file's last word, and a log file that keeps the previous run's lines and follows rotation.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
readme="$3"
dir="$(mktemp -d)"
log="$dir/server.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
fail() { echo "ÉCHEC : $*"; echo "--- sortie du serveur"; cat "$log" 2>/dev/null || true; exit 1; }
# run_status CMD...: the exit status, output in $dir/out.
run_status() { set +e; "$@" >"$dir/out" 2>&1; local s=$?; set -e; echo "$s"; }
squeeze() { tr -s ' ' | sed 's/^ //; s/ $//'; }
nothing_listens() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# --help prints the README's table, row for row.
[ "$(run_status "$server_bin" --help)" -eq 0 ] || fail "--help : code inattendu"
sed -n '/^## Command line/,/^## /p' "$readme" | grep '^| `--' | tr -d '`' |
  awk -F' [|] ' '{ sub(/^\| /, "", $1); sub(/ \|$/, "", $3); print $1, $2, $3 }' | squeeze >"$dir/readme_rows"
grep '^  --' "$dir/out" | squeeze >"$dir/help_rows"
[ -s "$dir/readme_rows" ] || fail "aucune option dans le README"
diff "$dir/readme_rows" "$dir/help_rows" || fail "--help et le README diffèrent"
[ "$(run_status "$server_bin" --version)" -eq 0 ] || fail "--version : code inattendu"
grep -q '^velmora [0-9]\+\.[0-9]\+\.[0-9]\+$' "$dir/out" || fail "--version : $(cat "$dir/out")"

# Usage errors: one line naming the argument, exit 2.
for bad in "--prot=7796" "--port" "--headless=oui"; do
  [ "$(run_status "$server_bin" --headless --user-dir="$dir/u" "$bad")" -eq 2 ] || fail "$bad : code inattendu"
  [ "$(wc -l <"$dir/out")" -eq 1 ] || fail "$bad : $(cat "$dir/out")"
  grep -qF -- "${bad%%=*}" "$dir/out" || fail "$bad non nommé : $(cat "$dir/out")"
done

# The space form of --port listens where it says.
start_server --port-apart || fail "--port N n'a écouté sur aucun port"
stop_server || fail "arrêt après --port N"

# Folders the server cannot keep anything in, or data without zones: exit 1 before listening.
touch "$dir/un_fichier"
mkdir -p "$dir/data_vide"
try=$(( 20000 + RANDOM % 40000 ))
for case in "--user-dir=$dir/un_fichier/velmora|le dossier utilisateur" \
            "--data-dir=$dir/data_vide|aucune carte de zone"; do
  arg="${case%%|*}"
  [ "$(run_status "$server_bin" --headless --user-dir="$dir/refus" --port="$try" "$arg")" -eq 1 ] ||
    fail "$arg : code inattendu ($(cat "$dir/out"))"
  grep -q "démarrage refusé : ${case##*|}" "$dir/out" || fail "$arg : $(cat "$dir/out")"
  [ "$(grep -c 'ERREUR' "$dir/out")" -eq 1 ] || fail "$arg : plus d'une erreur : $(cat "$dir/out")"
  ! grep -q "en écoute" "$dir/out" || fail "$arg : le serveur a écouté"
  nothing_listens "$try" || fail "$arg : quelque chose écoute sur $try"
done

# A first sign-up on a fresh machine: the dev-mail code reaches the bot through the file.
journal="$dir/journal/velmora.log"
mkdir -p "$dir/journal"
printf 'ligne du lancement précédent\n' >"$journal"
start_server --dev-mail --mail-script="$dir/absent/send_mail.py" --log-file="$journal" || fail "démarrage dev-mail"
url="ws://127.0.0.1:$port"
out="$("$bot_bin" --server="$url" --user-dir="$dir/bot" --timeout=20 --signup --user=Alice --password=secret1 \
        --email=alice@example.com --code-from="$dir/dev_mail_codes.txt")" || fail "inscription : $out"
grep -q "^identifié$" <<<"$out" || fail "inscription : $out"
grep -q "^alice@example.com [0-9]\{6\} Alice signup$" "$dir/dev_mail_codes.txt" || fail "fichier des codes"
[ "$(stat -c %a "$dir/dev_mail_codes.txt")" = "600" ] || fail "fichier des codes lisible par d'autres"
grep -q "dossier utilisateur : $dir$" "$log" || fail "dossier utilisateur non affiché"
grep -q "dossier des données : " "$log" || fail "dossier des données non affiché"
grep -q "zones instanciées" "$log" || fail "nombre de zones non affiché"

# Rotation: the file moved away, SIGHUP, and lines go on in a new file at the same path.
mv "$journal" "$journal.1"
kill -HUP "$server_pid"
for _ in $(seq 100); do grep -q "Journal rouvert" "$journal" 2>/dev/null && break; sleep 0.1; done
grep -q "Journal rouvert : $journal" "$journal" || fail "journal non rouvert après SIGHUP"
stop_server || fail "arrêt du serveur dev-mail"
grep -q '"state":"stopped"' "$dir/server_status.json" || fail "état d'arrêt absent : $(cat "$dir/server_status.json")"
grep -q '"stopped":[0-9]' "$dir/server_status.json" || fail "heure d'arrêt absente"

# Restart with the same log file: the earlier lines stay, the new run adds its own.
start_server --log-file="$journal" || fail "redémarrage"
out="$("$bot_bin" --server="ws://127.0.0.1:$port" --user-dir="$dir/bot" --user=Alice --password=secret1)" ||
  fail "connexion après redémarrage : $out"
stop_server || fail "second arrêt"
grep -q "^ligne du lancement précédent$" "$journal.1" || fail "lignes d'avant effacées"
grep -q 'compte "Alice" créé' "$journal.1" || fail "le premier lancement manque au journal"
grep -q "Journal rouvert" "$journal" || fail "la ligne d'avant le redémarrage manque"
[ "$(grep -c 'Serveur dédié : démarrage (sans affichage)' "$journal")" -eq 1 ] || fail "redémarrage absent du journal"
grep -q 'identifié en tant que "Alice"' "$journal" || fail "connexion absente du journal"
line_shape='^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2} (INFO|AVERT|ERREUR) '
! cat "$journal.1" "$journal" | grep -v "^ligne du lancement précédent$" | grep -qvE "$line_shape" ||
  fail "ligne sans heure ni niveau"
! grep -q "[0-9]\{6\}" <(cat "$journal.1" "$journal" | grep -i "code" | grep -v "code d'inscription envoyé") ||
  fail "un code est dans le journal"
echo "ok"
