/*
 * Tests the resource cache against a temporary data root with one good and one broken JSON note. A
 * loader registered for .json counts its calls, which lets the tests tell a shared instance or a
 * remembered failure from a second read. Foreground loads, background requests and cached lookups
 * are expected to meet in the same entries.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"

namespace fs = std::filesystem;
using namespace velmora::engine;

namespace {
struct Note : Resource {
    std::string text;
};

struct CacheFixture : ::testing::Test {
    fs::path root;
    ResourceCache cache{2};
    // Atomic because background requests can run the loader on a worker thread.
    std::atomic<int> loads{0};
    void SetUp() override {
        // mkdtemp writes the final name into its argument, so this must be a writable array, not a
        // pointer to a literal.
        char templ[] = "/tmp/velmora-res-XXXXXX";
        root = mkdtemp(templ);
        fs::create_directories(root / "Notes");
        std::ofstream(root / "Notes" / "a.json") << "{\"text\": \"bonjour\"}";
        // The text stops after the key, so parsing fails.
        std::ofstream(root / "Notes" / "bad.json") << "{\"text\": ";
        set_data_root(root);
        cache.register_loader<Note>(
            ".json", [this](const fs::path& file, const std::string&, std::string& error) -> std::shared_ptr<Resource> {
                // Counted on entry, so a load that fails later still counts as a call.
                ++loads;
                auto v = ResourceCache::read_json_data(file, error);
                if (!v) return nullptr;
                if (!v->contains("text")) {
                    error = "champ text manquant";
                    return nullptr;
                }
                auto n = std::make_shared<Note>();
                n->text = (*v)["text"].get<std::string>();
                return n;
            });
    }
    void TearDown() override {
        // The root is process-wide and must stop pointing at the directory before that directory
        // is deleted.
        set_data_root(VELMORA_DATA_DIR);
        fs::remove_all(root);
    }
};
}  // namespace

TEST_F(CacheFixture, LoadsOnceAndSharesOneInstance) {
    auto a = cache.load<Note>("Notes/a");
    // Both spellings normalize to "Notes/a", so the second load returns the instance made by the
    // first.
    auto b = cache.load<Note>("data://Notes/a.json");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->text, "bonjour");
    EXPECT_EQ(a->resource_path, "Notes/a");
    EXPECT_EQ(loads, 1);
}

TEST_F(CacheFixture, FailuresAreLoggedOnceAndGiveNothing) {
    LogCapture log;
    set_log_console(false);
    EXPECT_FALSE(cache.load<Note>("Notes/bad"));
    EXPECT_FALSE(cache.load<Note>("Notes/bad"));
    EXPECT_FALSE(cache.load<Note>("Notes/missing"));
    EXPECT_FALSE(cache.load<Note>("../../etc/passwd"));
    set_log_console(true);
    // One error each for the broken, the missing and the escaping path. The repeated load of the
    // broken note adds none.
    EXPECT_EQ(log.count(LogLevel::Error), 3);
    EXPECT_TRUE(log.contains("bad.json"));
    // The single call is for bad.json: the missing file and the refused path never reach the
    // loader.
    EXPECT_EQ(loads, 1);
}

// Out of descriptors, a file cannot be opened: the log says so, and the next load, once
// descriptors are back, reads it (in the foreground and in the background alike).
TEST_F(CacheFixture, ALoadThatFailedForWantOfDescriptorsIsTriedAgain) {
    LogCapture log;
    set_log_console(false);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // One load first, with descriptors to spare: the sanitizer's type checks of the load path
    // then hit their cache, since a first check needs a descriptor of its own.
    std::ofstream(root / "Notes" / "warm.json") << "{\"text\": \"tiède\"}";
    ASSERT_TRUE(cache.load<Note>("Notes/warm"));
    auto starved = [&](auto&& work) {
        // dup returns the lowest free descriptor number, so every lower one is in use. With a
        // result of 5, a limit of 5 allows just 0 to 4, and the next open fails.
        const int next = dup(0);
        ASSERT_GE(next, 0);
        close(next);
        rlimit low = old;
        low.rlim_cur = static_cast<rlim_t>(next);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        work();
        // Only the soft limit was lowered, so it can be raised again without privileges.
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    };
    starved([&] { EXPECT_FALSE(cache.load<Note>("Notes/a")); });
    EXPECT_TRUE(log.contains("Too many open files")) << log.text();
    // A file that could not be opened must not be reported as unreadable JSON.
    EXPECT_FALSE(log.contains("JSON illisible"));
    // Unlike the broken note, this failure is not remembered, so the same path loads now.
    auto again = cache.load<Note>("Notes/a");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, "bonjour");

    std::ofstream(root / "Notes" / "b.json") << "{\"text\": \"encore\"}";
    // The workers start before the descriptors run out (a thread may need one to start).
    cache.request_background<Note>("Notes/a");
    cache.request_background<Note>("Notes/missing");
    cache.wait_background();
    starved([&] {
        cache.request_background<Note>("Notes/b");
        cache.wait_background();
    });
    // Descriptors are back by now, so an empty result also shows that cached() looks without
    // loading.
    EXPECT_FALSE(cache.cached<Note>("Notes/b"));
    cache.request_background<Note>("Notes/b");
    cache.wait_background();
    ASSERT_TRUE(cache.cached<Note>("Notes/b"));
    set_log_console(true);
}

TEST_F(CacheFixture, BackgroundLoadCompletesAndIsShared) {
    EXPECT_EQ(cache.background_progress<Note>("Notes/a"), 0.0);
    cache.request_background<Note>("Notes/a");
    // The second request for the same path joins the first; the load count of 1 below depends on
    // it.
    cache.request_background<Note>("Notes/a");
    cache.wait_background();
    EXPECT_EQ(cache.background_progress<Note>("Notes/a"), 1.0);
    auto cached = cache.cached<Note>("Notes/a");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached.get(), cache.load<Note>("Notes/a").get());
    EXPECT_EQ(loads, 1);
}
