/*
 * Fills a scene registry with the node classes that maps can name, in a fixed order: zone classes
 * first, then monsters and avatars, then the world's own objects. Each group brings its own
 * registration function, and this code only decides the order and skips groups already present.
 */
#include "game/world/world_map_classes.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/combat/character_stats.hpp"
#include "game/monster/monster_builder.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_spawner.hpp"
#include "game/world/arena_npc.hpp"
#include "game/world/garde_panda.hpp"
#include "game/world/passeur.hpp"
#include "game/world/podium_niveau_100.hpp"
#include "game/world/porte_labyrinthe.hpp"
#include "game/world/save_point.hpp"
#include "game/world/totem.hpp"
#include "game/zone/zone_map_classes.hpp"

namespace velmora::game {

void WorldMapClasses::register_into(engine::ClassRegistry& registry) {
    // The zone's classes first: the physics bases the others extend come with them.
    if (!registry.has("MapLimit")) ZoneMapClasses::register_into(registry);
    // One class name stands for its whole group here: finding it means an earlier call has
    // registered the group, which is then left out.
    if (!registry.has("MonsterSpawner")) MonsterBuilder::register_classes(registry);
    if (!registry.has("PlayerCharacter")) PlayerCharacter::register_class(registry);
    PlayerSpawner::register_class(registry);
    if (!registry.has("CharacterStats")) CharacterStats::register_class(registry);
    SavePoint::register_class(registry);
    // Needs no test here because Totem's registration returns early when its name is already
    // known.
    Totem::register_class(registry);
    Passeur::register_class(registry);
    GardePanda::register_class(registry);
    PorteLabyrinthe::register_class(registry);
    PodiumNiveau100::register_class(registry);
    ArenaNpc::register_class(registry);
}

}  // namespace velmora::game
