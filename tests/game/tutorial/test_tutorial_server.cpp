// The tutorial's authority on a dedicated server: the actions a client sends through the
// network manager's road, the checks that move a step on, the settings of its options, and
// how a stored step is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/net/multiplayer_session.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/item_data.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/alchimiste.hpp"
#include "game/hud/service_npc.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/tutorial/tutorial_guide.hpp"
#include "game/tutorial/tutorial_server.hpp"
#include "game/tutorial/tutorial_steps.hpp"
#include "game/world/totem.hpp"
#include "tests/game/world/world_server_fixture.hpp"

namespace {

using velmora::engine::Variant;
using velmora::engine::Vec2;
using velmora::game::DungeonManager;
using velmora::game::PlayerCharacter;
using velmora::game::TutorialServer;
using Steps = velmora::game::TutorialSteps;

// Tests compare and assign current_zone in the form zone_path returns, so the short path is never
// used directly.
const std::string OLVARIS = DungeonManager::zone_path("Scenes/zone/olvaris");
const std::string MORBEL = DungeonManager::zone_path("Scenes/zone/Zone_Morbel");

// One server with three hosted zones and one logged-in client whose avatar stands at the first
// step. Tests either send actions through the client or write the avatar's state directly, let
// frames pass so that the server can react, then read the step back from the avatar. Each test
// gets a fresh fixture, so no step carries over.
class Tutorial : public velmora::testing::WorldServer {
protected:
    void SetUp() override {
        WorldServer::SetUp();
        host_zones({"olvaris", "Zone_Morbel", "Pimmora"});
        // The tutorial's items, from the game's data.
        for (const char* item : {"Items/epee_apprenti", "Items/Potions/potion_vie_mineure", "Items/chapeau_apprenti",
                                 "Items/cape_apprenti", "Items/bottes_apprenti", "Items/ceinture_apprenti",
                                 "Resources/ItemSets/PanoplieApprenti"}) {
            // The relative path is kept under the test's data folder. copy_file neither creates
            // folders nor overwrites a file, so the parent is made first and an item listed twice
            // would throw.
            const auto to = data.path / (std::string(item) + ".json");
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(std::filesystem::path(VELMORA_DATA_DIR) / (std::string(item) + ".json"), to);
        }
        start_server();
        client = logged_in("Alice");
        peer = peer_of(client);
        const std::string name = "Player_" + std::to_string(peer);
        avatar = add_avatar(name, "Aude", peer, OLVARIS);
        // Without this flag the server ignores the avatar's actions, and no test here could leave
        // step 0.
        avatar->server_state_ready = true;
        avatar->tutorial_done = false;
        avatar->tutorial_state = Variant{{"step", 0}, {"n", 0}, {"visits", Variant::array()}};
        server_tutorial = nm().find_as<TutorialServer>(TutorialServer::NODE_NAME);
        ASSERT_NE(server_tutorial, nullptr);
        step();
    }

    // The zone must be one that SetUp hosts: a null root only records a failure and the next lines
    // still use it. The tree owns the node; the returned pointer is borrowed.
    template <class T>
    T* place(const std::string& zone, std::unique_ptr<T> node, Vec2 at) {
        velmora::engine::Node* root = nm().zones().hosted_zone_root(zone);
        EXPECT_NE(root, nullptr) << zone;
        node->set_position(at);
        return root->add_child(std::move(node));
    }
    // One action from the client, then time for the next one to pass.
    void act(const std::string& action) {
        // Two frames carry the request to the server, then 0.6 s (0.6 * 40 + 0.5, cut to 24
        // frames) outlast the half second in which another action would be refused.
        client->manager->request_tutorial(action);
        step(2);
        later(0.6);
    }
    // Frames of 25 ms for that long.
    void later(double seconds) { step(static_cast<int>(seconds * 40.0 + 0.5)); }
    // A missing template gives -1, so it can't pass for an item the bag doesn't hold.
    int64_t count(const char* path) const {
        auto model = velmora::game::ItemData::load_template(path);
        return model ? avatar->inventory().count_of(model->record_path()) : -1;
    }
    int step_now() const { return Steps::step_of(*avatar); }
    int64_t n_now() const { return velmora::engine::variant_int(avatar->tutorial_state, "n", -1); }
    // Replaces the whole state, so the visits are emptied too; tutorial_done is left as it was.
    void set(int step, int n = 0) {
        avatar->tutorial_state = Variant{{"step", step}, {"n", n}, {"visits", Variant::array()}};
    }

    velmora::testing::GamePeer* client = nullptr;
    int peer = 0;
    PlayerCharacter* avatar = nullptr;
    TutorialServer* server_tutorial = nullptr;
};

TEST_F(Tutorial, ActionsApplyOnlyAtTheirStepAndOnlyNearTheGuide) {
    place(OLVARIS, std::make_unique<velmora::game::TutorialGuide>(), {400, 0});
    avatar->set_position({0, 0});
    struct Case {
        std::string action;
        int step_after;
    };
    // The order matters: each action meets the step that the one before it left.
    const Case cases[] = {
        {"finish", Steps::WELCOME},                                   // only at the Morbel step
        {"talk_guide", Steps::WELCOME},                               // not before "start"
        {"dance", Steps::WELCOME},                                    // no such action
        {"start", Steps::GO_GUIDE},      {"start", Steps::GO_GUIDE},  // once
        {"talk_guide", Steps::GO_GUIDE},                              // the guide is 400 px away
    };
    for (const Case& c : cases) {
        act(c.action);
        EXPECT_EQ(step_now(), c.step_after) << c.action;
    }
    // Next to the guide: the sword and three potions, and the sword's step.
    avatar->server_force_position({300, 0});
    // The avatar is now 100 px from the guide. The server's own check needs these frames to move
    // the step on to TALK_GUIDE, where "talk_guide" is accepted.
    later(0.3);
    act("talk_guide");
    EXPECT_EQ(step_now(), Steps::EQUIP_SWORD);
    EXPECT_EQ(count("Items/epee_apprenti"), 1);
    EXPECT_EQ(count("Items/Potions/potion_vie_mineure"), 3);
    act("talk_guide");
    EXPECT_EQ(count("Items/epee_apprenti"), 1) << "each reward once";
}

TEST_F(Tutorial, ActionsOfOnePeerComeAtMostEveryHalfSecond) {
    // "skip" follows only two frames, or 50 ms, after "start", so it has no effect. Sent again
    // after the wait, the same action ends the tutorial.
    client->manager->request_tutorial("start");
    step(2);
    client->manager->request_tutorial("skip");
    step(2);
    EXPECT_EQ(step_now(), Steps::GO_GUIDE);
    EXPECT_FALSE(avatar->tutorial_done);
    later(0.6);
    act("skip");
    EXPECT_TRUE(avatar->tutorial_done);
    EXPECT_EQ(step_now(), Steps::DONE);
}

// The same "start" moves a ready avatar to GO_GUIDE, so the flag alone makes the difference.
TEST_F(Tutorial, AnAvatarWhoseStateIsNotLoadedChangesNothing) {
    avatar->server_state_ready = false;
    act("start");
    EXPECT_EQ(step_now(), Steps::WELCOME);
}

TEST_F(Tutorial, ChecksMoveTheStepsOn) {
    place(OLVARIS, std::make_unique<velmora::game::TutorialGuide>(), {150, 0});
    set(Steps::GO_GUIDE);
    later(0.3);
    EXPECT_EQ(step_now(), Steps::TALK_GUIDE) << "the guide stands within 200 px";

    // No sword in the bag: its step passes at once.
    set(Steps::EQUIP_SWORD);
    // With the sword in the bag the step would hold, as it does after the guide's reward.
    later(0.3);
    EXPECT_EQ(step_now(), Steps::SPELLS);

    // Three experience awards in the tutorial zone end the hunt; one elsewhere does not count.
    set(Steps::HUNT);
    later(0.3);
    // Awards are counted, not points, and within the call itself, as no frame runs in between: n
    // is 1 after the first, still 1 after the one in Pimmora, and the next two bring it to 3.
    avatar->stats()->add_xp(5);
    avatar->current_zone = DungeonManager::zone_path("Scenes/zone/Pimmora");
    avatar->stats()->add_xp(5);
    EXPECT_EQ(n_now(), 1);
    avatar->current_zone = OLVARIS;
    avatar->stats()->add_xp(5);
    avatar->stats()->add_xp(5);
    EXPECT_EQ(step_now(), Steps::GO_MORBEL);

    // Any numbered step becomes the Morbel step in Morbel.
    set(Steps::FIGHT);
    avatar->current_zone = MORBEL;
    later(0.3);
    EXPECT_EQ(step_now(), Steps::MORBEL);
}

// The five places stand 1000 px apart, so that the avatar is near one at a time: the totem at 0,
// three services at 1000 to 3000 and the alchemist at 4000.
TEST_F(Tutorial, TheFiveMorbelVisitsCountByWalkingNearAndEndTheTutorial) {
    avatar->current_zone = MORBEL;
    set(Steps::MORBEL);
    auto totem = std::make_unique<velmora::game::Totem>("Totem");
    totem->effect_type = velmora::game::Totem::EffectType::TELEPORT;
    place(MORBEL, std::move(totem), {0, 0});
    const char* classes[] = {"Banquiere", "Forgeron", "HotelDeVente"};
    double x = 1000;
    for (const char* name : classes) {
        // A class name missing from SERVICES places nothing here; the test then fails at the end
        // with fewer than five visits.
        for (const auto& service : velmora::game::ServiceNpc::SERVICES)
            if (service.class_name == name) {
                auto npc = std::make_unique<velmora::game::ServiceNpc>(service);
                npc->set_name(name);
                place(MORBEL, std::move(npc), {x, 0});
            }
        x += 1000;
    }
    place(MORBEL, std::make_unique<velmora::game::Alchimiste>(), {x, 0});
    avatar->server_force_position({0, 100});
    later(0.3);
    EXPECT_EQ(n_now(), 1);
    for (double at = 1000; at <= 4000; at += 1000) {
        avatar->server_force_position({at, 60});
        later(0.3);
    }
    // The last visit ends the tutorial without a "finish" action, and the visits stay in the
    // state.
    EXPECT_TRUE(avatar->tutorial_done);
    EXPECT_EQ(avatar->tutorial_state["visits"].size(), 5u);
}

TEST_F(Tutorial, TheOptionsChooseTheZoneAndTheLoot) {
    // Builds a separate server object from its own arguments; only its reading of the options is
    // tested.
    const auto made = [&](std::vector<std::string> args) {
        return std::make_unique<TutorialServer>(nm(), velmora::engine::CommandLine(std::move(args)));
    };
    EXPECT_EQ(made({})->tutorial_zone(), OLVARIS);
    EXPECT_EQ(made({"--tutorial-zone=Scenes/zone/Pimmora", "--tutorial-zone=Scenes/zone/Zone_Morbel"})->tutorial_zone(),
              DungeonManager::zone_path("Scenes/zone/Pimmora"))
        << "the first one wins";
    // An unknown zone falls back to the default instead of leaving the tutorial without one.
    EXPECT_EQ(made({"--tutorial-zone=Scenes/zone/nulle_part"})->tutorial_zone(), OLVARIS);

    const std::vector<std::string> set_items = {"Items/chapeau_apprenti", "Items/cape_apprenti",
                                                "Items/bottes_apprenti", "Items/ceinture_apprenti"};
    EXPECT_EQ(made({})->tutorial_loot_paths(), set_items) << "the set without the sword";
    const std::vector<std::string> two = {"Items/cape_apprenti", "Items/bottes_apprenti"};
    // The first list is dropped whole, not merged, so chapeau_apprenti is absent. From the second
    // go the sword, though written with prefix and extension, the empty entry and the unknown
    // item; the other two keep their order.
    EXPECT_EQ(made({"--tutorial-loot=Items/chapeau_apprenti",
                    "--tutorial-loot=data://Items/epee_apprenti.json,,Items/cape_apprenti,Items/absent,"
                    "Items/bottes_apprenti"})
                  ->tutorial_loot_paths(),
              two)
        << "the last list, the sword and missing templates left out";
}

TEST(TutorialSteps, AStoredStepReadsAsAWholeStep) {
    PlayerCharacter avatar;
    struct Case {
        bool done;
        Variant state;
        int step;
    };
    // The done flag wins over a stored step, and 3.0 reads as 3. Numbers out of range (15, -2) and
    // text, even "3", give the Morbel step, while a state with no step at all counts as done.
    const Case cases[] = {
        {true, Variant{{"step", 3}}, Steps::DONE},     {false, Variant{{"step", 3.0}}, Steps::EQUIP_SWORD},
        {false, Variant{{"step", 15}}, Steps::MORBEL}, {false, Variant{{"step", -2}}, Steps::MORBEL},
        {false, Variant{{"n", 1}}, Steps::DONE},       {false, Variant{{"step", "3"}}, Steps::MORBEL},
    };
    for (const Case& c : cases) {
        avatar.tutorial_done = c.done;
        avatar.tutorial_state = c.state;
        EXPECT_EQ(Steps::step_of(avatar), c.step) << c.state.dump();
    }
    // The key bound to spell1 is put into the hint's text.
    EXPECT_EQ(Steps::hint(Steps::FIGHT, false, {{"spell1", "Q"}}),
              "Maintiens Q ou 2 pour voir la portée du sort, puis relâche en visant le Fellox.");
    EXPECT_EQ(Steps::visit_keys().size(), 5u);
}

}  // namespace
