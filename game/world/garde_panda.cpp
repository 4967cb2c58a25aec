/*
 * Offers a crossing to another zone in a dialogue and carries it out when the player accepts. With
 * an active network it only sends a travel request through the avatar; offline it prepares the
 * character's record itself, leaves it with SaveManager, then changes the scene. The destination
 * and texts come from the fields set through `register_class`, and the destination is resolved
 * only once the player has accepted.
 */
#include "game/world/garde_panda.hpp"

#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/render/painter.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/text/loc.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Vec2;

GardePanda::GardePanda(std::string name) : engine::WorldNode(std::move(name)) { add_to_group(GROUP); }

std::string GardePanda::destination_zone() const {
    if (destination_scene.empty()) return {};
    // The scene is first reduced to its zone path, and that path is what gets checked. An unset
    // destination and an unknown zone both give an empty string, so one test covers them.
    const std::string zone = DungeonManager::zone_path(destination_scene);
    return ZoneLoader::zone_exists(zone) ? zone : std::string();
}

void GardePanda::interact(PlayerCharacter& avatar) {
    DialogueManager* box = DialogueManager::current();
    if (!box) return;
    // The question is looked up with its placeholder still in place, then filled.
    // `destination_label` goes in as it stands, without a translation, unlike the name and the
    // button labels.
    const std::string message = Loc::fill(
        question.empty() ? Loc::t("Je fais la traversée en bateau jusqu'à %s. Tu veux embarquer ?") : Loc::t(question),
        {destination_label});
    // The answer may come after the keeper or the avatar has gone, so both are held as references
    // and tested again in the callback.
    auto ref = engine::NodeRef<GardePanda>(this);
    auto player = engine::NodeRef<PlayerCharacter>(&avatar);
    box->ask(Loc::t(npc_name), message,
             {accept_label.empty() ? Loc::t("Embarquer") : Loc::t(accept_label), Loc::t("Rester")},
             [ref, player](int chosen) {
                 GardePanda* self = ref.get();
                 PlayerCharacter* p = player.get();
                 if (chosen != 0 || !self || !p) return;
                 const std::string zone = self->destination_zone();
                 if (zone.empty()) return;
                 NetworkManager* network = NetworkManager::of(p);
                 if (network && network->is_active()) {
                     // Only the kind of travel and this node's name are passed on, not the zone or
                     // the arrival point, so the name has to identify the keeper.
                     p->request_travel("boat", self->name());
                     return;
                 }
                 // Offline the keeper sails by itself: the character goes on in the next zone.
                 if (SaveManager* saves = SaveManager::current()) {
                     engine::Variant record = saves->capture_player_state(p->record());
                     const Vec2 at = self->arrival_position;
                     // An arrival point of (0, 0) means none was set and stores a null position,
                     // while (120, 0) is stored as x 120, y 0. The exact origin therefore cannot
                     // serve as an arrival point.
                     record["position"] = at == Vec2{} ? engine::Variant() : engine::Variant{{"x", at.x}, {"y", at.y}};
                     // Has to be in place before the scene changes, since the next zone takes the
                     // character from it. Without a SaveManager the zone still changes, but no
                     // record is handed over.
                     saves->pending_character = record;
                 }
                 ZoneLoader::change_scene(p->tree(), zone);
             });
}

void GardePanda::draw(engine::Painter& painter) {
    // The body spans y from -25 to -3 and the head from -40 to -24, so they overlap by one unit,
    // with the head drawn last and on top.
    painter.fill_circle({0, -14}, 11, engine::Color{0.92, 0.92, 0.9, 1}, 20);
    painter.fill_circle({0, -32}, 8, engine::Color{0.15, 0.15, 0.15, 1}, 16);
}

void GardePanda::register_class(engine::ClassRegistry& registry) {
    // A repeated call keeps the first registration. The setters below accept any value; a wrong
    // `destination_scene` shows up only in `destination_zone`, as an empty result.
    if (registry.has(CLASS_NAME)) return;
    registry.add_class<GardePanda>(CLASS_NAME, "WorldNode")
        .field(
            "npc_name", [](const GardePanda& g) { return g.npc_name; },
            [](GardePanda& g, std::string v) { g.npc_name = std::move(v); })
        .field(
            "destination_scene", [](const GardePanda& g) { return g.destination_scene; },
            [](GardePanda& g, std::string v) { g.destination_scene = std::move(v); })
        .field(
            "destination_label", [](const GardePanda& g) { return g.destination_label; },
            [](GardePanda& g, std::string v) { g.destination_label = std::move(v); })
        .field(
            "question", [](const GardePanda& g) { return g.question; },
            [](GardePanda& g, std::string v) { g.question = std::move(v); })
        .field(
            "accept_label", [](const GardePanda& g) { return g.accept_label; },
            [](GardePanda& g, std::string v) { g.accept_label = std::move(v); })
        .field(
            "arrival_position", [](const GardePanda& g) { return g.arrival_position; },
            [](GardePanda& g, Vec2 v) { g.arrival_position = v; })
        .field(
            "interact_offset", [](const GardePanda& g) { return g.interact_offset; },
            [](GardePanda& g, Vec2 v) { g.interact_offset = v; });
}

}  // namespace velmora::game
