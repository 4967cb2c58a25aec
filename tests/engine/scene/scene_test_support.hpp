#pragma once
// Node classes and a fixture shared by the scene suites: a registry of our own with the
// engine's scene classes and a few test classes, a resource cache of our own, and the
// packaged data root pointed at a folder (the fixtures, or a temporary folder that a test
// fills with files).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/map_shape_receiver.hpp"
#include "engine/scene/scene_classes.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/world_node.hpp"
#include "engine/scene/zone_map.hpp"

namespace velmora::engine::testing {

// A walking unit with designer values, a signal and a method.
class TestMarker : public WorldNode {
public:
    TestMarker() : WorldNode("TestMarker") {}
    double speed() const { return _speed; }
    // Refuses negative speeds, as a game setter would.
    bool set_speed(double s) {
        if (s < 0) return false;
        _speed = s;
        return true;
    }
    std::string label;
    Color tint;
    std::string frames;
    int hits = 0;
    std::vector<Variant> last_args;
    Signal<int, std::string> hit;

private:
    double _speed = 200.0;
};

// Keeps the outline the map drew it with.
class TestOutline : public WorldNode, public MapShapeReceiver {
public:
    TestOutline() : WorldNode("TestOutline") {}
    void receive_map_shape(const MapShape& s) override { shape = s; }
    MapShape shape;
};

class TestZone : public WorldNode {
public:
    TestZone() : WorldNode("TestZone") {}
    std::string ambiance;
};

inline void register_test_classes(ClassRegistry& r) {
    SceneClasses::register_into(r);
    r.add_class<TestMarker>("TestMarker", "WorldNode")
        .field("speed", &TestMarker::speed, &TestMarker::set_speed)
        .field(
            "label", [](const TestMarker& m) { return m.label; }, [](TestMarker& m, std::string v) { m.label = v; })
        .field(
            "tint", [](const TestMarker& m) { return m.tint; }, [](TestMarker& m, Color c) { m.tint = c; })
        .field(
            "frames", [](const TestMarker& m) { return m.frames; }, [](TestMarker& m, std::string v) { m.frames = v; })
        .signal("hit", &TestMarker::hit)
        .method("on_hit", 2,
                [](TestMarker& m, const std::vector<Variant>& args) {
                    ++m.hits;
                    m.last_args = args;
                })
        .method("count", 0, [](TestMarker& m, const std::vector<Variant>&) { ++m.hits; });
    r.add_class<TestOutline>("TestOutline", "WorldNode");
    r.add_class<TestZone>("TestZone", "WorldNode")
        .field(
            "ambiance", [](const TestZone& z) { return z.ambiance; },
            [](TestZone& z, std::string v) { z.ambiance = v; });
}

inline std::filesystem::path fixtures_dir() {
    return std::filesystem::path(VELMORA_SOURCE_DIR) / "tests/engine/scene/fixtures";
}

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        _old_root = data_root();
        register_test_classes(registry);
        SceneFile::register_loader(cache, registry);
        ZoneMap::register_loader(cache, registry);
        set_log_console(false);
    }
    void TearDown() override {
        set_data_root(_old_root);
        set_log_console(true);
        if (!_temp.empty()) std::filesystem::remove_all(_temp);
    }
    // A fresh temporary data root; files are written below it with write().
    void use_temp_root() {
        _temp =
            std::filesystem::temp_directory_path() / ("velmora_scene_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_temp);
        std::filesystem::create_directories(_temp);
        set_data_root(_temp);
    }
    void use_fixture_root() { set_data_root(fixtures_dir()); }
    void write(const std::string& relative, const std::string& text) {
        const auto file = data_root() / relative;
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(write_text_atomic(file, text));
    }

    ClassRegistry registry;
    ResourceCache cache{1};

private:
    std::filesystem::path _old_root;
    std::filesystem::path _temp;
};

}  // namespace velmora::engine::testing
