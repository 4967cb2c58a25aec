// The settings window over a real settings store: key capture (accepted, refused with
// "Déjà utilisée !", Escape, a second button, a tab change), the captured press kept from
// the game, the reset on the same tab, the sliders, the chat size list, the backdrop and
// the tab remembered by the next window.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/audio_server.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/input/action_map.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/input/key_names.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_slider.hpp"
#include "game/menu/settings_menu.hpp"
#include "game/shell/keybind_manager.hpp"
#include "support/temp_dir.hpp"

using namespace velmora;
using engine::PlayerInput;
using game::KeybindManager;
using game::SettingsMenu;

namespace {

// Keys are written by name in these tests, so a binding can be compared with the same name the
// button shows.
int32_t key(const char* name) { return engine::KeyNames::key_code_from_name(name); }

// What the game would do with a key: counts the presses that reach it.
struct GameKeys : engine::Node, engine::InputListener {
    GameKeys() : engine::Node("GameKeys") {}
    // Only presses are counted; a release passes without changing the tally, so one key stroke
    // adds one at most.
    bool on_input_after_ui(const PlayerInput& event) override {
        if (event.is_key() && event.pressed) ++heard;
        return true;
    }
    int heard = 0;
};

// Depth-first search that tests the node itself before its children, in child order. Both type and
// name must match, so with several matches the first in tree order wins; null when there is none.
template <class T>
T* find(engine::Node* under, std::string_view name) {
    if (auto* hit = dynamic_cast<T*>(under); hit && hit->name() == name) return hit;
    for (int i = 0; i < under->child_count(); ++i)
        if (T* found = find<T>(under->child(i), name)) return found;
    return nullptr;
}

// Member order matters: the tree is built on the clock and the dispatcher on the tree's root, so
// both must be declared after what they use. The raw pointers are not owned here: the probe, for
// one, belongs to the tree.
struct Settings : ::testing::Test {
    test::TempDir dir;
    std::filesystem::path file = dir.path / "keybindings.json";
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::ActionMap actions;
    engine::AudioServer audio;
    KeybindManager* keys = nullptr;
    GameKeys* game_keys = nullptr;
    SettingsMenu* menu = nullptr;
    engine::InputDispatcher dispatcher{tree.root(), nullptr};
    int changes = 0;

    // The selected tab is static and outlives a window, so a test that ended on another tab would
    // leak into the next one. Choosing tab 0 before opening gives every test the same start.
    void SetUp() override {
        keys = KeybindManager::install(tree, actions, audio, file);
        game_keys = tree.root()->add_child(std::make_unique<GameKeys>());
        menu = SettingsMenu::install(tree);
        menu->keybinds_changed.connect(menu, [this] { ++changes; });
        menu->show_tab(0);
        menu->open();
    }
    bool press_key(int32_t code) { return dispatcher.dispatch(PlayerInput::key(code, true)); }
    std::string key_text(std::string_view action) { return menu->key_button(action)->text(); }
    // Advances by the frame's own duration and leaves the manual clock still, so the refusal
    // message is timed by frame deltas.
    void wait(double seconds) { tree.process_frame(seconds); }
};

TEST_F(Settings, RebindingASpellKeyIsStoredAndAnnounced) {
    menu->key_button("cast_spell_2")->press();
    EXPECT_EQ(menu->listening_action(), "cast_spell_2");
    EXPECT_EQ(key_text("cast_spell_2"), "Appuie sur une touche...");
    ASSERT_TRUE(press_key(key("K")));
    EXPECT_EQ(keys->get_key_for("cast_spell_2"), key("K"));
    EXPECT_EQ(key_text("cast_spell_2"), "K");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(menu->listening_action().empty());
    EXPECT_EQ(engine::read_json(file).value_or(nullptr)["cast_spell_2"], key("K"));
    // The captured K was consumed by the window: the probe behind it heard nothing.
    EXPECT_EQ(game_keys->heard, 0);
    // The capture is over: the next key reaches the game.
    press_key(key("J"));
    EXPECT_EQ(game_keys->heard, 1);

    // The key the action already holds is taken again, written and announced.
    std::filesystem::remove(file);
    menu->key_button("cast_spell_2")->press();
    press_key(key("K"));
    EXPECT_EQ(changes, 2);
    // The file was deleted just before this capture, so finding it again proves a fresh write even
    // though the binding did not change.
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(Settings, AKeyAnotherActionHoldsShowsDejaUtiliseeForASecondAndNeverReachesTheGame) {
    menu->key_button("cast_spell_1")->press();
    ASSERT_TRUE(press_key(key("M")));  // the minimap's key
    EXPECT_EQ(key_text("cast_spell_1"), "Déjà utilisée !");
    EXPECT_EQ(keys->get_key_for("cast_spell_1"), key("1"));
    EXPECT_EQ(changes, 0);
    // A refusal leaves the store untouched: nothing is announced and no file is created.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(game_keys->heard, 0);
    wait(0.5);
    EXPECT_EQ(key_text("cast_spell_1"), "Déjà utilisée !");
    // 0.5 s still shows the refusal; 0.5 + 0.6 = 1.1 s is past the one-second limit, so the label
    // returns to the key still bound.
    wait(0.6);
    EXPECT_EQ(key_text("cast_spell_1"), "1");

    // A new capture started within the second keeps its own text when the timer ends.
    menu->key_button("cast_spell_1")->press();
    press_key(key("M"));
    menu->key_button("cast_spell_1")->press();
    // Long enough for the first refusal's timer to run out while the second capture is waiting; a
    // timer that restored the label blindly would replace the prompt with "1".
    wait(1.1);
    EXPECT_EQ(key_text("cast_spell_1"), "Appuie sur une touche...");
}

TEST_F(Settings, EscapeASecondButtonATabChangeOrClosingEndTheCaptureWithTheKeyShown) {
    struct Case {
        const char* what;
        // Takes the fixture as an argument, so the lambdas need no capture and the table can stay
        // constant.
        std::function<void(Settings&)> end;
    };
    const Case cases[] = {
        {"escape", [](Settings& s) { EXPECT_TRUE(s.press_key(SDLK_ESCAPE)); }},
        {"second button", [](Settings& s) { s.menu->key_button("toggle_loot")->press(); }},
        {"tab", [](Settings& s) { s.menu->tab_button(0)->press(); }},
        {"close", [](Settings& s) { s.menu->close(); }},
    };
    for (const Case& c : cases) {
        // Reopened on each pass because the "close" case leaves the window shut, and the "tab"
        // case leaves another page selected.
        menu->open();
        menu->show_tab(SettingsMenu::KEYS_TAB);
        menu->key_button("toggle_names")->press();
        c.end(*this);
        EXPECT_EQ(key_text("toggle_names"), "P") << c.what;
        EXPECT_EQ(keys->get_key_for("toggle_names"), key("P")) << c.what;
        EXPECT_EQ(changes, 0) << c.what;
        // Compared with the action instead of with an empty string, since after "second button"
        // the window is rightly listening for toggle_loot.
        EXPECT_NE(menu->listening_action(), "toggle_names") << c.what;
    }
    // Only the second button still listens; Escape never binds.
    menu->open();
    menu->key_button("toggle_loot")->press();
    press_key(SDLK_ESCAPE);
    EXPECT_EQ(keys->get_key_for("toggle_loot"), key("A"));
    // Outside a capture the window lets keys through.
    game_keys->heard = 0;
    press_key(key("J"));
    EXPECT_EQ(game_keys->heard, 1);
}

TEST_F(Settings, ResetKeepsTheTabRestoresEveryKeyAndAnnouncesIt) {
    menu->show_tab(SettingsMenu::KEYS_TAB);
    menu->key_button("cast_spell_1")->press();
    press_key(key("K"));
    keys->set_music_volume(0.3);
    // Still one: the rebinding was announced, while the volume change does not go through this
    // signal.
    ASSERT_EQ(changes, 1);
    menu->reset_button()->press();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(SettingsMenu::current_tab(), SettingsMenu::KEYS_TAB);
    EXPECT_TRUE(menu->page(SettingsMenu::KEYS_TAB)->is_visible());
    EXPECT_FALSE(menu->page(0)->is_visible());
    EXPECT_EQ(key_text("cast_spell_1"), "1");
    EXPECT_EQ(keys->music_volume(), 1.0);
    // Reset removes the stored file, so defaults are represented by its absence and not by a file
    // full of default values.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(menu->tab_button(SettingsMenu::KEYS_TAB)->text() == "Raccourcis");
}

TEST_F(Settings, TheMusicSliderWritesEachStepAndMutesAtZero) {
    auto* slider = find<engine::UiSlider>(menu->page(1), "Slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 100);
    auto* percent = find<engine::UiLabel>(slider->get_parent(), "Percent");
    // Visits 99, 66, 33 and 0, then stops at -33. Ending exactly on 0 is what sets up the mute
    // check below, so a different step must still land there.
    for (int v = 99; v >= 0; v -= 33) {
        slider->set_value(v);
        // The slider counts in percent but the store keeps a fraction: 66 is written as 0.66.
        // Reading the file inside the loop shows that every step is saved at once, without waiting
        // for the window to close.
        EXPECT_DOUBLE_EQ(engine::read_json(file).value_or(nullptr)["music_volume"].get<double>(), v / 100.0);
        EXPECT_EQ(percent->text(), std::to_string(v) + " %");
    }
    EXPECT_TRUE(audio.is_bus_muted("Music"));
    slider->set_value(40);
    EXPECT_FALSE(audio.is_bus_muted("Music"));
}

TEST_F(Settings, TheChatListShowsTheCurrentSizeAndWritesTheChosenOne) {
    auto* sizes = find<engine::UiOptionButton>(menu->page(2), "ChatSize");
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->item_text(sizes->selected()), "Normale");
    // Emitting the signal stands in for a click on the fourth entry, index 3, which maps to a font
    // size of 20.
    sizes->item_selected.emit(3);
    EXPECT_EQ(keys->chat_font_size(), 20);
}

TEST_F(Settings, TheBackdropClosesOnAnyButtonAndTheNextWindowOpensOnTheLastTab) {
    // A wheel notch arrives as a mouse button too, so it closes the window just like a right
    // click.
    for (auto button : {engine::MouseButton::Right, engine::MouseButton::WheelUp}) {
        menu->open();
        menu->input_received.emit(PlayerInput::mouse_button(button, true, {5, 5}));
        EXPECT_FALSE(menu->is_open());
    }
    menu->show_tab(2);
    // The next zone's window.
    menu->delete_later();
    // Deletion is deferred, so a frame must run before the replacement is installed; zero seconds
    // is enough and moves no timer.
    tree.process_frame(0.0);
    SettingsMenu* next = SettingsMenu::install(tree);
    ASSERT_NE(next, menu);
    next->open();
    EXPECT_TRUE(next->page(2)->is_visible());
    EXPECT_FALSE(next->page(0)->is_visible());
}

}  // namespace
