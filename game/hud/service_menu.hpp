#pragma once
// ServiceMenu: what the seven service windows of the town share (shop, jeweler, smelting,
// reroll, sacrifice, potions, colorist). It builds the frame once (header, resource bar of
// sivres and the four powders, the list column, the detail column, the message line),
// binds the local player's avatar and bag on `open_for`, and rebuilds list and detail on
// every change of the bag while shown.
//
// A window never assumes its request worked. `send` runs one request of the bag: offline
// (the bag is the authority) its answer decides at once; online the window writes down what
// the success must look like (sivres and counts before, the target's uid and serialized
// form) and shows the success line only once a change of the bag (or of the avatar's
// colours) shows it; the server's refusal line, or the bag-full line, shows in red instead.
// The server drops a request it will not read (the owner's request rate) without a word:
// after ANSWER_WAIT_SECONDS without an answer the window says so in red and stops waiting.
// Client main thread; a child of the zone's HUD named like its class.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class ItemFilterBar;
class PlayerCharacter;

class ServiceMenu : public NpcWindow {
public:
    struct Frame {
        std::string title;
        std::string subtitle;
        engine::Vec2 min_size;
        int left_width = 430;
        bool powders = true;
        // A filter bar (search and sort) over the bag's items the window lists.
        bool filter = false;
        // Tab buttons at the head of the resource bar, in order; none by default.
        std::vector<std::string> tabs = {};
        // The sivres at the head of the resource bar, for windows whose services cost some.
        bool sivres = true;
    };
    static constexpr const char* OPEN_LOG = "[SERVICE] Fenêtre ouverte : %s";
    static constexpr double ANSWER_WAIT_SECONDS = 5.0;
    static constexpr const char* NO_ANSWER_TEXT = "Le serveur n'a pas répondu : réessaie dans un instant.";

    ServiceMenu(std::string name, Frame frame);

    // Shows the window for the local player's avatar and, where it serves, its character.
    void open_for(PlayerCharacter* avatar, engine::Node* character = nullptr);
    PlayerCharacter* avatar() const { return _avatar.get(); }
    PlayerInventory* inventory() const;
    engine::Node* character() const { return _character.get(); }
    engine::UiLabel* message() const { return _message; }
    // Whether the message line reads as a success (green) rather than a refusal.
    bool message_ok() const { return _message_ok; }
    // Whether a request waits for the server's answer.
    bool waiting() const { return _pending.has_value(); }
    // Null when the window lists no bag items.
    ItemFilterBar* filter_bar() const { return _filter; }
    const std::vector<engine::UiButton*>& tab_buttons() const { return _tabs; }

    void update(double delta) override;
    // A stat value as the windows write it: at most two decimals, no trailing zeros.
    static std::string fmt(double value);

protected:
    void build_frame() override;
    void on_closed() override;
    // The window's own state reset at each opening (selections).
    virtual void reset() {}
    // Selections found again by uid after a change of the bag.
    virtual void resolve() {}
    virtual void build_list(engine::UiBox& list) = 0;
    virtual void build_detail(engine::UiBox& detail) = 0;
    // A press on the tab button of that index (windows with tabs).
    virtual void on_tab(size_t index) { (void)index; }

    void rebuild();
    // The bag's items that `eligible` accepts, through the filter bar when the window has one.
    std::vector<const ItemData*> listed(const std::function<bool(const ItemData&)>& eligible) const;
    // These items through the filter bar (search and sort), unchanged without one.
    std::vector<const ItemData*> filtered(const std::vector<const ItemData*>& items) const;
    // One request of the bag: `shows` tells whether the bag (or the avatar) now shows the
    // success. `success` and `refusal` are French lines.
    void send(const std::function<PlayerInventory::ServiceAnswer()>& request, std::function<bool()> shows,
              std::string success, std::string refusal);
    void say(const std::string& text, bool ok);
    void set_title(const std::string& text);

private:
    void changed();
    void heard(const std::string& channel, const std::string& text);

    struct Pending {
        std::function<bool()> shows;
        std::string success;
        std::string refusal;
        double waited = 0.0;
    };
    void stop_waiting();

    Frame _frame;
    engine::NodeRef<PlayerCharacter> _avatar;
    engine::NodeRef<engine::Node> _character;
    std::optional<Pending> _pending;
    engine::UiBox* _list = nullptr;
    engine::UiBox* _detail = nullptr;
    engine::UiLabel* _message = nullptr;
    engine::UiLabel* _title = nullptr;
    ItemFilterBar* _filter = nullptr;
    bool _message_ok = true;
    std::vector<engine::UiLabel*> _resources;
    std::vector<engine::UiButton*> _tabs;
};

}  // namespace velmora::game
