#pragma once
// HeroOrderInput: the client's layer that turns the hero key actions into hero selections,
// stance changes and orders for the own hero companions, and owns the vocabulary of hero
// orders and stances (labels, tips, colours) that the hero tabs of the character windows
// read. Keys reach it after the interface controls did not take them (a key typed into a
// text field never does), only while a hero of this peer is present. Orders go to the
// server through the hero manager's requests; the confirmation is a system line at once
// (the server may still drop an order it judges out of reach). The HUD builds one per zone
// on every client; the dedicated server has none. Main thread, clients.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class NodeTree;
}

namespace velmora::game {

class HeroManager;

class HeroOrderInput : public engine::Node, public engine::InputListener {
public:
    static constexpr const char* NODE_NAME = "HeroOrderInput";
    static constexpr double FOCUS_PICK_RADIUS = 48.0;
    static constexpr engine::Vec2 DEFAULT_BARS_OFFSET{0.0, -55.0};
    static constexpr const char* NO_MONSTER = "Aucun monstre sous le curseur.";
    static constexpr const char* STANCE_MESSAGE = "%s : posture %s.";
    static constexpr const char* HERO_NAME = "Héros %d";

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
    static void set_selection(int slot) { s_selection = slot; }
    static int selection() { return s_selection; }
    static std::string hero_name(engine::NodeTree& tree, int slot);
    static std::string hero_class(engine::NodeTree& tree, int slot);
    static int hero_level(engine::NodeTree& tree, int slot);
    static std::string hero_stance(engine::NodeTree& tree, int slot);
    static std::string hero_order(engine::NodeTree& tree, int slot);
    static void send_order(engine::NodeTree& tree, const std::string& order, const engine::Variant& args,
                           std::vector<int> slots = {});
    static void cycle_stance(engine::NodeTree& tree, std::vector<int> slots = {});
    static void set_stance(engine::NodeTree& tree, int slot, const std::string& stance);
    // The living monster of the own zone nearest to the point, within FOCUS_PICK_RADIUS.
    static engine::Node* enemy_under(engine::NodeTree& tree, engine::Vec2 world_point);

    // The key's order at the point under the mouse.
    void order_at_cursor(const std::string& order, std::vector<int> slots, engine::Vec2 world_point);
    bool on_input_after_ui(const engine::PlayerInput& event) override;

private:
    static inline int s_selection = -1;
    static inline std::map<int, std::string> s_sent_orders;
};

}  // namespace velmora::game
