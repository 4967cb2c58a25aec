/*
 * Shows the in-game chat and combat log, and turns what the player types or clicks into messages
 * for the network. The lines, counters, channel, whisper partner and linked items sit in one
 * static history that the panels share, so a panel only draws that state and must redraw it after
 * a change. Incoming signals are formatted into tagged text and go through append_line, which
 * stores the line, trims the oldest of its kind and either shows it or counts it as unread.
 * Outgoing text goes through send, which encodes item links, handles a few commands itself and
 * puts the channel's prefix in front. The constructor builds the widgets, entering the tree
 * connects the network and the settings, and setup must then bind an avatar before the panel sends
 * anything or logs the player's own combat.
 */
#include "game/community/chat_panel.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/platform/web_link.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_rich_text_view.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/combat/character_stats.hpp"
#include "game/community/popup_layer.hpp"
#include "game/data/reserved_names.hpp"
#include "game/data/server_broadcast_texts.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/chat_text.hpp"
#include "game/text/loc.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::format_text;

namespace {

// The history outlives every panel: a zone change builds a new one over it.
struct History {
    std::deque<ChatPanel::LogLine> lines;
    // The open tab decides what line_shown lets through; the channel further down decides where
    // typed text goes. They are separate: select_tab changes the channel only for the party and
    // whisper tabs.
    std::string tab = "general";
    // These keys are also the list of categories that can have unread lines. "combat" is absent,
    // so hidden combat lines are never counted.
    std::map<std::string, int> unread{{"general", 0}, {"party", 0}, {"whisper", 0}};
    std::string channel = "zone";
    // The partner that whispers are written to, while last_whisper_from is the last player who
    // wrote. They differ when a second player whispers during a conversation: /r answers the
    // latter, the whisper channel keeps the former.
    std::string whisper_target;
    std::string last_whisper_from;
    bool body_visible = true;
    // Name of the character the history belongs to. setup compares it with the new avatar's name
    // to decide whether the lines are kept or wiped.
    std::string owner;
    // Running totals of the lines by their combat flag, so append_line can test each limit without
    // walking the deque. Whatever adds or removes a line has to keep them in step.
    int chat_count = 0;
    int combat_count = 0;
    // Items behind the "item:" links in the log, keyed by link id. An entry lives as long as the
    // line that shows it: drop_oldest erases both.
    std::map<int, ItemData> link_items;
    int next_link_id = 0;
};

// The store is created at the first call and then shared by every panel, so two panels alive at
// once during a zone change write to the same lines.
History& history() {
    static History h;
    return h;
}

// Keeps letters, digits and - _ . ~ and writes any other byte as % and two hex digits, so that a
// name can stand inside a [url=...] tag. A "]" becomes "%5D" and cannot close the tag early; a
// UTF-8 "é" becomes "%C3%A9".
std::string uri_encode(std::string_view text) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: with a signed char, a byte above 127 would be negative and c >> 4
    // would index outside HEX.
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// Reverses uri_encode byte by byte. A % that two hex digits do not follow is kept as it stands, so
// "%4" or "100%" comes out unchanged instead of failing.
std::string uri_decode(std::string_view text) {
    std::string out;
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // i + 2 must still be a valid index before both digits are read. In "%41" the size is 3
        // and i is 0, so 2 < 3 holds and the result is 4 * 16 + 1 = 65, "A".
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// substr clamps to the length of the text, so a text shorter than the prefix simply compares
// unequal.
bool begins_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Player texts keep to one paragraph each.
std::string one_line(std::string text) {
    // Each break becomes one space, so the length stays the same. The log counts its lines as
    // paragraphs, which a break inside a player's text would upset.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

ChatPanel::ChatPanel() : engine::UiControl(std::string(NODE_NAME)) {
    add_to_group(std::string(GROUP));
    build();
    // The meter's results are stored as ordinary chat lines of the general tab, so they count
    // against the chat limit and not the combat one.
    _meter.write = [this](const std::string& line) { append_line(line, false, {}, "general"); };
    // The measure's timer is the panel's child: a new panel (a zone change) drops it.
    _meter.start_timer = [this](double seconds, int run) {
        auto timer = std::make_unique<engine::Timer>("DpsTimer");
        timer->set_one_shot(true);
        timer->set_wait_time(seconds);
        engine::Timer* t = add_child(std::move(timer));
        // The run number travels with the timer and is handed back to finish, which lets the meter
        // know which measure has ended. The timer is deleted later, not at once, because it is
        // still emitting its own signal here.
        t->timeout.connect(this, [this, t, run] {
            t->delete_later();
            _meter.finish(run);
        });
        t->start();
    };
}

ChatPanel::~ChatPanel() = default;

ChatPanel* ChatPanel::of(engine::NodeTree& tree) {
    engine::Node* scene = ZoneLoader::current_scene(&tree);
    if (!scene) return nullptr;
    // The panel stands in the zone's HUD; the zone being left may still hold its own.
    for (engine::Node* node : tree.nodes_in_group(GROUP)) {
        auto* panel = dynamic_cast<ChatPanel*>(node);
        if (panel && !panel->is_queued_for_deletion() && scene->is_ancestor_of(panel)) return panel;
    }
    return nullptr;
}

const std::deque<ChatPanel::LogLine>& ChatPanel::lines() { return history().lines; }
const std::string& ChatPanel::channel() { return history().channel; }
const std::string& ChatPanel::whisper_target() { return history().whisper_target; }
// Looks the tab up without inserting it: operator[] would add a counter for an unknown tab, and
// append_line would then start counting for it.
int ChatPanel::unread(const std::string& tab) {
    auto it = history().unread.find(tab);
    return it == history().unread.end() ? 0 : it->second;
}
// The pointer leads into the shared map. It holds until the line carrying the link is dropped or
// the history is reset, so use it at once and do not store it.
const ItemData* ChatPanel::linked_item(int link_id) {
    auto it = history().link_items.find(link_id);
    return it == history().link_items.end() ? nullptr : &it->second;
}
// Replaces the stored state only. A panel that is already on screen keeps its old text and tab
// labels until rebuild_log and refresh_tabs run.
void ChatPanel::reset_history() { history() = History{}; }

// Only "[" is replaced, since without an opening bracket no tag can start. "[b]" becomes "[lb]b]"
// and is displayed as "[b]". Apply it once: a second pass would turn the "[" of "[lb]" into
// another "[lb]".
std::string ChatPanel::escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '[')
            out += "[lb]";
        else
            out += c;
    }
    return out;
}

// --- building -------------------------------------------------------------------------------

void ChatPanel::build() {
    set_anchors(0, 1, 0, 1);
    // Anchored to the bottom left corner, so the vertical offsets are negative: 396 - 16 = 380
    // wide and 472 - 224 = 248 high. apply_appearance repeats these numbers for the small size, so
    // change both together.
    set_offsets(16, -472, 396, -224);
    set_pointer_mode(PointerMode::Ignore);
    auto body = std::make_unique<engine::UiPanel>("Body");
    body->set_anchors(0, 0, 1, 1);
    body->set_offsets(0, 0, 0, 0);
    body->set_style(NpcUI::style(engine::Color(0.1, 0.08, 0.05, 0.72), NpcUI::COL_BORDER, 1, 6, 6));
    _body = add_child(std::move(body));
    auto content = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Content");
    content->set_spacing(4);
    engine::UiBox* column = _body->add_child(std::move(content));

    auto header = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Header");
    header->set_spacing(4);
    engine::UiBox* row = column->add_child(std::move(header));
    for (const auto& tab : TABS) {
        auto button =
            std::make_unique<engine::UiButton>(std::string(tab[1]), std::string("Tab_") + std::string(tab[0]));
        button->set_focus_mode(FocusMode::Never);
        button->set_font_size(12);
        // The label is translated by tab_label, which also adds the unread count; a second
        // translation would look up a text such as "name (3)".
        button->set_auto_translate(AutoTranslate::Off);
        const std::string id(tab[0]);
        engine::UiButton* b = row->add_child(std::move(button));
        b->pressed.connect(this, [this, id] { select_tab(id); });
        // The buttons are stored in the order of TABS, and refresh_tabs pairs the two by index.
        _tab_buttons.push_back(b);
    }
    auto spacer = std::make_unique<engine::UiControl>("Spacer");
    spacer->set_h_flags(engine::UiControl::CELL_EXPAND_FILL);
    row->add_child(std::move(spacer));
    auto size = std::make_unique<engine::UiButton>("+", "SizeButton");
    size->set_focus_mode(FocusMode::Never);
    size->set_requested_minimum({28, 0});
    _size_button = row->add_child(std::move(size));
    _size_button->pressed.connect(this, [] {
        // Only the setting is changed here. The new size is applied by apply_appearance, which is
        // connected to the setting's signal.
        if (KeybindManager* keys = KeybindManager::current()) keys->set_chat_large(!keys->chat_large());
    });

    auto log = std::make_unique<engine::UiRichTextView>("LogLabel");
    log->set_follows_end(true);
    log->set_v_flags(engine::UiControl::CELL_EXPAND_FILL);
    log->set_h_flags(engine::UiControl::CELL_EXPAND_FILL);
    _log = column->add_child(std::move(log));
    _log->input_received.connect(this, [this](const engine::PlayerInput& event) {
        // A clicked link reports its text but not its place, so the last press is kept, in global
        // coordinates, as the spot where open_name_menu puts its menu.
        if (event.is_mouse_button() && event.pressed) _last_log_press = _log->global_position() + event.position;
    });
    _log->link_clicked.connect(this, [this](const engine::Variant& meta) {
        if (meta.is_string()) on_link_clicked(meta.get<std::string>());
    });
    _log->link_hovered.connect(this, [this](const engine::Variant& meta) {
        _log->set_tooltip(meta.is_string() ? link_tooltip(meta.get<std::string>()) : std::string());
    });

    auto input_row = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "InputRow");
    input_row->set_spacing(4);
    engine::UiBox* inputs = column->add_child(std::move(input_row));
    auto channels = std::make_unique<engine::UiOptionButton>("ChannelSelector");
    channels->set_focus_mode(FocusMode::Never);
    channels->set_requested_minimum({92, 0});
    channels->set_tooltip("Canal du message (les commandes /p, /g, /w... restent utilisables)");
    // The item ids equal the indexes into CHANNELS, which the selection handler and set_channel
    // both rely on.
    for (int i = 0; i < 4; ++i) channels->add_item(Loc::t(CHANNELS[i][1]), i);
    _channels = inputs->add_child(std::move(channels));
    _channels->item_selected.connect(this, [this](int index) {
        if (index >= 0 && index < 4) set_channel(std::string(CHANNELS[index][0]));
    });
    auto field = std::make_unique<engine::UiTextField>("ChatInput");
    field->set_max_length(INPUT_MAX_LENGTH);
    field->set_h_flags(engine::UiControl::CELL_EXPAND_FILL);
    _input = inputs->add_child(std::move(field));
    // The text field's own submit and the button share one path; the submitted string is ignored
    // because send reads the field itself.
    _input->submitted.connect(this, [this](const std::string&) { send(); });
    auto send_button = std::make_unique<engine::UiButton>("Envoyer", "SendButton");
    send_button->set_focus_mode(FocusMode::Never);
    inputs->add_child(std::move(send_button))->pressed.connect(this, [this] { send(); });
}

void ChatPanel::on_enter_tree() {
    engine::UiControl::on_enter_tree();
    _network = NetworkManager::of(this);
    if (_network) {
        _network->chat_message_received.connect(
            this, [this](const std::string& channel, const std::string& sender, const std::string& text) {
                on_chat_message_received(channel, sender, text);
            });
        // These lines go straight to append_line and so skip the duplicate test of
        // on_chat_message_received. The text is flattened and escaped here because format_message
        // does not see it.
        _network->system_message.connect(this, [this](const std::string& text) {
            append_line(format_text("[color=%s]%s[/color]", COLOR_SYSTEM, escape(one_line(text)).c_str()), false, {},
                        "general");
        });
        _network->combat_log_received.connect(
            this, [this](const std::string& sender, const std::string& kind, int amount, const std::string& spell) {
                on_combat_log_received(sender, kind, amount, spell);
            });
    }
    if (KeybindManager* keys = KeybindManager::current())
        keys->chat_appearance_changed.connect(this, [this] { apply_appearance(); });
    // The widgets are new but the history may be old, so size, log, channel and tab counters are
    // all redrawn from it. After a zone change this brings back the earlier conversation.
    apply_appearance();
    set_channel(history().channel);
    refresh_tabs();
}

void ChatPanel::on_exit_tree() { engine::UiControl::on_exit_tree(); }

// Reads size and font from the settings, or takes the small size and font 14 when there is no
// KeybindManager. The large size is 616 - 16 = 600 wide and 672 - 224 = 448 high, with the same
// bottom left corner.
void ChatPanel::apply_appearance() {
    KeybindManager* keys = KeybindManager::current();
    const bool large = keys && keys->chat_large();
    if (large)
        set_offsets(16, -672, 616, -224);
    else
        set_offsets(16, -472, 396, -224);
    _size_button->set_text(large ? "−" : "+");
    _size_button->set_tooltip(large ? "Réduire la fenêtre de chat" : "Agrandir la fenêtre de chat");
    const int font = keys ? keys->chat_font_size() : 14;
    _log->set_font_size(font);
    _input->set_font_size(font);
    _channels->set_font_size(font);
    // The rebuild passes every stored line through line_shown again, so a changed choice about
    // server tips takes effect here too.
    rebuild_log();
}

// --- binding ----------------------------------------------------------------------------------

const std::string& ChatPanel::own_name() const { return _bound_name; }

// Binds the panel to the player's avatar; a null avatar leaves it unbound, and then send,
// insert_item_link, start_whisper and the player's own combat lines do nothing. For the same
// character the history continues. For another one the lines, unread counts, links and whisper
// partners are wiped, while the open tab, the channel and the panel's visibility carry over.
void ChatPanel::setup(PlayerCharacter* avatar) {
    if (!avatar) return;
    _avatar = avatar;
    _bound = true;
    _bound_name = avatar->character_name;
    History& h = history();
    // The owner is empty at first, so the first named avatar also takes this branch, and lines
    // that arrived before it are dropped.
    if (avatar->character_name != h.owner) {
        const bool visible = h.body_visible;
        // These are copies, not references, because the next statement overwrites the whole
        // history they come from.
        const std::string tab = h.tab, channel_now = h.channel;
        h = History{};
        h.owner = avatar->character_name;
        h.body_visible = visible;
        h.tab = tab;
        h.channel = channel_now;
    }
    // If setup runs before the panel has found its network on entering the tree, the network is
    // looked up through the avatar. This serves the connection below and does not fill _network.
    if (NetworkManager* network = _network ? _network : NetworkManager::of(avatar)) {
        network->combat_dealt.connect(
            this, [this](const std::string& kind, const std::string& label, int amount, const std::string& spell) {
                on_combat_dealt(kind, label, amount, spell);
            });
    }
    if (CharacterStats* stats = avatar->stats()) {
        stats->took_damage.connect(this, [this](double amount) { on_took_damage(amount); });
        stats->xp_gained.connect(this, [this](int64_t amount) { on_xp_gained(amount); });
    }
    _body->set_visible(h.body_visible);
    refresh_tabs();
    set_channel(h.channel);
    rebuild_log();
}

// --- the log ----------------------------------------------------------------------------------

bool ChatPanel::line_shown(const LogLine& line) const {
    // The rule for what a tab shows. Automatic server lines vanish from every tab once the player
    // has turned tips off; without a KeybindManager they stay. The general tab takes everything
    // except combat, so a party line or whisper appears there and in its own tab, while the other
    // tabs take only their own category.
    KeybindManager* keys = KeybindManager::current();
    if (line.automatic && keys && !keys->chat_show_server_tips()) return false;
    const std::string& tab = history().tab;
    if (tab == "general") return line.cat != "combat";
    return line.cat == tab;
}

// The combat flag and the category do different jobs: the flag picks which limit the line counts
// against, the category picks the tabs that show it. An empty category is derived from the flag.
void ChatPanel::append_line(const std::string& text, bool combat, std::vector<int> links, std::string cat,
                            bool automatic) {
    History& h = history();
    if (cat.empty()) cat = combat ? "combat" : "general";
    h.lines.push_back(LogLine{text, combat, std::move(links), cat, automatic});
    int& count = combat ? h.combat_count : h.chat_count;
    ++count;
    if (count > (combat ? MAX_COMBAT_LINES : MAX_CHAT_LINES)) drop_oldest(combat);
    // Taken only after the trim, because erasing from a deque can invalidate references to its
    // elements.
    const LogLine& line = h.lines.back();
    if (line_shown(line)) {
        // The separator goes before each line but the first, so the view has no empty paragraph at
        // either end. _log_lines tells whether the view already holds a line.
        _log->append_text(_log_lines == 0 ? line.text : "\n" + line.text);
        ++_log_lines;
    } else if (h.unread.count(line.cat) && !line.automatic) {
        // Reached only for a line the open tab hides. With the party tab open a whisper raises the
        // whisper count; with the general tab open it is shown there and raises nothing. Automatic
        // lines never count.
        ++h.unread[line.cat];
        refresh_tabs();
    }
}

// Removes the oldest line of one kind, combat or chat, and steps over the other kind, so a burst
// of combat cannot push the conversation out. Meanwhile it counts the shown lines it passes, which
// gives the line's place in the view.
void ChatPanel::drop_oldest(bool combat) {
    History& h = history();
    int shown_before = 0;
    for (auto it = h.lines.begin(); it != h.lines.end(); ++it) {
        if (it->combat != combat) {
            if (line_shown(*it)) ++shown_before;
            continue;
        }
        // The items go with their line, otherwise the map would grow for as long as the game runs.
        // A tooltip or click on such an id afterwards finds nothing.
        for (int id : it->links) h.link_items.erase(id);
        // Both facts are read before the erase, after which the iterator no longer points to the
        // line.
        const bool shown = line_shown(*it);
        const bool multi = it->text.find('\n') != std::string::npos;
        h.lines.erase(it);
        --(combat ? h.combat_count : h.chat_count);
        if (!shown) return;
        if (multi || !_log->remove_paragraph(shown_before))
            rebuild_log();
        else
            --_log_lines;
        return;
    }
}

// Redraws the view from the history: after a change of tab, settings or owner the set of shown
// lines differs as a whole. The text is joined first and appended in one call, and _log_lines is
// counted afresh.
void ChatPanel::rebuild_log() {
    _log->clear();
    std::string text;
    _log_lines = 0;
    for (const LogLine& line : history().lines) {
        if (!line_shown(line)) continue;
        if (_log_lines++ > 0) text += "\n";
        text += line.text;
    }
    if (!text.empty()) _log->append_text(text);
}

std::string ChatPanel::tab_label(const std::string& tab) const {
    for (const auto& entry : TABS) {
        if (entry[0] != tab) continue;
        std::string label = Loc::t(entry[1]);
        const int count = unread(tab);
        // The count is capped to keep the button narrow: 5 gives " (5)", 99 gives " (99)" and 120
        // gives " (99+)". Zero adds nothing.
        if (count > 0) label += format_text(" (%s)", count > 99 ? "99+" : std::to_string(count).c_str());
        return label;
    }
    return tab;
}

void ChatPanel::refresh_tabs() {
    for (size_t i = 0; i < _tab_buttons.size(); ++i) {
        const std::string id(TABS[i][0]);
        _tab_buttons[i]->set_text(tab_label(id));
        NpcUI::set_tab_active(*_tab_buttons[i], history().tab == id);
    }
}

// The counter is cleared before refresh_tabs so that the label loses its number at once. Opening
// the party or whisper tab also moves the sending channel there; other tabs leave the channel
// alone, so a player can read one tab and write elsewhere.
void ChatPanel::select_tab(const std::string& tab) {
    History& h = history();
    h.tab = tab;
    if (h.unread.count(tab)) h.unread[tab] = 0;
    refresh_tabs();
    rebuild_log();
    if (tab == "party") set_channel("party");
    if (tab == "whisper") set_channel("whisper");
}

std::string ChatPanel::channel_label(int index) const {
    if (index < 0 || index >= 4) return {};
    std::string label = Loc::t(CHANNELS[index][1]);
    if (index == 3) {
        const History& h = history();
        // The chosen partner comes first, then the last player who wrote. send uses the same
        // order, so the label names the player the text will go to.
        const std::string& who = h.whisper_target.empty() ? h.last_whisper_from : h.whisper_target;
        if (!who.empty()) label += format_text(" : %s", who.c_str());
    }
    return label;
}

// Selects the channel and redraws the selector and the hint in the field. It is also called with
// the current channel just to refresh the partner's name. An unknown name falls back to the first
// entry of CHANNELS.
void ChatPanel::set_channel(const std::string& channel) {
    int index = 0;
    for (int i = 0; i < 4; ++i)
        if (CHANNELS[i][0] == channel) index = i;
    History& h = history();
    // Callers may pass history().channel itself, so the parameter can be this very string. It has
    // been read in full by now; do not use it below this line.
    h.channel = std::string(CHANNELS[index][0]);
    _channels->clear_items();
    for (int i = 0; i < 4; ++i) _channels->add_item(channel_label(i), i);
    _channels->select(index);
    const std::string& who = h.whisper_target;
    if (h.channel == "global")
        _input->set_placeholder("Message à tous les joueurs connectés...");
    else if (h.channel == "party")
        _input->set_placeholder("Message à ton groupe...");
    else if (h.channel == "whisper")
        _input->set_placeholder(who.empty() ? Loc::t("Clique sur un pseudo dans le chat pour choisir à qui écrire")
                                            : format_text(Loc::t("Message privé à %s...").c_str(), who.c_str()));
    else
        _input->set_placeholder("Écrire un message... (/aide pour les commandes)");
}

// --- receiving --------------------------------------------------------------------------------

std::string ChatPanel::name_link(const std::string& name) const {
    // A name is plain text when a menu on it would make no sense: empty, the server's tip sender
    // or the player. Any other name is written twice, encoded inside the tag and escaped for
    // display, because the two places need different protection.
    if (name.empty() || name == ReservedNames::SERVER_TIP_SENDER || name == own_name()) return escape(name);
    return format_text("[url=joueur:%s]%s[/url]", uri_encode(name).c_str(), escape(name).c_str());
}

// Turns a received text into tagged text. Item data between the start and end markers becomes a
// clickable item name, and all the rest is escaped. The ids created are added to links, which the
// caller must store with the line so that drop_oldest can free them.
std::string ChatPanel::format_message(const std::string& text, std::vector<int>& links) const {
    History& h = history();
    std::string out;
    size_t at = 0;
    while (true) {
        const size_t start = text.find(NetworkManager::ITEM_LINK_START, at);
        if (start == std::string::npos) break;
        const size_t end = text.find(NetworkManager::ITEM_LINK_END, start + 1);
        // A start marker without an end stops the search, and the remainder is then treated as
        // plain text.
        if (end == std::string::npos) break;
        out += escape(one_line(text.substr(at, start - at)));
        // The + 1 and - 1 step over the markers, which are taken to be one byte each. If the data
        // does not yield an item, the whole stretch is left out of the message.
        const engine::Variant data = engine::Variant::parse(text.substr(start + 1, end - start - 1), nullptr, false);
        std::optional<ItemData> item = data.is_object() ? SaveManager::deserialize_item(data) : std::nullopt;
        if (item) {
            // Ids only grow within one history, so a link to a dropped item finds nothing instead
            // of opening a newer item.
            const int id = ++h.next_link_id;
            std::string name = Loc::t(item->item_name);
            // The name goes between tags, so any "[" in it is removed lest it start one. The
            // brackets the player sees are added below: "[lb]" prints the opening one and a bare
            // "]" closes.
            name.erase(std::remove(name.begin(), name.end(), '['), name.end());
            h.link_items[id] = *item;
            links.push_back(id);
            out += format_text("[url=item:%d][color=%s][lb]%s][/color][/url]", id, COLOR_ITEM_LINK, name.c_str());
        }
        at = end + 1;
    }
    out += escape(one_line(text.substr(at)));
    // The escaped text holds no bracket of its own, so a link made here cannot be forged.
    for (std::string_view url : ServerBroadcastTexts::CLICKABLE_URLS) {
        const std::string link = format_text("[url=%s][color=%s]%s[/color][/url]", std::string(url).c_str(),
                                             COLOR_ITEM_LINK, std::string(url).c_str());
        // The search resumes behind the inserted link. The link itself contains the address twice,
        // so resuming at its start would match it again without end.
        for (size_t found = out.find(url); !url.empty() && found != std::string::npos;
             found = out.find(url, found + link.size()))
            out.replace(found, url.size(), link);
    }
    return out;
}

void ChatPanel::on_chat_message_received(const std::string& channel, const std::string& sender_name,
                                         const std::string& text) {
    const std::string key = channel + "|" + sender_name + "|" + text;
    const int64_t now = tree() ? tree()->clock().ticks_msec() : 0;
    // Only the message just before is compared, so A, B, A shows three lines, while A, A within
    // the window shows one. A dropped repeat does not renew the time, so the window runs from the
    // copy that was shown. Without a tree the time is 0 for each message.
    if (key == _last_key && now - _last_key_msec < CHAT_DEDUP_WINDOW_MSEC) return;
    _last_key = key;
    _last_key_msec = now;
    History& h = history();
    std::vector<int> links;
    const std::string name = name_link(sender_name);
    const std::string message = format_message(text, links);
    if (channel == "party") {
        append_line(format_text(Loc::t("[color=%s][Groupe] %s : %s[/color]").c_str(), COLOR_PARTY, name.c_str(),
                                message.c_str()),
                    false, links, "party");
    } else if (channel == "global" || channel == "global_auto") {
        append_line(format_text(Loc::t("[color=%s][Global] %s[/color] : %s").c_str(), COLOR_GLOBAL, name.c_str(),
                                message.c_str()),
                    false, links, "general", channel == "global_auto");
    } else if (channel == "whisper_in") {
        h.last_whisper_from = sender_name;
        // An incoming whisper becomes the partner only when none is set. If the player is writing
        // to A and B whispers, typed text still goes to A, while /r now answers B.
        if (h.whisper_target.empty()) h.whisper_target = sender_name;
        append_line(
            format_text(Loc::t("[color=%s][De %s] %s[/color]").c_str(), COLOR_WHISPER, name.c_str(), message.c_str()),
            false, links, "whisper");
        // The channel stays the same; the call redraws the selector entry and the hint, which may
        // name a new partner.
        set_channel(h.channel);
    } else if (channel == "whisper_out") {
        // For a sent whisper the name is that of the recipient, who thus becomes the partner for
        // the next message, even if the command was typed by hand.
        h.whisper_target = sender_name;
        append_line(
            format_text(Loc::t("[color=%s][À %s] %s[/color]").c_str(), COLOR_WHISPER, name.c_str(), message.c_str()),
            false, links, "whisper");
        set_channel(h.channel);
    } else if (channel == "system" || channel == "error") {
        append_line(
            format_text("[color=%s]%s[/color]", channel == "system" ? COLOR_SYSTEM : COLOR_ERROR, message.c_str()),
            false, links, "general");
    } else {
        append_line(
            format_text(Loc::t("[color=%s]%s[/color] : %s").c_str(), COLOR_CHAT_NAME, name.c_str(), message.c_str()),
            false, links, "general");
    }
}

// --- sending ----------------------------------------------------------------------------------

void ChatPanel::insert_item_link(const ItemData& item) {
    // Puts "[name]" in the input field and remembers which item it means; the uid replaces it only
    // on sending. Items with uid 0 are refused, as the uid is all that send can pass on.
    if (item.uid == 0 || !_bound) return;
    if (!_body->is_visible()) {
        _body->set_visible(true);
        history().body_visible = true;
    }
    const std::string placeholder = "[" + item.item_name + "]";
    auto same = std::find_if(_pending_links.begin(), _pending_links.end(),
                             [&](const auto& entry) { return entry.first == placeholder; });
    if (same != _pending_links.end())
        same->second = item.uid;
    else
        _pending_links.emplace_back(placeholder, item.uid);
    std::string text = _input->text();
    if (!text.empty() && text.back() != ' ') text += ' ';
    text += placeholder + " ";
    // The cut keeps to the field's limit. If it shortens the placeholder, encode_item_links no
    // longer finds it and the rest is sent as ordinary text.
    _input->set_text(ChatText::cut(text, INPUT_MAX_LENGTH));
    _input->take_focus();
    _input->set_caret(ChatText::length(_input->text()));
}

// Replaces the first occurrence of each remembered placeholder: with uid 42, "voici [Anneau]"
// becomes "voici {i:42}". A placeholder the player has edited or deleted is skipped and does not
// count towards the limit. The list is emptied each time, so an old entry cannot affect a later
// message.
std::string ChatPanel::encode_item_links(const std::string& text) {
    std::string out = text;
    int encoded = 0;
    for (const auto& [placeholder, uid] : _pending_links) {
        if (encoded >= MAX_LINKS_PER_MESSAGE) break;
        const size_t at = out.find(placeholder);
        if (at == std::string::npos) continue;
        out.replace(at, placeholder.size(), format_text("{i:%lld}", static_cast<long long>(uid)));
        ++encoded;
    }
    _pending_links.clear();
    return out;
}

void ChatPanel::start_whisper(const std::string& target_name) {
    if (target_name.empty() || !_bound) return;
    _body->set_visible(true);
    history().body_visible = true;
    // The partner is set before set_channel, which reads it for the selector and the hint.
    history().whisper_target = target_name;
    set_channel("whisper");
    _input->set_text("");
    _input->take_focus();
}

// Sends the field's content. Links are encoded first, then /dps is handled locally, /r is
// rewritten as a /w command, and text without a slash gets the prefix of the current channel:
// "salut" on the party channel goes out as "/p salut". Zone text and other commands go out as
// typed. Blank text returns early and leaves the field and the remembered links alone.
void ChatPanel::send() {
    std::string text = ChatText::strip(_input->text());
    if (text.empty() || !_bound) return;
    _input->set_text("");
    text = encode_item_links(text);
    // The test for the space keeps a word such as "/dpsx" out of this branch. substr(4) drops the
    // command word, so "/dps 30" passes "30" and a bare "/dps" passes an empty text.
    if (text == "/dps" || begins_with(text, "/dps ")) return _meter.command(ChatText::strip(text.substr(4)));
    History& h = history();
    // Quotes mark where the name ends and the message begins, since both follow the /w command on
    // one line.
    const auto quoted = [](const std::string& name) { return "\"" + name + "\""; };
    if (text == "/r" || begins_with(text, "/r ")) {
        if (h.last_whisper_from.empty())
            return append_line(
                format_text(Loc::t("[color=%s]Personne ne t'a encore écrit en privé.[/color]").c_str(), COLOR_ERROR),
                false, {}, "general");
        text = "/w " + quoted(h.last_whisper_from) + " " + ChatText::strip(text.substr(2));
    } else if (!begins_with(text, "/")) {
        if (h.channel == "global") {
            text = "/g " + text;
        } else if (h.channel == "party") {
            text = "/p " + text;
        } else if (h.channel == "whisper") {
            const std::string& who = h.whisper_target.empty() ? h.last_whisper_from : h.whisper_target;
            if (who.empty())
                return append_line(
                    format_text(Loc::t("[color=%s]Clique sur un pseudo dans le chat pour choisir à qui écrire.[/color]")
                                    .c_str(),
                                COLOR_ERROR),
                    false, {}, "general");
            text = "/w " + quoted(who) + " " + text;
        }
    }
    NetworkManager* network = _network;
    if (network) network->send_chat_message(text);
    // Offline, the line is written here so that the player still sees it, with any channel prefix
    // that was added. With an active network nothing is written at this point.
    if (!network || !network->is_active())
        append_line(format_text(Loc::t("[color=%s]%s[/color] : %s").c_str(), COLOR_CHAT_NAME,
                                escape(own_name()).c_str(), escape(text).c_str()),
                    false, {}, "general");
}

// --- links ------------------------------------------------------------------------------------

void ChatPanel::on_link_clicked(const std::string& meta) {
    if (begins_with(meta, "joueur:")) {
        const std::string name = uri_decode(meta.substr(7));
        open_name_menu(name, _last_log_press);
        return;
    }
    if (begins_with(meta, "item:")) {
        const std::string digits = meta.substr(5);
        // At most nine digits are accepted, because 999999999 still fits an int; a longer number
        // could make std::stoi throw. The digit test likewise rules out signs and empty input.
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return;
        open_item_card(std::stoi(digits));
        return;
    }
    // Only an address of the list opens, never one a message spelled out.
    if (is_clickable_url(meta)) engine::WebLink::open(meta);
}

// The whole address must equal an entry of the list. An address that merely starts like one is
// refused.
bool ChatPanel::is_clickable_url(std::string_view meta) {
    const auto& urls = ServerBroadcastTexts::CLICKABLE_URLS;
    return !meta.empty() && std::find(urls.begin(), urls.end(), meta) != urls.end();
}

// Uses the same prefixes and digit test as on_link_clicked, so the two should change together. It
// returns an empty text, and so no tooltip, when the item has left the history.
std::string ChatPanel::link_tooltip(const std::string& meta) {
    if (begins_with(meta, "joueur:")) return "Clic : message privé, invitation de groupe, échange...";
    if (is_clickable_url(meta)) return "Ouvrir dans le navigateur";
    if (begins_with(meta, "item:")) {
        const std::string digits = meta.substr(5);
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return "";
        const ItemData* item = linked_item(std::stoi(digits));
        return item ? StatIcons::item_tooltip_text(*item) : "";
    }
    return "";
}

// Opens a small menu beside the clicked name, replacing one that is still open. Nothing opens
// without a living avatar or for the player's own name.
void ChatPanel::open_name_menu(const std::string& name, engine::Vec2 at) {
    if (name.empty() || !_avatar.valid() || name == own_name()) return;
    if (engine::UiControl* old = _name_menu.get()) old->delete_later();
    auto layer = std::make_unique<PopupLayer>("NameMenu", at + engine::Vec2(8, -8), "Entries");
    engine::UiBox* column = layer->column();
    auto* title = column->add_child(NpcUI::label(name, 13, NpcUI::COL_BORDER));
    title->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    const std::string quoted = "\"" + name + "\"";
    struct Entry {
        const char* text;
        const char* command;  // empty: the private message
    };
    static constexpr Entry ENTRIES[] = {{"Message privé", ""},
                                        {"Inviter dans le groupe", "/inviter "},
                                        {"Échanger", "/echanger "},
                                        {"Ignorer / ne plus ignorer", "/ignorer "}};
    for (const Entry& entry : ENTRIES) {
        engine::UiButton* b = column->add_child(NpcUI::button(entry.text, false));
        b->override_style("normal", NpcUI::style(engine::Color(0, 0, 0, 0)));
        b->override_style("hover", NpcUI::style(NpcUI::COL_GOLD, NpcUI::COL_BORDER, 1, 4, 2));
        b->override_color("text_color", NpcUI::COL_WOOD);
        // Copied into a string that the handler captures by value, as the handler runs long after
        // this function has returned.
        const std::string command = entry.command;
        b->pressed.connect(this, [this, name, quoted, command] {
            // The deletion is deferred, so the button and the name its handler captured are still
            // there for the lines below.
            if (engine::UiControl* menu = _name_menu.get()) menu->delete_later();
            if (command.empty()) return start_whisper(name);
            // The command goes straight to the network and not through send, so whatever the
            // player has typed and the links remembered for it remain untouched.
            if (_network) _network->send_chat_message(command + quoted);
        });
    }
    _name_menu = add_child(std::move(layer));
}

// Shows the linked item in a card, replacing the previous one. The card holds its own texts, so it
// can stay open after the line and its item have left the history.
void ChatPanel::open_item_card(int link_id) {
    const ItemData* item = linked_item(link_id);
    if (!item) return;
    if (engine::UiControl* old = _card.get()) old->delete_later();
    auto card = std::make_unique<engine::UiPanel>("ItemCard");
    card->set_style(NpcUI::style(NpcUI::COL_PARCHMENT, NpcUI::COL_BORDER, 2, 8, 6));
    // Beside the log, level with its top.
    card->set_anchors(1, 0, 1, 0);
    // Both horizontal anchors sit on the panel's right edge, so the card begins 8 beyond it and is
    // 288 - 8 = 280 wide and 180 high.
    card->set_offsets(8, 0, 288, 180);
    auto column = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Column");
    column->set_anchors(0, 0, 1, 1);
    column->set_offsets(10, 8, -10, -8);
    column->set_spacing(2);
    engine::UiBox* col = card->add_child(std::move(column));
    const std::string name = Loc::t(item->item_name);
    col->add_child(NpcUI::label(name, 17, NpcUI::COL_WOOD));
    // The tooltip opens with the name, which the card already shows larger.
    std::string details = StatIcons::item_tooltip_text(*item);
    // rfind with position 0 tests only the start of the text. "Anneau\n+5" leaves "+5"; a tooltip
    // that begins otherwise is kept whole.
    if (details.rfind(name, 0) == 0) details = ChatText::strip(details.substr(name.size()));
    if (!details.empty()) col->add_child(NpcUI::wrapped(details, 13, NpcUI::COL_TEXT));
    _card = add_child(std::move(card));
}

// --- the combat log ---------------------------------------------------------------------------

void ChatPanel::dealt_line(const std::string& name, const std::string& kind, int amount,
                           const std::string& spell_name) {
    // Ordinary damage is the default, and any kind not named below gets this wording. All four
    // formats take colour, name, amount and spell in that order; a translation must keep the same
    // placeholders, since one call fills them all.
    const char* format = "[color=%s]%s inflige %d dégâts (%s)[/color]";
    const char* color = COLOR_DAMAGE;
    if (kind == "damage_dealt_crit") {
        format = "[color=%s]%s inflige %d dégâts critiques (%s)[/color]";
        color = COLOR_CRIT;
    } else if (kind == "heal_dealt") {
        format = "[color=%s]%s soigne %d PV (%s)[/color]";
        color = COLOR_HEAL;
    } else if (kind == "heal_dealt_crit") {
        format = "[color=%s]%s soigne %d PV, soin critique (%s)[/color]";
        color = COLOR_HEAL_CRIT;
    }
    append_line(
        format_text(Loc::t(format).c_str(), color, escape(name).c_str(), amount, escape(Loc::t(spell_name)).c_str()),
        true, {}, "combat");
}

// An empty label means the player dealt it; otherwise the label names another source and is
// translated for display. The meter records both, but only the player's own results are sent over
// the network.
void ChatPanel::on_combat_dealt(const std::string& kind, const std::string& label, int amount,
                                const std::string& spell_name) {
    if (!_bound) return;
    _meter.record(kind, label, amount);
    dealt_line(label.empty() ? own_name() : Loc::translate_message(label), kind, amount, spell_name);
    if (label.empty() && _network) _network->send_combat_log(kind, amount, spell_name);
}

void ChatPanel::on_took_damage(double amount) {
    if (!_bound) return;
    // Rounds and limits the value before the cast, because converting a double outside int's range
    // is undefined. 12.5 becomes 13, -3 becomes 0, and the upper limit of 1.0e9 fits an int.
    const int whole = static_cast<int>(std::clamp(std::round(amount), 0.0, 1.0e9));
    append_line(format_text(Loc::t("[color=%s]%s subit %d dégâts[/color]").c_str(), COLOR_DAMAGE,
                            escape(own_name()).c_str(), whole),
                true, {}, "combat");
    if (_network) _network->send_combat_log("damage_taken", whole, "");
}

void ChatPanel::on_xp_gained(int64_t amount) {
    if (!_bound) return;
    append_line(format_text(Loc::t("[color=%s]%s gagne %d XP[/color]").c_str(), COLOR_XP, escape(own_name()).c_str(),
                            static_cast<int>(std::clamp<int64_t>(amount, 0, 2'000'000'000))),
                true, {}, "combat");
}

void ChatPanel::on_combat_log_received(const std::string& sender_name, const std::string& kind, int amount,
                                       const std::string& spell_name) {
    // The kinds are listed one by one because dealt_line would word an unknown kind as damage. A
    // kind that is neither here nor "damage_taken" adds no line.
    if (kind == "damage_dealt" || kind == "damage_dealt_crit" || kind == "heal_dealt" || kind == "heal_dealt_crit")
        return dealt_line(sender_name, kind, amount, spell_name);
    if (kind == "damage_taken")
        append_line(format_text(Loc::t("[color=%s]%s subit %d dégâts[/color]").c_str(), COLOR_DAMAGE,
                                escape(sender_name).c_str(), amount),
                    true, {}, "combat");
}

}  // namespace velmora::game
