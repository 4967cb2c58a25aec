/*
 * Refuses a pack name that is empty, absolute or has a ".." part, and otherwise mounts it under
 * the packs' folder or the data root.
 */
#include "engine/platform/data_folder_android_bridge.hpp"

#include "engine/core/paths.hpp"

namespace velmora::engine {

bool DataFolderAndroidBridge::load_pack(std::string_view pack_file) {
    const std::filesystem::path relative(pack_file);
    if (pack_file.empty() || relative.is_absolute()) return false;
    for (const auto& part : relative)
        if (part == "..") return false;
    return mount_data_pack((_root.empty() ? data_root() : _root) / relative);
}

}  // namespace velmora::engine
