/*
 * Builds, shows and hands over one piece of loot. The setup calls all end in show_contents, which
 * sets the icon and label and measures the text once; the rectangles, the drawing and the click
 * test then read those stored sizes. Visibility combines the process switch with owners and zone,
 * and is worked out again on entering the tree and on each refresh. A pick-up enters through
 * collect: a client only sends a request, while the server or the offline game runs resolve, which
 * repeats the checks, moves the contents into the inventory and queues the drop for deletion.
 */
#include "game/world/ground_item.hpp"

#include <algorithm>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/task.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/font_library.hpp"
#include "engine/render/painter.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/data/item_record.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

// Changing this flag alone alters nothing on screen: each drop reads it in refresh_visibility, so
// flip it through toggle_visibility.
bool GroundItem::items_visible = true;

namespace {

// Label, then backdrop, below the icon: the icon's centre is the drop's position.
constexpr double LABEL_TOP = 10.0;
constexpr double BG_PADDING_Y = 2.0;
constexpr engine::Color LABEL_COLOR{1.0, 1.0, 1.0, 1.0};

// The raw pointer holds because the task is started with the drop as owner and ends when the drop
// leaves the tree. The deletion is deferred since this coroutine itself belongs to the node being
// deleted.
engine::Task despawn_after(GroundItem* self, double seconds) {
    co_await engine::wait_seconds(seconds);
    self->delete_later();
}

// Slashes and ".." are refused so that the name can only mean a direct child and never a path. The
// length counts bytes, so an accented letter in UTF-8 uses up more than one of the 64.
bool is_plain_node_name(const std::string& name) {
    return !name.empty() && name.size() <= GroundItem::PLAYER_NAME_MAX && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// The owner set of the spawn data; entries that are no peer id are left out.
std::vector<int> read_owners(const engine::Variant& data) {
    // A missing or non-array entry gives an empty list, which the rest of the class reads as
    // "anyone may take it".
    std::vector<int> out;
    auto it = data.find("owners");
    if (it == data.end() || !it->is_array()) return out;
    // The range is tested on the 64-bit value before narrowing: 4294967298 cut to 32 bits would
    // otherwise turn into peer 2.
    for (const engine::Variant& v : *it)
        if (v.is_number_integer() && v.get<int64_t>() > 0 && v.get<int64_t>() <= std::numeric_limits<int>::max())
            out.push_back(static_cast<int>(v.get<int64_t>()));
    return out;
}

}  // namespace

// Zone, owners and contents are all set before the drop is returned, because entering the tree at
// once computes visibility from them.
std::unique_ptr<GroundItem> GroundItem::from_spawn_data(const engine::Variant& data) {
    const long long item_id = engine::variant_int(data, "item_id", 0);
    auto drop = std::make_unique<GroundItem>(engine::format_text("Item_%lld", item_id));
    if (auto at = data.find("position"); at != data.end()) drop->set_position(engine::variant_to_vec2(*at));
    // collect and _request_collect both ask who has authority over this node, so each peer must
    // name the server here or a client would resolve its own pick-up.
    drop->set_authority_peer(engine::Transport::SERVER_PEER);
    drop->current_zone = engine::variant_string(data, "zone");
    drop->owners = read_owners(data);
    const long long amount = engine::variant_int(data, "sivres", 0);
    // A positive amount wins over an item in the same data. An item that cannot be read leaves the
    // drop empty: it is still returned, but is_collectable answers false.
    if (amount > 0) {
        drop->setup_sivres(amount);
    } else if (auto entry = data.find("item"); entry != data.end()) {
        if (auto read = ItemRecord::read(*entry)) drop->setup(std::move(*read));
    }
    return drop;
}

GroundItem::GroundItem(std::string name)
    : engine::WorldNode(std::move(name)), _backdrop_style(std::make_shared<engine::FlatBoxStyle>(BG_COLOR_NORMAL)) {
    // The tree owns the sprite from add_child on; _icon is a borrowed pointer, valid as long as
    // that child stays attached.
    auto icon = std::make_unique<engine::SpriteNode>("Sprite");
    _icon = add_child(std::move(icon));
}

GroundItem::~GroundItem() = default;

NetworkManager* GroundItem::manager() const { return NetworkManager::of(this); }

bool GroundItem::online() const {
    const NetworkManager* nm = manager();
    return nm && nm->is_active();
}

// --- contents ------------------------------------------------------------------------

void GroundItem::setup(ItemData new_item) {
    item = std::move(new_item);
    sivres = 0;
    show_contents();
}

// Clearing the item keeps the two kinds of contents exclusive. A negative amount becomes 0, which
// makes the drop empty and not collectable.
void GroundItem::setup_sivres(int64_t amount) {
    item.reset();
    sivres = std::max<int64_t>(0, amount);
    show_contents();
}

bool GroundItem::is_collectable() const { return item.has_value() || sivres > 0; }

// Call this after each change of contents, or the label and the areas derived from its size go
// stale. The pile is tested first, in the same order as in resolve.
void GroundItem::show_contents() {
    if (sivres > 0) {
        _icon->set_texture(SIVRES_TEXTURE);
        _label_text = Loc::translate_message(engine::format_text("%lld sivres", static_cast<long long>(sivres)));
    } else if (item) {
        _icon->set_texture(item->icon);
        _label_text = Loc::t(item->item_name);
    } else {
        _icon->set_texture({});
        _label_text.clear();
    }
    auto& fonts = engine::FontLibrary::shared();
    const engine::Vec2 size = fonts.measure({}, LABEL_FONT_SIZE, _label_text);
    // Half the width is kept because the label is centred on the drop: a text 60 wide spans -30 to
    // 30.
    _label_half_width = size.x / 2.0;
    _label_height = std::max(size.y, fonts.line_height({}, LABEL_FONT_SIZE));
    queue_redraw();
}

engine::Rect GroundItem::label_rect() const {
    return {-_label_half_width, LABEL_TOP, _label_half_width * 2.0, _label_height};
}

// The padding grows the label on all four sides. With a label 60 wide and 16 high, label_rect is
// (-30, 10, 60, 16) and this is (-40, 8, 80, 20).
engine::Rect GroundItem::backdrop_rect() const {
    const double half = _label_half_width + BG_PADDING_X;
    return {-half, LABEL_TOP - BG_PADDING_Y, half * 2.0, _label_height + BG_PADDING_Y * 2.0};
}

// --- who may take it -------------------------------------------------------------------

bool GroundItem::can_be_collected_by(const engine::Node* player) const {
    // The public case comes before the null test, so a drop without owners answers true even for a
    // null player.
    if (owners.empty()) return true;
    if (!player) return false;
    return std::find(owners.begin(), owners.end(), player->authority_peer()) != owners.end();
}

bool GroundItem::hidden_from(int peer_id) const {
    return !owners.empty() && std::find(owners.begin(), owners.end(), peer_id) == owners.end();
}

// Tests room only, not ownership, zone or range. An empty drop, or a player without an inventory,
// gives false.
bool GroundItem::fits_bag_of(const engine::Node* player) const {
    if (sivres > 0) return true;
    const PlayerInventory* inventory = PlayerInventory::of(player);
    return item && inventory && inventory->can_pick_up(*item);
}

void GroundItem::warn_bag_full_once(engine::Node* player) {
    PlayerInventory* inventory = PlayerInventory::of(player);
    if (!inventory) return;
    // insert reports false for a peer already in the set, which ends the call. The inventory is
    // looked up first so that a peer who could not be warned is not marked as warned.
    if (!_warned_peers.insert(player->authority_peer()).second) return;
    inventory->warn_bag_full();
}

// --- showing ---------------------------------------------------------------------------

void GroundItem::refresh_visibility() {
    // Offline the switch alone decides. Online the local peer must also be allowed by the owners,
    // and its avatar must stand in the drop's zone.
    bool shown = items_visible;
    const NetworkManager* nm = manager();
    if (shown && nm && nm->is_active()) {
        const engine::MultiplayerSession* s = nm->session();
        if (hidden_from(s->own_peer_id())) shown = false;
        // The dedicated server has no avatar of its own, so it shows no drop.
        const ZoneEntity* local = ZoneEntity::of(nm->local_player.get());
        if (!local || local->current_zone != current_zone) shown = false;
    }
    // The hover look is dropped on hiding; otherwise a drop shown again before the pointer moves
    // would come back highlighted.
    if (!shown && _hovered) {
        _hovered = false;
        set_backdrop_color(BG_COLOR_NORMAL);
    }
    set_visible(shown);
}

bool GroundItem::toggle_visibility(engine::NodeTree* tree) {
    // Flipped before the group call because each refresh reads the new value. Without a tree the
    // flag still changes, and drops read it when they enter one.
    items_visible = !items_visible;
    if (tree) {
        tree->call_group(GROUP, [](engine::Node* node) {
            if (auto* drop = dynamic_cast<GroundItem*>(node)) drop->refresh_visibility();
        });
    }
    return items_visible;
}

// The backdrop is tested in local coordinates and the radius in world coordinates. The radius
// covers the icon: a click 20 above the centre misses the backdrop, which starts 8 below it, but
// lies within 24.
bool GroundItem::contains_click_point(engine::Vec2 world_point) const {
    if (!is_visible()) return false;
    if (backdrop_rect().has_point(to_local(world_point))) return true;
    return global_position().distance_to(world_point) <= CLICK_RADIUS;
}

void GroundItem::update_hover(engine::Vec2 world_point) {
    const bool over = is_visible() && backdrop_rect().has_point(to_local(world_point));
    // Pointer moves arrive constantly, so a redraw is queued only when the state changes.
    if (over == _hovered) return;
    _hovered = over;
    set_backdrop_color(over ? BG_COLOR_HOVER : BG_COLOR_NORMAL);
}

bool GroundItem::on_input_after_ui(const engine::PlayerInput& event) {
    if (event.kind != engine::InputKind::MouseMotion || !tree()) return false;
    const engine::ViewCamera* camera = engine::ViewCamera::current_in(tree()->root());
    // Without a current camera the view position is taken as the world position unchanged.
    update_hover(camera ? camera->view_to_world(event.position, engine::UiControl::view_size()) : event.position);
    return false;
}

void GroundItem::set_backdrop_color(const engine::Color& color) {
    // The constructor makes a style for each drop, so recolouring it does not touch the others.
    _backdrop_style->set_background(color);
    queue_redraw();
}

void GroundItem::draw(engine::Painter& painter) {
    if (_label_text.empty()) return;
    _backdrop_style->draw(painter, backdrop_rect());
    engine::TextStyle style;
    style.size = LABEL_FONT_SIZE;
    style.color = LABEL_COLOR;
    painter.draw_text(_label_text, label_rect().position, style);
}

// --- tree life -------------------------------------------------------------------------

void GroundItem::on_enter_tree() {
    // Membership of the group is what lets toggle_visibility reach this drop.
    add_to_group(GROUP);
    refresh_visibility();
    // Every process runs its own countdown; the server's freeing despawns it everywhere.
    if (!_despawn_started) {
        _despawn_started = true;
        engine::start_task(this, despawn_after(this, DESPAWN_TIME));
    }
}

void GroundItem::on_exit_tree() {
    // A drop that leaves the tree without being freed starts its countdown again when
    // it comes back (a task does not outlive its owner's stay in the tree).
    _despawn_started = false;
}

// --- collecting ------------------------------------------------------------------------

void GroundItem::collect(PlayerCharacter& avatar) { collect(static_cast<engine::Node*>(&avatar)); }

bool GroundItem::collect(engine::Node* player) {
    if (!is_collectable() || !player) return false;
    const NetworkManager* nm = manager();
    // On a client, true means only that the request was sent. The player travels by name, which
    // the server looks up among its own avatars.
    if (nm && nm->is_active() && !nm->session()->is_authority(this)) {
        nm->session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_request_collect", player->name());
        return true;
    }
    return resolve(player);
}

void GroundItem::_request_collect(const std::string& player_name) {
    NetworkManager* nm = manager();
    if (!nm || !nm->is_host() || !nm->session()->is_authority(this)) return;
    // Only a client's own avatar, named plainly and looked up where avatars live: a
    // request never reaches for another player or elsewhere in the tree.
    const int sender = nm->session()->sender_id();
    if (sender <= engine::Transport::SERVER_PEER || !is_plain_node_name(player_name) || !nm->players_root) return;
    engine::Node* player = nm->players_root->find_child(player_name);
    // The avatar's network owner must be the sender, so naming someone else's avatar gets no
    // answer.
    if (!player || player->is_queued_for_deletion() || player->authority_peer() != sender) return;
    // Before its save is loaded the bag is a placeholder that the load replaces: a pick-up
    // there would be lost.
    const auto* avatar = dynamic_cast<const PlayerCharacter*>(player);
    if (!avatar || !avatar->server_state_ready) return;
    resolve(player);
}

bool GroundItem::resolve(engine::Node* player) {
    // Deletion is deferred, so a drop already taken can still receive calls for a moment; the
    // queued test turns them away.
    if (!is_collectable() || !player || is_queued_for_deletion()) return false;
    if (!can_be_collected_by(player)) return false;
    if (online()) {
        const ZoneEntity* zone = ZoneEntity::of(player);
        const auto* body = dynamic_cast<const engine::WorldNode*>(player);
        // The zone is compared before the distance because positions are zone coordinates: two
        // places in different zones can have equal numbers.
        if (!zone || !body || zone->current_zone != current_zone) return false;
        if (body->global_position().distance_to(global_position()) > NetworkManager::SERVER_ACTION_RANGE) return false;
    }
    PlayerInventory* inventory = PlayerInventory::of(player);
    if (!inventory) return false;
    if (sivres > 0) {
        const int64_t amount = sivres;
        // Emptied before the bag is credited, so a call coming back from an inventory listener
        // finds no pile to pay out twice. A pile needs no room, so nothing has to be restored.
        sivres = 0;
        inventory->add_sivres(amount);
        delete_later();
        return true;
    }
    // The field is emptied while the bag takes the item, so that a request arriving from
    // one of the bag's listeners finds nothing; it is put back when the bag refuses, so a
    // full bag loses nothing. The drop goes only once the bag holds the item.
    std::optional<ItemData> held = std::move(item);
    // Moving from an optional leaves it engaged, so without this reset is_collectable would still
    // answer true while the bag is taking the item.
    item.reset();
    if (!inventory->add_item(*held)) {
        item = std::move(held);
        inventory->warn_bag_full();
        return false;
    }
    delete_later();
    return true;
}

const engine::RemoteMethodTable& GroundItem::remote_methods() const {
    // Any peer may send it; the handler itself answers only a client's own avatar.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<GroundItem>().add("_request_collect", &GroundItem::_request_collect);
    return table;
}

}  // namespace velmora::game
