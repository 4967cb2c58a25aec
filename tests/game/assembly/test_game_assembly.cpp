// What the game assembly builds for each role: the singletons under the root in their fixed
// order and names, the language each role speaks, the dungeon layouts the server loads at
// start, the overlays only a process that draws gets, and the avatar its spawner builds:
// with its one inventory, saved from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/config_file.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/platform/data_folder_android_bridge.hpp"
#include "engine/platform/platform.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/menu/options_menu.hpp"
#include "game/net/network_manager.hpp"
#include "game/overhead/unit_overlays.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/android_back_button.hpp"
#include "game/shell/android_packs.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "support/door_stand_ins.hpp"
#include "support/loopback_game.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using game::GameAssembly;
using Role = GameAssembly::Role;

// Gives each test a new user folder, clock, node tree and in-memory network, and builds the
// assembly for whatever role the test asks for.
class AssemblyTest : public ::testing::Test {
protected:
    // Saves English as the player's language before any assembly is built. A role that still
    // speaks French has therefore not followed the settings file.
    void SetUp() override {
        engine::set_user_dir(user.path);
        engine::ConfigFile settings;
        settings.set_value("language", "code", "en");
        ASSERT_TRUE(settings.save(user.path / "language.cfg").ok);
    }
    // Role and display are separate choices, since a client can also run without a window. The
    // setup points at the fixture's clock, so the assembly must not outlive the fixture.
    std::unique_ptr<GameAssembly> build(Role role, bool has_display) {
        GameAssembly::Setup setup;
        setup.role = role;
        setup.has_display = has_display;
        setup.clock = &clock;
        return std::make_unique<GameAssembly>(tree, factory, options, setup);
    }
    std::vector<std::string> root_names() const {
        std::vector<std::string> names;
        for (int i = 0; i < tree.root()->child_count(); ++i) names.push_back(tree.root()->child(i)->name());
        return names;
    }

    test::TempDir user;
    // The order of these members matters: the tree is built from the clock and the factory from
    // the network. C++ builds members from top to bottom and destroys them in reverse, so each one
    // outlives what was built from it.
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::LoopbackNetwork network;
    testing::LoopbackFactory factory{network};
    // This option turns the first answer of role_for from dedicated server into client, as the
    // command line test checks.
    engine::CommandLine options{std::vector<std::string>{"--test-client"}};
};

TEST_F(AssemblyTest, EachRoleGetsTheSingletonsInTheirOrderAndItsOwnLanguageLayoutsAndOverlays) {
    struct Case {
        Role role;
        bool has_display;
        const char* language;
        bool layouts_loaded;
        bool overlays;
    };
    // The two rows that draw follow the saved English, the two that do not stay in French. Layouts
    // are loaded for the dedicated server alone. The offline row draws and gets overlays, yet no
    // character screen.
    for (const Case& c :
         {Case{Role::dedicated_server, false, "fr", true, false}, Case{Role::client, true, "en", false, true},
          Case{Role::client, false, "fr", false, false}, Case{Role::offline, true, "en", false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.role));
        SCOPED_TRACE(c.has_display);
        auto game = build(c.role, c.has_display);
        const std::vector<std::string> names = root_names();
        // The next check builds a range of five names, which would run past the end of a shorter
        // list. Nodes after the fifth vary with the role, so they are checked by name further
        // down.
        ASSERT_GE(names.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
                  (std::vector<std::string>{"PhysicsWorld", "Loc", "SaveManager", "NetworkManager", "DungeonManager"}));
        EXPECT_NE(game->dungeons().find_child(GameAssembly::ARENA_NODE), nullptr);
        EXPECT_EQ(game->loc().language(), c.language);
        // Only zero or more than zero matters, so adding a layout to the data does not break the
        // test.
        EXPECT_EQ(game->dungeons().cached_layouts() > 0, c.layouts_loaded);
        EXPECT_EQ(tree.root()->find_child(game::UnitOverlays::NODE_NAME) != nullptr, c.overlays);
        // A client with a window opens on its character screen.
        EXPECT_EQ(tree.root()->find_child("CharacterMenu") != nullptr, c.has_display && c.role == Role::client);
        // All rows share one tree. The assembly goes first, then whatever is left under the root;
        // a leftover node would shift the first five names of the next row or pass for one of its
        // overlays.
        game.reset();
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
    }
}

// Every role has the pack loader; only on Android does it mount the art pack and add the back
// button, which then reaches the dialogue box and the options window the assembly built.
TEST_F(AssemblyTest, ThePackLoaderStandsInEveryRoleAndActsOnlyOnAndroid) {
    // The Android feature is not switched on yet, so in each role the loader must be present but
    // inactive and without a back button.
    for (Role role : {Role::dedicated_server, Role::client, Role::offline}) {
        auto game = build(role, role != Role::dedicated_server);
        auto* packs = dynamic_cast<game::AndroidPacks*>(tree.root()->find_child(game::AndroidPacks::NODE_NAME));
        ASSERT_NE(packs, nullptr) << static_cast<int>(role);
        EXPECT_FALSE(packs->is_active());
        EXPECT_EQ(packs->find_child(game::AndroidBackButton::NODE_NAME), nullptr);
        game.reset();
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
    }

    engine::Platform& platform = engine::Platform::shared();
    test::TempDir data;
    // Writing this file also creates art.cfb, as a folder and not an archive. That folder is the
    // one pack expected to be mounted below.
    test::write_raw(data.path / "android_packs/art.cfb/Art/lisez-moi.txt", "pack");
    // The feature and the bridge must be in place before the build, because the loader does its
    // mounting while the assembly is being built.
    platform.set_feature(engine::FEATURE_ANDROID, true);
    platform.set_android_bridge(std::make_unique<engine::DataFolderAndroidBridge>(data.path));
    auto game = build(Role::client, true);
    // The platform object is shared by the whole process, so it is put back before the first
    // check; a failed ASSERT leaves the test early and would otherwise let later tests run as
    // Android.
    platform.set_feature(engine::FEATURE_ANDROID, false);
    platform.set_android_bridge(nullptr);
    // Copied before the unmounting on the next line. Mounted packs outlive the assembly as well,
    // so they too are removed before anything is checked.
    const std::vector<std::filesystem::path> mounted = engine::mounted_data_packs();
    engine::unmount_data_packs();
    EXPECT_EQ(mounted, std::vector<std::filesystem::path>{data.path / "android_packs/art.cfb"});
    auto* packs = dynamic_cast<game::AndroidPacks*>(tree.root()->find_child(game::AndroidPacks::NODE_NAME));
    ASSERT_NE(packs, nullptr);
    auto* back = dynamic_cast<game::AndroidBackButton*>(packs->find_child(game::AndroidBackButton::NODE_NAME));
    ASSERT_NE(back, nullptr);
    // The back button reaches the options window through a hook, and that hook must lead to the
    // window found in this very tree.
    EXPECT_EQ(game::AndroidBackButton::hooks().options_menu(tree), game::OptionsMenu::of(tree));
    // On the character screen a press asks whether to quit.
    back->on_back();
    ASSERT_NE(game::DialogueManager::current(), nullptr);
    EXPECT_TRUE(game::DialogueManager::current()->is_shown());
}

TEST_F(AssemblyTest, TheRoleOfACommandLine) {
    EXPECT_EQ(GameAssembly::role_for(true, engine::CommandLine(std::vector<std::string>{})), Role::dedicated_server);
    // With the same first argument as above, the test option alone changes the role.
    EXPECT_EQ(GameAssembly::role_for(true, options), Role::client);
    EXPECT_EQ(GameAssembly::role_for(false, engine::CommandLine(std::vector<std::string>{})), Role::client);
}

TEST_F(AssemblyTest, TheOwnInstanceKeyIsThePeersOutsideAParty) {
    auto game = build(Role::client, false);
    // A fixed id stands in for a live connection: outside a party the key is the letter p followed
    // by the peer id, here p42.
    game->dungeons().own_peer_id = [] { return 42; };
    EXPECT_EQ(game->network().spawning().hooks().instance_key_for_self(), "p42");
    auto parties = std::make_shared<testing::StandInParties>();
    parties->own_group = 7;
    game->install_doors(testing::doors_of(parties));
    // The same hook now answers with the group, so the key is worked out at each call and not
    // stored at build time. The different first letters keep peer 7 and group 7 from sharing a
    // key.
    EXPECT_EQ(game->network().spawning().hooks().instance_key_for_self(), "g7");
}

TEST_F(AssemblyTest, ABuiltAvatarHasOneInventoryAndIsSavedFromIt) {
    auto game = build(Role::offline, false);
    tree.process_frame(0.016);
    engine::Node* node = game->network().player_spawner->spawn(
        engine::Variant{{"peer_id", 1}, {"id", "brask_1700000000"}, {"class_id", "brask"}, {"sivres", 77}});
    auto* avatar = dynamic_cast<game::PlayerCharacter*>(node);
    ASSERT_NE(avatar, nullptr);
    tree.process_frame(0.016);
    // A second inventory among the children could drift from the first, with play filling one and
    // the save reading the other. Hence the count, and the check that the lookup by node and the
    // avatar's own accessor give the same object.
    int inventories = 0;
    for (int i = 0; i < avatar->child_count(); ++i)
        if (dynamic_cast<game::PlayerInventory*>(avatar->child(i))) ++inventories;
    EXPECT_EQ(inventories, 1);
    EXPECT_EQ(game::PlayerInventory::of(avatar), &avatar->inventory());
    // The identity filled the one purse; what the bag gains is what the capture writes.
    EXPECT_EQ(avatar->inventory().sivres, 77);
    // 77 from the identity plus 23 gives the 100 expected in the capture. A capture that just
    // repeated the identity record would still say 77.
    avatar->inventory().add_sivres(23);
    const engine::Variant record = game->saves().capture_player_state(avatar->record(), "brask_1700000000");
    EXPECT_EQ(record["sivres"], 100);
}

// The public identity leaves the bag and the purse out: until the full save filled them, a
// capture would write an empty bag over the character's, so the avatar is not captured.
TEST_F(AssemblyTest, AnAvatarIsCapturedForItsSaveOnlyOnceItsFullSaveFilledIt) {
    auto game = build(Role::offline, false);
    tree.process_frame(0.016);
    // The identity here carries an empty purse and an empty bag, which look like real values. The
    // avatar must still count as not filled.
    engine::Node* node =
        game->network().player_spawner->spawn(engine::Variant{{"peer_id", 1},
                                                              {"id", "brask_1700000000"},
                                                              {"class_id", "brask"},
                                                              {"sivres", 0},
                                                              {"inventory_items", engine::Variant::array()}});
    ASSERT_NE(node, nullptr);
    tree.process_frame(0.016);
    const auto& capture = game->network().characters().hooks().capture_played_character;
    ASSERT_TRUE(capture);
    // 1 is the peer id given at the spawn. The empty result tells the caller that there is nothing
    // to save yet.
    EXPECT_FALSE(capture(1).has_value());

    const engine::Variant full_save = {
        {"id", "brask_1700000000"},
        {"class_id", "brask"},
        {"sivres", 640},
        {"inventory_items", engine::Variant::array({{{"template_path", "Items/epee_apprenti"}}})}};
    // Called directly, in place of the network message that would bring the full save. From here
    // on the same capture hook returns a record, with the 640 and the single item from that save.
    game->network().spawning().hooks().init_private(*node, full_save);
    const auto record = capture(1);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ((*record)["sivres"], 640);
    EXPECT_EQ((*record)["inventory_items"].size(), 1u);
}

}  // namespace
}  // namespace velmora
