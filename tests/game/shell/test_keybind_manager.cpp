// The client settings store: what each settings file reads as, what a change writes, and
// which keys a rebind may take.
#include <gtest/gtest.h>

#include <functional>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/positional_audio_player.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/input/action_map.hpp"
#include "engine/input/key_names.hpp"
#include "engine/platform/platform.hpp"
#include "game/shell/keybind_manager.hpp"
#include "support/temp_dir.hpp"

using namespace velmora;
using game::KeybindManager;

namespace {

// Keys are written by name, so the tests do not depend on the numeric codes.
int32_t key(const char* name) { return engine::KeyNames::key_code_from_name(name); }

// One client process: its tree, input map and buses, over a settings file in its own folder.
struct Client {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::ActionMap actions;
    engine::AudioServer audio;
    // Set by install() and never deleted here.
    KeybindManager* store = nullptr;

    // Installing reads the file, so a second Client over the same path plays the part of a
    // restart.
    explicit Client(const std::filesystem::path& file) { store = KeybindManager::install(tree, actions, audio, file); }
};

struct KeybindManagerTest : ::testing::Test {
    test::TempDir dir;
    // Declared after `dir`, whose path it needs when it is initialised.
    std::filesystem::path file = dir.path / "keybindings.json";

    // Writes the text as given, past the store, so malformed content can be set up too.
    void write(std::string_view text) { test::write_raw(file, text); }
    // A file that is missing or cannot be read gives a null value.
    engine::Variant on_disk() { return engine::read_json(file).value_or(nullptr); }
};

TEST_F(KeybindManagerTest, DefaultKeysAndLabelsInActionOrder) {
    ASSERT_EQ(KeybindManager::ACTION_ORDER.size(), 20u);
    EXPECT_EQ(KeybindManager::ACTION_ORDER.front(), "cast_spell_1");
    EXPECT_EQ(KeybindManager::ACTION_ORDER.back(), "hero_ultimate");
    EXPECT_EQ(KeybindManager::action_label("hero_focus"), "Héros : focus (monstre sous le curseur)");
    Client c(file);
    // Each default is followed from name to code to input map and back to its display name, so a
    // name the key table does not know would show up here.
    for (auto& b : KeybindManager::DEFAULT_BINDINGS) {
        EXPECT_TRUE(c.actions.knows_action(b.action)) << b.action;
        EXPECT_EQ(KeybindManager::key_display_name(c.store->get_key_for(b.action)), b.key_name) << b.action;
    }
    // Code 0 means "no key" and is displayed as a question mark.
    EXPECT_EQ(KeybindManager::key_display_name(0), "?");
}

// Each row: the file's content (nothing: no file) and what the store reads from it.
struct FileCase {
    const char* what;
    // No value means no file at all, which is not the same as a file with empty text.
    std::optional<std::string> content;
    // Run on the store just after it has loaded the file.
    std::function<void(KeybindManager&)> check;
};

TEST_F(KeybindManagerTest, SettingsFilesReadAsTheyShould) {
    // A bad file or entry never stops the load: what cannot be used falls back to its default and
    // the rest still counts.
    const std::vector<FileCase> cases = {
        {"no file", std::nullopt,
         [&](KeybindManager& s) {
             EXPECT_EQ(s.get_key_for("cast_spell_1"), key("1"));
             EXPECT_TRUE(s.show_spell_preview());
             EXPECT_DOUBLE_EQ(s.music_volume(), 1.0);
             EXPECT_EQ(s.chat_font_size(), 14);
             EXPECT_TRUE(s.chat_show_server_tips());
             EXPECT_FALSE(s.chat_large());
             for (int i = 0; i < 6; ++i) EXPECT_FALSE(s.is_auto_approach_enabled(i));
         }},
        {"not an object", "[1, 2, 3]", [&](KeybindManager& s) { EXPECT_EQ(s.get_key_for("hero_follow"), key("Z")); }},
        {"malformed", "{\"cast_spell_1\": 12",
         [&](KeybindManager& s) { EXPECT_EQ(s.get_key_for("cast_spell_1"), key("1")); }},
        {"partial: Z given away, hero_follow unnamed", R"({"cast_spell_1": )" + std::to_string(key("Z")) + "}",
         [&](KeybindManager& s) {
             // Z is the default of hero_follow. A key named in the file wins over the default of
             // an action the file does not name, so hero_follow is left with 0 and no key serves
             // two actions.
             EXPECT_EQ(s.get_key_for("cast_spell_1"), key("Z"));
             EXPECT_EQ(s.get_key_for("hero_follow"), 0);
             EXPECT_EQ(KeybindManager::key_display_name(s.get_key_for("hero_follow")), "?");
             EXPECT_EQ(s.get_key_for("hero_assist"), key("X"));
         }},
        {"duplicate keys: the later one falls back to its free default",
         R"({"cast_spell_1": )" + std::to_string(key("Q")) + R"(, "cast_spell_2": )" + std::to_string(key("Q")) + "}",
         [&](KeybindManager& s) {
             // The first action keeps Q. The second falls back to 2, which no other entry claims.
             EXPECT_EQ(s.get_key_for("cast_spell_1"), key("Q"));
             EXPECT_EQ(s.get_key_for("cast_spell_2"), key("2"));
         }},
        {"duplicate keys: the later one's default is claimed too",
         R"({"cast_spell_1": )" + std::to_string(key("Q")) + R"(, "cast_spell_2": )" + std::to_string(key("Q")) +
             R"(, "cast_spell_3": )" + std::to_string(key("2")) + "}",
         [&](KeybindManager& s) {
             // cast_spell_3 claims 2 although it comes after cast_spell_2, so the keys named in
             // the file must all be settled before any default is handed out.
             EXPECT_EQ(s.get_key_for("cast_spell_2"), 0);
             EXPECT_EQ(s.get_key_for("cast_spell_3"), key("2"));
         }},
        {"wrong types and out-of-range keys read as absent",
         R"({"cast_spell_1": "Q", "cast_spell_2": -5, "cast_spell_3": 99999999999, "cast_spell_4": 1.5, "use_potion_1": 13})",
         [&](KeybindManager& s) {
             // A text, a negative number, a number beyond 32 bits and a fraction: none is a key
             // code, so each action gets its own default.
             EXPECT_EQ(s.get_key_for("cast_spell_1"), key("1"));
             EXPECT_EQ(s.get_key_for("cast_spell_2"), key("2"));
             EXPECT_EQ(s.get_key_for("cast_spell_3"), key("3"));
             EXPECT_EQ(s.get_key_for("cast_spell_4"), key("4"));
             EXPECT_EQ(s.get_key_for("use_potion_1"), key("5"));  // Enter belongs to the chat
         }},
        {"a key of 0 leaves the action without one", R"({"toggle_loot": 0})",
         [&](KeybindManager& s) { EXPECT_EQ(s.get_key_for("toggle_loot"), 0); }},
        {"out-of-range volumes and transparencies, font size 15",
         R"({"music_volume": 2, "sfx_volume": -1, "chat_font_size": 15,
             "effect_transparency": {"self": 3, "allies": 0.25, "enemies": "x"}})",
         [&](KeybindManager& s) {
             // Volumes are clamped to 0..1: 2 becomes 1 and -1 becomes 0.
             EXPECT_DOUBLE_EQ(s.music_volume(), 1.0);
             EXPECT_DOUBLE_EQ(s.sfx_volume(), 0.0);
             // 15 is not one of the accepted sizes and gives the default 14, whereas 17 and 20 are
             // kept in other tests.
             EXPECT_EQ(s.chat_font_size(), 14);
             // Opacity is 1 minus the clamped transparency: 3 counts as 1 and gives 0, and 0.25
             // gives 0.75. A value of the wrong type or an unknown group counts as fully opaque.
             EXPECT_DOUBLE_EQ(s.effect_opacity("self"), 0.0);
             EXPECT_DOUBLE_EQ(s.effect_opacity("allies"), 0.75);
             EXPECT_DOUBLE_EQ(s.effect_opacity("enemies"), 1.0);
             EXPECT_DOUBLE_EQ(s.effect_opacity("martians"), 1.0);
         }},
        {"auto approach without its marker", R"({"auto_approach_enabled": [true, true, true, true, true, true]})",
         [&](KeybindManager& s) {
             // Without the marker the list is ignored, even with all six entries true.
             for (int i = 0; i < 6; ++i) EXPECT_FALSE(s.is_auto_approach_enabled(i));
         }},
        {"auto approach with its marker, three slots",
         R"({"auto_approach_v2": true, "auto_approach_enabled": [true, true, true]})",
         [&](KeybindManager& s) {
             // A short list leaves the remaining slots off: 0 to 2 are on, 3 to 5 off. An index
             // outside 0..5 answers false.
             for (int i = 0; i < 6; ++i) EXPECT_EQ(s.is_auto_approach_enabled(i), i < 3) << i;
             EXPECT_FALSE(s.is_auto_approach_enabled(6));
             EXPECT_FALSE(s.is_auto_approach_enabled(-1));
         }},
        {"chat settings and joystick choice",
         R"({"chat_font_size": 20, "chat_large": true, "chat_show_server_tips": false, "virtual_joysticks": true})",
         [&](KeybindManager& s) {
             EXPECT_EQ(s.chat_font_size(), 20);
             EXPECT_TRUE(s.chat_large());
             EXPECT_FALSE(s.chat_show_server_tips());
             EXPECT_TRUE(s.virtual_joysticks_enabled());
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one path, so the file of the row before must go first, or the "no file"
        // row would find one.
        std::filesystem::remove(file);
        if (c.content) write(*c.content);
        // Taken before the store is built, so that the comparison below also shows that malformed
        // text is not replaced by defaults.
        std::string before = engine::read_text(file).value_or("");
        Client client(file);
        c.check(*client.store);
        // Loading never writes.
        EXPECT_EQ(std::filesystem::exists(file), c.content.has_value());
        EXPECT_EQ(engine::read_text(file).value_or(""), before);
    }
}

TEST_F(KeybindManagerTest, EverySaveWritesTheWholeFileCompact) {
    Client c(file);
    // One setting is changed, yet all the actions and the other settings must appear in the file.
    c.store->set_chat_font_size(17);
    std::string text = engine::read_text(file).value_or("");
    EXPECT_EQ(text.find('\n'), std::string::npos);
    engine::Variant saved = on_disk();
    for (auto action : KeybindManager::ACTION_ORDER) EXPECT_TRUE(saved.contains(action)) << action;
    for (auto k : {"show_spell_preview", "auto_approach_enabled", "auto_approach_v2", "music_volume", "sfx_volume",
                   "effect_transparency", "chat_font_size", "chat_large", "chat_show_server_tips"})
        EXPECT_TRUE(saved.contains(k)) << k;
    EXPECT_EQ(saved["chat_font_size"], 17);
    // The joystick choice is left out until one is made, so its absence can be told from a stored
    // false.
    EXPECT_FALSE(saved.contains("virtual_joysticks"));
    c.store->set_virtual_joysticks_enabled(false);
    EXPECT_EQ(on_disk()["virtual_joysticks"], false);
}

TEST_F(KeybindManagerTest, RebindRefusesTakenAndReservedKeys) {
    Client c(file);
    KeybindManager& s = *c.store;
    // A rebind never takes a key from another action: toggle_loot keeps its own and the call
    // returns false.
    EXPECT_FALSE(s.rebind("cast_spell_1", s.get_key_for("toggle_loot")));
    EXPECT_EQ(s.rebind_refusal("cast_spell_1", s.get_key_for("toggle_loot")), "Déjà utilisée !");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Reserved keys are refused with the same words as keys that another action holds.
    for (const char* reserved : {"Return", "Keypad Enter", "Left Shift", "Right Shift"}) {
        EXPECT_EQ(s.rebind_refusal("cast_spell_1", key(reserved)), "Déjà utilisée !") << reserved;
        EXPECT_FALSE(s.rebind("cast_spell_1", key(reserved))) << reserved;
    }
    EXPECT_FALSE(s.rebind("no_such_action", key("Q")));
    EXPECT_FALSE(s.rebind("cast_spell_1", -3));
    // None of the refusals above may save, so there is still no file, and the binding is the
    // default one.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(s.get_key_for("cast_spell_1"), key("1"));

    // The action's own key does not count as taken.
    EXPECT_TRUE(s.rebind("cast_spell_1", key("1")));  // its own key: accepted and saved
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(KeybindManagerTest, ReboundKeySurvivesARestart) {
    {
        // The inner scope ends the first client before the second one reads the file.
        Client c(file);
        ASSERT_TRUE(c.store->rebind("hero_stance", key("Q")));
        c.store->set_music_volume(0.5);
    }
    Client again(file);
    EXPECT_EQ(again.store->get_key_for("hero_stance"), key("Q"));
    // The loaded key must reach the input map as well, not only the store, or the action would
    // still answer to its default.
    EXPECT_EQ(again.actions.first_key("hero_stance"), key("Q"));
    EXPECT_DOUBLE_EQ(again.store->music_volume(), 0.5);
    // 20 * log10(0.5) = -6.0206 dB: the loaded volume is applied to the bus at start.
    EXPECT_NEAR(again.audio.bus_volume_db("Music"), -6.0206, 1e-3);
}

TEST_F(KeybindManagerTest, KilledMidSaveKeepsThePreviousFile) {
    {
        Client c(file);
        ASSERT_TRUE(c.store->rebind("hero_hold", key("Q")));
    }
    // A save cut off before its rename leaves only its half-written temporary file.
    test::write_raw(file.string() + ".tmp", R"({"hero_hold": )");
    // Loading reads the settings file and leaves the temporary one alone.
    Client again(file);
    EXPECT_EQ(again.store->get_key_for("hero_hold"), key("Q"));
    // The leftover temporary file must not hinder the next save, which writes the new volume along
    // with the key loaded before.
    again.store->set_sfx_volume(0.25);
    EXPECT_EQ(on_disk()["hero_hold"], key("Q"));
    EXPECT_DOUBLE_EQ(on_disk()["sfx_volume"].get<double>(), 0.25);
}

TEST_F(KeybindManagerTest, FailedWriteKeepsTheChangeAndWarnsOncePerRun) {
    // A plain file stands where the folder should be, so each write below it fails whatever the
    // user's rights.
    test::write_raw(dir.path / "not_a_folder", "x");
    engine::LogCapture log;
    Client c(dir.path / "not_a_folder" / "keybindings.json");
    // Two changes make two failed saves, but the warning is logged once. Both values hold in
    // memory for the rest of the run.
    c.store->set_chat_large(true);
    c.store->set_music_volume(0.3);
    EXPECT_TRUE(c.store->chat_large());
    EXPECT_DOUBLE_EQ(c.store->music_volume(), 0.3);
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1);
}

TEST_F(KeybindManagerTest, VolumesMuteAndUnmuteTheirBus) {
    Client c(file);
    // Zero has no finite value in decibels, so the bus is set to a floor of -60 dB and muted as
    // well.
    c.store->set_sfx_volume(0.0);
    EXPECT_TRUE(c.audio.is_bus_muted("SFX"));
    EXPECT_NEAR(c.audio.bus_volume_db("SFX"), -60.0, 1e-9);
    // Full volume is 0 dB and must also lift the mute, or the bus would stay silent.
    c.store->set_sfx_volume(1.0);
    EXPECT_FALSE(c.audio.is_bus_muted("SFX"));
    EXPECT_NEAR(c.audio.bus_volume_db("SFX"), 0.0, 1e-9);
}

TEST_F(KeybindManagerTest, SignalsAndResetToDefaults) {
    // This flag is shared by the whole process, so it is set before the client is built and put
    // back at the end for the tests that follow.
    engine::Platform::shared().set_touch_screen(true);
    // The file says false, against what a touch screen gives by default, so the reset has a change
    // to report.
    write(R"({"virtual_joysticks": false, "cast_spell_1": )" + std::to_string(key("Q")) + "}");
    Client c(file);
    KeybindManager& s = *c.store;
    EXPECT_FALSE(s.virtual_joysticks_enabled());
    int transparency = 0, chat = 0;
    std::vector<bool> joysticks;
    // Connected after the load, so the counts cover only the calls below.
    s.effect_transparency_changed.connect([&] { ++transparency; });
    s.chat_appearance_changed.connect([&] { ++chat; });
    s.virtual_joysticks_toggled.connect([&](bool on) { joysticks.push_back(on); });

    s.set_effect_transparency("allies", 0.5);
    // An unknown group changes nothing and sends no signal, which is why the count stays at 1.
    s.set_effect_transparency("nobody", 0.5);
    // 15 falls back to 14, the size already in use, yet the signal is still sent. With the server
    // tips that makes two, and the spell preview adds none.
    s.set_chat_font_size(15);
    s.set_chat_show_server_tips(false);
    s.set_spell_preview_enabled(false);
    EXPECT_EQ(transparency, 1);
    EXPECT_EQ(chat, 2);
    EXPECT_EQ(s.chat_font_size(), 14);

    // Each of the three signals is sent once by the reset. The joysticks go to true because, with
    // the stored choice gone, the touch screen decides.
    s.reset_to_defaults();
    EXPECT_EQ(transparency, 2);
    EXPECT_EQ(chat, 3);
    EXPECT_EQ(joysticks, std::vector<bool>{true});
    EXPECT_TRUE(s.virtual_joysticks_enabled());
    EXPECT_EQ(s.get_key_for("cast_spell_1"), key("1"));
    EXPECT_TRUE(s.show_spell_preview());
    EXPECT_DOUBLE_EQ(s.effect_opacity("allies"), 1.0);
    // The reset deletes the file written at the top of the test and leaves none behind.
    EXPECT_FALSE(std::filesystem::exists(file));
    engine::Platform::shared().set_touch_screen(false);
}

TEST_F(KeybindManagerTest, MusicRoutingMovesOnlyFlatPlayersOnMaster) {
    Client c(file);
    auto* zone = c.tree.root()->add_child(std::make_unique<engine::Node>("Zone"));
    auto* music = zone->add_child(std::make_unique<engine::AudioPlayer>("Music", c.audio));
    auto* effect = zone->add_child(std::make_unique<engine::AudioPlayer>("Effect", c.audio));
    // Already on a bus of its own, so the routing must leave it there.
    effect->set_bus("SFX");
    // Sits below a player that is not moved, which shows that the walk goes on through its
    // children.
    auto* deep = effect->add_child(std::make_unique<engine::AudioPlayer>("Deep", c.audio));
    // On Master like the music, but a sound placed in the world is not music and keeps its bus.
    auto* placed = zone->add_child(std::make_unique<engine::PositionalAudioPlayer>("Placed", c.audio));
    KeybindManager::route_music(zone);
    EXPECT_EQ(music->bus(), "Music");
    EXPECT_EQ(effect->bus(), "SFX");
    EXPECT_EQ(deep->bus(), "Music");
    EXPECT_EQ(placed->bus(), "Master");
}

}  // namespace
