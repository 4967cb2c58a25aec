/*
 * Replaces the zone scene under the tree's root, either behind a loading screen (change_scene) or
 * within the call (change_scene_plainly). The current scene is not stored anywhere: it is the
 * root's child that carries a metadata mark, which set_current_scene moves from the old scene to
 * the new. The hooks, the signals and the reference to the running screen are shared by the whole
 * process. Where a hook is set for the network state or the local player, it replaces the network
 * manager's answer.
 */
#include "game/zone/zone_loader.hpp"

#include <typeinfo>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/net/network_manager.hpp"
#include "game/zone/crash_journal.hpp"
#include "game/zone/zone_loading_screen.hpp"

namespace velmora::game {

engine::ResourceCache& ZoneLoader::zone_cache() {
    auto& cache = engine::ResourceCache::shared();
    // The loader is registered on first use, so loads and existence tests must reach the cache
    // through this function.
    if (!cache.has_loader(typeid(engine::ZoneMap)))
        engine::ZoneMap::register_loader(cache, engine::ClassRegistry::shared());
    return cache;
}

ZoneLoader::Hooks& ZoneLoader::hooks() {
    static Hooks hooks;
    return hooks;
}

engine::NodeRef<ZoneLoadingScreen>& ZoneLoader::screen_ref() {
    static engine::NodeRef<ZoneLoadingScreen> screen;
    return screen;
}

engine::Signal<std::string, bool>& ZoneLoader::zone_load_failed() {
    static engine::Signal<std::string, bool> signal;
    return signal;
}

engine::Signal<engine::NodeTree*, std::string>& ZoneLoader::zone_entered() {
    static engine::Signal<engine::NodeTree*, std::string> signal;
    return signal;
}

ZoneLoadingScreen* ZoneLoader::running_screen() { return screen_ref().get(); }

void ZoneLoader::release_screen(const ZoneLoadingScreen* screen) {
    auto& ref = screen_ref();
    // Only the screen that is still referenced clears the reference; a late call from an older one
    // leaves its successor in place.
    if (ref.alive() && ref.life_token()->node == screen) ref.reset();
}

void ZoneLoader::change_scene(engine::NodeTree* tree, const std::string& zone_path) {
    if (!tree || zone_path.empty()) return;
    // One screen runs at a time: a second request, even in the same frame, sends the running one
    // to the new zone.
    if (auto* running = running_screen()) {
        running->retarget(zone_path);
        return;
    }
    if (!zone_exists(zone_path)) {
        // Changing to nothing would leave the player on an empty scene: stay where we are.
        report_load_failure(tree, zone_path, "scène introuvable", current_scene(tree) != nullptr);
        return;
    }
    auto made = std::make_unique<ZoneLoadingScreen>(tree);
    ZoneLoadingScreen* screen = made.get();
    // Set before the screen joins the tree, so that a further request in this frame already finds
    // it.
    screen_ref() = engine::NodeRef<ZoneLoadingScreen>(screen);
    // The frame that asked goes on undisturbed; the screen shows from the next one. The
    // holder frees the screen should the tree go before its end of frame.
    auto holder = std::make_shared<std::unique_ptr<engine::Node>>(std::move(made));
    tree->call_deferred([tree, holder] {
        if (*holder) tree->root()->add_child(std::move(*holder));
    });
    // Runs before the deferred add_child, so start has to work while the screen has no parent yet.
    screen->start(zone_path);
}

engine::Node* ZoneLoader::current_scene(const engine::NodeTree* tree) {
    if (!tree || !tree->root()) return nullptr;
    engine::Node* root = tree->root();
    // Searches from the newest child back and skips a scene that is already on its way out.
    for (int i = root->child_count() - 1; i >= 0; --i) {
        engine::Node* child = root->child(i);
        if (child->has_meta(CURRENT_SCENE_META) && !child->is_queued_for_deletion()) return child;
    }
    return nullptr;
}

engine::Node* ZoneLoader::set_current_scene(engine::NodeTree* tree, std::unique_ptr<engine::Node> scene) {
    if (!tree || !scene) return nullptr;
    if (engine::Node* old = current_scene(tree)) {
        // The old scene stays below the root until its deletion is carried out, so it loses the
        // mark at once and only the new scene is found as current.
        old->remove_meta(CURRENT_SCENE_META);
        old->delete_later();
    }
    scene->set_meta(CURRENT_SCENE_META, true);
    // Installed only if none is set. It looks the scene up at each call, so it stays right after
    // later zone changes.
    if (auto* network = NetworkManager::of(tree->root()); network && !network->zones().client_zone_root)
        network->zones().client_zone_root = [tree] { return current_scene(tree); };
    engine::Node* root = tree->root();
    engine::Node* added = root->add_child(std::move(scene));
    // The screen stays on top of the tree order too: input listeners hear later siblings
    // first, and the screen must hear everything before the zone does.
    if (auto* screen = running_screen(); screen && screen->get_parent() == root) root->move_child(screen, -1);
    return added;
}

// Loads and builds before touching the current scene, so a failure leaves the old zone standing.
// The reason tells a map that could not be read from one that could not be built; it is not
// written when the tree or the path is missing.
bool ZoneLoader::change_scene_plainly(engine::NodeTree* tree, const std::string& zone_path, std::string* reason) {
    if (!tree || zone_path.empty()) return false;
    auto map = zone_cache().load<engine::ZoneMap>(zone_path);
    std::unique_ptr<engine::Node> root = map ? map->build_tree() : nullptr;
    if (!root) {
        if (reason) *reason = map ? "scène impossible à construire" : "scène illisible";
        return false;
    }
    // The hook sees the zone complete but still outside the tree, before any of its nodes has
    // entered.
    if (hooks().zone_built) hooks().zone_built(*root);
    set_current_scene(tree, std::move(root));
    return true;
}

bool ZoneLoader::zone_exists(std::string_view zone_path) { return zone_cache().exists<engine::ZoneMap>(zone_path); }

// Strips the packaged prefix, the folders and the last extension: "maps/town.east.map" gives
// "town.east". A name that only starts with a dot, such as ".map", is kept whole.
std::string ZoneLoader::zone_file_name(std::string_view zone_path) {
    if (zone_path.starts_with(engine::PACKAGED_PREFIX)) zone_path.remove_prefix(engine::PACKAGED_PREFIX.size());
    size_t slash = zone_path.rfind('/');
    if (slash != std::string_view::npos) zone_path.remove_prefix(slash + 1);
    size_t dot = zone_path.rfind('.');
    if (dot != std::string_view::npos && dot > 0) zone_path = zone_path.substr(0, dot);
    return std::string(zone_path);
}

bool ZoneLoader::same_zone(std::string_view a, std::string_view b) {
    auto na = engine::normalize_packaged_path(a);
    auto nb = engine::normalize_packaged_path(b);
    // A path that cannot be normalized equals nothing, not even itself.
    return na && nb && *na == *nb;
}

// Without a journal the text still reaches the log.
void ZoneLoader::mark(const engine::NodeTree* tree, const std::string& text) {
    if (CrashJournal* journal = CrashJournal::of(tree))
        journal->mark(text);
    else
        engine::log_info(text);
}

std::string ZoneLoader::memory_text(const engine::NodeTree* tree) {
    if (const CrashJournal* journal = CrashJournal::of(tree)) return journal->memory_text();
    return "mémoire non mesurée";
}

bool ZoneLoader::is_networked(engine::NodeTree& tree) {
    if (hooks().is_networked) return hooks().is_networked(tree);
    auto* network = NetworkManager::of(tree.root());
    return network && network->is_active();
}

engine::Node* ZoneLoader::local_player(engine::NodeTree& tree) {
    if (hooks().local_player) return hooks().local_player(tree);
    auto* network = NetworkManager::of(tree.root());
    return network ? network->local_player.get() : nullptr;
}

// Only reports and changes no scene. The journal and the log get the technical reason; listeners
// of zone_load_failed get the message for the player and whether the previous zone is still there.
void ZoneLoader::report_load_failure(const engine::NodeTree* tree, const std::string& zone_path,
                                     const std::string& reason, bool zone_kept) {
    const std::string name = zone_file_name(zone_path);
    mark(tree, engine::format_text("[ZONE] %s : échec du chargement (%s), %s", name.c_str(), reason.c_str(),
                                   zone_kept ? "zone précédente gardée" : "retour à l'écran des personnages"));
    engine::log_error(engine::format_text("Zone impossible à charger : %s (%s)", zone_path.c_str(), reason.c_str()));
    const std::string shown = ZoneLoadingScreen::zone_display_name(name);
    zone_load_failed().emit(engine::format_text(LOAD_FAILED_MESSAGE, shown.c_str()), zone_kept);
}

}  // namespace velmora::game
