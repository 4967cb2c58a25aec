/*
 * The refusal comes from two checks in a fixed order: the zone maps are counted only once the user
 * folder has passed, so the line names a single cause. Main logs it and exits with code 1.
 */
#include "app/startup_checks.hpp"

#include "engine/core/files.hpp"
#include "engine/core/folder_probe.hpp"
#include "engine/core/log.hpp"
#include "game/net/zone_host.hpp"

namespace velmora::app {

namespace fs = std::filesystem;

int StartupChecks::zone_map_count(const fs::path& data_folder) {
    return static_cast<int>(engine::list_directory(data_folder / game::ZoneHost::ZONE_SCENES_DIR, ".tmj").size());
}

std::optional<std::string> StartupChecks::server_refusal(const fs::path& user_folder, const fs::path& data_folder) {
    std::string error;
    if (!engine::probe_writable_directory(user_folder, error))
        return engine::format_text(
            "Serveur dédié : démarrage refusé : le dossier utilisateur %s ne peut pas être écrit (%s).",
            user_folder.string().c_str(), error.c_str());
    // A single map is enough to pass. The path is tidied as text only, which works even if the
    // folder does not exist.
    if (zone_map_count(data_folder) == 0)
        return engine::format_text("Serveur dédié : démarrage refusé : aucune carte de zone dans %s.",
                                   (data_folder / game::ZoneHost::ZONE_SCENES_DIR).lexically_normal().string().c_str());
    return std::nullopt;
}

}  // namespace velmora::app
