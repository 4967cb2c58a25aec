#pragma once
// ChatPanel: the chat window of a playing client. It shows the lines the server delivers
// (zone, global, party, whispers both ways, system and error lines), the local notices and
// the combat log, sorted into four tabs with unread counts, 200 chat and 200 combat lines
// at most; it sends what the player types on the chosen channel, runs "/r" and the damage
// meter's "/dps", turns the player's own items into links and opens an item's card when its
// link is clicked. Its history is class-wide, so the panel that every zone change builds
// anew keeps it; the per-panel state (pending links, duplicate key, damage meter and its
// timer) starts afresh. The zone's HUD makes it (child "ChatPanel") and binds it to the own
// avatar. Client main thread; never on the dedicated server.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/community/damage_meter.hpp"
#include "game/data/item_data.hpp"

namespace velmora::engine {
class NodeTree;
class UiBox;
class UiButton;
class UiOptionButton;
class UiPanel;
class UiRichTextView;
class UiTextField;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class ChatPanel : public engine::UiControl {
public:
    static constexpr std::string_view NODE_NAME = "ChatPanel";
    static constexpr std::string_view GROUP = "chat_panel";
    static constexpr int MAX_CHAT_LINES = 200;
    static constexpr int MAX_COMBAT_LINES = 200;
    static constexpr int MAX_LINKS_PER_MESSAGE = 3;
    static constexpr int64_t CHAT_DEDUP_WINDOW_MSEC = 1000;
    static constexpr int INPUT_MAX_LENGTH = 200;
    static constexpr const char* COLOR_ITEM_LINK = "#f2c75c";
    static constexpr const char* COLOR_CHAT_NAME = "#c9a86a";
    static constexpr const char* COLOR_PARTY = "#7fb2e0";
    static constexpr const char* COLOR_GLOBAL = "#e8a33d";
    static constexpr const char* COLOR_WHISPER = "#d98ad9";
    static constexpr const char* COLOR_SYSTEM = "#d8d0a0";
    static constexpr const char* COLOR_ERROR = "#e07a6a";
    static constexpr const char* COLOR_DAMAGE = "#e05c53";
    static constexpr const char* COLOR_HEAL = "#6fbf6f";
    static constexpr const char* COLOR_CRIT = "#ffd23f";
    static constexpr const char* COLOR_HEAL_CRIT = "#7dffb0";
    static constexpr const char* COLOR_XP = "#f0ad4e";
    // Tab ids with their French labels, in order; the send channels likewise.
    static constexpr std::string_view TABS[4][2] = {
        {"general", "Général"}, {"party", "Groupe"}, {"combat", "Combat"}, {"whisper", "Privé"}};
    static constexpr std::string_view CHANNELS[4][2] = {
        {"zone", "Zone"}, {"global", "Global"}, {"party", "Groupe"}, {"whisper", "Privé"}};

    struct LogLine {
        std::string text;
        bool combat = false;
        std::vector<int> links;
        std::string cat;
        bool automatic = false;
    };

    ChatPanel();
    ~ChatPanel() override;

    // The panel of the current zone scene (its HUD's child), or null.
    static ChatPanel* of(engine::NodeTree& tree);

    // Binds the own avatar; another character than the history's starts a new history.
    void setup(PlayerCharacter* avatar);
    void insert_item_link(const ItemData& item);
    void start_whisper(const std::string& target_name);
    // The send button and Enter.
    void send();
    void select_tab(const std::string& tab);
    // The send channel (the selector's pick); an unknown id picks the first.
    void set_channel(const std::string& channel);
    // What the network manager delivers (also called by tests).
    void on_chat_message_received(const std::string& channel, const std::string& sender_name, const std::string& text);
    void on_combat_dealt(const std::string& kind, const std::string& label, int amount, const std::string& spell_name);
    void on_combat_log_received(const std::string& sender_name, const std::string& kind, int amount,
                                const std::string& spell_name);
    void on_took_damage(double amount);
    void on_xp_gained(int64_t amount);
    // A click on a link of the log ("joueur:...", "item:N" or an address).
    void on_link_clicked(const std::string& meta);
    // What the log's tooltip says over a link of that meta ("" for none).
    static std::string link_tooltip(const std::string& meta);
    // Whether the meta is one of the addresses the log makes clickable.
    static bool is_clickable_url(std::string_view meta);

    engine::UiTextField& input() const { return *_input; }
    engine::UiRichTextView& log() const { return *_log; }
    std::string tab_label(const std::string& tab) const;
    std::string channel_label(int index) const;
    const DamageMeter& damage_meter() const { return _meter; }
    // The item card on display, or null.
    engine::UiControl* item_card() const { return _card.get(); }
    // The sender-name menu on display, or null.
    engine::UiControl* name_menu() const { return _name_menu.get(); }
    // The menu of a sender's name at a screen point: private message, invitation, trade, ignore.
    void open_name_menu(const std::string& name, engine::Vec2 at);

    // Class-wide history, shared by every panel of the process.
    static const std::deque<LogLine>& lines();
    static const std::string& channel();
    static const std::string& whisper_target();
    static int unread(const std::string& tab);
    // The item a live link id shows, or null once its line was dropped.
    static const ItemData* linked_item(int link_id);
    static void reset_history();
    static std::string escape(std::string_view text);

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;

private:
    void build();
    void apply_appearance();
    void append_line(const std::string& text, bool combat, std::vector<int> links, std::string cat,
                     bool automatic = false);
    void drop_oldest(bool combat);
    bool line_shown(const LogLine& line) const;
    void rebuild_log();
    void refresh_tabs();
    std::string name_link(const std::string& name) const;
    std::string format_message(const std::string& text, std::vector<int>& links) const;
    std::string encode_item_links(const std::string& text);
    void dealt_line(const std::string& name, const std::string& kind, int amount, const std::string& spell_name);
    void open_item_card(int link_id);
    const std::string& own_name() const;

    NetworkManager* _network = nullptr;
    engine::NodeRef<PlayerCharacter> _avatar;
    bool _bound = false;
    std::string _bound_name;
    engine::UiPanel* _body = nullptr;
    engine::UiRichTextView* _log = nullptr;
    // Lines on display in the log.
    int _log_lines = 0;
    engine::UiTextField* _input = nullptr;
    engine::UiOptionButton* _channels = nullptr;
    engine::UiButton* _size_button = nullptr;
    std::vector<engine::UiButton*> _tab_buttons;
    std::vector<std::pair<std::string, int64_t>> _pending_links;
    std::string _last_key;
    int64_t _last_key_msec = -999'000;
    DamageMeter _meter;
    engine::NodeRef<engine::UiControl> _card;
    engine::NodeRef<engine::UiControl> _name_menu;
    // Where the last press on the log landed, in view pixels (the name menu opens there).
    engine::Vec2 _last_log_press;
};

}  // namespace velmora::game
