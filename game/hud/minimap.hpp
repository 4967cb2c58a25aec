#pragma once
// Minimap: the small map in the top right corner of the screen. It owns the still picture
// of the zone (taken once from the world itself, within the zone's walkable outline grown
// by BOUNDS_GROWTH, without the entity roots) and draws live markers over it ten times a
// second: non-player characters, monsters, other players and party members, the player and
// the party's signals. The HUD builds it as its child "Minimap", hands it the bound avatar
// (`setup`) and tells it every frame how far the dungeon timer line pushes it down
// (`set_top_shift`). The key of `toggle_minimap` shows or hides it. Two things outlive a
// zone, in state shared by every minimap of the run: the show or hide choice and the
// pictures already taken (the last CACHE_LIMIT zone paths). Its set-up waits run in a task
// owned by the minimap, so a minimap freed mid-wait loads nothing. Main thread, clients and
// offline; never built on the dedicated server.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/task.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/math/color.hpp"
#include "engine/math/rect.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/world_node.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/net/party_directory.hpp"

namespace velmora::engine {
class WorldSnapshot;
}

namespace velmora::game {

class Minimap : public engine::UiControl, public engine::InputListener {
public:
    static constexpr const char* NODE_NAME = "Minimap";
    // The render layer bit value of the entity roots; left out of the picture.
    static constexpr uint32_t ENTITY_LAYER = 2;
    static constexpr const char* HIDDEN_GROUP = "minimap_hidden";
    static constexpr double MAP_MAX_WIDTH = 280;
    static constexpr double MAP_MAX_HEIGHT = 210;
    static constexpr double SNAPSHOT_MAX = 1400;
    static constexpr double MARGIN = 6;
    static constexpr double REFRESH_INTERVAL = 0.1;
    static constexpr double BOUNDS_GROWTH = 40;
    static constexpr double RIGHT_GAP = 16;
    static constexpr double TOP = 68;
    static constexpr double BORDER_WIDTH = 2;
    static constexpr double SETUP_DELAY = 0.3;
    static constexpr double SIGNAL_PULSE_MS = 700;
    static constexpr size_t CACHE_LIMIT = 16;
    static constexpr const char* TOOLTIP = "Mini-carte (%s pour l'ouvrir ou la fermer)";
    static constexpr const char* TOGGLE_ACTION = "toggle_minimap";

    static constexpr engine::Color COLOR_FRAME{0.27, 0.17, 0.08, 0.92};
    static constexpr engine::Color COLOR_BORDER{0.96, 0.8, 0.38};
    static constexpr engine::Color COLOR_NPC{0.98, 0.75, 0.25};
    static constexpr engine::Color COLOR_ENEMY{0.92, 0.2, 0.15};
    static constexpr engine::Color COLOR_ALLY{0.35, 0.95, 0.45};
    static constexpr engine::Color COLOR_PLAYER{0.95, 0.95, 0.95};
    static constexpr engine::Color COLOR_PARTY{0.45, 0.75, 1.0};
    static constexpr engine::Color COLOR_SELF{1.0, 0.92, 0.2};

    // A live signal of the party, as the party directory of the manager gives it.
    using PartySignal = PartyDirectory::MapSignal;

    // One marker as the last redraw placed it, in the control's own space.
    enum class MarkerKind { Npc, Enemy, Ally, Player, PartyMember, Self, Signal };
    struct Marker {
        MarkerKind kind;
        engine::Vec2 at;
        engine::Color color;
        PartySignal signal;  // for signals
    };

    // --- state shared by every minimap of the run ---------------------------------------
    static bool shown();
    static void set_shown(bool on);
    // The picture taken for a zone path, or null.
    static std::shared_ptr<const engine::Texture> cached_picture(const std::string& zone_path);
    static size_t cached_picture_count();
    // Forgets the pictures and shows again (tests, and a client going back to the title).
    static void reset_shared_state();

    Minimap();

    // The avatar the markers follow; starts the delayed set-up.
    void setup(engine::WorldNode* avatar);
    // Pixels the dungeon timer line pushes the minimap down; a change lays it out again.
    void set_top_shift(double shift);
    double top_shift() const { return _top_shift; }

    bool has_picture() const { return static_cast<bool>(_picture); }
    const std::shared_ptr<const engine::Texture>& picture() const { return _picture; }
    // The zone's grown bounds (world pixels) and the map's size on screen.
    const engine::Rect& bounds() const { return _bounds; }
    engine::Vec2 map_size() const { return _map_size; }
    // The zone path the picture is cached under (empty before the set-up found one).
    const std::string& zone_key() const { return _zone_key; }
    // Where a world point lies on the control (its own space); nothing outside the map.
    std::optional<engine::Vec2> map_point(engine::Vec2 world) const;

    // A key press of the toggle action that no control took: flips `shown` while a
    // picture exists. True when it was used.
    bool on_input_after_ui(const engine::PlayerInput& event) override;

    void draw_control(engine::Canvas& canvas) override;

    // The map's size on screen for a zone's grown bounds, and the snapshot's zoom.
    static engine::Vec2 fit_map_size(engine::Vec2 bounds_size);
    static double snapshot_zoom(engine::Vec2 bounds_size);

    // The markers of the last redraw, in drawing order.
    const std::vector<Marker>& markers() const { return _markers; }
    // Places the markers again from the world (every REFRESH_INTERVAL while shown).
    void refresh_markers();

protected:
    void on_ready() override;
    void update(double delta) override;

private:
    engine::Task run_setup(uint64_t serial);
    // Bounds, size and layout for the outline; false when the zone has none.
    bool measure_zone();
    void lay_out();
    void apply_shown();
    std::string zone_path_of_avatar() const;
    void add_marker(MarkerKind kind, engine::Vec2 world, const engine::Color& color, const PartySignal& signal);
    void draw_marker(engine::Canvas& canvas, const Marker& marker, double pulse) const;
    static void remember_picture(const std::string& zone_path, std::shared_ptr<const engine::Texture> picture);

    engine::NodeRef<engine::WorldNode> _player;
    engine::NodeRef<engine::WorldSnapshot> _snapshot;
    std::shared_ptr<const engine::Texture> _picture;
    std::vector<Marker> _markers;
    double _pulse = 0;  // the signals' pulse at the last redraw, 0..1
    std::string _zone_key;
    engine::Rect _bounds;
    engine::Vec2 _map_size;
    double _top_shift = 0;
    double _refresh_left = 0;
    uint64_t _setup_serial = 0;  // a later setup supersedes the waits of an earlier one
    bool _set_up = false;
};

}  // namespace velmora::game
