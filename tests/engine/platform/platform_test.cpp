// What the host tells the game: headless detection, feature tags, screen figures, the
// in-process clipboard and the inert bridges of desktop builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/paths.hpp"
#include "engine/platform/data_folder_android_bridge.hpp"
#include "engine/platform/inert_android_bridge.hpp"
#include "engine/platform/inert_browser_bridge.hpp"
#include "engine/platform/platform.hpp"
#include "support/temp_dir.hpp"

namespace velmora::engine {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied at once, because the pointer from getenv may no longer be valid
    // after the setenv or unsetenv that follows. A null value removes the variable for the
    // object's life.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty _old means the variable did not exist, which is not the same as existing with empty
    // text, so it is removed again and not set to "".
    ~ScopedEnv() {
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    // Only the pointer is kept and the destructor still reads it, so the name must outlive the
    // object. String literals do.
    const char* _name;
    std::optional<std::string> _old;
};

TEST(Platform, HeadlessFromTheEnvironment) {
    {
        // With no display of either kind and no driver named, there is nowhere to open a window.
        // The braces end these guards before the next case sets its own values.
        ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
        EXPECT_TRUE(Platform::environment_is_headless());
    }
    {
        // One display is enough: WAYLAND_DISPLAY keeps whatever value the machine gives it.
        ScopedEnv display("DISPLAY", ":99"), driver("SDL_VIDEODRIVER", nullptr);
        EXPECT_FALSE(Platform::environment_is_headless());
    }
    {
        // The dummy driver draws nowhere, so it outweighs a display that is present.
        ScopedEnv display("DISPLAY", ":99"), driver("SDL_VIDEODRIVER", "dummy");
        EXPECT_TRUE(Platform::environment_is_headless());
    }
    Platform platform;
    platform.set_headless(true);
    EXPECT_TRUE(platform.is_headless());
}

TEST(Platform, FeatureTagsAndScreenFigures) {
    Platform platform;
    EXPECT_TRUE(platform.has_feature(FEATURE_THREADS));  // desktop builds have threads
    EXPECT_FALSE(platform.has_feature(FEATURE_WEB));
    EXPECT_FALSE(platform.has_feature(FEATURE_ANDROID));
    platform.set_feature(FEATURE_DEDICATED_SERVER, true);
    // Tags are matched by their text, so the literal finds what was set through the constant.
    EXPECT_TRUE(platform.has_feature("dedicated_server"));
    platform.set_feature(FEATURE_DEDICATED_SERVER, false);
    EXPECT_FALSE(platform.has_feature(FEATURE_DEDICATED_SERVER));

    std::vector<Vec2> told;
    platform.screen_resized.connect([&](Vec2 s) { told.push_back(s); });
    platform.set_screen_size({800, 600});
    platform.set_screen_size({800, 600});  // no change, no signal
    platform.set_screen_size({-5, 0});     // nonsense becomes the smallest screen
    // Three calls give two signals, and the listener receives the corrected size, with each side
    // raised to 1, not the one passed in.
    EXPECT_EQ(told, (std::vector<Vec2>{{800, 600}, {1, 1}}));
    // A scale of zero is not kept but reads back as 1.0, so dividing by the scale stays possible.
    platform.set_screen_scale(0);
    EXPECT_EQ(platform.screen_scale(), 1.0);
    platform.set_screen_scale(2);
    EXPECT_EQ(platform.screen_scale(), 2.0);
}

TEST(Platform, ClipboardAndTextInputWorkWithoutAWindow) {
    Platform platform;
    // The accented letters take several bytes each in UTF-8, so this also shows that text beyond
    // ASCII comes back unchanged.
    platform.set_clipboard_text("Épée de Morbel");
    EXPECT_EQ(platform.clipboard_text(), "Épée de Morbel");
    std::vector<bool> told;
    platform.text_input_changed.connect([&](bool on) { told.push_back(on); });
    platform.set_text_input_active(true);
    platform.set_text_input_active(true);
    platform.set_text_input_active(false);
    // Only changes are signalled: the second true adds nothing, so three calls leave two entries.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST(Platform, DesktopBridgesAreInert) {
    Platform platform;
    BrowserBridge& browser = platform.browser_bridge();
    EXPECT_FALSE(browser.is_available());
    EXPECT_FALSE(browser.evaluate("1 + 1").has_value());
    // The write is accepted but kept nowhere: the read that follows gives no value at all, which
    // differs from an empty string.
    browser.local_storage_set("velmora_test", "x");
    EXPECT_FALSE(browser.local_storage_get("velmora_test").has_value());
    EXPECT_TRUE(browser.page_url().empty());
    EXPECT_FALSE(platform.android_bridge().is_available());
    EXPECT_FALSE(platform.android_bridge().load_pack("art.pck"));

    // A null bridge never replaces the inert one with nothing.
    platform.set_browser_bridge(nullptr);
    EXPECT_FALSE(platform.browser_bridge().is_available());
}

// Packs lay their files over the packaged data, the latest mounted first; a pack name that
// would leave the packs' folder, or a pack that is not there, mounts nothing.
TEST(DataFolderAndroidBridge, MountsPacksOverThePackagedDataLatestFirst) {
    test::TempDir packs;
    test::write_raw(packs.path / "a/Art/x.png", "a");
    test::write_raw(packs.path / "a/Art/only_a.png", "a");
    test::write_raw(packs.path / "b/Art/x.png", "b");
    // A real folder just outside the packs' folder, so "../secret" is refused for leaving that
    // folder and not because nothing is there.
    test::write_raw(packs.path / "secret/Art/x.png", "s");
    // The folder is only created on the next line, so building the bridge must not depend on it
    // existing.
    DataFolderAndroidBridge bridge(packs.path / "inside");
    std::filesystem::create_directories(packs.path / "inside");
    // Packs may be links whose targets lie elsewhere. The paths expected below go through the link
    // under "inside", not through its target.
    std::filesystem::create_directory_symlink(packs.path / "a", packs.path / "inside/a");
    std::filesystem::create_directory_symlink(packs.path / "b", packs.path / "inside/b");

    for (std::string_view refused : {"", "absent", "../secret", "a/../../secret", "/etc"})
        EXPECT_FALSE(bridge.load_pack(refused)) << refused;
    // The mounted packs are reached through free functions, not through the bridge, so this list
    // is shared by the whole process. It must be empty here for the lookup below to give the
    // answer without packs.
    EXPECT_TRUE(mounted_data_packs().empty());
    const auto committed = packaged_file("Art/x.png");

    ASSERT_TRUE(bridge.load_pack("a"));
    ASSERT_TRUE(bridge.load_pack("b"));
    EXPECT_EQ(packaged_file("Art/x.png"), packs.path / "inside/b/Art/x.png");
    EXPECT_EQ(packaged_file("data://Art/only_a.png"), packs.path / "inside/a/Art/only_a.png");
    // Besides checking that the first answer returns, this keeps later tests in the process from
    // looking into packs whose temporary folder is gone.
    unmount_data_packs();
    EXPECT_EQ(packaged_file("Art/x.png"), committed);
}

}  // namespace
}  // namespace velmora::engine
