#!/usr/bin/env bash
# The start screen of the real client in a real X server (its own Xvfb), driven like a
# player with injected mouse clicks and key presses, against the real dedicated server:
# started with no option it shows a start screen that is not one colour within 5 s; with
# --server= it connects ("Connexion au serveur..." then "Connecté — identifie-toi
# ci-dessous."), signs up with the code of the development mailer, recolours the
# creation preview with a colour picker, creates a character and enters its zone through
# the loading screen, opens the settings from the options and captures a new key for the
# second spell, comes back through the options without a new login, and shows
# English once the language picker says so; killed, its next run sends the crash report
# after the login, and the server stores it in crash_reports/. Screenshots of each step are kept in
# $VELMORA_SHOTS (default: test-screenshots/start_screen beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/start_screen}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
client_pid=""
xvfb_pid=""
finish() {
  if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  cleanup
}
trap finish EXIT
fail() {
  echo "ÉCHEC : $*"
  echo "--- journal du client"; tail -40 "$client_log" 2>/dev/null || true
  echo "--- journal du serveur"; tail -20 "$log"
  exit 1
}
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }

# A display of our own, so nothing else on the machine gets our clicks.
start_xvfb || fail "Xvfb n'a pas démarré"
drive() { python3 "$here/xdrive.py" "$@"; }
# wait_log TEXT [SECONDS]: until the client's log holds TEXT.
wait_log() {
  local limit=$(( ${2:-20} * 10 ))
  for _ in $(seq "$limit"); do grep -qF -- "$1" "$client_log" && return 0; sleep 0.1; done
  return 1
}
count_log() { grep -cF -- "$1" "$client_log" || true; }
start_client() {
  mkdir -p "$dir/client"
  printf '[language]\ncode="fr"\n' > "$dir/client/language.cfg"
  "$server_bin" --user-dir="$dir/client" "$@" >"$client_log" 2>&1 &
  client_pid=$!
}
stop_client() { kill "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; client_pid=""; }
shot() { drive shot "$shots/$1.png"; }

# 1. No option at all: a start screen, and not one colour, within 5 s.
started=$(date +%s%N)
start_client
wait_log "[ACCUEIL] Connexion au serveur..." 5 || fail "pas d'écran de départ en 5 s"
# The window opens after the screen is built; a busy machine draws its first frame late.
colours=1
until [ "$colours" -gt 1 ] || [ $(( ($(date +%s%N) - started) / 1000000 )) -gt 5000 ]; do
  sleep 0.2
  colours=$(shot 01_demarrage)
done
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$colours" -gt 1 ] || fail "l'écran de départ est d'une seule couleur"
[ "$elapsed_ms" -le 5000 ] || fail "écran de départ en $elapsed_ms ms"
echo "écran de départ en $elapsed_ms ms ($colours couleurs)"
stop_client

# 2. The real server, and the road to the login form.
start_server --dev-mail || fail "le serveur n'a pas démarré"
start_client --server="ws://127.0.0.1:$port"
wait_log "[ACCUEIL] Connexion au serveur..." || fail "pas de connexion"
wait_log "[ACCUEIL] Connecté — identifie-toi ci-dessous." || fail "formulaire de connexion absent"
sleep 0.3
shot 02_connecte >/dev/null

# 3. Sign-up: the login row, "Créer un compte", the e-mail, then the mailed code.
drive click 120 92; drive type Alice
drive click 304 92; drive type secret1
drive click 560 92
wait_log "[ACCUEIL] Entre ton adresse email" || fail "la boîte d'inscription ne s'ouvre pas"
drive type alice@example.com; drive key Return
codes="$dir/dev_mail_codes.txt"
for _ in $(seq 100); do grep -q "^alice@example.com " "$codes" 2>/dev/null && break; sleep 0.1; done
code=$(awk '$1 == "alice@example.com" { c = $2 } END { print c }' "$codes" 2>/dev/null)
[ -n "$code" ] || fail "pas de code envoyé"
wait_log "[ACCUEIL] Code envoyé à alice@example.com" || fail "le code n'est pas annoncé"
shot 03_code >/dev/null
drive type "$code"; drive key Return
wait_log "[ACCUEIL] Connecté — choisis un personnage." || fail "inscription non aboutie"
sleep 0.5
shot 04_personnages >/dev/null

# 4. The preview follows the hair picker: blue hue, then a strong colour in the square.
preview="660 95 150 160"
before=$(drive digest $preview)
drive click 983 370; drive click 950 300
sleep 0.3
after=$(drive digest $preview)
[ "$before" != "$after" ] || fail "l'aperçu n'a pas changé de couleur"
shot 05_apercu_recolore >/dev/null

# 5. Creation, the loading screen, the zone with the avatar.
drive click 1030 110; drive type Aude
drive click 750 614
wait_log "[ACCUEIL] Création du personnage..." || fail "création non envoyée"
wait_log "[ZONE] écran affiché" 20 || fail "pas d'écran de chargement"
sleep 0.3
shot 06_chargement >/dev/null
wait_log "[ZONE] écran retiré" 60 || fail "la zone n'est pas arrivée"
grep -q "\"Aude\" (brask) créé par \"Alice\"" "$log" || fail "le serveur n'a pas noté la création"
answer_welcome Aude
sleep 0.5
# The view follows the avatar: the zone is drawn around it, not an empty world origin.
zone_colours=$(shot 07_zone)
[ "$zone_colours" -gt 1 ] || fail "la zone arrivée est d'une seule couleur"

# 6. Options, settings: the shortcuts tab, a key captured for the second spell and stored.
drive key Escape
sleep 0.3
shot 08_options >/dev/null
drive click 640 340
sleep 0.3
shot 08a_reglages >/dev/null
drive click 891 154
sleep 0.3
shot 08b_raccourcis >/dev/null
key_button="800 296 160 24"
drive click 880 308
sleep 0.3
listening=$(drive digest $key_button)
shot 08c_capture >/dev/null
drive key k
sleep 0.3
[ "$listening" != "$(drive digest $key_button)" ] || fail "la touche capturée ne s'affiche pas"
shot 08d_touche_k >/dev/null
grep -q '"cast_spell_2":107' "$dir/client/keybindings.json" || fail "la touche capturée n'est pas enregistrée"
drive click 936 114
sleep 0.3

# 7. Options, back: the list again, without a new connection or login.
connections=$(count_log "[ACCUEIL] Connexion au serveur...")
logins=$(count_log "[ACCUEIL] Connecté — choisis un personnage.")
drive key Escape
sleep 0.3
shot 08e_options >/dev/null
drive click 640 379
for _ in $(seq 100); do [ "$(count_log "[ACCUEIL] Connecté — choisis un personnage.")" -gt "$logins" ] && break; sleep 0.1; done
[ "$(count_log "[ACCUEIL] Connecté — choisis un personnage.")" -gt "$logins" ] || fail "pas de retour à la liste"
[ "$(count_log "[ACCUEIL] Connexion au serveur...")" -eq "$connections" ] || fail "le retour a rouvert une connexion"
sleep 0.5
shot 09_retour_liste >/dev/null

# 8. The language picker: English.
status="32 60 600 40"
french=$(drive digest $status)
drive click 1221 31
sleep 0.3
shot 10_langues >/dev/null
drive click 1221 94
sleep 0.5
english=$(drive digest $status)
[ "$french" != "$english" ] || fail "la langue n'a pas changé à l'écran"
grep -q 'code="en"' "$dir/client/language.cfg" || fail "le choix de langue n'est pas enregistré"
shot 11_anglais >/dev/null

# 9. Killed: the next run's login sends the report of the run that did not end cleanly.
kill -KILL "$client_pid"; wait "$client_pid" 2>/dev/null || true; client_pid=""
[ ! -d "$dir/crash_reports" ] || fail "un rapport est arrivé avant le plantage"
start_client --server="ws://127.0.0.1:$port"
wait_log "[ACCUEIL] Connecté — identifie-toi ci-dessous." || fail "formulaire de connexion absent au redémarrage"
sleep 0.3
drive click 120 92; drive type Alice
drive click 304 92; drive type secret1; drive key Return
wait_log "[ACCUEIL] Connecté — choisis un personnage." || fail "connexion au redémarrage non aboutie"
for _ in $(seq 50); do grep -q '\[CRASH\] rapport de "Alice"' "$log" && break; sleep 0.1; done
grep -q '\[CRASH\] rapport de "Alice"' "$log" || fail "le rapport de plantage n'est pas arrivé"
ls "$dir"/crash_reports/*_Alice.json >/dev/null || fail "pas de fichier dans crash_reports/"
grep -q "arrêt brutal" "$dir"/crash_reports/*_Alice.json || fail "le rapport ne dit pas l'arrêt brutal"
echo "captures dans $shots"
