#pragma once
// ZoneLoader: the one road by which a client changes zone. On a client the zone is the
// current scene: the last child of the tree root that carries the current-scene mark.
// `change_scene` puts up the loading screen (ZoneLoadingScreen), which frees the old zone,
// loads the new one in the background, switches to it and waits for the own avatar before
// it fades; only one screen exists at a time, and a request while it runs retargets it or
// waits behind it. Static functions only; the running screen is the one process-wide
// reference. Main thread, clients (the dedicated server hosts its zones elsewhere).
//
// The journal lines go to the crash reporter (CrashJournal) when the tree has one, else to
// the log. The network state (networked or not, the own avatar) is read from the tree's
// NetworkManager; `hooks()` may stand in for it. A zone that cannot be loaded never ends as
// an arrival on an empty placeholder: the journal and the error log get the reason, the
// client goes back to the zone it was in when there was one, and `zone_load_failed` tells
// the player (and, when no zone is left, the character screen that takes over).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/signal.hpp"

namespace velmora::game {

class ZoneLoadingScreen;

class ZoneLoader {
public:
    // Metadata flag of the current scene (a child of the tree root).
    static constexpr const char* CURRENT_SCENE_META = "_current_scene";
    // What a player reads when a zone cannot be loaded (the zone's display name filled in).
    static constexpr const char* LOAD_FAILED_MESSAGE = "Impossible de charger la zone %s.";

    struct Hooks {
        // Whether the process is networked; empty: the tree's NetworkManager is_active.
        std::function<bool(engine::NodeTree& tree)> is_networked;
        // The own avatar or null; empty: the tree's NetworkManager local_player.
        std::function<engine::Node*(engine::NodeTree& tree)> local_player;
        // A zone scene was just built from its map, before it enters the tree (on the
        // dedicated server: once hosted): what the upper folders give every zone.
        std::function<void(engine::Node& zone)> zone_built;
    };
    static Hooks& hooks();

    // The only way a client changes zone: nothing for no tree or an empty path; a running
    // screen is retargeted; a path without a zone scene keeps the current zone and reports
    // the failure; otherwise a new screen starts now and is attached at the end of the frame.
    static void change_scene(engine::NodeTree* tree, const std::string& zone_path);
    // Forgets the remembered screen when it is this one.
    static void release_screen(const ZoneLoadingScreen* screen);
    // The running screen (remembered and still alive), or null. The tutorial reads it to
    // know whether a zone load is under way.
    static ZoneLoadingScreen* running_screen();

    // A zone could not be loaded: the French message for the player (shown translated) and
    // whether a zone is still current (the one the player was in). With none left the
    // character screen listens and takes the player back to it.
    static engine::Signal<std::string, bool>& zone_load_failed();
    // A zone the loading screen loaded has just become the current scene of `tree` (its
    // nodes are in the tree): the zone path as it was asked for. The zone services hand it
    // to the network's zone entry, which sends the spawn request.
    static engine::Signal<engine::NodeTree*, std::string>& zone_entered();

    // --- the current scene ------------------------------------------------------------
    static engine::Node* current_scene(const engine::NodeTree* tree);
    // Makes `scene` the current scene (the previous one is freed at the end of the frame)
    // and returns it; the loading screen stays the last child of the root. The tree's
    // NetworkManager learns here which node its client zone root is.
    static engine::Node* set_current_scene(engine::NodeTree* tree, std::unique_ptr<engine::Node> scene);
    // Loads and builds the zone at once and makes it current; false, with the current scene
    // kept and the French reason in `reason`, when the zone cannot be read or built.
    static bool change_scene_plainly(engine::NodeTree* tree, const std::string& zone_path,
                                     std::string* reason = nullptr);

    // --- zone paths -------------------------------------------------------------------
    // The shared resource cache, with the zone map reader registered.
    static engine::ResourceCache& zone_cache();
    // Whether a zone scene file exists at the path.
    static bool zone_exists(std::string_view zone_path);
    // The file name without folder and extension ("data://Scenes/zone/olvaris.tmj" -> "olvaris").
    static std::string zone_file_name(std::string_view zone_path);
    // Two zone paths name the same scene, whatever their prefix or extension.
    static bool same_zone(std::string_view a, std::string_view b);

    // --- the journal and the network state ---------------------------------------------
    // A "[ZONE]" line: the crash reporter's journal when the tree has one, else the log.
    static void mark(const engine::NodeTree* tree, const std::string& text);
    // The crash reporter's memory figures, or "mémoire non mesurée" without one.
    static std::string memory_text(const engine::NodeTree* tree);
    static bool is_networked(engine::NodeTree& tree);
    static engine::Node* local_player(engine::NodeTree& tree);
    // Journal line, error log and `zone_load_failed` for a zone that could not be loaded;
    // `zone_kept` tells whether a zone is still current.
    static void report_load_failure(const engine::NodeTree* tree, const std::string& zone_path,
                                    const std::string& reason, bool zone_kept);

private:
    static engine::NodeRef<ZoneLoadingScreen>& screen_ref();
};

}  // namespace velmora::game
