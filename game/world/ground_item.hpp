#pragma once
// GroundItem: loot lying in a zone, either one item instance or a pile of sivres, with
// the peers allowed to see and take it (empty: anyone). Online the server spawns it on
// every peer through the item spawner and owns it; a client asks to collect and the
// server checks ownership, zone, range and bag room before handing the contents to the
// player's inventory. Offline the kill rewards place it beside the victim and it resolves
// pick-ups itself. It vanishes DESPAWN_TIME seconds after it appeared, on every peer.
//
// Drawn as its icon above a centred label on a darkened backdrop; a process-wide switch
// hides every drop's label and click area. Positions are in zone coordinates. Main
// thread, every peer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/input/input_listener.hpp"
#include "engine/math/color.hpp"
#include "engine/math/rect.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/scene/world_node.hpp"
#include "game/data/item_data.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/collectable.hpp"

namespace velmora::engine {
class FlatBoxStyle;
class SpriteNode;
}  // namespace velmora::engine

namespace velmora::game {

class NetworkManager;

class GroundItem : public engine::WorldNode,
                   public ZoneEntity,
                   public engine::RemoteCallable,
                   public engine::InputListener,
                   public Collectable {
public:
    static constexpr engine::Color BG_COLOR_NORMAL{0.1, 0.1, 0.1, 0.55};
    static constexpr engine::Color BG_COLOR_HOVER{0.35, 0.35, 0.35, 0.75};
    static constexpr double BG_PADDING_X = 10.0;
    static constexpr double DESPAWN_TIME = 300.0;
    static constexpr const char* SIVRES_TEXTURE = "Art/ui/sivres.png";
    static constexpr double CLICK_RADIUS = 24.0;
    static constexpr int LABEL_FONT_SIZE = 13;
    static constexpr const char* GROUP = "ground_items";
    // Longest player name a pick-up request may carry.
    static constexpr size_t PLAYER_NAME_MAX = 64;

    explicit GroundItem(std::string name = "GroundItem");
    ~GroundItem() override;

    // What lies here: an item, or a pile (used when above 0; `item` is then empty).
    std::optional<ItemData> item;
    int64_t sivres = 0;
    // Peer ids allowed to see and take it; empty: anyone.
    std::vector<int> owners;

    // The show-loot switch of the process.
    static bool items_visible;

    void setup(ItemData new_item);
    void setup_sivres(int64_t amount);
    // The drop "Item_<item_id>" of the item spawner's data, on every peer: its place, zone,
    // owners (entries that are no peer id left out) and contents.
    static std::unique_ptr<GroundItem> from_spawn_data(const engine::Variant& data);

    bool is_collectable() const;
    // `owners` is empty or holds the player's network owner.
    bool can_be_collected_by(const engine::Node* player) const;
    // True for a pile; else the player's bag has room for the item.
    bool fits_bag_of(const engine::Node* player) const;
    // The bag-full warning, once per peer for this drop.
    void warn_bag_full_once(engine::Node* player);
    // For click-to-pick-up: on the backdrop or within CLICK_RADIUS of the drop.
    bool contains_click_point(engine::Vec2 world_point) const override;
    // Hover look of the backdrop while the pointer (a world point) is over it.
    void update_hover(engine::Vec2 world_point);
    // Pointer moves over the world (view pixels, through the current camera) drive the
    // hover look; the event goes on to the other listeners.
    bool on_input_after_ui(const engine::PlayerInput& event) override;
    bool is_hovered() const { return _hovered; }

    void refresh_visibility() override;
    bool hidden_from(int peer_id) const override;
    // Flips the switch, refreshes every drop of the tree, returns the new state.
    static bool toggle_visibility(engine::NodeTree* tree);

    // The pick-up request of `player`: false when refused here and now. A client sends
    // the request to the server and answers true; the despawn and the inventory's mirror
    // tell the result.
    bool collect(engine::Node* player);
    // The avatar's walk reached the drop it was clicked on.
    void collect(PlayerCharacter& avatar) override;

    // What the label reads (translated), and where label and backdrop lie, locally.
    const std::string& label_text() const { return _label_text; }
    engine::Rect label_rect() const;
    engine::Rect backdrop_rect() const;
    engine::SpriteNode* icon() const { return _icon; }
    const engine::FlatBoxStyle& backdrop_style() const { return *_backdrop_style; }

    void draw(engine::Painter& painter) override;
    const engine::RemoteMethodTable& remote_methods() const override;

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;

private:
    // Server side of a client's request: `player_name` names the sender's own avatar.
    void _request_collect(const std::string& player_name);
    NetworkManager* manager() const;
    bool online() const;
    // The server (or the offline game) hands the contents over; false when refused.
    bool resolve(engine::Node* player);
    void show_contents();
    void set_backdrop_color(const engine::Color& color);

    engine::SpriteNode* _icon = nullptr;
    std::shared_ptr<engine::FlatBoxStyle> _backdrop_style;
    std::string _label_text;
    double _label_half_width = 0.0;
    double _label_height = 0.0;
    bool _hovered = false;
    bool _despawn_started = false;
    std::unordered_set<int> _warned_peers;
};

}  // namespace velmora::game
