/*
 * Puts a coloured disc into the world and sends its activation down one of two paths, chosen by
 * effect_type. A teleport totem calls a process-wide opener; the others pass their node name to
 * the player's inventory, so nothing is granted here. Class registration gives each setting a
 * getter and a setter; the number and list setters check the value first and leave the field
 * untouched when they refuse it.
 */
#include "game/world/totem.hpp"

#include <functional>

#include "engine/render/painter.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::game {

using engine::Variant;

Totem::Totem(std::string name) : engine::WorldNode(std::move(name)) { add_to_group(GROUP); }

std::function<void(PlayerCharacter&)>& Totem::teleport_opener() {
    // Created on the first call and shared by every totem of the process, so installing an opener
    // once serves them all.
    static std::function<void(PlayerCharacter&)> opener;
    return opener;
}

void Totem::activate(PlayerCharacter& avatar) {
    if (is_teleport()) {
        // Calling an empty std::function throws, hence the test before the call.
        if (teleport_opener()) teleport_opener()(avatar);
        return;
    }
    avatar.inventory().request_totem(name());
}

void Totem::draw(engine::Painter& painter) {
    painter.fill_circle({0, 0}, RADIUS, totem_color, 32);
    painter.draw_ring({0, 0}, RADIUS, 3.0, engine::Color{0, 0, 0, 0.6}, 32);
}

void Totem::register_class(engine::ClassRegistry& registry) {
    // A second registration on the same registry stops here, so callers need no check of their
    // own.
    if (registry.has(CLASS_NAME)) return;
    registry.add_class<Totem>(CLASS_NAME, "WorldNode")
        .field(
            "effect_type", [](const Totem& t) { return static_cast<int64_t>(t.effect_type); },
            [](Totem& t, int64_t value, std::string& error) {
                // The range follows the enumerators 0 to 2. A 3 would otherwise be cast to a value
                // that no branch names.
                if (value < 0 || value > 2) {
                    error = "effet de totem inconnu";
                    return false;
                }
                t.effect_type = static_cast<EffectType>(value);
                return true;
            })
        .field(
            "xp_amount", [](const Totem& t) { return t.xp_amount; },
            [](Totem& t, int64_t value, std::string& error) {
                if (value < 0 || value > 100000000) {
                    error = "expérience de totem hors limites";
                    return false;
                }
                t.xp_amount = value;
                return true;
            })
        .field(
            "item_template_paths",
            [](const Totem& t) {
                Variant out = Variant::array();
                for (const std::string& p : t.item_template_paths) out.push_back(p);
                return out;
            },
            [](Totem& t, Variant value, std::string& error) {
                if (!value.is_array() || value.size() > MAX_ITEM_PATHS) {
                    error = "liste d'objets de totem attendue";
                    return false;
                }
                // Entries are gathered in a local list and moved in at the end. If the third entry
                // is not a string, the two already read are dropped and the totem keeps its former
                // list.
                std::vector<std::string> read;
                for (const Variant& p : value) {
                    if (!p.is_string()) {
                        error = "un objet de totem est un chemin";
                        return false;
                    }
                    read.push_back(p.get<std::string>());
                }
                t.item_template_paths = std::move(read);
                return true;
            })
        .field(
            "totem_color", [](const Totem& t) { return t.totem_color; },
            [](Totem& t, engine::Color c) { t.totem_color = c; })
        .field(
            "label_text", [](const Totem& t) { return t.label_text; },
            [](Totem& t, std::string text) { t.label_text = std::move(text); });
}

}  // namespace velmora::game
