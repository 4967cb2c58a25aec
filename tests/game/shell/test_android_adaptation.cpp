// The Android adaptation driven on the desktop: the art pack mounted from a folder over the
// packaged data (or its absence logged and survived), and the back button pressed through the
// real input dispatcher over a HUD with windows, a focused field, the dialogue box and the
// options window. Off Android neither exists.
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/data_folder_android_bridge.hpp"
#include "engine/platform/platform.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_test_scene.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/shell/android_back_button.hpp"
#include "game/shell/android_packs.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/shell/npc_window.hpp"
#include "game/shell/toggleable.hpp"
#include "support/temp_dir.hpp"

namespace velmora::testing {
namespace {

using game::AndroidBackButton;
using game::AndroidPacks;
using game::DialogueManager;

// Counts what it is asked; a host that must never be reached off Android.
struct CountingHost : engine::AndroidBridge {
    std::vector<std::string> asked;
    bool is_available() const override { return true; }
    bool load_pack(std::string_view pack) override {
        asked.emplace_back(pack);
        return true;
    }
};

struct PackFolder : ::testing::Test {
    void TearDown() override { engine::unmount_data_packs(); }
    test::TempDir root;
};

TEST_F(PackFolder, OnAndroidThePackReplacesPackagedFilesAndGivesTheBackButton) {
    test::write_raw(root.path / "android_packs/art.cfb/Art/ui/menu/fond_accueil.png", "pack");
    engine::DataFolderAndroidBridge host(root.path);
    engine::LogCapture log;
    engine::test::UiTestScene scene;
    auto* packs = scene.tree.root()->add_child(std::make_unique<AndroidPacks>(host, true));

    EXPECT_EQ(packs->mounted(), (std::vector<std::string>{"android_packs/art.cfb"}));
    EXPECT_TRUE(log.contains("[AndroidPacks] android_packs/art.cfb -> true (")) << log.text();
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
    EXPECT_EQ(engine::packaged_file("Art/ui/menu/fond_accueil.png"),
              root.path / "android_packs/art.cfb/Art/ui/menu/fond_accueil.png");
    // A path the pack lacks still comes from the main data.
    EXPECT_EQ(engine::packaged_file("Items/poudres/poudre_mineure"),
              engine::data_root() / "Items/poudres/poudre_mineure.json");
    EXPECT_NE(dynamic_cast<AndroidBackButton*>(packs->find_child(AndroidBackButton::NODE_NAME)), nullptr);
}

TEST_F(PackFolder, AMissingPackIsAnErrorTheGameSurvives) {
    engine::DataFolderAndroidBridge host(root.path);
    engine::LogCapture log;
    AndroidPacks packs(host, true);
    EXPECT_TRUE(packs.mounted().empty());
    EXPECT_TRUE(log.contains("[AndroidPacks] android_packs/art.cfb -> false (")) << log.text();
    EXPECT_TRUE(log.contains("AndroidPacks : impossible de charger android_packs/art.cfb"));
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(engine::mounted_data_packs().empty());
}

TEST_F(PackFolder, OffAndroidNothingIsMountedAndNoBackButtonListens) {
    CountingHost host;
    engine::LogCapture log;
    engine::test::UiTestScene scene;
    auto* packs = scene.tree.root()->add_child(std::make_unique<AndroidPacks>(host, false));
    EXPECT_FALSE(packs->is_active());
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(packs->child_count(), 0);
    EXPECT_FALSE(log.contains("AndroidPacks"));
}

// A window of the HUD as the windows are built: hidden at first, "Menu" at the end of its name.
struct Window : game::NpcWindow {
    explicit Window(std::string name) : NpcWindow(std::move(name)) {}
    void build_frame() override {}
    void open() { show_opened(); }
};

struct OptionsStandIn : engine::UiControl, game::Toggleable {
    OptionsStandIn() : UiControl("OptionsMenu") { hide(); }
    void toggle() override { is_visible() ? hide() : show(); }
};

struct BackButton : ::testing::Test {
    void SetUp() override { AndroidBackButton::hooks() = {}; }
    void TearDown() override { AndroidBackButton::hooks() = {}; }

    // A zone's HUD: the node of group "hud" whose children are the windows.
    engine::Node* add_hud() {
        auto* made = scene.tree.root()->add_child(std::make_unique<engine::UiControl>("HUD"));
        made->add_to_group(std::string(AndroidBackButton::HUD_GROUP));
        return made;
    }
    template <class T>
    T* add_to(engine::Node* parent, std::unique_ptr<T> node) {
        return parent->add_child(std::move(node));
    }
    // One press and release of the system's back key, through the dispatcher.
    void press_back() {
        EXPECT_TRUE(scene.send(engine::PlayerInput::key(AndroidBackButton::back_key_code(), true)));
        EXPECT_TRUE(scene.send(engine::PlayerInput::key(AndroidBackButton::back_key_code(), false)));
        scene.frame();
    }

    engine::test::UiTestScene scene;
    DialogueManager* box = DialogueManager::install(scene.tree);
    AndroidBackButton* button = scene.tree.root()->add_child(std::make_unique<AndroidBackButton>());
};

TEST_F(BackButton, IsTheSystemBackKeyAndOnlyIt) {
    ASSERT_NE(AndroidBackButton::back_key_code(), 0);
    EXPECT_EQ(AndroidBackButton::back_key_code(), SDLK_AC_BACK);
    engine::Node* hud = add_hud();
    auto* options = add_to(hud, std::make_unique<OptionsStandIn>());
    EXPECT_FALSE(scene.send(engine::PlayerInput::key(SDLK_a, true)));
    EXPECT_FALSE(options->is_visible());
    // A held key's repeats are taken without acting again.
    press_back();
    EXPECT_TRUE(scene.send(engine::PlayerInput::key(SDLK_AC_BACK, true, 0, {}, true)));
    EXPECT_TRUE(options->is_visible());
}

TEST_F(BackButton, AFocusedFieldLosesTheFocusFirstThenTheTopWindowCloses) {
    engine::Node* hud = add_hud();
    auto* inventory = add_to(hud, std::make_unique<Window>("InventoryMenu"));
    inventory->open();
    auto* chat = add_to(hud, std::make_unique<engine::UiTextField>("ChatInput"));
    scene.frame();
    chat->take_focus();
    ASSERT_TRUE(chat->has_focus());
    engine::Platform::shared().set_text_input_active(true);

    press_back();
    EXPECT_FALSE(chat->has_focus());
    EXPECT_FALSE(engine::Platform::shared().text_input_active());
    EXPECT_TRUE(inventory->is_visible());
    press_back();
    EXPECT_FALSE(inventory->is_visible());
}

TEST_F(BackButton, ClosesOneWindowPerPressLatestFirstPassingOverWhatCannotClose) {
    engine::Node* hud = add_hud();
    auto* stats = add_to(hud, std::make_unique<Window>("CharacterStatsMenu"));
    auto* bare = add_to(hud, std::make_unique<engine::UiControl>("BareMenu"));
    auto* book = add_to(hud, std::make_unique<Window>("SpellBookMenu"));
    auto* options = add_to(hud, std::make_unique<OptionsStandIn>());
    auto* hidden = add_to(hud, std::make_unique<Window>("SocialMenu"));
    stats->open();
    book->open();
    scene.frame();
    ASSERT_TRUE(bare->is_visible());

    press_back();
    EXPECT_FALSE(book->is_visible());
    EXPECT_TRUE(stats->is_visible());
    press_back();
    EXPECT_FALSE(stats->is_visible());
    EXPECT_TRUE(bare->is_visible());
    EXPECT_FALSE(hidden->is_visible());
    // Nothing left that closes: the options window opens, and the next press closes it
    // through its own toggle, never as one of the windows.
    press_back();
    EXPECT_TRUE(options->is_visible());
    press_back();
    EXPECT_FALSE(options->is_visible());
}

// The options and settings windows stand in a layer of their own above the HUD: a settings
// window open there closes before the HUD's windows, and the options window is the layer's.
TEST_F(BackButton, TheMenuLayerAboveTheHudComesFirstThroughTheHooks) {
    engine::Node* hud = add_hud();
    auto* book = add_to(hud, std::make_unique<Window>("SpellBookMenu"));
    auto* layer = scene.tree.root()->add_child(std::make_unique<engine::Node>("MenuLayer"));
    auto* options = add_to(layer, std::make_unique<OptionsStandIn>());
    auto* settings = add_to(layer, std::make_unique<Window>("SettingsMenu"));
    AndroidBackButton::hooks().options_menu = [options](engine::NodeTree&) -> engine::Node* { return options; };
    AndroidBackButton::hooks().menu_layer = [layer](engine::NodeTree&) { return layer; };
    book->open();
    settings->open();

    press_back();
    EXPECT_FALSE(settings->is_visible());
    EXPECT_TRUE(book->is_visible());
    press_back();
    EXPECT_FALSE(book->is_visible());
    press_back();
    EXPECT_TRUE(options->is_visible());
    press_back();
    EXPECT_FALSE(options->is_visible());
}

TEST_F(BackButton, AnOpenQuestionStaysAsItIs) {
    engine::Node* hud = add_hud();
    auto* book = add_to(hud, std::make_unique<Window>("SpellBookMenu"));
    book->open();
    box->ask("Passeur", "Traverser ?", {"Oui", "Non"});
    press_back();
    EXPECT_TRUE(box->is_shown());
    EXPECT_TRUE(book->is_visible());
}

TEST_F(BackButton, AwayFromAZoneItAsksWhetherToQuit) {
    press_back();
    ASSERT_TRUE(box->is_shown());
    EXPECT_EQ(box->title_label()->text(), "Velmora");
    EXPECT_EQ(box->message_label()->text(), "Quitter Velmora ?");
    ASSERT_EQ(box->option_buttons().size(), 2u);
    EXPECT_EQ(box->option_buttons()[0]->text(), "Quitter");
    EXPECT_EQ(box->option_buttons()[1]->text(), "Annuler");
    box->choose(1);
    EXPECT_FALSE(box->is_shown());
    EXPECT_FALSE(scene.tree.quit_requested());

    press_back();
    box->choose(0);
    EXPECT_TRUE(scene.tree.quit_requested());
}

}  // namespace
}  // namespace velmora::testing
