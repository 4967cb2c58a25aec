#!/usr/bin/env bash
# Chat commands, moderation and administration on the real server with real bots over
# loopback WebSocket: an administrator (made by the operator in the accounts file, as the
# README says), a moderator it names, and players. Each gets the help of its rights; a mute
# refuses chat and survives a restart; a kick disconnects and a ban refuses the login; the
# administration commands work and each leaves its "[ADMIN]" line; an announcement is sent
# once and deleted; maintenance keeps out everyone but administrators; a second account from
# one address is refused play; a transfer moves a character, and a failed write moves nothing.
set -euo pipefail
real_server="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
mail_log="$dir/mail.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$real_server")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$real_server")/data-gen"
# The operator files lie beside the game's folder: the game gets a folder of its own here
# (a hard link costs no room), so they land in this test's folder.
mkdir -p "$dir/game"
ln "$real_server" "$dir/game/velmora" 2>/dev/null || cp "$real_server" "$dir/game/velmora"
server_bin="$dir/game/velmora"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }
expect() { grep -qF -- "$2" "$1" || fail "$1 : attendu « $2 », reçu : $(cat "$1")"; }
refute() { if grep -qF -- "$2" "$1"; then fail "$1 : « $2 » ne devait pas arriver"; fi; }
wait_for() {
  for _ in $(seq 3000); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  fail "$1 : « $2 » attendu, reçu : $(cat "$1")"
}

write_stub_mailer
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
grep -qF "fichier d'annonce : $dir/annonce.txt" "$log" || fail "chemin du fichier d'annonce non affiché"
grep -qF "fichier de maintenance : $dir/maintenance" "$log" || fail "chemin du fichier de maintenance non affiché"
url="ws://127.0.0.1:$port"
declare -A id
for who in Admin:Adminos Modo:Modos Joueur:Joueuse Troll:Trollix Second:Secondo; do
  user="${who%%:*}" name="${who#*:}"
  "$bot_bin" --server="$url" --user-dir="$dir/bot-$user" --timeout=120 --signup --user="$user" --password=secret1 \
    --email="$user@mail.com" --code-from="$mail_log" --create="$name:brask:female" --leave >"$dir/$user.0" 2>&1 ||
    fail "création de $name : $(cat "$dir/$user.0")"
  id[$user]="$(grep -o 'joue : brask_[0-9]*' "$dir/$user.0" | cut -d' ' -f3)"
done
stop_server || fail "arrêt non propre"
# The operator makes the first administrator by hand, server stopped.
python3 - "$dir/accounts.json" <<'PY'
import json, sys
accounts = json.load(open(sys.argv[1]))
accounts["Admin"]["admin"] = True
json.dump(accounts, open(sys.argv[1], "w"))
PY

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
# play USER OUT SECONDS [ARG...]: the user's character in the background; its pid in $last.
play() {
  local user="$1" out="$2" seconds="$3"; shift 3
  "$bot_bin" --server="${server_url:-$url}" --user-dir="$dir/bot-$user" --timeout=600 --user="$user" \
    --password=secret1 --claim="${id[$user]}" --play="$seconds" "$@" >"$dir/$out" 2>&1 &
  last=$!
}

# Help by rights; the administrator names the moderator.
play Admin admin.1 15 --commands="/aide;/moderateur Modo"
admin1=$last
wait "$admin1" || true
expect "$dir/admin.1" "aide reçue : 30 lignes"
expect "$dir/admin.1" "Le compte Modo est maintenant modérateur."
play Modo modo.1 90 --commands="/aide;/tp Joueuse;/mute Joueuse 1,5 spam"  --chat-after=3
modo1=$last
play Joueur joueur.1 90 --commands="/aide;/ban Modos" --say="avant" --chat-after=1
joueur1=$last
wait_for "$dir/joueur.1" "aide reçue : 11 lignes"
wait_for "$dir/modo.1" "aide reçue : 13 lignes"
wait_for "$dir/modo.1" "chat error  : Commande réservée aux administrateurs."
wait_for "$dir/joueur.1" "chat error  : Commande réservée aux administrateurs."
wait_for "$dir/modo.1" "Joueuse (compte Joueur) est muet pendant 1 h 30 min."
wait_for "$dir/joueur.1" "Tu es muet pendant 1 h 30 min"
kill -TERM "$modo1" "$joueur1" 2>/dev/null || true
wait "$modo1" "$joueur1" 2>/dev/null || true
stop_server || fail "arrêt non propre"

# The mute holds after a restart: the line is refused, other commands are not.
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
play Joueur joueur.2 12 --say="après" --commands="/aide"
wait "$last" || true
expect "$dir/joueur.2" "chat error  : Tu es muet encore"
expect "$dir/joueur.2" "aide reçue : 11 lignes"
refute "$dir/joueur.2" "chat zone Joueuse : après"

# The administrator's world commands, with the player beside it; then a kick and a ban.
play Joueur joueur.3 120 --chat-after=1 --commands="/aide"
joueur3=$last
wait_for "$dir/joueur.3" "aide reçue : 11 lignes"
play Admin admin.2 120 --chat-after=1 --commands="/unmute Joueuse;/tp Joueuse;/tphere Joueuse;/tpzone Joueuse pimmora;/tpzone olvaris;/give Joueuse sivres 500;/give Joueuse sivres 99999999999999999999;/give Joueuse item cosmetique corvelin;/give Joueuse xp 300;/give Joueuse parangon 2;/titre Joueuse Héros du jour;/titres Joueuse;/spawn clovvit 3;/killall;/kick Joueuse 1 dehors;/ban Trollix triche;/moderateurs"
admin2=$last
wait_for "$dir/admin.2" "Titres de Joueuse : « Héros du jour »"
wait_for "$dir/joueur.3" "expulsé : Tu es expulsé du serveur : reconnexion possible dans 1 h 00 min. Raison : dehors"
wait_for "$dir/admin.2" "Compte Troll banni."
expect "$dir/admin.2" "Sanction levée pour le compte Joueur."
expect "$dir/admin.2" "Téléportation auprès de Joueuse."
expect "$dir/admin.2" "Joueuse a été téléporté auprès de toi."
expect "$dir/admin.2" "Joueuse a été téléporté vers Pimmora."
expect "$dir/admin.2" "Téléportation vers Olvaris."
expect "$dir/admin.2" "500 sivres donnés à Joueuse."
expect "$dir/admin.2" "Montant invalide (entre 1 et 100000000)."
expect "$dir/admin.2" "1 × Cape de Corvelin donné(s) à Joueuse."
expect "$dir/admin.2" "300 xp donnés à Joueuse."
expect "$dir/admin.2" "niveau(x) de parangon donné(s) au compte de Joueuse"
expect "$dir/admin.2" "Titre « Héros du jour » donné à Joueuse."
expect "$dir/admin.2" "3 × clovvit apparu(s) près de toi."
wait_for "$dir/admin.2" "monstre(s) tué(s) dans la zone."
wait_for "$dir/admin.2" "Modérateurs (1) : Modo"
expect "$dir/joueur.3" "chat system  : Un administrateur t'a donné 500 sivres."
expect "$dir/joueur.3" "Tu as obtenu le titre « Héros du jour »"
for what in "tp : Adminos" "tphere : Joueuse" "tpzone : Joueuse -> data://Scenes/zone/Pimmora.tmj" "+500 sivres" "+1 x Items/cosmetiques/cosmetique_corvelin" \
  "+300 xp" "niveau(x) de parangon" "titre donné : Héros du jour" "spawn 3 x Scenes/monstre/clovvit" "killall :"; do
  grep -F "[ADMIN] Admin -> " "$log" | grep -qF -- "$what" || fail "ligne [ADMIN] manquante : $what"
done
grep -qF "Serveur dédié : kick de \"Joueur\" pendant 1.00 h par \"Admin\" (raison : dehors)." "$log" ||
  fail "ligne d'expulsion absente"
# Kicked and banned accounts are refused at login.
"$bot_bin" --server="$url" --user-dir="$dir/bot-Joueur" --timeout=20 --user=Joueur --password=secret1 --list \
  >"$dir/joueur.4" 2>&1 || true
expect "$dir/joueur.4" "identification refusée : Tu es expulsé du serveur : reconnexion possible dans"
"$bot_bin" --server="$url" --user-dir="$dir/bot-Troll" --timeout=20 --user=Troll --password=secret1 --list \
  >"$dir/troll.1" 2>&1 || true
expect "$dir/troll.1" "identification refusée : Ce compte a été banni. Raison : triche"

# An announcement: sent once, once settled, then deleted.
printf '\xEF\xBB\xBFRedémarrage dans 5 minutes\x07 !\n' >"$dir/annonce.txt"
touch -d '-5 seconds' "$dir/annonce.txt"
wait_for "$log" "Serveur dédié : annonce diffusée : Redémarrage dans 5 minutes  !"
wait_for "$dir/admin.2" "chat global Velmora : Redémarrage dans 5 minutes  !"
[ ! -e "$dir/annonce.txt" ] || fail "annonce.txt non supprimé"
sleep 3
[ "$(grep -c "annonce diffusée" "$log")" -eq 1 ] || fail "annonce envoyée plus d'une fois"
kill -TERM "$admin2" 2>/dev/null || true
wait "$admin2" 2>/dev/null || true

# Maintenance keeps out non-administrators, with its message.
play Admin admin.3 90 --chat-after=1 --commands="/maintenance on Travaux en cours"
admin3=$last
wait_for "$dir/admin.3" "Maintenance : active (admins seulement) — « Travaux en cours »"
[ -e "$dir/maintenance" ] || fail "fichier de maintenance absent"
"$bot_bin" --server="$url" --user-dir="$dir/bot-Modo" --timeout=20 --user=Modo --password=secret1 --list \
  >"$dir/modo.2" 2>&1 || true
expect "$dir/modo.2" "identification refusée : Travaux en cours"
grep -qF 'connexion de "Modo" refusée (maintenance)' "$log" || fail "refus de maintenance non journalisé"
kill -TERM "$admin3" 2>/dev/null || true
wait "$admin3" 2>/dev/null || true
rm -f "$dir/maintenance"
wait_for "$log" "Serveur dédié : maintenance levée, connexions ouvertes à tous."

# One account in play per address: the second is refused, an exception lets it in.
server_url="$url/?ip=198.51.100.23"
play Modo modo.3 90
modo3=$last
wait_for "$dir/modo.3" "apparu : "
play Second second.1 6
wait "$last" || true
expect "$dir/second.1" "personnage refusé : Un autre compte joue déjà depuis cette adresse IP"
kill -TERM "$modo3" 2>/dev/null || true
wait "$modo3" 2>/dev/null || true
server_url=""

# A transfer moves a character between accounts; a failed write changes nothing.
mkdir "$dir/hosted_saves/${id[Second]}.json.tmp"
play Admin admin.4 8 --chat-after=1 --commands="/ip Modo;/multi;/transfert Second Secondo Modo"
wait "$last" || true
expect "$dir/admin.4" "Adresses du compte Modo :"
expect "$dir/admin.4" "198.51.100.23 : Modo (Modos), Second (Secondo)"
expect "$dir/admin.4" "chat error  : Écriture de la sauvegarde impossible : transfert annulé."
python3 -c "import json,sys; sys.exit(0 if json.load(open('$dir/hosted_saves/${id[Second]}.json'))['owner']=='Second' else 1)" ||
  fail "le transfert manqué a changé le propriétaire"
rmdir "$dir/hosted_saves/${id[Second]}.json.tmp"
play Admin admin.5 6 --chat-after=1 --commands="/transfert Second Secondo Modo"
wait "$last" || true
expect "$dir/admin.5" "« Secondo » (niveau 1) transféré du compte Second vers le compte Modo. La banque reste sur Second."
"$bot_bin" --server="$url" --user-dir="$dir/bot-Modo" --timeout=20 --user=Modo --password=secret1 --list \
  >"$dir/modo.4" 2>&1 || true
expect "$dir/modo.4" "personnage : ${id[Second]} Secondo"
stop_server || fail "arrêt non propre"
echo "modération de bout en bout : OK"
