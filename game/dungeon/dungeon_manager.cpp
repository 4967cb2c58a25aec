/*
 * Holds the table of dungeons and answers questions about zones from it: is this a dungeon, which
 * instance is it, and where does a player come out. An instance zone is the base path, a colon and
 * the instance key; the table knows base paths only, so lookups strip the key first. The manager
 * also caches monster layouts by dungeon and carries the way out, where exit_dungeon raises a flag
 * that consume_return_position clears. Static data is defined in order of use, since the table is
 * built from the zone paths before it.
 */
#include "game/dungeon/dungeon_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/world_node.hpp"
#include "game/dungeon/dungeon_gate.hpp"

namespace velmora::game {

namespace {

constexpr std::string_view ZONE_EXTENSION = ".tmj";
constexpr size_t SCHEME_COLON_MAX = 4;

// Takes the last colon as the separator unless its index is 4 or lower, where it belongs to the
// path's own prefix. A zone ending in ".tmj:g12" is cut before "g12"; one whose only colon is in
// the prefix has no key.
size_t separator_of(std::string_view zone) {
    size_t colon = zone.rfind(':');
    return colon != std::string_view::npos && colon > SCHEME_COLON_MAX ? colon : std::string_view::npos;
}

// The scene name serves twice: it gives both the zone path and the name of the layout under
// Resources/Donjons/. Renaming a zone scene therefore means renaming its layout too.
DungeonRow dungeon(std::string_view scene, std::string display_name, std::string_view return_scene,
                   std::vector<DungeonRun> runs = {}) {
    DungeonRow row;
    row.zone = DungeonManager::zone_path(std::string("Scenes/zone/").append(scene));
    row.display_name = std::move(display_name);
    row.return_scene = DungeonManager::zone_path(std::string("Scenes/zone/").append(return_scene));
    row.monster_template = std::string("Resources/Donjons/").append(scene);
    row.runs = std::move(runs);
    return row;
}

std::vector<DungeonRow> make_table() {
    std::vector<DungeonRow> rows = {
        dungeon("terrier_pimmora", "Terrier de Pimmora", "Pimmora"),
        dungeon("tanieres_morbel", "Tanières d'Morbel", "foret_morbel"),
        dungeon("grotte_varth", "Grotte de Varth", "peninsule_gelees"),
        dungeon("mine_morbel", "Mine d'Morbel", "Carrière_Morbel"),
        dungeon("crypte_morbel", "Crypte d'Morbel", "cimetiere_morbel"),
        dungeon("laboratoire_quellith", "Laboratoire de Quellith", "Kessara"),
        dungeon("repaire_clovvits", "Repaire des Clovvits", "ile_clovvits"),
        dungeon("chenil_hurlak", "Fosse du Hurlak", "caverne_hurlak"),
        dungeon("sanctuaire_sylvorns", "Sanctuaire des Sylvorns", "foret_sylvorns"),
        dungeon("fort_grulks", "Fort des Grulks", "campement_grulks"),
        dungeon("goulet_tremmic", "Goulet de Tremmic", "campement_grulks"),
        dungeon("labyrinthe_taurgax", "Labyrinthe du Taurgax", "ile_taurgax",
                {DungeonRun{"taurgax", "Course du Taurgax", {"Scenes/monstre/taurgax"}, "PasseurTaurgax"}}),
        dungeon("canopee_zumbar", "Canopée de Zumbar", "ile_zelunga"),
        dungeon("canopee_orrath", "Canopée d'Orrath", "ile_zelunga"),
        dungeon("recif_scalvens", "Récif des Scalvens", "presquile_scalvens"),
        dungeon("coeur_fungus", "Cœur des Fungus", "caverne_fungus"),
    };
    DungeonRow arena;
    arena.zone = DungeonManager::ARENA_ZONE;
    arena.display_name = "Arène";
    arena.return_scene = DungeonManager::zone_path("Scenes/zone/Zone_Morbel");
    arena.arena = true;
    rows.push_back(std::move(arena));
    return rows;
}

}  // namespace

const std::string DungeonManager::DEFAULT_RETURN_SCENE = DungeonManager::zone_path("Scenes/zone/Pimmora");
const std::string DungeonManager::ARENA_ZONE = DungeonManager::zone_path("Scenes/zone/arene");

std::string DungeonManager::zone_path(std::string_view packaged) {
    std::string out(engine::PACKAGED_PREFIX);
    out.append(packaged);
    out.append(ZONE_EXTENSION);
    return out;
}

// After ARENA_ZONE, which the table's last row reads: one file, so definition order holds.
const std::vector<DungeonRow> DungeonManager::DUNGEONS = make_table();

// Exact match on the base path, so a zone that still carries its key finds nothing. Callers
// holding an instance zone must strip it first.
const DungeonRow* DungeonManager::dungeon_row(std::string_view base_zone) {
    for (const DungeonRow& row : DUNGEONS)
        if (row.zone == base_zone) return &row;
    return nullptr;
}

std::string DungeonManager::strip_instance_key(std::string_view zone) {
    size_t sep = separator_of(zone);
    return std::string(sep == std::string_view::npos ? zone : zone.substr(0, sep));
}

std::string DungeonManager::instance_key_from_zone(std::string_view zone) {
    size_t sep = separator_of(zone);
    return sep == std::string_view::npos ? std::string() : std::string(zone.substr(sep + 1));
}

// The inverse of strip_instance_key and instance_key_from_zone, as long as the key holds no colon:
// the split is made at the last one.
std::string DungeonManager::composite_zone(std::string_view dungeon_scene, std::string_view instance_key) {
    std::string out(dungeon_scene);
    out += ':';
    out.append(instance_key);
    return out;
}

// The group wins over the peer: group 12 with peer 7 gives "g12", while group 0 with peer 7 gives
// "p7". The letter keeps group 7 and peer 7 apart.
std::string DungeonManager::instance_key_for(int group_id, int peer_id) {
    return group_id > 0 ? "g" + std::to_string(group_id) : "p" + std::to_string(peer_id);
}

std::string DungeonManager::instance_key_for_self() const {
    return instance_key_for(_groups->own_instance_group(), own_peer_id ? own_peer_id() : 0);
}

// The shown scene's path is normalized and rebuilt through zone_path to get the form the table
// uses. A scene with no path, or one that cannot be normalized, is not a dungeon.
bool DungeonManager::is_in_dungeon(const engine::Node* shown_scene) {
    if (!shown_scene) return false;
    auto path = engine::SceneFile::scene_path_of(*shown_scene);
    if (!path) return false;
    auto normal = engine::normalize_packaged_path(*path);
    return normal && dungeon_row(zone_path(*normal)) != nullptr;
}

bool DungeonManager::is_dungeon_zone(std::string_view zone) { return dungeon_row(strip_instance_key(zone)) != nullptr; }

bool DungeonManager::is_arena_zone(std::string_view zone) {
    const DungeonRow* row = dungeon_row(strip_instance_key(zone));
    return row && row->arena;
}

// Accepts a base or instance zone. Anything outside the table, the empty string included, falls
// back to the default scene, so the result can be used directly as a destination.
std::string DungeonManager::return_scene_of(std::string_view zone) {
    const DungeonRow* row = dungeon_row(strip_instance_key(zone));
    return row && !row->return_scene.empty() ? row->return_scene : DEFAULT_RETURN_SCENE;
}

std::optional<engine::Vec2> DungeonManager::return_spot(engine::NodeTree& tree, std::string_view previous_zone,
                                                        std::string_view new_zone, const engine::Node* new_scene) {
    const std::string dungeon = strip_instance_key(previous_zone);
    const DungeonRow* row = dungeon_row(dungeon);
    // A spot exists only for the move from a dungeon to its own return scene; a player sent
    // elsewhere gets none, even if a gatekeeper stands there.
    if (!row || strip_instance_key(new_zone) != return_scene_of(dungeon)) return std::nullopt;
    for (engine::Node* node : tree.nodes_in_group("npcs")) {
        const auto* gate = dynamic_cast<const DungeonGate*>(node);
        const auto* body = dynamic_cast<const engine::WorldNode*>(node);
        if (!gate || !body || gate->gate_mode() != DungeonGate::Mode::DUNGEON_ENTRANCE) continue;
        // Two dungeons may share a return scene, as fort_grulks and goulet_tremmic do, so the
        // gatekeeper must keep this very dungeon. When `new_scene` is given, it must also stand
        // inside that scene.
        if (gate->gate_dungeon_scene() != dungeon || (new_scene && !new_scene->is_ancestor_of(node))) continue;
        return body->global_position() + DungeonGate::RETURN_OFFSET;
    }
    return std::nullopt;
}

// The flag goes up before change_zone is called, so code run by that call can already consume the
// return position. If the shown scene's path cannot be read, `dungeon` stays empty and the default
// return scene is used.
void DungeonManager::exit_dungeon() {
    _return_pending = true;
    const engine::Node* scene = shown_scene ? shown_scene() : nullptr;
    std::string dungeon;
    if (const auto path = scene ? engine::SceneFile::scene_path_of(*scene) : std::nullopt)
        if (const auto normal = engine::normalize_packaged_path(*path)) dungeon = zone_path(*normal);
    if (change_zone) change_zone(return_scene_of(dungeon));
}

// Answers once per exit: the flag is cleared on the first read, so a later zone change does not
// reuse the position.
std::optional<engine::Vec2> DungeonManager::consume_return_position() {
    if (!_return_pending) return std::nullopt;
    _return_pending = false;
    return _return_position;
}

// The loader is registered here so that the cache knows the layout type before monster_layout
// first asks for one.
DungeonManager::DungeonManager(engine::ResourceCache& cache) : Node(NODE_NAME), _cache(cache) {
    DungeonLayout::register_loader(_cache);
}

// Null is replaced by an empty InstanceGroups because instance_key_for_self dereferences the
// pointer without a check.
void DungeonManager::set_instance_groups(std::shared_ptr<const InstanceGroups> groups) {
    _groups = groups ? std::move(groups) : std::make_shared<InstanceGroups>();
}

std::shared_ptr<const DungeonLayout> DungeonManager::monster_layout(std::string_view dungeon_scene) {
    if (auto it = _layouts.find(dungeon_scene); it != _layouts.end()) return it->second;
    std::shared_ptr<const DungeonLayout> layout;
    const DungeonRow* row = dungeon_row(dungeon_scene);
    if (row && !row->monster_template.empty()) layout = _cache.load<DungeonLayout>(row->monster_template);
    // A null result is stored as well, so a dungeon without a layout is not asked of the cache at
    // each call. It is looked up again only after keep_only_layout has dropped the entry.
    _layouts.emplace(std::string(dungeon_scene), layout);
    return layout;
}

void DungeonManager::preload_layouts() {
    for (const DungeonRow& row : DUNGEONS) monster_layout(row.zone);
}

// Drops the manager's own references only; a layout still held elsewhere stays alive through its
// shared pointer. A scene that matches no entry empties the map.
void DungeonManager::keep_only_layout(std::string_view dungeon_scene) {
    for (auto it = _layouts.begin(); it != _layouts.end();)
        it = it->first == dungeon_scene ? std::next(it) : _layouts.erase(it);
}

}  // namespace velmora::game
