#!/usr/bin/env bash
# The hero road with the real server and the real bot over loopback WebSocket. An account
# makes three characters; its leader, still below level 30, asks for a hero and reads the
# refusal. At level 60 the leader brings the two others: they spawn beside it, keep their
# formation while it walks, take a hold, a follow, a stance and an assist order, and the
# leader's save holds its hero team and their settings; a new login with the same team
# finds the changed stance again. Made an administrator, the leader then calls strong monsters
# on its team until a hero is knocked out, clears them and sees the hero revived once the team
# is out of combat, and travels to another zone: its heroes follow it there.
set -euo pipefail
server_bin="$1"
bot_bin="$2"
dir="$(mktemp -d)"
log="$dir/server.log"
mail_log="$dir/mail.log"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
export VELMORA_DATA_DIR="$(dirname "$server_bin")/data"
export VELMORA_GENERATED_DATA_DIR="$(dirname "$server_bin")/data-gen"
fail() { echo "ÉCHEC : $*"; echo "--- journal du serveur"; cat "$log"; exit 1; }
bot() { "$bot_bin" --server="$url" --user-dir="$dir/bot" --timeout=60 "$@"; }
expect() { grep -qF -- "$2" <<<"$1" || fail "attendu « $2 », reçu : $1"; }
saved() { python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); print(json.dumps(r.get(sys.argv[2], "")))' "$@"; }
set_level() {
  python3 - "$1" "$2" <<'PY'
import json, sys
path, level = sys.argv[1], int(sys.argv[2])
r = json.load(open(path))
r["level"] = level
json.dump(r, open(path, "w"))
PY
}

write_stub_mailer
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
out="$(bot --signup --user=Alice --password=secret1 --email=alice@mail.com --code-from="$mail_log" \
           --create=Aude:brask:female)" || fail "création : $out"
lead="$(grep -o 'joue : [a-z]*_[0-9]*' <<<"$out" | cut -d' ' -f3)"
out="$(bot --user=Alice --password=secret1 --create=Bela:solvane:female)" || fail "création : $out"
h1="$(grep -o 'joue : [a-z]*_[0-9]*' <<<"$out" | cut -d' ' -f3)"
out="$(bot --user=Alice --password=secret1 --create=Cyr:velk:male)" || fail "création : $out"
h2="$(grep -o 'joue : [a-z]*_[0-9]*' <<<"$out" | cut -d' ' -f3)"
[ -n "$lead" ] && [ -n "$h1" ] && [ -n "$h2" ] || fail "personnages : $lead $h1 $h2"

# Below the unlock level: the leader plays alone and reads why.
out="$(bot --user=Alice --password=secret1 --claim="$lead" --heroes="$h1" --play=3)" || fail "niveau 1 : $out"
expect "$out" "joue : $lead"
expect "$out" "Héros refusé : niveau 30 requis pour un héros de plus."
grep -q "héros : " <<<"$out" && fail "un héros est venu sous le niveau 30 : $out"

stop_server || fail "arrêt non propre"
for id in "$lead" "$h1" "$h2"; do set_level "$dir/hosted_saves/$id.json" 60; done
# The operator makes the account an administrator by hand, server stopped, for the knock-out.
python3 - "$dir/accounts.json" <<'PY'
import json, sys
accounts = json.load(open(sys.argv[1]))
accounts["Alice"]["admin"] = True
json.dump(accounts, open(sys.argv[1], "w"))
PY
start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"

out="$(bot --user=Alice --password=secret1 --claim="$lead" --heroes="$h1,$h2" --play=16 --roam=150 \
           --hero-orders)" || fail "équipe : $out"
echo "$out" > "$dir/team.out"
expect "$out" "héros : 0 Bela healer"
expect "$out" "héros : 1 Cyr ranged"
expect "$out" "ordre : 0 hold"
expect "$out" "ordre : 1 hold"
expect "$out" "ordre : 0 follow"
expect "$out" "ordre : 0 assist"
expect "$out" "posture : 0 tank"
expect "$out" "formation : 0 "
expect "$out" "ordres faits"
[ "$(saved "$dir/hosted_saves/$lead.json" hero_team)" = "[\"$h1\", \"$h2\"]" ] \
  || fail "hero_team : $(saved "$dir/hosted_saves/$lead.json" hero_team)"
python3 - "$dir/hosted_saves/$lead.json" "$h1" <<'PY' || fail "hero_settings : $(saved "$dir/hosted_saves/$lead.json" hero_settings)"
import json, sys
r = json.load(open(sys.argv[1]))
assert r["hero_settings"][sys.argv[2]]["stance"] == "tank", r["hero_settings"]
assert len(r["hero_settings"][sys.argv[2]]["spell_modes"]) == 6
PY
grep -q "\"owner\": \"Alice\"" "$dir/hosted_saves/$h1.json" || fail "le héros n'a plus de propriétaire"

# A new login with the same team: the stance chosen last time is back.
out="$(bot --user=Alice --password=secret1 --claim="$lead" --heroes="$h1,$h2" --play=4)" || fail "retour : $out"
expect "$out" "héros : 0 Bela tank"
expect "$out" "héros : 1 Cyr ranged"

# A knock-out, its revive out of combat, and the heroes following a zone change.
out="$(bot --user=Alice --password=secret1 --claim="$lead" --heroes="$h1,$h2" --play=200 --timeout=240 \
           --hero-trial="grulk champion,pimmora")" || fail "épreuve : $out"
echo "$out" > "$dir/trial.out"
expect "$out" "épreuve : /spawn grulk champion"
expect "$out" "héros K.O. : "
expect "$out" "épreuve : /killall"
expect "$out" "héros relevé : "
expect "$out" "épreuve : /tpzone pimmora"
expect "$out" "zone des héros : "
expect "$out" "épreuve des héros faite : "
stop_server || fail "arrêt non propre"
grep "formation : " "$dir/team.out" | tail -4
grep -E "épreuve|héros K.O.|héros relevé|zone des héros" "$dir/trial.out"
echo "équipe de héros de bout en bout : OK"
