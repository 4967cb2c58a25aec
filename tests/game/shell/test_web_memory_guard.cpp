// The browser page's memory guard: the device tag table, light mode capping the frames, the
// memory lines 5 s after start and then every 60 s, and a guard without a page leaving.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/platform/inert_browser_bridge.hpp"
#include "game/shell/web_memory_guard.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using game::WebMemoryGuard;

// A page that answers the scripts it knows and nothing else.
class ScriptedPage final : public engine::BrowserBridge {
public:
    // Keyed by a piece of the script's text, not by the whole script.
    std::map<std::string, Variant, std::less<>> answers;
    bool is_available() const override { return true; }
    std::optional<Variant> evaluate(std::string_view script) override {
        // The map is sorted, so if a script contains several keys, the first in alphabetical order
        // answers.
        for (const auto& [needle, value] : answers)
            if (script.find(needle) != std::string_view::npos) return value;
        return std::nullopt;
    }
    void register_callback(const std::string&, Callback) override {}
    std::string page_url() const override { return {}; }
    std::optional<std::string> local_storage_get(std::string_view) const override { return std::nullopt; }
    void local_storage_set(std::string_view, std::string_view) override {}
    void local_storage_remove(std::string_view) override {}
};

class MemoryGuard : public ::testing::Test {
protected:
    // All of this has to be in place before a test adds its guard, which writes its first line on
    // joining the tree. Log lines without the "[WEB]" prefix are ignored, so they cannot upset the
    // counts.
    void SetUp() override {
        hook = engine::add_log_hook([this](engine::LogLevel, std::string_view text) {
            if (text.rfind("[WEB]", 0) == 0) lines.emplace_back(text);
        });
        // The first function receives the frame cap and the second reports the video memory in
        // bytes: 42e6 is written as 42 Mo.
        WebMemoryGuard::set_window_side({[this](int fps) { caps.push_back(fps); }, [] { return 42e6; }});
        page.answers["userAgent"] = "Mozilla/5.0 (Linux; Android 14) Chrome";
        page.answers["maxTouchPoints"] = 5;
        page.answers["devicePixelRatio"] = 2.5;
        page.answers["vlTasWasm"] = 123.4e6;
    }
    // The log hook and the window functions both capture this fixture and are held outside it, so
    // they must go before it does.
    void TearDown() override {
        engine::remove_log_hook(hook);
        WebMemoryGuard::set_window_side({});
    }
    void run(double seconds) {
        // Adding 0.5 rounds the number of frames: 4.8 * 10 may fall just under 48 and would
        // otherwise lose a frame.
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) tree.process_frame(0.1);
    }
    ScriptedPage page;
    std::vector<std::string> lines;
    std::vector<int> caps;
    int hook = 0;
    engine::ManualClock clock;
    // Declared last and so destroyed first: the guards in the tree refer to page, which must
    // outlive them.
    engine::NodeTree tree{clock};
};

TEST(WebMemoryGuardTag, DeviceTagsFollowTheFirstMatchingRow) {
    struct Case {
        const char* agent;
        int touches;
        const char* tag;
    };
    // A Macintosh agent is an iPad with 5 touch points and a Mac with 1. An Android agent also
    // contains "Linux", yet Linux alone gives "autre".
    const Case cases[] = {
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)", 5, "iPhone"},
        {"Mozilla/5.0 (iPad; CPU OS 17_0)", 5, "iPad"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15)", 5, "iPad"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15)", 1, "Mac"},
        {"Mozilla/5.0 (Linux; Android 14; Pixel 8)", 5, "Android"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64)", 0, "Windows"},
        {"Mozilla/5.0 (X11; Linux x86_64)", 0, "autre"},
    };
    for (const Case& c : cases) EXPECT_EQ(WebMemoryGuard::device_tag(c.agent, c.touches), c.tag) << c.agent;
}

TEST_F(MemoryGuard, LightModeCapsAt30AndTheMemoryLinesComeAt5ThenEvery60Seconds) {
    page.answers["vlModeLeger"] = true;
    auto* guard = tree.root()->add_child(std::make_unique<WebMemoryGuard>(page));
    EXPECT_TRUE(guard->light_mode());
    EXPECT_EQ(guard->device(), "Android");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[WEB] Android, densité 2.5, mode allégé oui");
    // 4.8 s stays short of the first line at 5 s, and 0.3 s more passes it. From 5.1 s, another
    // 59.8 s reaches 64.9 s, just before the second one at 65 s.
    run(4.8);
    EXPECT_EQ(caps, std::vector<int>{30});
    EXPECT_EQ(lines.size(), 1u);
    run(0.3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "[WEB] Android : tas 123 Mo, VRAM 42 Mo, allégé");
    run(59.8);
    EXPECT_EQ(lines.size(), 2u);
    run(0.3);
    EXPECT_EQ(lines.size(), 3u);
    // The cap is asked for once, not again with each memory line.
    EXPECT_EQ(caps.size(), 1u);
}

TEST_F(MemoryGuard, WithoutLightModeOrHeapFunctionNothingIsCappedAndTheHeapReadsZero) {
    // The page now knows no answer for the heap script, and the missing answer is written as 0 Mo
    // instead of dropping the line.
    page.answers.erase("vlTasWasm");
    page.answers["vlModeLeger"] = false;
    auto* guard = tree.root()->add_child(std::make_unique<WebMemoryGuard>(page));
    EXPECT_FALSE(guard->light_mode());
    run(5.1);
    EXPECT_TRUE(caps.empty());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "[WEB] Android : tas 0 Mo, VRAM 42 Mo");
}

TEST_F(MemoryGuard, WithoutAPageTheGuardFreesItself) {
    engine::InertBrowserBridge none;
    // A NodeRef turns null when its node is freed, whereas a plain pointer could not be checked
    // after that.
    engine::NodeRef<WebMemoryGuard> guard(tree.root()->add_child(std::make_unique<WebMemoryGuard>(none)));
    tree.process_frame(0.1);
    EXPECT_EQ(guard.get(), nullptr);
    // Not even the line normally written at the start appears.
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace velmora::testing
