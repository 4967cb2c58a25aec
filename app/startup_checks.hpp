#pragma once
// StartupChecks: what the dedicated server makes sure of before it loads anything or
// listens, so that it never accepts a player it cannot keep: a user folder it can write
// into (checked by writing and removing a probe file) and a data folder that holds zone
// maps. Called by main on the server only; the client starts without them.
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::app {

class StartupChecks {
public:
    // Zone map files in the data folder's zone scenes folder.
    static int zone_map_count(const std::filesystem::path& data_folder);
    // The French line that refuses the start, or nothing when both folders are fit.
    static std::optional<std::string> server_refusal(const std::filesystem::path& user_folder,
                                                     const std::filesystem::path& data_folder);
};

}  // namespace velmora::app
