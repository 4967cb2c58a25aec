#!/usr/bin/env bash
# The avatar's state on the real server with two real bots over loopback WebSocket. Two
# characters are made and played once; the first one's save is then given a title, a
# level, a purse and a bag, and its account a paragon level. Both play again at once: the
# owner sees its bag under fresh uids, its purse, titles and paragon level (its private
# state) and wears the ring it asks for; the other bot sees only the public copy of it
# (displayed title, plate emblem tier, the ring worn, no bag, no purse). Then, at level 100,
# the owner hunts in its zone: the sivres piles it picks up fill its purse and the first item
# joins its stack of powder (or, for any other item, takes a fresh uid), and the save it
# leaves holds both.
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

write_stub_mailer

start_server --mail-script="$dir/stub_mail.py" || fail "le serveur n'a pas démarré"
url="ws://127.0.0.1:$port"
bot() { local home="$1"; shift; "$bot_bin" --server="$url" --user-dir="$dir/$home" --timeout=60 "$@"; }
out="$(bot a --signup --user=Alice --password=secret1 --email=alice@mail.com --code-from="$mail_log" \
             --create=Aude:brask:female --play=1)" || fail "Alice : $out"
id_a="$(grep -o 'joue : brask_[0-9]*' <<<"$out" | cut -d' ' -f3)"
out="$(bot b --signup --user=Bruno --password=secret1 --email=bruno@mail.com --code-from="$mail_log" \
             --create=Bert:brask:male --play=1)" || fail "Bruno : $out"
id_b="$(grep -o 'joue : brask_[0-9]*' <<<"$out" | cut -d' ' -f3)"
stop_server || fail "arrêt non propre"

# What a game master and a season of play would have left in the files.
python3 - "$dir/hosted_saves/$id_a.json" "$dir/accounts.json" <<'PY'
import json, sys
save_path, accounts_path = sys.argv[1], sys.argv[2]
save = json.load(open(save_path))
save["level"] = 20
save["sivres"] = 4321
save["titles"] = ["Veilleuse des Brumes"]
save["active_title"] = "Veilleuse des Brumes"
save["inventory_items"] = [
    {"template_path": "Items/anneau_rubis", "stats_v": 4, "quantity": 1, "uid": 77},
    {"template_path": "Items/poudres/poudre_mineure", "stats_v": 4, "quantity": 3, "uid": 78},
    {"template_path": "Items/amulette_veilleur", "stats_v": 4, "quantity": 1, "uid": 79},
]
json.dump(save, open(save_path, "w"))
accounts = json.load(open(accounts_path))
key = next(k for k in accounts if k.lower() == "alice")
accounts[key]["paragon"] = {"level": 250, "xp": 0, "v": 2}
json.dump(accounts, open(accounts_path, "w"))
PY

start_server || fail "le serveur n'a pas redémarré"
url="ws://127.0.0.1:$port"
bot a --user=Alice --password=secret1 --claim="$id_a" --play=8 --watch-state --equip=ring1:Items/anneau_rubis \
  >"$dir/a.out" 2>&1 &
pid_a=$!
bot b --user=Bruno --password=secret1 --claim="$id_b" --play=8 --watch-state >"$dir/b.out" 2>&1 &
pid_b=$!
wait "$pid_a" || fail "le bot d'Alice : $(cat "$dir/a.out")"
wait "$pid_b" || fail "le bot de Bruno : $(cat "$dir/b.out")"
a="$(cat "$dir/a.out")"
b="$(cat "$dir/b.out")"
show() { echo "--- Alice"; echo "$a"; echo "--- Bruno"; echo "$b"; }

# The owner: its private state, every item under a uid of this run, never the saved one.
own="$(grep '^moi : sac=3 ' <<<"$a" | tail -1)" || { show; fail "Alice ne voit pas son sac"; }
for saved_uid in 77 78 79; do
  grep -qE " ${saved_uid}x" <<<"$own" && { show; fail "uid $saved_uid gardé de la sauvegarde"; }
done
grep -qF "sivres=4321 titres=Veilleuse des Brumes actif=Veilleuse des Brumes parangon=250 emblème=2" <<<"$a" \
  || { show; fail "état privé d'Alice"; }
ring_uid="$(grep -o '^équipe : ring1 [0-9]*' <<<"$a" | cut -d' ' -f4)"
[ -n "$ring_uid" ] || { show; fail "Alice n'a pas demandé l'anneau"; }
grep -qF "équipé : ring1 $ring_uid" <<<"$a" || { show; fail "l'anneau n'est pas porté"; }
grep -qE "^moi : sac=2 .*équipé=ring1:Items/anneau_rubis" <<<"$a" || { show; fail "le sac d'Alice après l'anneau"; }

# The other client: the public copy only.
grep -qF "vu : Aude titre=Veilleuse des Brumes parangon=250 emblème=2 sac=0 sivres=0 " <<<"$b" \
  || { show; fail "Bruno ne voit pas la plaque d'Aude"; }
grep -qE "^vu : Aude .*équipé=ring1:Items/anneau_rubis" <<<"$b" || { show; fail "Bruno ne voit pas l'anneau"; }
grep -qE "^moi : .*parangon=0 emblème=0" <<<"$b" || { show; fail "Bert n'a pas d'emblème"; }
stop_server || fail "arrêt non propre"

# Loot: kills for real, and what they drop for the owner.
python3 - "$dir/hosted_saves/$id_a.json" <<'PY'
import json, sys
save = json.load(open(sys.argv[1]))
save["level"] = 100
json.dump(save, open(sys.argv[1], "w"))
PY
start_server || fail "le serveur n'a pas redémarré pour la chasse"
url="ws://127.0.0.1:$port"
# An olvaris monster drops an item about one kill in eight: the hunt may take a few dozen kills
# (it ends at the first item).
a="$(bot a --timeout=150 --user=Alice --password=secret1 --claim="$id_a" --play=140 --watch-state --loot=1 --cast=0)" \
  || fail "la chasse d'Alice : $a"
show() { echo "--- Alice"; grep -v "^sort lancé" <<<"$a"; }
first="$(grep '^moi : ' <<<"$a" | head -1)"
last="$(grep '^moi : ' <<<"$a" | tail -1)"
grep -q "^dégâts infligés : " <<<"$a" || { show; fail "Alice n'a touché aucun monstre"; }
grep -q "^perdu : " <<<"$a" && { show; fail "une prise s'est perdue"; }
picked="$(grep '^ramassé : Items/' <<<"$a")" || { show; fail "Alice n'a ramassé aucun objet"; }
[ "$(wc -l <<<"$picked")" = 1 ] || { show; fail "un seul objet attendu : $picked"; }
read -r _ _ path uid_word count_word how <<<"$picked"
uid="${uid_word#uid=}"
count="${count_word#quantité=}"
if [ "$path" = "Items/poudres/poudre_mineure" ]; then
  [ "$how" = "empilé" ] && [ "$count" = 4 ] || { show; fail "la poudre ne s'empile pas : $picked"; }
  grep -qE " ${uid}x3( |$)" <<<"$first" || { show; fail "la pile $uid n'était pas celle du sac"; }
else
  [ "$how" = "nouveau" ] && [ "$count" = 1 ] || { show; fail "objet nouveau attendu : $picked"; }
  grep -qE " ${uid}x" <<<"$first" && { show; fail "uid $uid déjà porté par le sac"; }
fi
gained="$(awk -F+ '/^ramassé : sivres \+[0-9]+$/ { s += $2 } END { print s + 0 }' <<<"$a")"
grep -qF " sivres=$((4321 + gained)) " <<<"$last" || { show; fail "bourse après $gained sivres : $last"; }
stop_server || fail "arrêt non propre"
python3 - "$dir/hosted_saves/$id_a.json" "$path" "$count" "$((4321 + gained))" <<'PY' \
  || fail "la sauvegarde ne garde pas la chasse"
import json, sys
save = json.load(open(sys.argv[1]))
path, count, sivres = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
held = [i for i in save["inventory_items"] if i.get("template_path") == path]
sys.exit(0 if save["sivres"] == sivres and sum(i.get("quantity", 1) for i in held) == count else 1)
PY
echo "état de l'avatar de bout en bout : OK"
