#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/background_file_writer.hpp"
#include "engine/core/browser_frame_driver.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"

namespace fs = std::filesystem;
using namespace velmora::engine;

namespace {
struct Text : Resource {
    std::string body;
};
}  // namespace

// The browser build has no threads: background loads wait for the frame's pump, and a wait
// for them drains the queue instead of sleeping on workers that do not exist.
TEST(ThreadlessResourceCache, LoadsOnlyWhenPumpedAndWaitsByLoading) {
    char templ[] = "/tmp/velmora-threadless-XXXXXX";
    const fs::path root = mkdtemp(templ);
    fs::create_directories(root / "T");
    for (const char* name : {"a", "b", "c"}) std::ofstream(root / "T" / (std::string(name) + ".txt")) << name;
    set_data_root(root);
    ResourceCache cache(2, false);
    cache.register_loader<Text>(".txt", [](const fs::path& file, const std::string&, std::string&) {
        auto t = std::make_shared<Text>();
        std::ifstream(file) >> t->body;
        return t;
    });
    cache.request_background<Text>("T/a");
    cache.request_background<Text>("T/b");
    cache.request_background<Text>("T/c");
    EXPECT_EQ(cache.loads_in_flight(), 3);
    EXPECT_EQ(cache.background_progress<Text>("T/a"), 0.0);

    EXPECT_EQ(cache.pump_background(0.0), 1);
    EXPECT_EQ(cache.background_progress<Text>("T/a"), 1.0);
    EXPECT_EQ(cache.background_progress<Text>("T/b"), 0.0);

    cache.wait_background();
    EXPECT_EQ(cache.loads_in_flight(), 0);
    ASSERT_NE(cache.cached<Text>("T/c"), nullptr);
    EXPECT_EQ(cache.cached<Text>("T/c")->body, "c");
    EXPECT_EQ(ResourceCache(2, true).pump_background(1.0), 0);
    set_data_root(VELMORA_DATA_DIR);
    fs::remove_all(root);
}

// Nothing else pumps a threadless cache while a loading screen polls its progress: each
// frame of the loop must load, or a zone never arrives.
TEST(ThreadlessResourceCache, EachFrameOfTheLoopLoadsWhatWasAsked) {
    char templ[] = "/tmp/velmora-threadless-XXXXXX";
    const fs::path root = mkdtemp(templ);
    fs::create_directories(root / "T");
    for (const char* name : {"a", "b"}) std::ofstream(root / "T" / (std::string(name) + ".txt")) << name;
    set_data_root(root);
    ResourceCache cache(1, false);
    cache.register_loader<Text>(".txt", [](const fs::path& file, const std::string&, std::string&) {
        auto t = std::make_shared<Text>();
        std::ifstream(file) >> t->body;
        return t;
    });
    ManualClock clock;
    NodeTree tree(clock);
    MainLoop loop(tree, clock);
    loop.set_threadless_cache(&cache, 0.0);
    cache.request_background<Text>("T/a");
    cache.request_background<Text>("T/b");
    loop.run_frames(1);
    EXPECT_EQ(cache.background_progress<Text>("T/a"), 1.0);
    EXPECT_EQ(cache.background_progress<Text>("T/b"), 0.0);
    loop.run_frames(1);
    EXPECT_EQ(cache.loads_in_flight(), 0);
    ASSERT_NE(cache.cached<Text>("T/b"), nullptr);
    EXPECT_EQ(cache.cached<Text>("T/b")->body, "b");
    set_data_root(VELMORA_DATA_DIR);
    fs::remove_all(root);
}

TEST(ThreadlessFileWriter, WritesBeforeEnqueueReturnsAndReportsFailures) {
    char templ[] = "/tmp/velmora-threadless-XXXXXX";
    const fs::path root = mkdtemp(templ);
    BackgroundFileWriter writer(false);
    const uint64_t good = writer.enqueue(root / "a.json", Variant(3));
    EXPECT_TRUE(fs::exists(root / "a.json"));
    const uint64_t bad = writer.enqueue(root / "missing" / "b.json", Variant(4));
    EXPECT_EQ(writer.pending(), 0u);
    writer.wait_idle();
    auto done = writer.take_done();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].ticket, good);
    EXPECT_TRUE(done[0].written.ok);
    EXPECT_EQ(done[1].ticket, bad);
    EXPECT_FALSE(done[1].written.ok);
    fs::remove_all(root);
}

TEST(BrowserFrameDriver, SkipsBrowserFramesThatComeBeforeTheCap) {
    struct Case {
        double now, last;
        int cap;
        bool due;
    };
    const Case cases[] = {
        {16.7, 0.0, 0, true},    // no cap: every browser frame
        {0.0, -1.0, 30, true},   // the first frame
        {16.7, 0.0, 30, false},  // a 60 Hz frame under a 30 fps cap
        {33.3, 0.0, 30, true},   // the next one runs
        {26.0, 0.0, 30, true},   // a little early still runs (jitter)
        {16.0, 0.0, 60, true},   // the cap matches the screen
        {8.3, 0.0, 60, false},   // a 120 Hz screen under a 60 fps cap
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserFrameDriver::frame_due(c.now, c.last, c.cap), c.due) << c.now << " " << c.cap;
}
