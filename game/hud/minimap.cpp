/*
 * Draws a small picture of the zone in the top right corner, with markers for the avatar and what
 * surrounds it. setup starts a delayed task that measures the zone's outline, then reuses a cached
 * picture or takes a snapshot, and only then lets the control show. From there update rebuilds the
 * marker list at a fixed interval, and draw_control paints the picture and that list. The bounds
 * and map size from measure_zone tie picture and markers together, so both must come from the same
 * measurement. The on/off choice and the picture cache are shared by the whole process.
 */
#include "game/hud/minimap.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "engine/core/node_tree.hpp"
#include "engine/input/action_map.hpp"
#include "engine/render/lanczos_resize.hpp"
#include "engine/render/world_snapshot.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/avatar_input.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/text/loc.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Canvas;
using engine::Color;
using engine::Rect;
using engine::Texture;
using engine::Vec2;
using engine::WorldNode;

namespace {

// Held outside the minimap, so the player's on/off choice and the pictures outlast any one
// instance.
struct SharedState {
    bool shown = true;
    // Most recent last; at most CACHE_LIMIT zone paths.
    std::deque<std::pair<std::string, std::shared_ptr<const Texture>>> pictures;
};

SharedState& shared_state() {
    static SharedState state;
    return state;
}

const Color BLACK(0, 0, 0, 1);

// A node that shows a marker: a 2D node visible in the scene.
WorldNode* shown_world_node(engine::Node* node) {
    // The cast gives null for a null node as well, so callers need to test only the result.
    auto* world = dynamic_cast<WorldNode*>(node);
    if (!world || world->is_queued_for_deletion() || !world->is_visible_in_tree()) return nullptr;
    return world;
}

// No zone, an empty one, or the avatar's own.
bool in_zone_of(const engine::Node* node, const std::string& zone) {
    const ZoneEntity* entity = ZoneEntity::of(node);
    return !entity || entity->current_zone.empty() || entity->current_zone == zone;
}

// The process's named actions when its input is wired; else the bound key of the store.
bool is_toggle_key(const engine::PlayerInput& event) {
    if (const engine::ActionMap* actions = AvatarInput::pointer().actions)
        return actions->event_matches(event, Minimap::TOGGLE_ACTION);
    const KeybindManager* keys = KeybindManager::current();
    const int32_t key = keys ? keys->get_key_for(Minimap::TOGGLE_ACTION) : 0;
    // Key 0 stands for no binding; without the first test an event whose code is 0 would toggle
    // the map.
    return key != 0 && event.key_code == key;
}

}  // namespace

bool Minimap::shown() { return shared_state().shown; }
void Minimap::set_shown(bool on) { shared_state().shown = on; }

// A lookup does not change the order of the cache; run_setup stores the picture again to mark it
// as recently used.
std::shared_ptr<const Texture> Minimap::cached_picture(const std::string& zone_path) {
    for (const auto& [path, picture] : shared_state().pictures)
        if (path == zone_path) return picture;
    return nullptr;
}

size_t Minimap::cached_picture_count() { return shared_state().pictures.size(); }

// Puts the map back to shown and empties the cache. A minimap already holding a picture keeps it
// through its own shared pointer.
void Minimap::reset_shared_state() { shared_state() = SharedState{}; }

// Erasing first keeps one entry per path and moves a known one to the back: with A, B, C stored,
// remembering A gives B, C, A, and B is the next to go.
void Minimap::remember_picture(const std::string& zone_path, std::shared_ptr<const Texture> picture) {
    auto& pictures = shared_state().pictures;
    std::erase_if(pictures, [&](const auto& entry) { return entry.first == zone_path; });
    pictures.emplace_back(zone_path, std::move(picture));
    // Every dungeon instance has a path of its own: without a bound a long run would keep
    // a picture for each.
    while (pictures.size() > CACHE_LIMIT) pictures.pop_front();
}

// The smaller ratio keeps the proportions within both limits. Were the limits 200 by 100, a 4000
// by 1000 zone would get min(0.05, 0.1) = 0.05, so 200 by 50. The negated tests also turn NaN
// sizes away.
Vec2 Minimap::fit_map_size(Vec2 bounds_size) {
    if (!(bounds_size.x > 0) || !(bounds_size.y > 0)) return Vec2();
    const double fit = std::min(MAP_MAX_WIDTH / bounds_size.x, MAP_MAX_HEIGHT / bounds_size.y);
    return Vec2(std::round(bounds_size.x * fit), std::round(bounds_size.y * fit));
}

// Scales the longer side to SNAPSHOT_MAX: if that were 1000, a 4000 by 1000 zone would be taken at
// 0.25.
double Minimap::snapshot_zoom(Vec2 bounds_size) {
    const double longer = std::max(bounds_size.x, bounds_size.y);
    return longer > 0 ? SNAPSHOT_MAX / longer : 0.0;
}

Minimap::Minimap() : engine::UiControl(NODE_NAME) {
    hide();
    // A click on the map must not walk the avatar.
    set_pointer_mode(PointerMode::Consume);
}

// The key's name is read once here, so the tooltip keeps it if the binding changes later.
void Minimap::on_ready() {
    std::string key = "?";
    if (KeybindManager* keys = KeybindManager::current())
        key = KeybindManager::key_display_name(keys->get_key_for(TOGGLE_ACTION));
    set_tooltip(Loc::fill(Loc::t(TOOLTIP), {key}));
    lay_out();
}

// Must be called once the minimap is in the tree; before that it only stores the avatar and starts
// nothing. A new call raises the serial, which makes a run still in its delay give up.
void Minimap::setup(WorldNode* avatar) {
    _player = engine::NodeRef<WorldNode>(avatar);
    if (!is_inside_tree()) return;
    engine::start_task(this, run_setup(++_setup_serial));
}

// _set_up turns true only at the end, so a first run that leaves early keeps the minimap hidden.
engine::Task Minimap::run_setup(uint64_t serial) {
    co_await engine::wait_seconds(SETUP_DELAY);
    if (serial != _setup_serial || !_player.valid()) co_return;
    if (!measure_zone()) co_return;
    _zone_key = zone_path_of_avatar();
    if (auto cached = cached_picture(_zone_key)) {
        _picture = cached;
        remember_picture(_zone_key, std::move(cached));  // the most recently used now
    } else {
        // A picture under way from an earlier set-up is dropped with its wait.
        if (auto* old = _snapshot.get()) old->delete_later();
        auto* snapshot = add_child(std::make_unique<engine::WorldSnapshot>("Snapshot"));
        _snapshot = engine::NodeRef<engine::WorldSnapshot>(snapshot);
        // The inverted mask leaves ENTITY_LAYER out, so what is drawn on that layer is not frozen
        // into the picture.
        snapshot->take(tree()->root(), _bounds, snapshot_zoom(_bounds.size), ~ENTITY_LAYER);
        co_await engine::until(snapshot->finished);
        // The snapshot is this minimap's child: it lives as long as this wait could, and
        // until the end of this frame once let go.
        snapshot->delete_later();
        _snapshot.reset();
        const engine::Image& image = snapshot->picture();
        if (image.empty()) co_return;
        // The kept picture has twice the map's size each way: a 200 by 50 map stores 400 by 100
        // pixels.
        engine::Image kept =
            engine::LanczosResize::resize(image, static_cast<int>(_map_size.x * 2), static_cast<int>(_map_size.y * 2));
        if (kept.empty()) co_return;
        _picture = Texture::from_image(std::move(kept), "<mini-carte " + _zone_key + ">");
        remember_picture(_zone_key, _picture);
    }
    _set_up = true;
    apply_shown();
}

// Takes the box around the zone's outline and derives the map size from it. False, for fewer than
// three points or an unusable box, ends the set-up.
bool Minimap::measure_zone() {
    const auto* zone = ZoneEntity::of(_player.get());
    const std::vector<Vec2> outline = MapLimit::get_polygon(tree(), zone ? zone->current_zone : std::string());
    if (outline.size() < 3) return false;
    // Starting from reversed infinities, the first finite point sets both corners; if no point is
    // finite, they stay infinite and the check below refuses them.
    Vec2 lo(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
    Vec2 hi = -lo;
    for (const Vec2& p : outline) {
        if (!p.is_finite()) continue;
        lo = Vec2(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = Vec2(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    if (!lo.is_finite() || !hi.is_finite()) return false;
    const Vec2 grow(BOUNDS_GROWTH, BOUNDS_GROWTH);
    // The size grows by twice the margin because the corner moved back by one: with a growth of
    // 50, 0 to 1000 becomes -50 to 1050, a size of 1100.
    _bounds = Rect(lo - grow, hi - lo + grow * 2.0);
    _map_size = fit_map_size(_bounds.size);
    if (_map_size.x < 1 || _map_size.y < 1) return false;
    lay_out();
    return true;
}

// This is the cache key. The "scene:" prefix sets scene names apart from zone paths.
std::string Minimap::zone_path_of_avatar() const {
    if (const auto* zone = ZoneEntity::of(_player.get()); zone && !zone->current_zone.empty())
        return zone->current_zone;
    // Offline the avatar carries no zone path: the scene stands for it.
    engine::Node* scene = ZoneLoader::current_scene(tree());
    return scene ? "scene:" + scene->name() : std::string("scene:");
}

void Minimap::set_top_shift(double shift) {
    // A NaN or infinite shift would spoil the offsets, so it is ignored and the last good one
    // stays.
    if (!std::isfinite(shift) || shift == _top_shift) return;
    _top_shift = shift;
    lay_out();
}

// All anchors sit on the parent's top right corner, so horizontal offsets are negative: a gap of
// 10 and a width of 200 give -210 to -10. Must run again whenever the map size or the top shift
// changes.
void Minimap::lay_out() {
    const Vec2 total = _map_size + Vec2(MARGIN * 2, MARGIN * 2);
    set_anchors(1, 0, 1, 0);
    set_offsets(-RIGHT_GAP - total.x, TOP + _top_shift, -RIGHT_GAP, TOP + _top_shift + total.y);
}

// The player's choice takes effect only once a picture is ready. Hiding also stops the updates, so
// showing resets the timer and the next update replaces the old markers at once.
void Minimap::apply_shown() {
    const bool on = _set_up && _picture && shown();
    set_visible(on);
    set_update_enabled(on);
    if (on) {
        _refresh_left = 0;
        queue_redraw();
    }
}

bool Minimap::on_input_after_ui(const engine::PlayerInput& event) {
    // Repeats are ignored, or holding the key would make the map flicker. Before the set-up is
    // done the key is left alone and the choice does not change.
    if (!event.is_key() || !event.pressed || event.repeat || !_picture || !_set_up) return false;
    if (!is_toggle_key(event)) return false;
    set_shown(!shown());
    apply_shown();
    return true;
}

void Minimap::update(double delta) {
    if (!is_visible()) return;
    _refresh_left -= delta;
    // Frame times add up with rounding noise: 4 x 0.025 s must make the 0.1 s.
    if (_refresh_left > 1e-9) return;
    // Overshoot is not carried over: one long frame causes a single refresh, not several in a row.
    _refresh_left = REFRESH_INTERVAL;
    refresh_markers();
}

// Turns a world position into a point of this control. With bounds from -50 of size 1100, a 220
// wide map and a margin of 4, x = 500 gives 4 + 550 / 1100 * 220 = 114. A point outside gives
// nothing instead of being held at the edge.
std::optional<Vec2> Minimap::map_point(Vec2 world) const {
    if (!(_bounds.size.x > 0) || !(_bounds.size.y > 0) || !world.is_finite()) return std::nullopt;
    const Vec2 rel = world - _bounds.position;
    const Vec2 at(MARGIN + rel.x / _bounds.size.x * _map_size.x, MARGIN + rel.y / _bounds.size.y * _map_size.y);
    if (at.x < MARGIN || at.y < MARGIN || at.x > MARGIN + _map_size.x || at.y > MARGIN + _map_size.y)
        return std::nullopt;
    return at;
}

void Minimap::add_marker(MarkerKind kind, Vec2 world, const Color& color, const PartySignal& signal) {
    if (const auto at = map_point(world)) _markers.push_back({kind, *at, color, signal});
}

// Markers are painted in the order they are added, so the avatar covers the others and signals lie
// on top. Clearing and asking for a redraw come before the early return, so a lost avatar leaves
// no old markers.
void Minimap::refresh_markers() {
    _markers.clear();
    queue_redraw();
    WorldNode* avatar = _player.get();
    if (!_picture || !avatar || !is_inside_tree()) return;
    const ZoneEntity* own = ZoneEntity::of(avatar);
    const std::string zone = own ? own->current_zone : std::string();

    for (engine::Node* node : tree()->nodes_in_group("npcs")) {
        WorldNode* npc = shown_world_node(node);
        if (npc && !npc->is_in_group(HIDDEN_GROUP)) add_marker(MarkerKind::Npc, npc->global_position(), COLOR_NPC, {});
    }

    NetworkManager* network = NetworkManager::of(this);
    // Monsters and players hang under the network manager's roots; without a manager neither is
    // marked.
    if (engine::Node* monsters = network ? network->monsters_root : nullptr) {
        for (int i = 0; i < monsters->child_count(); ++i) {
            WorldNode* monster = shown_world_node(monsters->child(i));
            if (!monster || !in_zone_of(monster, zone)) continue;
            const bool ally = monster->is_in_group("allies");
            add_marker(ally ? MarkerKind::Ally : MarkerKind::Enemy, monster->global_position(),
                       ally ? COLOR_ALLY : COLOR_ENEMY, {});
        }
    }

    if (engine::Node* players = network ? network->players_root : nullptr) {
        const std::vector<int> members = network->parties().own_members();
        for (int i = 0; i < players->child_count(); ++i) {
            WorldNode* other = shown_world_node(players->child(i));
            // Heroes stand under the same root but are not in `player`.
            if (!other || other == avatar || !other->is_in_group("player") || !in_zone_of(other, zone)) continue;
            // Party members are known by peer id, so the node's authority is what gets compared.
            const bool member = std::find(members.begin(), members.end(), other->authority_peer()) != members.end();
            add_marker(member ? MarkerKind::PartyMember : MarkerKind::Player, other->global_position(),
                       member ? COLOR_PARTY : COLOR_PLAYER, {});
        }
    }

    add_marker(MarkerKind::Self, avatar->global_position(), COLOR_SELF, {});

    const double now = static_cast<double>(tree()->clock().ticks_msec());
    // Runs from 0 up to 1 and starts over: with a period of 1000 ms, 2300 ms gives 0.3. Computed
    // here, it advances with each marker refresh, not with each frame.
    _pulse = std::fmod(now / SIGNAL_PULSE_MS, 1.0);
    if (network)
        for (const PartySignal& signal : network->parties().live_signals())
            add_marker(MarkerKind::Signal, signal.position, signal.color, signal);
}

void Minimap::draw_marker(Canvas& canvas, const Marker& m, double pulse) const {
    // The black disc is one unit larger and painted first, which leaves a dark rim around the
    // coloured one.
    auto dot = [&](double radius, double back) {
        canvas.fill_circle(m.at, back, BLACK, 16);
        canvas.fill_circle(m.at, radius, m.color, 16);
    };
    switch (m.kind) {
        case MarkerKind::Npc: canvas.fill_rect(Rect(m.at - Vec2(2.5, 2.5), Vec2(5, 5)), m.color); return;
        case MarkerKind::Enemy:
        case MarkerKind::Ally: dot(2.5, 3.5); return;
        case MarkerKind::Player: dot(3.0, 4.0); return;
        case MarkerKind::PartyMember: dot(3.5, 4.5); return;
        case MarkerKind::Self: dot(4.5, 5.5); return;
        case MarkerKind::Signal:
            // The ring widens from 6 to 17 while it fades: at a pulse of 0.5 its radius is 11.5
            // and its alpha is halved.
            canvas.draw_ring(m.at, 6 + 11 * pulse, 2, m.color.with_alpha(m.color.a * (1 - pulse)), 24);
            if (const NetworkManager* network = NetworkManager::of(this); m.signal.at_point && network)
                network->parties().draw_signal_glyph(canvas, m.at, 6, m.signal);
            else
                dot(4, 5);
            return;
    }
}

// The frame fill shows as the margin around the picture, and the markers come last so nothing
// covers them.
void Minimap::draw_control(Canvas& canvas) {
    if (!_picture || !_player.valid()) return;
    const Vec2 total = _map_size + Vec2(MARGIN * 2, MARGIN * 2);
    canvas.fill_rect(Rect(Vec2(), total), COLOR_FRAME);
    canvas.draw_texture(_picture, Rect(Vec2(MARGIN, MARGIN), _map_size));
    canvas.draw_rect_outline(Rect(Vec2(), total), COLOR_BORDER, BORDER_WIDTH);
    for (const Marker& marker : _markers) draw_marker(canvas, marker, _pulse);
}

}  // namespace velmora::game
