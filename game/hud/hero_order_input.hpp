#pragma once
// HeroOrderInput: the client's layer that turns the hero key actions into hero selections,
// stance changes and orders for the own hero companions, and owns the vocabulary of hero
// orders and stances (labels, tips, colours) that the hero tabs of the character windows
// read. Keys reach it after the interface controls did not take them (a key typed into a
// text field never does), only while a hero of this peer is present. Orders go to the
// server through the hero manager's requests; the confirmation is a system line at once
// (the server may still drop an order it judges out of reach). The HUD builds one per zone
// on every client; the dedicated server has none. It also draws over the world the markers
// of the orders given (a flag where heroes hold, a turning reticle on a focused monster,
// each hero's order glyph and a ring under the selected hero) and runs the targeting mode
// of the hero cards' "hold" and "focus" buttons; the mouse passes through it. Main thread,
// clients.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {
class NodeTree;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class HeroManager;

class HeroOrderInput : public engine::UiControl, public engine::InputListener {
public:
    static constexpr const char* NODE_NAME = "HeroOrderInput";
    static constexpr double FOCUS_PICK_RADIUS = 48.0;
    static constexpr engine::Vec2 DEFAULT_BARS_OFFSET{0.0, -55.0};
    static constexpr const char* NO_MONSTER = "Aucun monstre sous le curseur.";
    static constexpr const char* STANCE_MESSAGE = "%s : posture %s.";
    static constexpr const char* HERO_NAME = "Héros %d";
    static constexpr int64_t MARKER_MIN_MS = 3000;
    static constexpr double MARKER_RADIUS = 30.0;
    static constexpr double ICON_RADIUS = 10.0;
    static constexpr double ICON_ABOVE_BARS = 22.0;
    static constexpr const char* HOLD_HINT = "Touche le sol où envoyer le héros (clic droit pour annuler).";
    static constexpr const char* FOCUS_HINT = "Touche le monstre à attaquer (clic droit pour annuler).";

    struct OrderText {
        std::string_view id, label, message, tip;
        engine::Color color;
    };
    static const std::array<OrderText, 7>& orders();
    static const OrderText* order_text(std::string_view id);
    static std::string_view stance_label(std::string_view stance);

    HeroOrderInput();

    // --- class-wide (no layer needed) -----------------------------------------------------------
    static HeroManager* heroes(engine::NodeTree& tree);
    static std::vector<int> present_slots(engine::NodeTree& tree);
    static std::vector<int> target_slots(engine::NodeTree& tree);
    // The own hero avatar of that slot, or null.
    static engine::Node* hero_node(engine::NodeTree& tree, int slot);
    // Also redraws the layer and refreshes the hero roster.
    static void set_selection(engine::NodeTree& tree, int slot);
    static int selection() { return s_selection; }
    static std::string hero_name(engine::NodeTree& tree, int slot);
    static std::string hero_class(engine::NodeTree& tree, int slot);
    static int hero_level(engine::NodeTree& tree, int slot);
    static std::string hero_stance(engine::NodeTree& tree, int slot);
    static std::string hero_order(engine::NodeTree& tree, int slot);
    // `target` is the focused monster a "focus" names in `args` (for its marker).
    static void send_order(engine::NodeTree& tree, const std::string& order, const engine::Variant& args,
                           std::vector<int> slots = {}, engine::Node* target = nullptr);
    static void cycle_stance(engine::NodeTree& tree, std::vector<int> slots = {});
    static void set_stance(engine::NodeTree& tree, int slot, const std::string& stance);
    // The living monster of the own zone nearest to the point, within FOCUS_PICK_RADIUS.
    static engine::Node* enemy_under(engine::NodeTree& tree, engine::Vec2 world_point);

    // An order's glyph on a disc (radius r), in the order's colour.
    static void draw_order_glyph(engine::Canvas& canvas, std::string_view order, engine::Vec2 centre, double r,
                                 engine::Color colour);
    // The zone's layer, while one is in the tree.
    static HeroOrderInput* instance() { return s_instance.get(); }

    // The key's order at the point under the mouse.
    void order_at_cursor(const std::string& order, std::vector<int> slots, engine::Vec2 world_point);
    // The next left press on the ground (or on a monster for "focus") gives the order.
    void begin_targeting(const std::string& order, std::vector<int> slots);
    void cancel_targeting();
    const std::string& targeting() const { return _targeting; }
    bool on_input_before_ui(const engine::PlayerInput& event) override;
    bool on_input_after_ui(const engine::PlayerInput& event) override;
    void draw_control(engine::Canvas& canvas) override;

    struct HoldMarker {
        engine::Vec2 pos;
        int64_t born_ms = 0;
    };
    struct FocusMark {
        engine::NodeRef<engine::Node> target;
        int64_t born_ms = 0;
    };
    // Markers still in force, after dropping the ones that have run out (tests).
    std::vector<std::pair<int, HoldMarker>> live_hold_markers();
    std::vector<int> live_focus_marks();

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;

private:
    void _on_order_sent(const std::string& order, const engine::Variant& args, const std::vector<int>& slots,
                        engine::Node* target);
    int64_t _now() const;
    static void _draw_hold_marker(engine::Canvas& canvas, engine::Vec2 at, int64_t age);
    static void _draw_focus_marker(engine::Canvas& canvas, engine::Vec2 at, int64_t age);

    static inline int s_selection = -1;
    static inline std::map<int, std::string> s_sent_orders;
    static inline engine::NodeRef<HeroOrderInput> s_instance;
    std::map<int, HoldMarker> _hold_markers;
    std::map<int, FocusMark> _focus_marks;
    std::string _targeting;
    std::vector<int> _targeting_slots;
    engine::UiLabel* _hint = nullptr;
};

}  // namespace velmora::game
