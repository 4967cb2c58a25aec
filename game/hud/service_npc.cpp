/*
 * Places the town's service characters in the world and links each to the window it opens. One C++
 * type covers them all: a row of SERVICES gives the class name, the interaction offset and the
 * opening function. A player's interact() finds the HUD through the avatar's tree, then
 * open_window() calls the stored function; without a tree, a HUD or a function, nothing opens.
 */
#include "game/hud/service_npc.hpp"

#include <memory>

#include "engine/core/node_tree.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/sprite_node.hpp"
#include "game/hud/hud.hpp"
#include "game/hud/npc_classes.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

// clang-format off
const std::array<ServiceNpc::Service, 8> ServiceNpc::SERVICES = {{
    {"Banquiere",      {0, -22}, [](HUD& hud, PlayerCharacter& avatar) { hud.open_bank_menu(&avatar); }},
    {"Bibliothecaire", {0, -20}, [](HUD& hud, PlayerCharacter& avatar) { hud.open_sacrifice_menu(&avatar); }},
    {"Bijoutiere",     {0, -20}, [](HUD& hud, PlayerCharacter& avatar) { hud.open_jeweler_menu(&avatar); }},
    {"Coloriste",      {0, -26}, [](HUD& hud, PlayerCharacter& avatar) { hud.open_colorist_menu(&avatar); }},
    {"Forgeron",       {0, -19}, [](HUD& hud, PlayerCharacter& avatar) { hud.open_smelt_menu(&avatar); }},
    {"HotelDeVente",   {0, -22}, [](HUD& hud, PlayerCharacter& avatar) { hud.open_hdv_menu(&avatar); }},
    {"Mystique",       {0, -18}, [](HUD& hud, PlayerCharacter& avatar) { hud.open_mystic_menu(&avatar); }},
    {"Ladder",         {0, -22}, [](HUD& hud, PlayerCharacter&) { hud.open_ladder_menu(); }},
}};
// clang-format on

ServiceNpc::ServiceNpc(const Service& service) : ServiceNpc(service.class_name, service.interact_offset) {
    _open = service.open;
}

ServiceNpc::ServiceNpc(std::string_view class_name, engine::Vec2 interact_offset)
    : engine::WorldNode(std::string(class_name)), _class_name(class_name), _interact_offset(interact_offset) {
    auto figure = std::make_unique<engine::SpriteNode>("Figure");
    figure->set_texture(figure_path(class_name));
    figure->set_centred(true);
    // The sprite is centred, so raising it by half its height puts the feet on the node's origin:
    // a figure 48 high would be raised by 24.
    figure->set_offset({0, -FIGURE_SIZE.y / 2});
    add_child(std::move(figure));
}

void ServiceNpc::register_services(engine::ClassRegistry& registry) {
    // The lambdas keep a reference to the row, which is valid because SERVICES is static and
    // outlives the loop. Since the rows share one type, the second lambda tells them apart by
    // class name.
    for (const Service& service : SERVICES)
        registry.add_configuration<ServiceNpc>(
            std::string(service.class_name), "WorldNode", [&service] { return std::make_unique<ServiceNpc>(service); },
            [&service](const ServiceNpc& npc) { return npc.class_name() == service.class_name; });
}

void ServiceNpc::on_enter_tree() { add_to_group(GROUP); }

void ServiceNpc::interact(PlayerCharacter& avatar) {
    if (HUD* hud = zone_hud(avatar)) open_window(*hud, avatar);
}

void ServiceNpc::open_window(HUD& hud, PlayerCharacter& avatar) {
    if (_open) _open(hud, avatar);
}

HUD* ServiceNpc::zone_hud(const engine::Node& avatar) { return avatar.tree() ? HUD::of(*avatar.tree()) : nullptr; }

std::string ServiceNpc::figure_path(std::string_view class_name) {
    return std::string(NpcClasses::FIGURE_FOLDER) + std::string(class_name) + ".png";
}

// Accepts a list either as an array or as text that parses to one. Text longer than MAX_LIST_TEXT
// is refused before any parsing, and text that parses to something else falls through to the
// error. `error` is written only on failure.
std::optional<engine::Variant> ServiceNpc::list_field(const engine::Variant& value, std::string& error) {
    if (value.is_array()) return value;
    if (value.is_string() && value.get_ref<const std::string&>().size() <= MAX_LIST_TEXT) {
        engine::Variant parsed = engine::Variant::parse(value.get_ref<const std::string&>(), nullptr, false);
        if (parsed.is_array()) return parsed;
    }
    error = "une liste est attendue";
    return std::nullopt;
}

}  // namespace velmora::game
