#pragma once
// The Android bridge of builds that are not Android: there is no pack to mount.
#include "engine/platform/android_bridge.hpp"

namespace velmora::engine {

class InertAndroidBridge final : public AndroidBridge {
public:
    bool is_available() const override { return false; }
    bool load_pack(std::string_view) override { return false; }
};

}  // namespace velmora::engine
