#pragma once
// DataFolderAndroidBridge: the Android bridge of a build whose packaged data is a folder on
// the device. A pack is a folder in the packaged-data layout that ships beside the main data;
// mounting it lays its files over the packaged files of the same paths (see mount_data_pack).
// Pack names are the build's own constants, yet a name that could leave the packs' folder
// (absolute, "..") is refused all the same. Made by Platform on Android builds; tests make
// one over a folder of their own. Main thread, at start.
#include <filesystem>
#include <string_view>

#include "engine/platform/android_bridge.hpp"

namespace velmora::engine {

class DataFolderAndroidBridge final : public AndroidBridge {
public:
    // `packs_root`: the folder the pack names are relative to; empty means the data root at
    // the time of mounting (the command line may still move it after the platform exists).
    explicit DataFolderAndroidBridge(std::filesystem::path packs_root = {}) : _root(std::move(packs_root)) {}

    bool is_available() const override { return true; }
    bool load_pack(std::string_view pack_file) override;

private:
    std::filesystem::path _root;
};

}  // namespace velmora::engine
