// The minimap in a client process built by the game assembly: the zone picture's sizes,
// its place (and the dungeon timer's push), the delayed set-up, the toggle key and the
// choice that outlives a zone, the bounded picture cache, and the markers it places.
// The world is "drawn" by a recording painter each frame and the picture is read back by
// a stand-in reader, so the snapshot runs its real road without a window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.hpp"
#include "engine/input/action_map.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/physics/physics_shape.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/render/recording_canvas.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/render/world_snapshot.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "game/hud/minimap.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_loader.hpp"
#include "support/door_stand_ins.hpp"
#include "support/loopback_game.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using engine::Vec2;
using game::Minimap;
using Kind = game::Minimap::MarkerKind;

// A unit of the entity roots: a 2D node that tells its zone.
class ZonedUnit : public engine::WorldNode, public game::ZoneEntity {
public:
    explicit ZonedUnit(std::string name) : engine::WorldNode(std::move(name)) {}
};

class MinimapWorld : public ::testing::Test {
protected:
    static constexpr const char* ZONE = "Scenes/zone/plaine";

    void SetUp() override {
        Minimap::reset_shared_state();
        engine::UiControl::set_view_size(Vec2(1280, 720));
        peer = std::make_unique<testing::GamePeer>(clock, factory, std::vector<std::string>{"--test-client"});
        keys = game::KeybindManager::install(peer->tree, actions, audio, dir.path / "keybindings.json");
        dispatcher = std::make_unique<engine::InputDispatcher>(peer->tree.root(), nullptr);
        dispatcher->set_ui_pass(peer->tree.root()->add_child(std::make_unique<engine::UiEventRouter>()));
        engine::WorldSnapshot::set_reader([this](const std::shared_ptr<const engine::Texture>& texture) {
            ++reads;
            rendered_sizes.push_back(texture->size());
            return engine::Image(texture->width(), texture->height(), engine::Color(0.3, 0.5, 0.2, 1));
        });
        auto own = std::make_unique<game::PlayerCharacter>("Player_1");
        own->current_zone = ZONE;
        own->set_position({2000, 500});
        avatar = manager()->players_root->add_child(std::move(own));
        avatar->add_to_group("player");
    }
    void TearDown() override {
        engine::WorldSnapshot::set_reader(nullptr);
        dispatcher.reset();
        peer.reset();
        Minimap::reset_shared_state();
    }

    game::NetworkManager* manager() { return peer->manager; }

    // A zone scene made current, with a walkable outline spanning `size` from the origin
    // (none for a zero size), and a minimap in its overlay layer.
    Minimap* enter_zone(const std::string& scene_name, Vec2 size) {
        auto scene = std::make_unique<engine::WorldNode>(scene_name);
        if (size.x > 0) {
            auto limit = std::make_unique<game::MapLimit>("Map_Limit");
            limit->add_child(std::make_unique<engine::ShapeNode>(
                "Contour", engine::PhysicsShape::polygon({{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}})));
            scene->add_child(std::move(limit));
        }
        engine::Node* added = game::ZoneLoader::set_current_scene(&peer->tree, std::move(scene));
        frame();  // the old scene goes at the end of a frame
        auto* layer = added->add_child(std::make_unique<engine::DrawLayer>("Overlay"));
        return layer->add_child(std::make_unique<Minimap>());
    }
    // One frame of the process, then the drawing of it.
    void frame(int64_t ms = 25) {
        clock.advance_msec(ms);
        peer->tree.process_frame(static_cast<double>(ms) / 1000.0);
        engine::RecordingCanvas canvas;
        drawer.draw_frame(canvas, peer->tree.root(), Vec2(1280, 720));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Through the set-up wait and a render.
    void settle() { frames(20); }
    bool press(int32_t key, bool repeat = false) {
        return dispatcher->dispatch(engine::PlayerInput::key(key, true, SDL_GetScancodeFromKey(key), {}, repeat));
    }
    int32_t toggle_key() const { return keys->get_key_for("toggle_minimap"); }
    std::vector<Kind> kinds(const Minimap& map) const {
        std::vector<Kind> out;
        for (const auto& m : map.markers()) out.push_back(m.kind);
        return out;
    }
    ZonedUnit* unit(engine::Node* root, const std::string& name, Vec2 at, const std::string& zone = ZONE) {
        auto* u = root->add_child(std::make_unique<ZonedUnit>(name));
        u->set_position(at);
        u->current_zone = zone;
        return u;
    }

    engine::ManualClock clock;
    engine::LoopbackNetwork network;
    testing::LoopbackFactory factory{network};
    test::TempDir dir;
    engine::ActionMap actions;
    engine::AudioServer audio;
    game::KeybindManager* keys = nullptr;
    std::unique_ptr<testing::GamePeer> peer;
    std::unique_ptr<engine::InputDispatcher> dispatcher;
    engine::SceneDrawer drawer;
    game::PlayerCharacter* avatar = nullptr;
    int reads = 0;
    std::vector<Vec2> rendered_sizes;
};

TEST_F(MinimapWorld, AWideZoneGetsItsSizesAndSitsTopRight) {
    Minimap* map = enter_zone("Plaine", Vec2(4000, 1000));
    map->setup(avatar);
    frames(11);  // 0.275 s: still waiting
    EXPECT_FALSE(map->is_visible());
    EXPECT_EQ(reads, 0);
    settle();
    ASSERT_TRUE(map->has_picture());
    EXPECT_TRUE(map->is_visible());
    EXPECT_EQ(map->bounds(), engine::Rect(-40, -40, 4080, 1080));
    EXPECT_EQ(map->map_size(), Vec2(280, 74));
    ASSERT_EQ(rendered_sizes.size(), 1u);
    EXPECT_EQ(rendered_sizes[0], Vec2(1400, 371));
    EXPECT_EQ(map->picture()->size(), Vec2(560, 148));
    EXPECT_EQ(map->zone_key(), ZONE);

    struct Case {
        double shift;
        double top;
    };
    for (const Case& c : {Case{0, 68}, Case{24, 92}, Case{0, 68}}) {
        map->set_top_shift(c.shift);
        const engine::Rect r = map->global_rect();
        EXPECT_EQ(r.position.y, c.top) << c.shift;
        EXPECT_EQ(r.end().x, 1280 - 16);
        EXPECT_EQ(r.size, Vec2(292, 86));
    }
    // The snapshot went with its view once read.
    EXPECT_EQ(map->find_child("Snapshot"), nullptr);
}

TEST_F(MinimapWorld, AnAvatarFreedDuringTheWaitLoadsNothing) {
    Minimap* map = enter_zone("Plaine", Vec2(1000, 1000));
    map->setup(avatar);
    frame();
    avatar->delete_later();
    settle();
    EXPECT_FALSE(map->has_picture());
    EXPECT_FALSE(map->is_visible());
    EXPECT_EQ(reads, 0);
}

TEST_F(MinimapWorld, ASecondBindingSupersedesTheFirstAndRendersOnce) {
    Minimap* map = enter_zone("Plaine", Vec2(1000, 1000));
    map->setup(avatar);
    frames(4);
    map->setup(avatar);
    settle();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(map->is_visible());
}

TEST_F(MinimapWorld, TheKeyHidesItAndTheChoiceHoldsInTheNextZone) {
    Minimap* map = enter_zone("Plaine", Vec2(1000, 1000));
    map->setup(avatar);
    settle();
    ASSERT_TRUE(map->is_visible());
    EXPECT_FALSE(press(toggle_key(), true));  // a repeat is no press
    EXPECT_TRUE(press(toggle_key()));
    EXPECT_FALSE(map->is_visible());
    EXPECT_FALSE(Minimap::shown());

    // A zone without an outline: no picture, the key does nothing there.
    Minimap* bare = enter_zone("Grotte", Vec2());
    bare->setup(avatar);
    settle();
    EXPECT_FALSE(bare->has_picture());
    EXPECT_FALSE(press(toggle_key()));
    EXPECT_FALSE(Minimap::shown());

    Minimap* next = enter_zone("Foret", Vec2(800, 600));
    avatar->current_zone = "Scenes/zone/foret";
    next->setup(avatar);
    settle();
    ASSERT_TRUE(next->has_picture());
    EXPECT_FALSE(next->is_visible());
    EXPECT_TRUE(press(toggle_key()));
    EXPECT_TRUE(next->is_visible());
    EXPECT_TRUE(next->tooltip().find("M") != std::string::npos) << next->tooltip();
}

TEST_F(MinimapWorld, PicturesAreReusedPerZonePathAndTheCacheIsBounded) {
    Minimap* map = enter_zone("Donjon", Vec2(1000, 1000));
    avatar->current_zone = "Scenes/zone/donjon:g1";
    map->setup(avatar);
    settle();
    EXPECT_EQ(reads, 1);
    // Another instance of the same dungeon has its own picture.
    Minimap* other = enter_zone("Donjon", Vec2(1000, 1000));
    avatar->current_zone = "Scenes/zone/donjon:g2";
    other->setup(avatar);
    settle();
    EXPECT_EQ(reads, 2);
    // Back in the first one: its picture, without rendering.
    Minimap* again = enter_zone("Donjon", Vec2(1000, 1000));
    avatar->current_zone = "Scenes/zone/donjon:g1";
    again->setup(avatar);
    settle();
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(again->has_picture());
    EXPECT_EQ(again->picture(), Minimap::cached_picture("Scenes/zone/donjon:g1"));

    for (int i = 3; i <= 17; ++i) {
        Minimap* m = enter_zone("Donjon", Vec2(1000, 1000));
        avatar->current_zone = "Scenes/zone/donjon:g" + std::to_string(i);
        m->setup(avatar);
        settle();
    }
    EXPECT_EQ(Minimap::cached_picture_count(), Minimap::CACHE_LIMIT);
    EXPECT_EQ(Minimap::cached_picture("Scenes/zone/donjon:g2"), nullptr);
    EXPECT_NE(Minimap::cached_picture("Scenes/zone/donjon:g17"), nullptr);
    // g1 was used again after g2, so the seventeenth picture pushed out g2, not g1.
    EXPECT_NE(Minimap::cached_picture("Scenes/zone/donjon:g1"), nullptr);
}

TEST_F(MinimapWorld, MarkersFollowTheirRulesInDrawingOrder) {
    Minimap* map = enter_zone("Plaine", Vec2(1000, 1000));
    engine::Node* scene = map->get_parent()->get_parent();
    auto npc = [&](const std::string& name, Vec2 at) {
        auto* n = scene->add_child(std::make_unique<engine::WorldNode>(name));
        n->set_position(at);
        n->add_to_group("npcs");
        return n;
    };
    npc("Forgeron", {100, 100});
    npc("Conteur", {150, 100})->add_to_group(Minimap::HIDDEN_GROUP);
    npc("Cache", {200, 100})->hide();
    engine::Node* monsters = manager()->monsters_root;
    unit(monsters, "Monster_1", {300, 300});
    unit(monsters, "Monster_2", {320, 300})->add_to_group("allies");
    unit(monsters, "Monster_3", {5000, 300});                          // outside the bounds
    unit(monsters, "Monster_4", {330, 300}, "Scenes/zone/donjon:g1");  // another zone
    unit(monsters, "Monster_5", {340, 300}, "");                       // no zone yet: shown
    engine::Node* players = manager()->players_root;
    auto* stranger = unit(players, "Player_7", {400, 400});
    stranger->add_to_group("player");
    stranger->set_authority_peer(7);
    auto* friend_ = unit(players, "Player_8", {420, 400});
    friend_->add_to_group("player");
    friend_->set_authority_peer(8);
    unit(players, "Hero_8_0", {440, 400});  // a hero: not in `player`
    auto parties = std::make_shared<testing::StandInParties>();
    parties->own_peers = {8};
    parties->signals = {{{500, 500}, engine::Color(1, 0, 1), false, 0}, {{-500, 500}, engine::Color(1, 0, 1), true, 1}};
    peer->game.install_doors(testing::doors_of(parties));
    avatar->set_position({600, 600});

    map->setup(avatar);
    settle();
    ASSERT_TRUE(map->is_visible());
    EXPECT_EQ(kinds(*map), (std::vector<Kind>{Kind::Npc, Kind::Enemy, Kind::Ally, Kind::Enemy, Kind::Player,
                                              Kind::PartyMember, Kind::Self, Kind::Signal}));
    // (6, 6) + (point - bounds' top left) / bounds size x map size.
    const auto& self = map->markers()[6];
    EXPECT_NEAR(self.at.x, 6 + (600 + 40) / 1080.0 * 210, 1e-9);
    EXPECT_NEAR(self.at.y, 6 + (600 + 40) / 1080.0 * 210, 1e-9);
    EXPECT_EQ(map->markers()[5].color, Minimap::COLOR_PARTY);
}

TEST_F(MinimapWorld, MarkersMoveTenTimesASecondAndOnlyWhileShown) {
    Minimap* map = enter_zone("Plaine", Vec2(1000, 1000));
    map->setup(avatar);
    settle();
    auto* monster = unit(manager()->monsters_root, "Monster_1", {100, 100});
    auto monster_at = [&]() -> std::optional<Vec2> {
        for (const auto& m : map->markers())
            if (m.kind == Kind::Enemy) return m.at;
        return std::nullopt;
    };
    // The monster walks every 25 ms frame; its marker follows in steps of 0.1 s.
    std::vector<Vec2> seen;
    for (int i = 0; i < 40; ++i) {
        monster->set_position({100.0 + i * 10, 100});
        frame();
        if (auto at = monster_at(); at && (seen.empty() || seen.back() != *at)) seen.push_back(*at);
    }
    EXPECT_GE(seen.size(), 9u);
    EXPECT_LE(seen.size(), 11u);

    ASSERT_TRUE(press(toggle_key()));
    const auto hidden_at = monster_at();
    for (int i = 0; i < 10; ++i) {
        monster->set_position({900, 100.0 + i * 10});
        frame();
    }
    EXPECT_EQ(monster_at(), hidden_at);
}

}  // namespace
}  // namespace velmora
