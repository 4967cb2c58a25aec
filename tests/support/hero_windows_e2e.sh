#!/usr/bin/env bash
# The hero companions on the real client in its own Xvfb, against the real dedicated
# server, driven with the mouse and keys like a player. A level 60 character of an account
# with two more characters (written in the saves while the server is down) opens the team
# picker with its last team chosen, plays with both heroes beside it, gives them a hold order
# at the cursor and the next stance by the hero keys, and opens the paragon page of the
# character sheet and the spell book (spells, then passives) on a hero. Screenshots of each
# step go to $VELMORA_SHOTS (default: test-screenshots/heroes beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/heroes}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
source "$here/hud_road_lib.sh"
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }
start_xvfb || fail "Xvfb n'a pas démarré"
if [ -n "${VELMORA_E2E_PORT:-}" ]; then
  start_server() {
    port="$VELMORA_E2E_PORT"
    "$server_bin" --headless --user-dir="$dir" --port="$port" "$@" >"$log" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do grep -q "en écoute sur le port $port" "$log" && return 0; sleep 0.1; done
    return 1
  }
fi

start_server --dev-mail || fail "le serveur n'a pas démarré"
new_character Aude
pause_server
save=$(hosted_save Aude)
[ -n "$save" ] || fail "pas de sauvegarde hébergée pour Aude"
python3 - "$save" "$dir/accounts.json" <<'PY' || fail "sauvegardes illisibles"
import json, os, sys
save_path, accounts_path = sys.argv[1:3]
leader = json.load(open(save_path))
folder = os.path.dirname(save_path)
team = []
for n, (name, class_id, gender) in enumerate([("Bela", "solvane", "female"), ("Cyr", "velk", "male")]):
    hero = dict(leader)
    hero["id"] = "%s_%d" % (class_id, 700 + n)
    hero["character_name"] = name
    hero["class_id"] = class_id
    hero["gender"] = gender
    hero["level"] = 60
    hero["inventory_items"] = []
    hero["equipped_items"] = {}
    hero["equipped_spells"] = ["", "", "", "", "", ""]
    hero["last_played"] = leader.get("last_played", 0) - 100 - n
    hero["paragon_points"] = {"vitality_bonus": 3} if n == 0 else {}
    json.dump(hero, open(os.path.join(folder, hero["id"] + ".json"), "w"))
    team.append(hero["id"])
leader["level"] = 60
leader["hero_team"] = team
leader["inventory_items"] = [{"template_path": "Items/cape_apprenti", "quantity": 1, "uid": 9001}]
json.dump(leader, open(save_path, "w"))
accounts = json.load(open(accounts_path))
for name, account in accounts.items():
    if name.lower() == "alice" and isinstance(account, dict):
        account["paragon"] = {"level": 30, "xp": 0, "v": 2}
json.dump(accounts, open(accounts_path, "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
log_in
sleep 0.8
shot 01_personnages
drive click 485 151
sleep 1
shot 02_choix_des_heros
drive click 528 468
wait_log "[ZONE] écran retiré" 60 || fail "la zone n'est pas arrivée"
wait_log "[HUD] Aude : vitalité " 10 || fail "le HUD ne s'est pas lié"
sleep 3
shot 03_en_jeu_avec_heros
# The hero keys: both heroes hold the point under the cursor, then the first one changes stance.
drive move 760 330
drive key g
sleep 2
shot 04_ordre_va_ici
drive key F1
drive key v
sleep 1
shot 05_posture_suivante
drive key F3
drive key z
sleep 1
drive click 916 654
sleep 1
shot 06_fiche
drive click 433 277
sleep 1
shot 07_parangon_meneur
# The hero tab: the hero's own points (3 in vitality, from its save), one more in mana.
drive click 267 341
sleep 1
shot 08_parangon_heros
drive click 1068 522
sleep 0.5
drive click 1008 665
sleep 1.5
shot 09_parangon_heros_valide
drive click 1064 54
sleep 0.5
# The spell book on the first hero: its own book, its slots and when its AI may cast each.
drive click 960 654
sleep 1
shot 10_grimoire_meneur
drive click 398 114
sleep 1
shot 11_grimoire_heros
# Its first spell into its first slot, then that slot only on order.
drive click 640 321
sleep 1.5
drive click 238 283
sleep 1.5
shot 12_grimoire_heros_equipe
# The hero's passives page: the slots its level opens, a passive chosen for the hero.
drive click 364 158
sleep 1
shot 13_passifs_heros
drive click ${HERO_FIRST_CHOOSE:-1026 360}
sleep 1.5
shot 14_passif_heros_choisi
drive click 1104 49
sleep 0.5
# The inventory's hero tabs: the first hero's equipment and statistics, the leader's cape
# dragged from the bag onto it.
drive click 1004 654
sleep 1
shot 15_inventaire_meneur
drive click ${HERO_INVENTORY_TAB:-1104 167}
sleep 1
shot 16_inventaire_heros
drive drag 444 216 382 224
sleep 1.5
shot 17_inventaire_heros_cape
# The hero order wheel: Shift + a middle press on the ground, a drag up to "Décroche" and the
# release gives the order to both heroes.
drive click ${HERO_INVENTORY_CLOSE:-1184 64}
sleep 1
drive keydown Shift_L
drive down 2 900 480
drive keyup Shift_L
drive move 900 420
drive move 900 380
sleep 0.5
shot 18_roue_des_ordres
drive up 2 900 380
sleep 1.5
shot 19_ordre_de_la_roue
pause_server
python3 - "$dir/hosted_saves/solvane_700.json" "$(hosted_save Aude)" <<'PY' || fail "sauvegardes après la partie : $(cat "$dir/hosted_saves/solvane_700.json")"
import json, sys
hero, leader = (json.load(open(p)) for p in sys.argv[1:3])
assert hero["paragon_points"].get("mana_bonus") == 1, hero["paragon_points"]
assert hero["paragon_points"].get("vitality_bonus") == 3, hero["paragon_points"]
assert leader["hero_team"] == ["solvane_700", "velk_701"], leader["hero_team"]
assert leader["hero_settings"]["solvane_700"]["stance"] == "tank", leader["hero_settings"]
assert leader["hero_settings"]["solvane_700"]["spell_modes"][0] == "never", leader["hero_settings"]
assert "rayon_solaire" in hero["equipped_spells"][0], hero["equipped_spells"]
assert (hero.get("passives") or [""])[0], hero.get("passives")
assert hero["equipped_items"].get("cape", {}).get("template_path") == "Items/cape_apprenti", hero["equipped_items"]
assert not any(i.get("template_path") == "Items/cape_apprenti" for i in leader.get("inventory_items", [])), leader["inventory_items"]
PY
echo "héros à l'écran : OK"
