#pragma once
// What an Android build asks of its host: mount an extra packaged art file that ships
// beside the main package. The Android shell implements it; other builds get
// InertAndroidBridge. Reached through Platform::android_bridge(), on clients, main thread.
#include <string>
#include <string_view>

namespace velmora::engine {

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;
    virtual bool is_available() const = 0;
    // Mounts the pack so that its files resolve as packaged data; false when it is missing
    // or cannot be read (and always false where there is no Android host).
    virtual bool load_pack(std::string_view pack_file) = 0;
};

}  // namespace velmora::engine
