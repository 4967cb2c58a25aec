/*
 * Shows a dungeon's difficulty levels, their effects and the keys required, and passes the
 * player's choices on to the dungeon manager and the gatekeeper. open binds the window to one
 * gatekeeper and avatar, resets the shown state and asks for the real one; on_state stores the
 * answer. Pressing a level only sends a request, so the display changes when an answer arrives.
 * refresh redraws from the stored state and runs after opening, after an answer and when the party
 * or the bag changes while the window is open.
 */
#include "game/hud/dungeon_entry_menu.hpp"

#include <cmath>

#include "engine/core/resource_cache.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/community/party_manager.hpp"
#include "game/data/item_data.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/orsinel.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Color;
using engine::UiButton;
using engine::UiLabel;

namespace {

constexpr engine::Vec2 MIN_SIZE{840, 610};
constexpr Color GOLD{0.96, 0.8, 0.38};

}  // namespace

// build_frame makes one label and value per row and refresh fills the values by position, so the
// order here decides the display. The flag says whether a rise harms the player. The last two rows
// share one multiplier and so show the same percentage.
const std::array<DungeonEntryMenu::Effect, 4> DungeonEntryMenu::EFFECTS = {{
    {"PV des monstres", &DungeonDifficulty::difficulty_hp_multiplier, true},
    {"Dégâts des monstres", &DungeonDifficulty::difficulty_damage_multiplier, true},
    {"Expérience", &DungeonDifficulty::difficulty_reward_multiplier, false},
    {"Butin", &DungeonDifficulty::difficulty_reward_multiplier, false},
}};

DungeonEntryMenu::DungeonEntryMenu() : NpcWindow(NODE_NAME) {}

// Level 0 does not exist: -1 is followed by 1. build_frame and refresh both walk this list, which
// ties each button to its level.
std::vector<int> DungeonEntryMenu::levels() {
    std::vector<int> out;
    for (int l = DungeonDifficulty::DIFFICULTY_MIN; l <= DungeonDifficulty::DIFFICULTY_MAX; ++l)
        if (l != 0) out.push_back(l);
    return out;
}

// Rounding matters because the difference is rarely exact: 0.93 gives about -6.999999999999995,
// which a plain cast would cut to -6 instead of -7. A multiplier of 1.25 gives 25.
int DungeonEntryMenu::bonus_percent(const Effect& effect, int level) {
    return static_cast<int>(std::round((effect.multiplier(level) - 1.0) * 100.0));
}

bool DungeonEntryMenu::online() const {
    const NetworkManager* network = NetworkManager::of(this);
    return network && network->is_active();
}

// The level can be chosen only online, once its state is known and while it is not locked, by a
// player alone or by the party's leader. A negative group id means no party.
bool DungeonEntryMenu::can_choose() const {
    if (!_state_known || _locked || !online()) return false;
    const PartyManager* parties = PartyManager::of(this);
    return !parties || parties->my_group_id < 0 || parties->is_leader();
}

void DungeonEntryMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, "", "", [this] { close(); }, MIN_SIZE);
    _title = frame.title;
    _subtitle = frame.subtitle;
    NpcUI::hint(frame.body, "Ce donjon t'attend, aventurier. Il est recommandé de s'y aventurer en groupe.");
    NpcUI::TwoColumns columns = NpcUI::two_columns(frame.body, 420);
    NpcUI::section(columns.left, "Difficulté");
    _status = columns.left->add_child(NpcUI::wrapped("", 13, NpcUI::COL_MUTED));
    _status->set_name("Status");
    engine::UiGrid* grid = NpcUI::grid(columns.left, GRID_COLUMNS);
    for (int level : levels()) {
        auto button = std::make_unique<UiButton>(std::to_string(level));
        button->set_name("Level_" + std::to_string(level));
        button->set_auto_translate(engine::UiControl::AutoTranslate::Off);
        button->set_requested_minimum({74, 31});
        button->set_font_size(16);
        UiButton* made = grid->add_child(std::move(button));
        made->pressed.connect(this, [this, level] { press_level(level); });
        // Kept in the order of levels(), because refresh pairs the two lists by index.
        _level_buttons.push_back(made);
    }
    NpcUI::hint(columns.left,
                "Chaque niveau au-delà de 1 : PV des monstres +25 %, leurs dégâts, l'expérience et le butin +10 %. "
                "Chaque niveau sous 0 : PV -7 %, dégâts -6 %, expérience et butin -9 %. La difficulté est figée dès "
                "qu'un membre du groupe entre.");
    _heading = columns.right->add_child(NpcUI::label("", 18, NpcUI::COL_WOOD));
    _heading->set_name("Heading");
    _heading->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    engine::UiGrid* effects = NpcUI::grid(columns.right, 2);
    for (const Effect& effect : EFFECTS) {
        UiLabel* label = effects->add_child(NpcUI::label(effect.label, 15));
        label->set_h_flags(engine::UiControl::CELL_EXPAND_FILL);
        UiLabel* value = effects->add_child(NpcUI::label("", 15));
        value->set_auto_translate(engine::UiControl::AutoTranslate::Off);
        value->set_name(std::string("Value_") + std::to_string(_values.size()));
        _values.push_back(value);
    }
    NpcUI::hint(columns.right, "S'ajoute à l'adaptation des monstres au nombre de joueurs.");
    _keys = columns.right->add_child(NpcUI::costs_box());
    _keys->set_name("Keys");
    // Starts disabled; refresh enables it once the state is known and the keys are there.
    _enter = NpcUI::action_button(columns.right, "Entrer", false, [this] { press_enter(); });
    _message = NpcUI::message_label(frame.body);
}

void DungeonEntryMenu::open(Orsinel* gatekeeper, PlayerCharacter* player) {
    if (!gatekeeper || !player) return;
    _npc = engine::NodeRef<Orsinel>(gatekeeper);
    _player = engine::NodeRef<PlayerCharacter>(player);
    show_opened();
    // Connected at the first opening only; connecting at each one would run the handlers several
    // times per signal.
    if (!_connected) {
        _connected = true;
        if (DungeonManager* dungeons = DungeonManager::of(this))
            dungeons->difficulty_state_received.connect(
                this, [this](const std::string& scene, int level, bool locked, const std::string& refusal) {
                    on_state(scene, level, locked, refusal);
                });
        if (PartyManager* parties = PartyManager::of(this))
            parties->party_changed.connect(this, [this] {
                // A change of party can change both who may choose and which difficulty applies,
                // so the state is asked for again. The refresh right after already updates the
                // leader's text and the buttons.
                Orsinel* npc = _npc.get();
                if (!is_open() || !npc) return;
                if (DungeonManager* d = DungeonManager::of(this)) d->request_difficulty_state(npc->name());
                refresh();
            });
    }
    // Opening again with the same bag must not add a second handler; another bag gets its own
    // connection.
    if (PlayerInventory* bag = PlayerInventory::of(player); bag && _inventory_bound != bag) {
        _inventory_bound = bag;
        bag->inventory_changed.connect(this, [this] {
            if (is_open()) refresh();
        });
    }
    _title->set_text(Loc::t(gatekeeper->npc_name));
    const DungeonRow* row = DungeonManager::dungeon_row(gatekeeper->dungeon_scene);
    _subtitle->set_text(row ? Loc::t(row->display_name) : std::string());
    // The standard level stands in until the answer comes. Offline there is no answer to wait for,
    // so the state counts as known and entry depends on the keys alone, while can_choose still
    // refuses a change. The reset comes before the request so that it cannot overwrite an answer.
    _difficulty = 1;
    _locked = false;
    _state_known = !online();
    _message->set_text("");
    if (online())
        if (DungeonManager* dungeons = DungeonManager::of(this)) dungeons->request_difficulty_state(gatekeeper->name());
    refresh();
}

// An answer for another dungeon, or one that arrives after closing, is dropped. The level is
// stored even with a refusal, so the window shows the difficulty that really applies next to the
// reason. An answer with neither of the two known refusals clears the message.
void DungeonEntryMenu::on_state(const std::string& scene, int difficulty, bool locked, const std::string& refusal) {
    Orsinel* npc = _npc.get();
    if (!is_open() || !npc || scene != npc->dungeon_scene) return;
    _difficulty = difficulty;
    _locked = locked;
    _state_known = true;
    if (refusal == "leader")
        NpcUI::say(_message, Loc::t("Seul le chef du groupe peut choisir la difficulté."), false);
    else if (refusal == "locked")
        NpcUI::say(_message, Loc::t("Une instance de ce donjon est déjà en cours : sa difficulté ne change plus."),
                   false);
    else
        _message->set_text("");
    refresh();
}

// _difficulty is left alone here; the highlight moves when on_state brings the level.
void DungeonEntryMenu::press_level(int level) {
    Orsinel* npc = _npc.get();
    if (!can_choose() || !npc) return;
    if (DungeonManager* dungeons = DungeonManager::of(this)) dungeons->request_set_difficulty(npc->name(), level);
}

// The window closes first, then the gatekeeper deals with the key; this method does not touch the
// bag.
void DungeonEntryMenu::press_enter() {
    close();
    if (Orsinel* npc = _npc.get()) npc->_consume_key_for_local_player();
}

// The lock comes first because it holds whatever the player's role. After it come the player
// alone, the leader, and the member, who is told the leader's name, or "?" when the leader is not
// in the member list.
std::string DungeonEntryMenu::status_text() const {
    if (_locked) return Loc::t("Ton groupe est déjà dans ce donjon : tu le rejoindras à cette difficulté.");
    const PartyManager* parties = PartyManager::of(this);
    if (!parties || parties->my_group_id < 0) return Loc::t("Tu entres seul : à toi de choisir.");
    if (parties->is_leader()) return Loc::t("Tu es le chef : ton choix vaut pour tout le groupe.");
    std::string leader = "?";
    for (const auto& [peer, name] : parties->my_members)
        if (peer == parties->my_leader) leader = name;
    return Loc::fill(Loc::t("Seul le chef du groupe (%s) peut choisir la difficulté."), {leader});
}

void DungeonEntryMenu::paint(UiButton& button, int level, bool selected) {
    // Held as doubles so that the divisions below keep their fractions; as integers nearly all
    // levels would get an end colour.
    const double max = DungeonDifficulty::DIFFICULTY_MAX;
    const double min = DungeonDifficulty::DIFFICULTY_MIN;
    // Two ramps meet at EASY_COLOR. From 1 up, level 1 gives 0 and the maximum gives 1, which is
    // HARD_COLOR. Below, the minimum gives 0, which is EASIEST_COLOR; were it -5, level -1 would
    // give (-1 + 5) / 5 = 0.8, just short of EASY_COLOR. This needs a maximum above 1 and a
    // minimum below 0.
    const Color fill = level >= 1 ? EASY_COLOR.lerp(HARD_COLOR, (level - 1) / (max - 1))
                                  : EASIEST_COLOR.lerp(EASY_COLOR, (level - min) / -min);
    const Color border = selected ? GOLD : NpcUI::COL_BORDER;
    const int width = selected ? 4 : 2;
    // A positive amount goes toward white, a negative one toward black: 0.15 lightens for hover,
    // -0.2 darkens for a press. The alpha is kept.
    auto shade = [](Color c, double by) {
        return by >= 0 ? c.lerp(Color(1, 1, 1, c.a), by) : c.lerp(Color(0, 0, 0, c.a), -by);
    };
    button.override_style("normal", NpcUI::style(fill, border, width));
    button.override_style("hover", NpcUI::style(shade(fill, 0.15), GOLD, width));
    button.override_style("pressed", NpcUI::style(shade(fill, -0.2), border, width));
    // A player who may not choose sees only disabled buttons, so the current level stays opaque
    // and slightly darker while the others fade.
    Color off = selected ? shade(fill, -0.15) : fill;
    if (!selected) off.a = 0.55;
    button.override_style("disabled", NpcUI::style(off, border, width));
    for (const char* role : {"text_color", "text_hover_color", "text_disabled_color"})
        button.override_color(role, CREAM);
}

// Does nothing until the buttons are built, or once the gatekeeper or the avatar is gone. It can
// be called at any time, since it reads the stored state and sends no request.
void DungeonEntryMenu::refresh() {
    Orsinel* npc = _npc.get();
    PlayerCharacter* player = _player.get();
    if (!npc || !player || _level_buttons.empty()) return;
    const std::vector<int> all = levels();
    const bool choose = can_choose();
    for (size_t i = 0; i < all.size(); ++i) {
        paint(*_level_buttons[i], all[i], all[i] == _difficulty);
        _level_buttons[i]->set_disabled(!choose);
    }
    _status->set_text(status_text());
    _heading->set_text(_difficulty == 1 ? Loc::t("Difficulté 1 (standard)")
                                        : Loc::fill(Loc::t("Difficulté %d"), {std::to_string(_difficulty)}));
    for (size_t i = 0; i < EFFECTS.size(); ++i) {
        const int bonus = bonus_percent(EFFECTS[i], _difficulty);
        // Negative numbers bring their own sign, so only the plus is added: 25 gives "+25 %", -7
        // gives "-7 %" and 0 gives "+0 %".
        _values[i]->set_text(bonus >= 0 ? "+" + std::to_string(bonus) + " %" : std::to_string(bonus) + " %");
        // The colour is bad when the direction matches the flag. Monster health at +25 is bad and
        // at -7 good; experience at +10 is good and at -9 bad; 0 stays neutral.
        _values[i]->set_font_color(bonus == 0                                  ? NpcUI::COL_TEXT
                                   : (bonus > 0) == EFFECTS[i].higher_is_worse ? NpcUI::COL_BAD
                                                                               : NpcUI::COL_OK);
    }
    // The key rows are made anew each time, heading included, so the old ones must go first or
    // they would pile up.
    NpcUI::clear(_keys);
    NpcUI::section(_keys, "Clés à remettre")->override_text_size("text_size", 15);
    const PlayerInventory* bag = PlayerInventory::of(player);
    // One key of each required kind is enough. Without a bag each count is 0, so any requirement
    // is missing; with no requirement nothing is.
    bool missing = false;
    for (const std::string& path : npc->_required_key_paths()) {
        auto item = ItemData::load_template(path);
        std::shared_ptr<const engine::Texture> icon =
            item && !item->icon.empty() ? engine::ResourceCache::shared().load<engine::Texture>(item->icon) : nullptr;
        const int64_t have = bag ? bag->count_of(path) : 0;
        missing = missing || have < 1;
        _keys->add_child(NpcUI::cost_row(icon, npc->_key_display_name(path), have, 1));
    }
    // Entry waits for the state as well as the keys. A locked difficulty does not prevent it: the
    // player then joins the instance already running.
    _enter->set_disabled(missing || !_state_known);
    _enter->set_tooltip(missing ? Loc::t("Il te manque au moins une clé.") : std::string());
}

}  // namespace velmora::game
