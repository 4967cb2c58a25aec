#pragma once
// HUD: the in-world overlay of a zone, the zone scene's child "HUD" (group `hud`), drawn in a
// layer above the world. It holds the action bar (vitality and mana orbs, five spell slots,
// the ultimate slot, three potion slots, the level and experience bar, four round menu
// buttons), the buff bar, the respawn countdown, the options button, the player count and
// dungeon timer lines, the chat panel and every in-world window as a named child. The game
// assembly adds one to every zone scene as it is built, so each zone change brings a new
// HUD, which binds to the local avatar: offline any avatar of group `player`, online only
// the one this process has authority over; an avatar that arrives later is bound at the end
// of the frame it entered in, once. Everything it shows it reads from that avatar (a
// `NodeRef`, checked at each use: a freed avatar leaves the HUD unbound, its buttons
// inert). Windows open through a table of openers registered from above (`install_window`):
// characters and objects of the zone take the first node of `hud` and call the entry
// points; a window nobody registered opens nothing and says so once in the log.
// On the dedicated server (one HUD per hosted zone) it joins `hud`, builds the hidden timer
// line and sets up the social button, and does nothing else: no binding, no per-frame work.
// Main thread, every peer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/scene/draw_layer.hpp"
#include "game/dungeon/dungeon_runs.hpp"

namespace velmora::engine {
class Timer;
class UiButton;
class UiControl;
class UiLabel;
class UiProgressBar;
}  // namespace velmora::engine

namespace velmora::game {

class ActiveBuffsBar;
class BossBar;
class CameraZoom;
class ChatPanel;
class CharacterStats;
class CircleMenuButton;
class Minimap;
class NetworkManager;
class PlayerCharacter;
class PlayerInventory;
class ResourceOrb;
class VirtualJoysticks;

class HUD : public engine::DrawLayer {
public:
    static constexpr std::string_view NODE_NAME = "HUD";
    static constexpr std::string_view GROUP = "hud";
    static constexpr int DRAW_LAYER = 10;
    static constexpr std::string_view SPELL_KEYS[5] = {"1", "2", "3", "4", "R"};
    static constexpr std::string_view POTION_ACTIONS[3] = {"use_potion_1", "use_potion_2", "use_potion_3"};
    static constexpr std::string_view SPELL_ACTIONS[4] = {"cast_spell_1", "cast_spell_2", "cast_spell_3",
                                                          "cast_spell_4"};
    static constexpr const char* RIGHT_CLICK_LABEL = "Clic D";
    static constexpr double DUNGEON_TIMER_ROW_HEIGHT = 24.0;
    static constexpr int64_t MAX_LEVEL = 100;
    static constexpr const char* ACTION_BAR_PATH = "BottomAnchor/BottomStack/ActionBar";
    // Names of the windows the menu buttons open (their openers are registered under them).
    static constexpr const char* STATS_MENU = "CharacterStatsMenu";
    static constexpr const char* SPELLBOOK_MENU = "SpellBookMenu";
    static constexpr const char* INVENTORY_MENU = "InventoryMenu";
    static constexpr const char* SOCIAL_MENU = "SocialMenu";
    static constexpr const char* SOCIAL_ICON = "Art/menu icons/social";
    // A menu button whose window is not there yet: dimmed, inert, with this tooltip.
    static constexpr std::string_view SOCIAL_UNAVAILABLE = "Social : bientôt disponible";
    static constexpr double UNAVAILABLE_ALPHA = 0.45;

    // What a window entry point hands to the window's opener.
    struct WindowRequest {
        WindowRequest() = default;
        explicit WindowRequest(PlayerCharacter* who, engine::Node* from = nullptr);
        // The avatar of the player who interacted (may be empty: the ladder).
        engine::NodeRef<PlayerCharacter> avatar;
        // The character or object behind the request (alchemist, vendor, gatekeeper), if any.
        engine::NodeRef<engine::Node> source;
        // The rest of the entry's arguments ("recipes", "vendor_name", "stock").
        engine::Variant args = engine::Variant::object();
        // A menu button's press: show the window when hidden, hide it when shown.
        bool toggle = false;
    };
    using WindowOpener = std::function<void(HUD& hud, const WindowRequest& request)>;

    // A dungeon run's line as the manager's dungeon runs report it.
    using DungeonTimerInfo = DungeonRuns::TimerLine;

    // What the HUD reaches above its folder (installed by the game assembly); each may stay
    // unset.
    struct Hooks {
        // The options window, which lives at the tree root.
        std::function<void(engine::NodeTree& tree)> toggle_options;
        // The arena's text ("" for none); a running dungeon's line comes from the dungeon runs.
        std::function<std::string(engine::NodeTree& tree)> arena_text;
    };
    static Hooks& hooks();

    // Registers (or replaces; an empty opener removes) the opener of a window by its node name.
    static void install_window(std::string_view name, WindowOpener opener);
    static bool has_window(std::string_view name);
    // The HUD of the tree (the first node of `hud`), or null.
    static HUD* of(engine::NodeTree& tree);

    // `draws`: the process shows this HUD on screen, so it builds the parts that only draw
    // (minimap, boss bar, touch controls, camera zoom); a headless client builds none.
    explicit HUD(bool draws = true);
    ~HUD() override;

    // --- the parts of the layout (built with the HUD) ------------------------------------
    ResourceOrb* health_orb = nullptr;
    ResourceOrb* mana_orb = nullptr;
    engine::UiControl* spell_slots_container = nullptr;
    engine::UiControl* potion_slots_container = nullptr;
    CircleMenuButton* stats_button = nullptr;
    CircleMenuButton* spellbook_button = nullptr;
    CircleMenuButton* inventory_button = nullptr;
    CircleMenuButton* social_button = nullptr;
    engine::UiLabel* level_label = nullptr;
    engine::UiProgressBar* xp_bar = nullptr;
    engine::UiLabel* respawn_label = nullptr;
    ActiveBuffsBar* active_buffs_bar = nullptr;
    engine::UiButton* options_button = nullptr;
    // Built at start: the player count (networked only) and the dungeon timer line.
    engine::UiLabel* player_count_label = nullptr;
    engine::UiLabel* dungeon_timer_label = nullptr;
    ChatPanel* chat_panel = nullptr;
    // Built by code on a client (null on the server).
    Minimap* minimap = nullptr;
    BossBar* boss_bar = nullptr;
    VirtualJoysticks* virtual_joysticks = nullptr;
    CameraZoom* camera_zoom = nullptr;

    // The bound avatar; null until bound and once it is freed.
    PlayerCharacter* player() const;
    bool is_bound() const;
    bool bound_once() const { return _bound_once; }

    // --- window entry points (see the table of openers) --------------------------------
    void open_potion_menu(PlayerCharacter* avatar, const engine::Variant& recipes, engine::Node* alchemist = nullptr);
    void open_bank_menu(PlayerCharacter* avatar);
    void open_sacrifice_menu(PlayerCharacter* avatar);
    void open_jeweler_menu(PlayerCharacter* avatar);
    void open_colorist_menu(PlayerCharacter* avatar);
    void open_smelt_menu(PlayerCharacter* avatar);
    void open_hdv_menu(PlayerCharacter* avatar);
    void open_mystic_menu(PlayerCharacter* avatar);
    void open_shop_menu(PlayerCharacter* avatar, const std::string& vendor_name, const engine::Variant& stock,
                        engine::Node* vendor = nullptr);
    void open_dungeon_entry_menu(engine::Node* gatekeeper, PlayerCharacter* avatar);
    void open_ladder_menu();
    // Runs the registered opener; false (and one log line per name per run) without one.
    bool open_window(std::string_view name, const WindowRequest& request);

    // --- what the settings window and tests call ---------------------------------------
    // Rewrites every slot's key text from the key bindings (after a rebinding).
    void refresh_key_labels();
    // Rereads the spell slots' icons from the avatar.
    void refresh_spell_icons();
    // The key text of spell slot i: the bound key's name, "Clic D" (translated) for slot 4.
    static std::string spell_key_label(int index);
    static std::string potion_key_label(int index);
    // "Niv. %d" translated.
    static std::string level_text(int64_t level);
    // "Réapparition dans %d..." translated.
    static std::string respawn_text(int seconds);
    // "Joueurs connectés : %d" with the count, never below 1.
    static std::string player_count_text(int count);
    // The timer line's text and colour for a run; the arena's text wins when not empty.
    static std::string dungeon_timer_text(const DungeonTimerInfo& info);
    // The bar's value for (xp, needed), within 0..100.
    static double xp_percent(int64_t xp, int64_t needed);
    // The paragon progress within 0..100 (100 for an avatar without paragon experience).
    double _paragon_bar_percent() const;
    // Seconds left on the respawn countdown (0 when none runs).
    int respawn_seconds_left() const { return _respawn_left; }
    // One pass of the per-frame timer line (also what tests call).
    void _update_dungeon_timer();

protected:
    void on_enter_tree() override;
    void on_ready() override;
    void update(double delta) override;

private:
    // hud_look.cpp: the layout the HUD scene stands for.
    void build_layout(bool client);
    void build_player_count_label();
    void build_dungeon_timer_label();
    void setup_social_button();
    // hud_state.cpp: binding and what follows the avatar.
    void _find_local_player();
    bool _is_ours(engine::Node* node) const;
    void listen_for_avatar();
    void bind_when_ready(PlayerCharacter* avatar);
    void _bind_player(PlayerCharacter* avatar);
    void build_slots(PlayerCharacter& avatar);
    void wire_binding_buttons();
    void show_current_state(CharacterStats& stats);
    void set_xp(int64_t xp, int64_t needed);
    void _on_player_died();
    void tick_respawn();
    void show_respawn_left();
    void toggle_window(const char* name);
    bool is_dedicated_server() const;

    engine::NodeRef<PlayerCharacter> _player;
    engine::NodeRef<CharacterStats> _stats;
    NetworkManager* _network = nullptr;
    bool _bound_once = false;
    bool _listening = false;
    bool _bind_queued = false;
    bool _server = false;
    bool _draws = true;
    int64_t _last_needed = 0;
    int _respawn_left = 0;
    engine::Timer* _respawn_timer = nullptr;
    // The tree's node arrivals while no own avatar is there yet.
    engine::Connection _avatar_watch;
};

}  // namespace velmora::game
