#!/usr/bin/env bash
# The seven service windows of Morbel on the real client in its own Xvfb, against the real
# dedicated server, driven by injected clicks only: a character brought to Morbel with
# sivres, powder, gems and equipment, its bag full (its hosted save
# edited while the server is down), walks up to each service character by clicks on the
# ground and on the character, and in each window picks with clicks and presses the action
# button: a mana potion is crafted onto the one held, a life potion is refused for the full
# bag (the window shows the server's line in red, never a success), copies are sacrificed,
# which frees room, gems are fused, a gem is socketed and removed again, a line is rerolled
# (the button asks twice), equipment is smelted, a pet is bought and the colours change. Each window shows its success only once the bag (or
# the avatar) the server sends back shows it ("[SERVICE] ..." lines of the client's journal
# tell what each window showed). Screenshots of each step are kept in $VELMORA_SHOTS
# (default: test-screenshots/service_windows beside the program).
set -euo pipefail
server_bin="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$(mktemp -d)"
log="$dir/server.log"
client_log="$dir/client.log"
shots="${VELMORA_SHOTS:-$(dirname "$server_bin")/test-screenshots/service_windows}"
mkdir -p "$shots"
source "$here/e2e_lib.sh"
source "$here/hud_road_lib.sh"
command -v Xvfb >/dev/null || { echo "Xvfb absent : test sauté"; exit 0; }
start_xvfb || fail "Xvfb n'a pas démarré"

start_server --dev-mail || fail "le serveur n'a pas démarré"
new_character Aude
pause_server
save=$(hosted_save Aude)
[ -n "$save" ] || fail "pas de sauvegarde hébergée pour Aude"
python3 - "$save" <<'PY' || fail "sauvegarde illisible"
import json, sys
record = json.load(open(sys.argv[1]))
record["current_scene"] = "data://Scenes/zone/Zone_Morbel.tmj"
record["level"] = 30
record["sivres"] = 20000
uid = 7000
def item(path, quantity=1, **stats):
    global uid
    uid += 1
    return {"template_path": path, "quantity": quantity, "uid": uid, **stats}
# The copies of the hat rolled their lines at the top, so the sacrifice preview shows them rise.
best = {"stats_v": 4, "vitality_bonus": 15, "armor_bonus": 6}
bag = [item("Items/cape_apprenti"), item("Items/amulette_veilleur"), item("Items/anneau_rubis"),
       item("Items/chapeau_apprenti"), item("Items/chapeau_apprenti", **best), item("Items/chapeau_apprenti", **best),
       item("Items/poudres/poudre_mineure", 400), item("Items/poudres/poudre_majeure", 400),
       item("Items/Gems/gemme_amethyste_03", 4), item("Items/Potions/potion_mana_mineure")]
# The bag's 300 entries: a mana potion stacks onto the one held, a life potion finds no room.
while len(bag) < 300:
    bag.append(item("Items/epee_apprenti"))
record["inventory_items"] = bag
json.dump(record, open(sys.argv[1], "w"))
PY
start_server --dev-mail || fail "le serveur n'a pas redémarré"
back_in_play Aude
sleep 1
shot 00_morbel

plan=$(morbel_route Alchimiste:PotionMenu:home Bibliothecaire:SacrificeMenu:home Bijoutiere:JewelerMenu:home \
  Mystique:MysticMenu:home Forgeron:SmeltMenu:west Vendeuse:ShopMenu:west Coloriste:ColoristMenu:west) ||
  fail "pas de route : $plan"

# Where a window's controls stand: its panel is centred on the 1280 x 720 screen at its
# minimum size; list tiles come in a grid of 56 px tiles 62 px apart from the top-left of
# the list, and the action button stands at the bottom of the detail column.
place() {
  python3 - "$@" <<'PY'
import sys
window, what = sys.argv[1], sys.argv[2]
args = [int(a) for a in sys.argv[3:]]
size = {"PotionMenu": (880, 560, 360, 5), "JewelerMenu": (920, 600, 430, 6), "SacrificeMenu": (920, 600, 430, 6),
        "MysticMenu": (960, 660, 400, 6), "SmeltMenu": (920, 600, 430, 6), "ShopMenu": (820, 520, 360, 5),
        "ColoristMenu": (900, 600, 430, 6)}[window]
w, h, left, cols = size
x0, y0 = 640 - w // 2, 360 - h // 2
def tile(i, dy=0):
    return x0 + 52 + 62 * (i % cols), y0 + 159 + 62 * (i // cols) + dy
if what == "tile":
    x, y = tile(args[0])
elif what == "gem":
    x, y = tile(args[0], 30)
elif what == "gear":
    x, y = tile(args[0], 30 + 62 + 34)
elif what == "at":
    x, y = tile(args[0], args[1])
elif what == "tab":
    x, y = x0 + 75 + 128 * args[0], y0 + 99
elif what == "search":
    x, y = x0 + 163, y0 + 151
elif what == "swatch":
    part, i = args
    x, y = x0 + 22 + 20 + 46 * i, y0 + 131 + 30 + 20 + part * 78
elif what == "stat":
    x, y = x0 + 16 + left + 14 + 12 + 60, y0 + 206
else:
    x, y = (x0 + 16 + left + 14 + x0 + w - 16) // 2, y0 + h - 77
print(x, y)
PY
}
# act WINDOW SHOT WHAT [ARGS...]: one click in the window, then a screenshot.
act() {
  local window="$1" name="$2"
  shift 2
  read -r x y <<<"$(place "$window" "$@")"
  drive click "$x" "$y"
  sleep 0.5
  shot "$name"
}
# answer TEXT: the window's message line after the server's answer, as the journal tells it.
answer() { wait_log "$1" 6 || fail "la fenêtre n'a pas montré : $1"; sleep 0.3; }

# Where the first tile of a list stands below its search, heading and hint lines, in pixels:
# the jeweler's search heads its list, a second heading follows one row of tiles.
jeweler_gear_dy=70
jeweler_gem_dy=$((70 + 62 + 34))
sacrifice_choice_dy=75
sacrifice_copies_dy=60
step=0
while read -r what x y limit window; do
  drive click "$x" "$y"
  if [ "$what" = walk ]; then
    sleep "$limit"
    continue
  fi
  step=$((step + 1))
  wait_log "[SERVICE] Fenêtre ouverte : $window" "$limit" ||
    fail "le personnage de $window, cliqué en ($x, $y), n'ouvre pas sa fenêtre"
  sleep 0.5
  n=$(printf '%02d' $step)
  shot "${n}_${window}_0"
  case "$window" in
    PotionMenu)
      act "$window" "${n}_${window}_1_recette" tile 1
      act "$window" "${n}_${window}_2_fabrique" action
      answer "[SERVICE] PotionMenu : Fabriqué"
      shot "${n}_${window}_2_fabrique"
      act "$window" "${n}_${window}_3_recette" tile 0
      act "$window" "${n}_${window}_4_fabrication_refusee" action
      answer "[SERVICE] PotionMenu : refus : Tu es trop chargé"
      shot "${n}_${window}_4_fabrication_refusee"
      ;;
    JewelerMenu)
      # The first tab fuses gems: its list holds only the gem stacks.
      act "$window" "${n}_${window}_1_gemme" at 0 "$jeweler_gear_dy"
      act "$window" "${n}_${window}_2_amelioration" action
      answer "obtenue !"
      shot "${n}_${window}_2_amelioration"
      # The second tab: the equipment without a gem, narrowed by the search to the ring, then
      # the gems (the rank-3 one left first, the fused one second).
      act "$window" "${n}_${window}_3_onglet_enchasser" tab 1
      drive click $(place "$window" search)
      drive type "anneau"
      sleep 0.5
      act "$window" "${n}_${window}_4_anneau" at 0 "$jeweler_gear_dy"
      act "$window" "${n}_${window}_5_gemme" at 0 "$jeweler_gem_dy"
      act "$window" "${n}_${window}_6_enchasse" action
      answer "enchâssée sur"
      shot "${n}_${window}_6_enchasse"
      # The third tab lists the ring, now carrying its gem.
      act "$window" "${n}_${window}_7_onglet_retirer" tab 2
      act "$window" "${n}_${window}_8_anneau_serti" at 0 "$jeweler_gear_dy"
      act "$window" "${n}_${window}_9_retiree" action
      answer "retirée de"
      shot "${n}_${window}_9_retiree"
      ;;
    SacrificeMenu)
      # The target first; then only its copies are offered, each leaving the list once staged,
      # and the detail previews every line before and after.
      act "$window" "${n}_${window}_1_cible" at 3 "$sacrifice_choice_dy"
      act "$window" "${n}_${window}_2_copie" at 0 "$sacrifice_copies_dy"
      act "$window" "${n}_${window}_3_apercu" at 0 "$sacrifice_copies_dy"
      act "$window" "${n}_${window}_4_sacrifice" action
      answer "objet(s) sacrifié(s)"
      shot "${n}_${window}_4_sacrifice"
      ;;
    MysticMenu)
      act "$window" "${n}_${window}_1_amulette" tile 1
      act "$window" "${n}_${window}_2_ligne" stat
      act "$window" "${n}_${window}_3_armee" action
      act "$window" "${n}_${window}_4_regeneree" action
      answer "[SERVICE] MysticMenu : Ligne régénérée."
      shot "${n}_${window}_4_regeneree"
      ;;
    SmeltMenu)
      act "$window" "${n}_${window}_1_cape" tile 0
      act "$window" "${n}_${window}_2_fonte" action
      answer "[SERVICE] SmeltMenu : Fonte réussie"
      shot "${n}_${window}_2_fonte"
      ;;
    ShopMenu)
      act "$window" "${n}_${window}_1_loup" tile 0
      act "$window" "${n}_${window}_2_achat" action
      answer "[SERVICE] ShopMenu : Acheté"
      shot "${n}_${window}_2_achat"
      ;;
    ColoristMenu)
      act "$window" "${n}_${window}_1_tenue" swatch 0 4
      act "$window" "${n}_${window}_2_cheveux" swatch 1 6
      act "$window" "${n}_${window}_3_appliquee" action
      answer "[SERVICE] ColoristMenu : Nouvelles couleurs appliquées."
      shot "${n}_${window}_3_appliquee"
      ;;
  esac
  # A press on the backdrop, above the panel, closes it.
  drive click 640 14
  sleep 0.4
done <<<"$plan"
# No window ever showed a success that the server then did not show.
[ "$(log_count "[SERVICE] PotionMenu : Fabriqué")" -eq 1 ] || fail "la potion refusée s'est montrée fabriquée"
pause_server
python3 - "$save" <<'PY' || fail "la sauvegarde ne montre pas les services"
import json, sys
record = json.load(open(sys.argv[1]))
bag = {}
for i in record.get("inventory_items", []):
    bag[i["template_path"]] = bag.get(i["template_path"], 0) + i.get("quantity", 1)
problems = []
if bag.get("Items/cape_apprenti"): problems.append("la cape n'est pas fondue")
if bag.get("Items/chapeau_apprenti") != 1: problems.append("les copies du chapeau ne sont pas sacrifiées")
if bag.get("Items/Gems/gemme_amethyste_04") != 1: problems.append("pas de gemme de rang 4")
if bag.get("Items/Potions/potion_mana_mineure") != 2: problems.append("pas de potion de mana fabriquée")
if bag.get("Items/Potions/potion_vie_mineure"): problems.append("la potion de vie refusée a été fabriquée")
if bag.get("Items/Familiers/familier_loup") != 1: problems.append("pas de loup acheté")
if problems: sys.exit("; ".join(problems))
PY
echo "fenêtres de service : OK (captures dans $shots)"
