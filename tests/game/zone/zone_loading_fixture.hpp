#pragma once
// What the zone loading tests share: small zone maps written to a private data folder (a
// plain one, one with decor batches, broken ones), a client tree with a journal that
// records the "[ZONE]" lines, a stand-in for the own avatar, and frame stepping on a clock
// the test drives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/net/zone_entity.hpp"
#include "game/world/world_map_classes.hpp"
#include "game/zone/crash_journal.hpp"
#include "game/zone/decor_batch.hpp"
#include "game/zone/zone_loader.hpp"
#include "game/zone/zone_loading_screen.hpp"
#include "support/temp_dir.hpp"

namespace velmora::zone_loading_test {

using engine::Node;
using game::ZoneLoader;
using game::ZoneLoadingScreen;
using Phase = ZoneLoadingScreen::Phase;

// A clock the test moves by hand; while `cost_per_read_usec` is set, every reading also
// moves it on, so work measured on it (the decor budget) looks as slow as the test wants.
class TestClock final : public engine::Clock {
public:
    int64_t ticks_msec() const override { return ticks_usec() / 1000; }
    int64_t ticks_usec() const override {
        _usec += cost_per_read_usec;
        return _usec;
    }
    int64_t unix_time() const override { return 1'700'000'000 + _usec / 1'000'000; }
    void advance_msec(double ms) { _usec += static_cast<int64_t>(ms * 1000.0); }
    int64_t cost_per_read_usec = 0;

private:
    mutable int64_t _usec = 0;
};

// The crash reporter's journal as the zone code sees it: the lines, in order.
class RecordingJournal : public engine::Node, public game::CrashJournal {
public:
    RecordingJournal() : engine::Node("CrashReporter") {}
    std::string memory_text() const override { return "mém. statique 12 Mo"; }
    void mark(std::string_view text) override { lines.emplace_back(text); }
    void report_now(std::string_view) override {}
    std::vector<std::string> lines;
};

// The own avatar: only its zone matters to the screen.
class TestAvatar : public engine::Node, public game::ZoneEntity {
public:
    TestAvatar() : engine::Node("Player_7") {}
};

// A 2x1 orthogonal map whose object layers hold the given objects ("class:name" or a plain
// "name"), one layer per list, named Calque0, Calque1...
inline std::string map_json(const std::vector<std::vector<std::string>>& object_layers = {}) {
    std::string layers = R"({"type": "tilelayer", "name": "Sol", "width": 2, "height": 1, "data": [1, 2]})";
    int id = 1;
    for (size_t l = 0; l < object_layers.size(); ++l) {
        std::string objects;
        for (const std::string& entry : object_layers[l]) {
            const size_t colon = entry.find(':');
            const std::string cls = colon == std::string::npos ? "" : entry.substr(0, colon);
            const std::string name = colon == std::string::npos ? entry : entry.substr(colon + 1);
            if (!objects.empty()) objects += ", ";
            objects += R"({"id": )" + std::to_string(id++) + R"(, "name": ")" + name + R"(", "class": ")" + cls +
                       R"(", "x": 0, "y": 0})";
        }
        layers +=
            R"(, {"type": "objectgroup", "name": "Calque)" + std::to_string(l) + R"(", "objects": [)" + objects + "]}";
    }
    return R"({"orientation": "orthogonal", "width": 2, "height": 1, "tilewidth": 16, "tileheight": 16,
        "tilesets": [{"firstgid": 1, "name": "t", "tilewidth": 16, "tileheight": 16, "tilecount": 2, "columns": 2,
                      "image": "t.png", "imagewidth": 32, "imageheight": 16}],
        "layers": [)" +
           layers + "]}";
}

class ZoneLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& registry = engine::ClassRegistry::shared();
        if (!registry.has("MapLimit")) game::WorldMapClasses::register_into(registry);
        if (!registry.has("DecorBatch")) game::DecorBatch::register_class(registry);
        engine::set_data_root(data.path);
        reset_cache();
        write_zone("alpha", map_json({{"Rocher"}}));
        write_zone("olvaris", map_json());
        write_zone("Pimmora", map_json());
        write_zone("sans_nom", map_json());
        // Layer 0: a plain prop, then the decor from the first batch on; layer 1: one batch.
        write_zone(
            "decor",
            map_json({{"Rocher", "DecorBatch:Lot1", "Buisson", "DecorBatch:Lot2"}, {"DecorBatch:Lot3"}, {"Panneau"}}));
        write_zone("cassee", "{ pas du json");
        write_zone("inconnue", map_json({{"ClasseInconnue:Truc"}}));

        auto network = std::make_unique<engine::Node>("NetworkManager");
        journal = network->add_child(std::make_unique<RecordingJournal>());
        tree.root()->add_child(std::move(network));
        ZoneLoader::hooks() = {};
    }

    void TearDown() override {
        ZoneLoader::hooks() = {};
        reset_cache();
        engine::set_data_root(VELMORA_DATA_DIR);
    }

    static void reset_cache() {
        engine::ResourceCache::shared().wait_background();
        engine::ResourceCache::shared().clear();
    }

    void write_zone(const std::string& name, const std::string& text) {
        const auto file = data.path / "Scenes" / "zone" / (name + ".tmj");
        std::filesystem::create_directories(file.parent_path());
        test::write_raw(file, text);
    }

    static std::string zone(const std::string& name) { return "Scenes/zone/" + name; }

    // One frame of `ms` milliseconds; the background load in flight is collected first so
    // the frame sees it done, as a real frame would a moment later.
    void frame(double ms = 16.0) {
        engine::ResourceCache::shared().wait_background();
        clock.advance_msec(ms);
        tree.process_frame(ms / 1000.0);
    }
    // Frames until `done` holds; false when it still does not after `limit` frames.
    bool frames_until(const std::function<bool()>& done, int limit = 2000, double ms = 16.0) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame(ms);
        }
        return done();
    }
    // Frames of 16 ms spent in `phase` before the screen leaves it; -1 past `limit`.
    int frames_in(ZoneLoadingScreen* s, Phase phase, int limit = 2000) {
        engine::NodeRef<ZoneLoadingScreen> ref(s);
        for (int n = 0; n < limit; ++n) {
            if (!ref.valid() || ref->phase() != phase) return n;
            frame();
        }
        return -1;
    }
    ZoneLoadingScreen* screen() const { return ZoneLoader::running_screen(); }
    bool no_screen() const { return screen() == nullptr; }
    // The scene path of the current scene, or "" (also for the placeholder).
    std::string current_path() const {
        Node* current = ZoneLoader::current_scene(&tree);
        if (!current) return "";
        auto path = engine::SceneFile::scene_path_of(*current);
        return path ? *path : "";
    }
    bool current_is(const std::string& name) const { return ZoneLoader::same_zone(current_path(), zone(name)); }
    // The journal lines that begin with `prefix`.
    std::vector<std::string> lines_starting(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : journal->lines)
            if (std::string_view(line).starts_with(prefix)) out.push_back(line);
        return out;
    }
    bool journal_has(std::string_view part) const {
        for (const std::string& line : journal->lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    test::TempDir data;
    TestClock clock;
    engine::NodeTree tree{clock};
    RecordingJournal* journal = nullptr;
};

}  // namespace velmora::zone_loading_test
