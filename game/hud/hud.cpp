/*
 * Assembles the zone's overlay, opens windows by name and formats the overlay's texts. The open_*
 * entry points pack their arguments into a WindowRequest, and open_window looks up the opener in a
 * table shared by every HUD of the process. on_enter_tree finds the network manager and settles
 * whether this is a dedicated server; on_ready depends on that answer to choose which parts to
 * build, and on a client ends by looking for the local avatar. After that, update keeps the timer
 * line current and stops the respawn countdown once the avatar is gone.
 */
#include "game/hud/hud.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/community/party_signals_overlay.hpp"
#include "game/community/party_wheel.hpp"
#include "game/hud/boss_bar.hpp"
#include "game/hud/camera_zoom.hpp"
#include "game/hud/hero_order_input.hpp"
#include "game/hud/hero_order_wheel.hpp"
#include "game/hud/hero_roster.hpp"
#include "game/hud/hud_style.hpp"
#include "game/hud/minimap.hpp"
#include "game/hud/virtual_joysticks.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/text/loc.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

namespace {

// A static inside the function is built on first use, so openers can be registered at any point of
// the start-up. std::less<> lets a string_view be looked up without building a string.
std::map<std::string, HUD::WindowOpener, std::less<>>& window_table() {
    static std::map<std::string, HUD::WindowOpener, std::less<>> table;
    return table;
}

// The windows already reported missing this run: one line each, not one per click.
std::set<std::string, std::less<>>& reported_missing() {
    static std::set<std::string, std::less<>> names;
    return names;
}

}  // namespace

// One set of hooks serves all HUDs. Each hook may be empty, so callers test it before calling.
HUD::Hooks& HUD::hooks() {
    static Hooks installed;
    return installed;
}

void HUD::install_window(std::string_view name, WindowOpener opener) {
    auto& table = window_table();
    // Removing a name that was never registered does nothing.
    if (!opener) {
        if (auto it = table.find(name); it != table.end()) table.erase(it);
        return;
    }
    table[std::string(name)] = std::move(opener);
}

bool HUD::has_window(std::string_view name) { return window_table().count(name) > 0; }

// Only the first node of the group is looked at, and the cast gives null when that node is not a
// HUD.
HUD* HUD::of(engine::NodeTree& tree) { return dynamic_cast<HUD*>(tree.first_in_group(GROUP)); }

HUD::WindowRequest::WindowRequest(PlayerCharacter* who, engine::Node* from) : avatar(who), source(from) {}

PlayerCharacter* HUD::player() const { return _player.get(); }
bool HUD::is_bound() const { return _player.valid(); }

HUD::HUD(bool draws) : engine::DrawLayer(std::string(NODE_NAME)), _draws(draws) { set_layer(DRAW_LAYER); }

HUD::~HUD() = default;

bool HUD::open_window(std::string_view name, const WindowRequest& request) {
    auto& table = window_table();
    auto it = table.find(name);
    if (it == table.end() || !it->second) {
        // insert reports true only for a name not yet in the set, so a second click on the same
        // missing window returns false without another log line.
        if (reported_missing().insert(std::string(name)).second)
            engine::log_warn(
                engine::format_text("[HUD] Fenêtre non disponible : %.*s", static_cast<int>(name.size()), name.data()));
        return false;
    }
    // A copy: the opener may replace its own table entry.
    const WindowOpener opener = it->second;
    opener(*this, request);
    return true;
}

void HUD::open_potion_menu(PlayerCharacter* avatar, const engine::Variant& recipes, engine::Node* alchemist) {
    WindowRequest request(avatar, alchemist);
    // The opener finds the arguments by these key names, so a renamed key must change on both
    // sides.
    request.args["recipes"] = recipes;
    open_window("PotionMenu", request);
}

void HUD::open_bank_menu(PlayerCharacter* avatar) { open_window("BankMenu", WindowRequest(avatar)); }
void HUD::open_sacrifice_menu(PlayerCharacter* avatar) { open_window("SacrificeMenu", WindowRequest(avatar)); }
void HUD::open_jeweler_menu(PlayerCharacter* avatar) { open_window("JewelerMenu", WindowRequest(avatar)); }
void HUD::open_colorist_menu(PlayerCharacter* avatar) { open_window("ColoristMenu", WindowRequest(avatar)); }
void HUD::open_smelt_menu(PlayerCharacter* avatar) { open_window("SmeltMenu", WindowRequest(avatar)); }
void HUD::open_hdv_menu(PlayerCharacter* avatar) { open_window("HdvMenu", WindowRequest(avatar)); }
void HUD::open_mystic_menu(PlayerCharacter* avatar) { open_window("MysticMenu", WindowRequest(avatar)); }

void HUD::open_shop_menu(PlayerCharacter* avatar, const std::string& vendor_name, const engine::Variant& stock,
                         engine::Node* vendor) {
    WindowRequest request(avatar, vendor);
    request.args["vendor_name"] = vendor_name;
    request.args["stock"] = stock;
    open_window("ShopMenu", request);
}

void HUD::open_dungeon_entry_menu(engine::Node* gatekeeper, PlayerCharacter* avatar) {
    open_window("DungeonEntryMenu", WindowRequest(avatar, gatekeeper));
}

void HUD::open_ladder_menu() { open_window("LadderMenu", WindowRequest()); }

void HUD::toggle_window(const char* name) {
    // The binding-time buttons do nothing while no avatar is bound.
    PlayerCharacter* avatar = _player.get();
    if (!avatar) return;
    WindowRequest request(avatar);
    // The open_* entry points leave this flag false; only the menu buttons ask to hide a window
    // that is already shown.
    request.toggle = true;
    open_window(name, request);
}

// --- texts -----------------------------------------------------------------------------

std::string HUD::spell_key_label(int index) {
    // Slot 4 is tested before the range check because SPELL_ACTIONS holds only four entries, and
    // this slot shows a mouse button instead of a bound key.
    if (index == 4) return Loc::t(RIGHT_CLICK_LABEL);
    if (index < 0 || index >= 4) return "?";
    const KeybindManager* keys = KeybindManager::current();
    const int32_t key =
        keys ? keys->get_key_for(SPELL_ACTIONS[index]) : KeybindManager::default_key(SPELL_ACTIONS[index]);
    return KeybindManager::key_display_name(key);
}

std::string HUD::potion_key_label(int index) {
    if (index < 0 || index >= 3) return "?";
    // Without a keybind manager the default key is shown, so the label is never left without a
    // key.
    const KeybindManager* keys = KeybindManager::current();
    const int32_t key =
        keys ? keys->get_key_for(POTION_ACTIONS[index]) : KeybindManager::default_key(POTION_ACTIONS[index]);
    return KeybindManager::key_display_name(key);
}

std::string HUD::level_text(int64_t level) { return Loc::fill(Loc::t("Niv. %d"), {std::to_string(level)}); }

std::string HUD::respawn_text(int seconds) {
    return Loc::fill(Loc::t("Réapparition dans %d..."), {std::to_string(seconds)});
}

std::string HUD::player_count_text(int count) {
    // The count shown is at least 1: a count of 0 still reads as one player.
    return Loc::fill(Loc::t("Joueurs connectés : %d"), {std::to_string(std::max(1, count))});
}

std::string HUD::dungeon_timer_text(const DungeonTimerInfo& info) {
    // Difficulty 1 gets no suffix. An unnamed run at difficulty 3 with the time text "1:02.50"
    // reads "Donjon : 1:02.50 - difficulté 3" before translation.
    const std::string suffix =
        info.difficulty != 1 ? Loc::fill(Loc::t(" - difficulté %d"), {std::to_string(info.difficulty)}) : "";
    // Waiting is tested before finished, so it wins if both are set. Its text has a fixed zero
    // time and ignores time_text.
    if (info.waiting) {
        if (!info.run_label.empty())
            return Loc::fill(Loc::t("%s : 0:00.00 (démarre au 1er coup)"), {Loc::t(info.run_label)}) + suffix;
        return Loc::t("Donjon : 0:00.00 (démarre au 1er coup)") + suffix;
    }
    // A finished run shows its time without the run label.
    if (info.finished) return Loc::fill(Loc::t("Terminé : %s"), {info.time_text}) + suffix;
    if (!info.run_label.empty()) return Loc::fill(Loc::t("%s : %s"), {Loc::t(info.run_label), info.time_text}) + suffix;
    return Loc::fill(Loc::t("Donjon : %s"), {info.time_text}) + suffix;
}

double HUD::xp_percent(int64_t xp, int64_t needed) {
    // Guards the division: a needed amount of zero or less gives an empty bar. Otherwise 50 of 200
    // gives 25, and 300 of 200 is held at 100.
    if (needed <= 0) return 0.0;
    return std::clamp(100.0 * static_cast<double>(xp) / static_cast<double>(needed), 0.0, 100.0);
}

// --- start -----------------------------------------------------------------------------

bool HUD::is_dedicated_server() const { return _network && _network->is_dedicated_server; }

void HUD::on_enter_tree() {
    engine::DrawLayer::on_enter_tree();
    add_to_group(std::string(GROUP));
    // The network manager must be found before the next line, which reads the server flag from it.
    // The result is kept for on_ready.
    _network = NetworkManager::of(this);
    _server = is_dedicated_server();
}

void HUD::on_ready() {
    engine::DrawLayer::on_ready();
    // Zone music follows the music volume.
    engine::Node* scene = tree() ? ZoneLoader::current_scene(tree()) : nullptr;
    // The current scene is used only if it contains this HUD; otherwise the HUD itself is passed.
    if (!_server) KeybindManager::route_music(scene && scene->is_ancestor_of(this) ? scene : this);
    build_layout(!_server);
    if (!_server && _network && _network->is_active()) build_player_count_label();
    build_dungeon_timer_label();
    if (!_server && _draws) {
        // Each right after BottomAnchor: from the bottom, the boss bar, the touch controls,
        // the minimap, then the timer line. The auction, reroll, colorist and dungeon entry
        // windows come with their services.
        engine::Node* anchor = find_child("BottomAnchor");
        // The anchor's index is read at each call, and a later insertion pushes earlier ones up.
        // With the anchor at 3, the minimap goes to 4, the boss bar takes 4 and moves it to 5,
        // then the joysticks take 5 and move it to 6. Reordering these calls changes what is drawn
        // over what. Without an anchor the parts stay where they were added.
        auto after_anchor = [this, anchor](engine::Node* node, int places) {
            if (anchor) move_child(node, anchor->index_in_parent() + places);
        };
        minimap = add_child(std::make_unique<Minimap>());
        after_anchor(minimap, 1);
        boss_bar = add_child(std::make_unique<BossBar>());
        after_anchor(boss_bar, 1);
        virtual_joysticks = add_child(std::make_unique<VirtualJoysticks>());
        after_anchor(virtual_joysticks, 2);
        // The path leads into the layout, so build_layout must have run. If nothing is found
        // there, or it is no control, this is null.
        virtual_joysticks->avoid_control = dynamic_cast<engine::UiControl*>(find(ACTION_BAR_PATH));
    }
    setup_social_button();
    if (!_server && _draws) {
        // The social, party and hero parts come with their own work.
        camera_zoom = add_child(std::make_unique<CameraZoom>());
    }
    // The hero keys: orders and stances for the own hero companions.
    if (!_server && _draws) add_child(std::make_unique<HeroOrderInput>());
    if (!_server && _draws) {
        // Under every other HUD control: the party signals, then the hero order markers.
        move_child(add_child(std::make_unique<PartySignalsOverlay>()), 0);
        // HeroOrderInput was added just above. It moves to index 1 only after the signals overlay
        // has taken index 0, which keeps the markers over the signals.
        if (engine::Node* orders = find_child(HeroOrderInput::NODE_NAME)) move_child(orders, 1);
        add_child(std::make_unique<HeroRoster>());
        // The hero wheel comes later, so it hears a shifted middle press before the signal wheel.
        add_child(std::make_unique<PartyWheel>());
        add_child(std::make_unique<HeroOrderWheel>());
    }
    if (options_button)
        options_button->pressed.connect(this, [this] {
            // The hook is read at the press, not when connecting, so it may be installed or
            // replaced after this HUD is built.
            if (tree() && hooks().toggle_options) hooks().toggle_options(*tree());
        });
    // The server's HUD waits for no avatar: none there is its own.
    if (_server) return;
    set_update_enabled(true);
    _find_local_player();
}

// _bound_once separates a HUD that lost its avatar from one that is still waiting for its first;
// only the former has a countdown to stop.
void HUD::update(double) {
    _update_dungeon_timer();
    // A freed avatar leaves the HUD unbound; the next zone's HUD binds anew.
    if (_bound_once && !_player.valid() && _respawn_timer) _respawn_timer->stop();
}

void HUD::_update_dungeon_timer() {
    if (!dungeon_timer_label || !tree()) return;
    engine::UiLabel& line = *dungeon_timer_label;
    const std::string arena = hooks().arena_text ? hooks().arena_text(*tree()) : std::string();
    std::optional<DungeonTimerInfo> info;
    // Arena text takes precedence, so the dungeon runs are asked only when it is empty. Without a
    // network manager, info stays empty and the line is hidden.
    if (const NetworkManager* network = NetworkManager::of(this); arena.empty() && network)
        info = network->dungeon_runs().own_timer();
    if (!arena.empty()) {
        line.set_text(arena);
        line.override_color("text_color", HudStyle::GOLD);
        line.set_visible(true);
    } else if (!info) {
        line.set_visible(false);
    } else {
        line.set_text(dungeon_timer_text(*info));
        // Grey while waiting, green when finished and gold while running, with waiting tested
        // first as in dungeon_timer_text.
        const engine::Color colour = info->waiting    ? engine::Color(0.8, 0.8, 0.8, 1)
                                     : info->finished ? engine::Color(0.55, 0.9, 0.45, 1)
                                                      : HudStyle::GOLD;
        line.override_color("text_color", colour);
        line.set_visible(true);
    }
    // Runs last because it depends on the visibility chosen above: the minimap is shifted by 24
    // while the line shows and returns to 0 when it hides.
    if (minimap) minimap->set_top_shift(line.is_visible() ? DUNGEON_TIMER_ROW_HEIGHT : 0.0);
}

}  // namespace velmora::game
