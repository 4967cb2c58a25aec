/*
 * Turns spawn payloads into ready monster and pet nodes, and wires the network manager to do so.
 * Installing registers the unit classes in the shared registry, then fills the manager's spawning
 * and combat hooks, so later spawns arrive through those hooks with a Variant payload. Each build
 * checks the payload, loads the scene, copies identity, place and zone onto the unit, attaches
 * zone visibility and announces the unit, then hands ownership to the caller. A bad payload or
 * scene gives null instead of a half-built unit. Monsters also take field overrides, and on the
 * authority a difficulty scaling that must follow them.
 */
#include "game/monster/monster_builder.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/physics/physics_classes.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/unit_grid.hpp"
#include "game/dungeon/dungeon_difficulty.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/monster_spawner.hpp"
#include "game/monster/pet.hpp"
#include "game/monster/summon_service.hpp"
#include "game/monster/world_boss.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

using engine::format_text;
using engine::log_error;
using engine::Node;
using engine::Variant;

namespace {

// These two strings are both the payload's faction values and the names of the groups a monster
// joins, so the comparison and the group calls must keep using the same text.
constexpr const char* ENEMIES = "enemies";
constexpr const char* ALLIES = "allies";

// The result points into `data`, so it is valid only while the payload lives unchanged. Null
// covers both a payload that is not an object and an absent key; a present value can still have
// any type, so callers test the type before reading it.
const Variant* field_of(const Variant& data, const char* key) {
    if (!data.is_object()) return nullptr;
    auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

// The difficulty factors of a dungeon monster: the same functions the entry window shows.
void apply_difficulty(CharacterStats& stats, int difficulty) {
    stats.apply_difficulty_factors(DungeonDifficulty::difficulty_hp_multiplier(difficulty),
                                   DungeonDifficulty::difficulty_damage_multiplier(difficulty),
                                   DungeonDifficulty::difficulty_reward_multiplier(difficulty));
}

// Builds a unit scene of the expected class; null (logged) for a missing scene or a scene of
// another kind.
template <class T>
std::unique_ptr<T> build_unit(const std::string& scene_path, const char* what) {
    auto normal = engine::normalize_packaged_path(scene_path);
    if (!normal) {
        log_error(format_text("Apparition refusée : chemin de scène invalide pour un %s.", what));
        return nullptr;
    }
    // A failed build returns null here without a message of its own, unlike the two refusals
    // around it.
    std::unique_ptr<Node> built = engine::SceneFile::build_path(*normal);
    if (!built) return nullptr;
    if (!dynamic_cast<T*>(built.get())) {
        log_error(format_text("Apparition refusée : la scène %s n'est pas un %s.", normal->c_str(), what));
        return nullptr;
    }
    // The cast was proven just above, so the static one suffices. Ownership moves straight from
    // one smart pointer to the other; on the refusal path `built` still owns the node and frees
    // it.
    return std::unique_ptr<T>(static_cast<T*>(built.release()));
}

}  // namespace

void MonsterBuilder::register_classes(engine::ClassRegistry& registry) {
    // The bodies and areas extend the engine's physics classes.
    if (!registry.has("CharacterBody")) engine::PhysicsClasses::register_into(registry);
    Monster::register_class(registry);
    MonsterAI::register_class(registry);
    Pet::register_class(registry);
    MonsterSpawner::register_class(registry);
    WorldBoss::register_class(registry);
    if (!registry.has("CharacterStats")) CharacterStats::register_class(registry);
}

void MonsterBuilder::install(NetworkManager& network) {
    register_classes(engine::ClassRegistry::shared());
    // The unit grid gets its pack lookup as a function, so it can read a unit's pack id from the
    // AI child without knowing MonsterAI itself.
    UnitGrid::install_pack_of(&MonsterAI::pack_of);
    // The hooks live in the manager's own spawning, so the manager outlives every call.
    NetworkManager* owner = &network;
    EntitySpawning::Hooks& hooks = network.spawning().hooks();
    hooks.build_monster = [owner](const Variant& data) { return build_monster(*owner, data); };
    hooks.build_pet = [owner](const Variant& data) { return build_pet(*owner, data); };

    // The summon service lives as long as the manager, as its child.
    auto* summons = dynamic_cast<SummonService*>(network.find_child(SummonService::NODE_NAME));
    // A service that is already a child is reused, so the manager does not end up with two. The
    // hooks below hold it by NodeRef, not by raw pointer: once the node is gone, a summon yields
    // null and the other calls do nothing.
    if (!summons) summons = network.add_child(std::make_unique<SummonService>());
    engine::NodeRef<SummonService> service(summons);
    auto& own = network.hooks();
    own.summon = [service](const std::string& scene, engine::Vec2 at, const std::string& zone, Node* summoner,
                           const SpellRef& spell, int count_bonus, double power) -> Node* {
        SummonService* s = service.get();
        return s ? s->summon(scene, at, zone, summoner, spell, count_bonus, power) : nullptr;
    };
    own.despawn_summons_of = [service](Node* summoner) {
        if (SummonService* s = service.get()) s->despawn_summons_of(summoner);
    };
    own.report_combat_dealt = [service](Node* source, const std::string& kind, double amount,
                                        const std::string& spell) {
        if (SummonService* s = service.get()) s->report_combat_dealt(source, kind, amount, spell);
    };
    // A player's accepted zone change takes its summons away before anything else follows.
    network.spawning().leader_zone_changed.connect(service.get(), [service](Node& avatar) {
        if (SummonService* s = service.get()) s->despawn_summons_of(&avatar);
    });
}

std::unique_ptr<Node> MonsterBuilder::build_monster(NetworkManager& network, const Variant& data) {
    const std::string scene_path = engine::variant_string(data, "scene_path");
    const Variant* id = field_of(data, "monster_id");
    // The id must be stored as an integer: 42 passes, while 42.0 or "42" is refused.
    if (scene_path.empty() || !id || !id->is_number_integer()) {
        log_error("Apparition refusée : un monstre sans scène ou sans identifiant.");
        return nullptr;
    }
    if (!network.is_state_authority()) engine::ResourceCache::shared().wait_background();
    std::unique_ptr<Monster> monster = build_unit<Monster>(scene_path, "monstre");
    if (!monster) return nullptr;
    // The name carries the id: with id 42 it is "Monster_42", and MonsterAI::unit_id reads the
    // number after the last underscore. Changing this format changes what the AI sees as the
    // unit's id.
    monster->set_name(format_text("Monster_%lld", static_cast<long long>(id->get<int64_t>())));
    monster->set_position(EntitySpawning::point_field(data, "position").value_or(engine::Vec2{}));
    if (auto scale = EntitySpawning::point_field(data, "scale")) monster->set_scale(*scale);
    monster->set_authority_peer(engine::Transport::SERVER_PEER);
    monster->current_zone = engine::variant_string(data, "zone");

    if (const Variant* key = field_of(data, "spawner_key"); key && key->is_string())
        monster->set_meta("spawner_key", *key);
    if (const Variant* meta = field_of(data, "meta"); meta && meta->is_object())
        for (const auto& [k, v] : meta->items())
            if (!k.empty()) monster->set_meta(k, v);
    if (network.is_dedicated_server && !monster->current_zone.empty())
        network.zones().ensure_zone_loaded(monster->current_zone);

    const std::string faction = engine::variant_string(data, "faction");
    // Both groups are left before one is joined, so the scene's own choice cannot leave the
    // monster on two sides. An empty or unknown faction keeps the groups the scene gave it.
    if (faction == ENEMIES || faction == ALLIES) {
        monster->remove_from_group(ENEMIES);
        monster->remove_from_group(ALLIES);
        monster->add_to_group(faction);
    }
    auto& registry = engine::ClassRegistry::shared();
    if (const Variant* fields = field_of(data, "root_overrides"); fields && fields->is_object())
        for (const auto& [field, value] : fields->items()) registry.set_field(*monster, field, value);
    if (const Variant* children = field_of(data, "child_overrides"); children && children->is_object()) {
        for (const auto& [child_name, fields] : children->items()) {
            // Overrides for a child the scene lacks, or that are not an object, are skipped
            // without failing the spawn.
            Node* child = monster->find_child(child_name);
            if (!child || !fields.is_object()) continue;
            for (const auto& [field, value] : fields.items()) registry.set_field(*child, field, value);
        }
    }
    // Overrides come first, so a dungeon's harder monsters are scaled with them.
    if (network.is_state_authority() && (faction.empty() || faction == ENEMIES)) {
        // A payload with no faction is scaled like an enemy, while allies keep their stats.
        // Difficulty 1 leaves the stats untouched.
        const int difficulty = network.dungeon_runs().difficulty_of(monster->current_zone);
        if (difficulty != 1)
            if (CharacterStats* stats = monster->stats()) apply_difficulty(*stats, difficulty);
    }
    if (network.is_dedicated_server) {
        engine::NodeRef<Monster> ref(monster.get());
        NetworkManager* owner = &network;
        // The monster is still owned by this function and has no parent yet, so the placement is
        // deferred. The NodeRef makes the call a no-op if the monster is destroyed before it runs.
        network.tree()->call_deferred([owner, ref] {
            if (Monster* m = ref.get()) owner->zones().place_in_zone_space(m);
        });
    }
    // Only a peer with a player at the screen marks allies; a dedicated server skips it.
    if (faction == ALLIES && network.is_active() && !network.is_dedicated_server) mark_player_summon(*monster);
    network.visibility().attach_zone_visibility(monster.get());
    network.spawning().unit_spawned.emit(*monster);
    return monster;
}

void MonsterBuilder::mark_player_summon(Monster& summon) {
    // The body's sprite alone is faded, not what hangs below it.
    if (engine::AnimatedSpriteNode* sprite = summon.sprite()) {
        // The colour is read first and only its alpha replaced, so a tint set by the scene
        // survives.
        engine::Color c = sprite->self_modulate();
        c.a = SummonService::SUMMON_SPRITE_ALPHA;
        sprite->set_self_modulate(c);
    }
    // The check keeps a repeated call from adding a second marker.
    if (!summon.find_child("SummonMarker")) summon.add_child(std::make_unique<engine::WorldNode>("SummonMarker"));
}

std::unique_ptr<Node> MonsterBuilder::build_pet(NetworkManager& network, const Variant& data) {
    const std::string scene_path = engine::variant_string(data, "scene_path");
    const Variant* owner = field_of(data, "owner_peer_id");
    if (scene_path.empty() || !owner || !owner->is_number_integer()) {
        log_error("Apparition refusée : un familier sans scène ou sans propriétaire.");
        return nullptr;
    }
    if (!network.is_state_authority()) engine::ResourceCache::shared().wait_background();
    std::unique_ptr<Pet> pet = build_unit<Pet>(scene_path, "familier");
    if (!pet) return nullptr;
    pet->owner_peer_id = EntitySpawning::int_field(data, "owner_peer_id", -1);
    pet->set_name(format_text("Pet_%d", pet->owner_peer_id));
    // The name depends only on the owner, so peer 7 always gets "Pet_7" and a second pet would
    // clash with the first. The authority therefore clears the name under the pets' root before
    // this one is added.
    if (network.is_state_authority()) EntitySpawning::make_room(network.pets_root, pet->name());
    pet->set_position(EntitySpawning::point_field(data, "position").value_or(engine::Vec2{}));
    pet->set_authority_peer(engine::Transport::SERVER_PEER);
    pet->current_zone = engine::variant_string(data, "zone");
    const Variant* loot = field_of(data, "can_loot");
    // Looting is on unless the payload holds a boolean false: a missing field, 0 or the text
    // "false" all leave it on.
    pet->can_loot = !(loot && loot->is_boolean() && !loot->get<bool>());
    pet->scene_path = scene_path;
    network.visibility().attach_zone_visibility(pet.get());
    network.spawning().unit_spawned.emit(*pet);
    return pet;
}

}  // namespace velmora::game
