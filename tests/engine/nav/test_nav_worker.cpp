#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/nav/nav_worker.hpp"
#include "nav_test_grids.hpp"

using namespace velmora::engine;
using Shape = CellGeometry::Shape;
using Status = GridPathFinder::Status;

namespace {

// The test (not the game) waits for the worker thread; the deadline only guards a hang.
bool wait_done(const NavWorker& worker, const NavRequest& request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!worker.is_request_done(request)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

std::shared_ptr<const NavGrid> maze(int size) {
    // Walls on every fourth column, with a gap alternating top and bottom: long routes.
    auto g = std::make_shared<NavGrid>(CellGeometry(Shape::Square, {16, 16}), Cell{0, 0}, size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool wall = x % 4 == 2 && ((x / 4) % 2 ? y != 0 : y != size - 1);
            g->set_walkable({x, y}, !wall);
        }
    return g;
}

// A big open grid whose goal is walled off: the search visits every cell before it
// answers, which keeps the worker busy for a long while.
std::shared_ptr<const NavGrid> slow_grid() {
    auto g = std::make_shared<NavGrid>(CellGeometry(Shape::Square, {16, 16}), Cell{0, 0}, 1500, 1500);
    for (int y = 0; y < 1500; ++y)
        for (int x = 0; x < 1500; ++x) g->set_walkable({x, y}, x != 1497 && y != 1497);
    return g;
}

}  // namespace

TEST(NavWorker, AnswersLikeTheMainThreadWould) {
    auto grid = maze(40);
    GridPathFinder::Options options;
    options.snap = NavGrid::Snap::FirstInRings;
    NavWorker worker(grid, options);
    GridPathFinder local;
    std::vector<std::pair<Vec2, Vec2>> asks;
    for (int i = 0; i < 30; ++i) asks.push_back({{8.0 + i * 3, 8}, {600.0 - i * 7, 630.0 - i * 5}});
    std::vector<std::shared_ptr<NavRequest>> paths, lines;
    for (auto [a, b] : asks) {
        paths.push_back(worker.request_path(a, b));
        lines.push_back(worker.request_line(a, b));
    }
    for (size_t i = 0; i < asks.size(); ++i) {
        ASSERT_TRUE(wait_done(worker, *paths[i]));
        ASSERT_TRUE(wait_done(worker, *lines[i]));
        const auto expected = local.find_points(*grid, asks[i].first, asks[i].second, options);
        const auto got = worker.result(*paths[i]);
        EXPECT_EQ(got.status, expected.status);
        EXPECT_EQ(got.path, expected.points);
        EXPECT_EQ(worker.result(*lines[i]).clear, grid->line_of_walk(asks[i].first, asks[i].second));
    }
    EXPECT_EQ(worker.answered(), 60u);
    EXPECT_EQ(worker.pending(), 0u);
}

TEST(NavWorker, RefusesBadPointsAtOnce) {
    NavWorker worker(maze(8));
    auto bad = worker.request_path({NAN, 0}, {10, 10});
    EXPECT_TRUE(worker.is_request_done(*bad));
    EXPECT_EQ(worker.result(*bad).status, Status::Refused);
    auto inf = worker.request_line({0, 0}, {INFINITY, 10});
    EXPECT_TRUE(worker.is_request_done(*inf));
    EXPECT_FALSE(worker.result(*inf).clear);
    EXPECT_FALSE(worker.is_running());  // nothing was queued, so no thread was started
    // Huge but finite: answered (no walkable cell there), never looped over.
    auto far = worker.request_path({8, 8}, {1e300, 1e300});
    ASSERT_TRUE(wait_done(worker, *far));
    EXPECT_EQ(worker.result(*far).status, Status::GoalBlocked);
}

TEST(NavWorker, MainThreadKeepsGoingWhileASearchRunsAndShutdownStopsIt) {
    auto grid = slow_grid();
    NavWorker worker(grid);
    auto slow = worker.request_path({8, 8}, {1498 * 16 + 8, 1498 * 16 + 8});
    auto skipped = worker.request_path({8, 8}, {40, 40});
    skipped->cancel();
    // Queueing and polling return at once although the worker is busy: had they waited
    // for the search, it would be done by now.
    std::vector<std::shared_ptr<NavRequest>> queued;
    for (int i = 0; i < 200; ++i) {
        queued.push_back(worker.request_line({8, 8}, {8.0 + i, 40}));
        EXPECT_FALSE(worker.is_request_done(*queued.back()));
    }
    EXPECT_FALSE(worker.is_request_done(*slow));
    EXPECT_GE(worker.pending(), 201u);  // 202 when the worker has not taken the slow one yet
    EXPECT_TRUE(worker.is_running());

    worker.shutdown();  // cancels the queue, stops the search, joins
    EXPECT_FALSE(worker.is_running());
    EXPECT_FALSE(worker.is_request_done(*slow));
    EXPECT_FALSE(worker.is_request_done(*skipped));
    for (auto& q : queued) EXPECT_FALSE(worker.is_request_done(*q));
    EXPECT_TRUE(queued.front()->is_cancelled());
    EXPECT_EQ(worker.pending(), 0u);
    // After shutdown nothing more is queued.
    auto late = worker.request_line({8, 8}, {40, 40});
    EXPECT_TRUE(worker.is_request_done(*late));
    EXPECT_EQ(worker.result(*late).status, Status::Refused);
}

TEST(NavWorker, CancelledRequestsAreSkippedAndOthersStillAnswered) {
    NavWorker worker(maze(64));
    std::vector<std::shared_ptr<NavRequest>> asks;
    for (int i = 0; i < 40; ++i) asks.push_back(worker.request_path({8, 8}, {1000.0 - i, 1000}));
    for (size_t i = 0; i < asks.size(); i += 2) asks[i]->cancel();
    auto last = worker.request_line({8, 8}, {8, 200});
    ASSERT_TRUE(wait_done(worker, *last));
    int done = 0;
    for (size_t i = 1; i < asks.size(); i += 2) done += worker.is_request_done(*asks[i]);
    EXPECT_EQ(done, 20);
    // Cancelled ones may have been answered only if the worker reached them first.
    EXPECT_LE(worker.answered(), 41u);
}

TEST(NavWorker, DestroyingAWorkerMidSearchIsClean) {
    auto grid = slow_grid();
    std::shared_ptr<NavRequest> request;
    {
        NavWorker worker(grid);
        request = worker.request_path({8, 8}, {1498 * 16 + 8, 1498 * 16 + 8});
    }
    EXPECT_TRUE(request->is_cancelled());
}

TEST(NavWorker, UsesTheLineRuleItWasGiven) {
    auto grid = std::make_shared<NavGrid>(CellGeometry(Shape::Square, {24, 24}), Cell{0, 0}, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) grid->set_walkable({x, y}, !(x == 1 && y == 1));
    GridPathFinder::Options sampled;
    sampled.line_sample_step = 12;
    NavWorker by_samples(grid, sampled);
    NavWorker by_ray(grid);
    auto a = by_samples.request_line({12, 37}, {37, 12});
    auto b = by_ray.request_line({12, 37}, {37, 12});
    ASSERT_TRUE(wait_done(by_samples, *a));
    ASSERT_TRUE(wait_done(by_ray, *b));
    EXPECT_TRUE(by_samples.result(*a).clear);
    EXPECT_FALSE(by_ray.result(*b).clear);
}

// Without threads nothing is answered until the frame gives the searches their slice, and
// then oldest first within it.
TEST(NavWorker, ThreadlessWorkerAnswersOnlyWithinItsPump) {
    NavWorker worker(maze(64), {}, false);
    auto first = worker.request_path({8, 8}, {64 * 16 - 8, 64 * 16 - 8});
    auto second = worker.request_line({8, 8}, {40, 8});
    EXPECT_TRUE(worker.is_running());
    EXPECT_FALSE(worker.is_request_done(*first));
    EXPECT_EQ(worker.pending(), 2u);

    EXPECT_EQ(worker.pump(0.0), 1);  // at least one, even on an empty budget
    auto r = worker.result(*first);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.status, Status::Found);
    EXPECT_FALSE(r.path.empty());
    EXPECT_FALSE(worker.is_request_done(*second));

    EXPECT_EQ(worker.pump(1.0), 1);
    EXPECT_TRUE(worker.result(*second).done);
    EXPECT_EQ(worker.answered(), 2u);

    auto late = worker.request_path({8, 8}, {40, 8});
    worker.shutdown();
    EXPECT_TRUE(late->is_cancelled());
    EXPECT_EQ(worker.pump(1.0), 0);
    EXPECT_FALSE(worker.is_running());
}
