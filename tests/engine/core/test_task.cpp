// Coroutine tasks: the three kinds of waits, and cancellation with the owner (the frame is
// destroyed, never resumed, and nothing leaks even when a wait can never end).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/task.hpp"

using namespace velmora::engine;

namespace {

// The signals carry zero, one and two arguments, which covers the three shapes a wait can return:
// nothing, a plain value and a tuple.
class Door : public Node {
public:
    using Node::Node;
    Signal<> opened;
    Signal<int> hit;
    Signal<std::string, int> said;
};

// Sets a flag when destroyed: shows that a cancelled task's frame (its locals) is gone.
struct Witness {
    // Points at a flag outside the coroutine frame; the flag must outlive the task.
    bool* destroyed;
    ~Witness() { *destroyed = true; }
};

class TaskTest : public ::testing::Test {
protected:
    // Declared before the tree, so it still exists when the tree destroys tasks that hold a
    // pointer to it.
    std::vector<std::string> steps;
    ManualClock clock;
    NodeTree tree{clock};
    // The tree owns both nodes. These plain pointers dangle once a test frees the node.
    Node* owner = tree.root()->add_child(std::make_unique<Node>("Owner"));
    Door* door = tree.root()->add_child(std::make_unique<Door>("Door"));

    // The default step of 0.25 is exact in binary, so four frames add up to exactly one second.
    void frames(int n, double delta = 0.25) {
        for (int i = 0; i < n; ++i) tree.process_frame(delta);
    }
};

// Tasks here take pointers, which are copied into the coroutine frame; what they point to must
// live until the task ends.
Task count_frames(NodeTree* tree, std::vector<std::string>* steps) {
    steps->push_back("start " + std::to_string(tree->frame_count()));
    co_await next_frame();
    steps->push_back("resumed " + std::to_string(tree->frame_count()));
    co_await next_frame();
    steps->push_back("resumed " + std::to_string(tree->frame_count()));
}

TEST_F(TaskTest, NextFrameResumesOncePerFrame) {
    start_task(owner, count_frames(&tree, &steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"start 0"})) << "runs at once up to its first wait";
    frames(3);
    // The first resume still reads 0, so waiting tasks resume before the frame count goes up. The
    // third frame adds nothing because the task has finished.
    EXPECT_EQ(steps, (std::vector<std::string>{"start 0", "resumed 0", "resumed 1"}));
}

Task wait_then(std::vector<std::string>* steps, double seconds) {
    co_await wait_seconds(seconds);
    steps->push_back("waited");
}

TEST_F(TaskTest, WaitSecondsCountsFrameTime) {
    start_task(owner, wait_then(&steps, 1.0));
    // Three frames make 0.75 seconds, short of the wait; the fourth reaches 1.0 and resumes the
    // task.
    frames(3);
    EXPECT_TRUE(steps.empty());
    frames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"waited"}));
    frames(2);
    EXPECT_EQ(tree.tree_timer_count(), 0u);
}

Task listen(Door* door, std::vector<std::string>* steps) {
    co_await until(door->opened);
    steps->push_back("opened");
    // A signal with one argument gives its value directly, while the two-argument signal below
    // gives a tuple to unpack.
    int damage = co_await until(door->hit);
    steps->push_back("hit " + std::to_string(damage));
    auto [who, level] = co_await until(door->said);
    steps->push_back(who + " " + std::to_string(level));
}

TEST_F(TaskTest, UntilYieldsTheSignalArguments) {
    start_task(owner, listen(door, &steps));
    // A wait connects when the task reaches it, so this hit is lost and the damage seen later is
    // 42, not 1.
    door->hit.emit(1);  // not waited for yet
    door->opened.emit();
    door->opened.emit();  // already past that wait
    door->hit.emit(42);
    door->said.emit("Brask", 7);
    EXPECT_EQ(steps, (std::vector<std::string>{"opened", "hit 42", "Brask 7"}));
    // A finished wait leaves no connection behind on its signal.
    EXPECT_EQ(door->opened.connection_count(), 0);
    EXPECT_EQ(door->hit.connection_count(), 0);
}

Task guarded_wait(bool* destroyed, std::vector<std::string>* steps, double seconds) {
    // Built when the body starts, so the flag stays false for a task that never ran.
    Witness w{destroyed};
    co_await wait_seconds(seconds);
    steps->push_back("resumed after timer");
}

TEST_F(TaskTest, OwnerLeavingTheTreeCancelsATimerWait) {
    bool destroyed = false;
    start_task(owner, guarded_wait(&destroyed, &steps, 0.5));
    frames(1);
    // Holding the returned pointer keeps the owner allocated, which shows that leaving the tree is
    // enough to cancel the task.
    auto kept = tree.root()->remove_child(owner);  // leaves, stays allocated
    EXPECT_TRUE(destroyed);
    // Four more frames take the time well past the 0.5 second wait, so a surviving timer would
    // have fired.
    frames(4);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(tree.tree_timer_count(), 0u) << "the orphaned timer is dropped";
    // Entering again does not bring a cancelled task back.
    tree.root()->add_child(std::move(kept));
    frames(4);
    EXPECT_TRUE(steps.empty());
}

Task wait_forever(bool* destroyed, Door* door, std::vector<std::string>* steps) {
    Witness w{destroyed};
    // Owned by the coroutine frame: it is released only if the cancelled frame is really
    // destroyed.
    auto text = std::make_unique<std::string>("heap memory that must not leak");
    co_await until(door->opened);
    steps->push_back(*text);
}

TEST_F(TaskTest, OwnerFreedCancelsASignalWaitThatNeverFires) {
    bool destroyed = false;
    start_task(owner, wait_forever(&destroyed, door, &steps));
    EXPECT_EQ(door->opened.connection_count(), 1);
    owner->delete_later();
    frames(1);
    EXPECT_TRUE(destroyed);
    // Destroying the frame must also drop its connection, or the emission below would resume freed
    // memory.
    EXPECT_EQ(door->opened.connection_count(), 0);
    door->opened.emit();
    EXPECT_TRUE(steps.empty());
}

Task free_own_owner(NodeTree* tree, Node* self, std::vector<std::string>* steps) {
    steps->push_back("before");
    // The task is running at this point, so its frame cannot be destroyed yet. Cancellation waits
    // for the next co_await, and self must not be used after this call.
    tree->root()->remove_child(self).reset();
    co_await next_frame();
    steps->push_back("never");
}

TEST_F(TaskTest, TaskFreeingItsOwnerStopsAtItsNextWait) {
    start_task(owner, free_own_owner(&tree, owner, &steps));
    frames(2);
    EXPECT_EQ(steps, (std::vector<std::string>{"before"}));
}

TEST_F(TaskTest, SignalFreedBeforeItFiresLeavesTheTaskToItsOwner) {
    bool destroyed = false;
    start_task(owner, wait_forever(&destroyed, door, &steps));
    // The wait can no longer end, yet losing the signal does not destroy the task; its owner still
    // decides when the frame goes.
    tree.root()->remove_child(door).reset();
    EXPECT_FALSE(destroyed);
    tree.root()->remove_child(owner).reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(TaskTest, TasksStillWaitingWhenTheTreeGoesAreDestroyed) {
    bool a = false, b = false;
    {
        // Declared before the tree so that it outlives it. Leaving this block destroys the tree
        // with one timer wait and one signal wait still pending.
        ManualClock c2;
        auto t2 = std::make_unique<NodeTree>(c2);
        Node* o = t2->root()->add_child(std::make_unique<Node>("O"));
        Door* d = t2->root()->add_child(std::make_unique<Door>("D"));
        start_task(o, guarded_wait(&a, &steps, 100.0));
        start_task(o, wait_forever(&b, d, &steps));
        t2->process_frame(0.1);
    }
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

// Throws after a wait, so the exception arises while the frame is processed, not inside
// start_task. It must end in the log instead of escaping from the frame.
Task throws_after_a_frame() {
    co_await next_frame();
    throw std::runtime_error("boom");
}

TEST_F(TaskTest, ExceptionEndsTheTaskWithAnError) {
    LogCapture log;
    // Turns off console output while the capture still records the messages.
    set_log_console(false);
    start_task(owner, throws_after_a_frame());
    frames(1);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("boom"));
    set_log_console(true);
}

TEST_F(TaskTest, OwnerOutsideTheTreeCannotStartATask) {
    LogCapture log;
    set_log_console(false);
    bool destroyed = false;
    Node loose("Loose");
    // The owner is in no tree, so the task is refused with a warning before any of its body runs.
    start_task(&loose, guarded_wait(&destroyed, &steps, 1.0));
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    EXPECT_FALSE(destroyed) << "never started, so its body never ran";
    // Eight frames are two seconds, twice the wait, so a task started by mistake would have left a
    // step.
    frames(8);
    EXPECT_TRUE(steps.empty());
    set_log_console(true);
}

Task finishes_at_once(std::vector<std::string>* steps) {
    steps->push_back("done");
    // co_return alone makes this function a coroutine, even with nothing to wait for.
    co_return;
}

TEST_F(TaskTest, TaskWithoutWaitsFinishesInStart) {
    start_task(owner, finishes_at_once(&steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"done"}));
}

}  // namespace
