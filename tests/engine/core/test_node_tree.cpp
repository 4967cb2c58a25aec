// The node tree: lifecycle order, names and paths, groups, metadata, callbacks with their
// priorities and processing switch, delete_later and references, deferred calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"

using namespace velmora::engine;

namespace {

using Journal = std::vector<std::string>;

// Writes every lifecycle hook and callback it receives into a shared journal.
class Probe : public Node {
public:
    // The journal is borrowed, so it has to outlive each probe that may still write an exit line.
    // The parameter is moved into the base, which is why the hooks below read name() instead.
    Probe(std::string name, Journal* journal) : Node(std::move(name)), _journal(journal) {}
    std::function<void(Probe*)> on_update;
    // Runs inside the enter hook, after the enter line is written, so whatever it adds to the tree
    // shows up later in the journal than the node itself.
    std::function<void(Probe*)> on_enter;

protected:
    void on_enter_tree() override {
        _journal->push_back("enter " + name());
        if (on_enter) on_enter(this);
    }
    void on_ready() override { _journal->push_back("ready " + name()); }
    void on_exit_tree() override { _journal->push_back("exit " + name()); }
    void update(double) override {
        _journal->push_back("update " + name());
        // The node's own line is already written, so an exit caused by this callback lands after
        // "update X" and the journal shows cause before effect.
        if (on_update) on_update(this);
    }
    void fixed_update(double) override { _journal->push_back("fixed " + name()); }

private:
    Journal* _journal;
};

// gtest builds a new fixture for each test, so journal, clock and tree start fresh and nothing
// carries over between tests.
class NodeTreeTest : public ::testing::Test {
protected:
    Journal journal;  // declared first: the tree's teardown still writes exit lines
    // The tree is constructed from the clock, so the clock must stay declared above it; members
    // are destroyed in reverse, which also keeps it alive through the tree's teardown.
    ManualClock clock;
    NodeTree tree{clock};

    std::unique_ptr<Probe> probe(const std::string& name) { return std::make_unique<Probe>(name, &journal); }
    // Ownership goes to the parent and the raw pointer stays usable for as long as the node lives.
    // If the parent is already in the tree, enter and ready lines are written during this call.
    Probe* add_probe(Node* parent, const std::string& name) { return parent->add_child(probe(name)); }
    // The node enters the tree before its switch and priority are set, so its enter and ready
    // lines are already in the journal. Tests that compare update lines therefore clear the
    // journal first.
    Probe* updating(Node* parent, const std::string& name, int priority = 0) {
        Probe* p = add_probe(parent, name);
        p->set_update_enabled(true);
        p->set_update_priority(priority);
        return p;
    }
};

TEST_F(NodeTreeTest, EnterParentsFirstReadyChildrenFirstExitChildrenFirst) {
    // Builds A with children B and C, and D below B, entirely outside the tree, so that the single
    // add further down drives all the hooks at once.
    auto a = probe("A");
    Probe* b = add_probe(a.get(), "B");
    add_probe(b, "D");
    add_probe(a.get(), "C");
    EXPECT_TRUE(journal.empty()) << "nothing runs outside the tree";

    Probe* pa = tree.root()->add_child(std::move(a));
    // Enter goes top down (A, B, D, C) and ready goes bottom up (D, B, C, A), so a node's ready
    // hook can count on its children being ready.
    EXPECT_EQ(journal,
              (Journal{"enter A", "enter B", "enter D", "enter C", "ready D", "ready B", "ready C", "ready A"}));
    // Four probes plus the root.
    EXPECT_EQ(tree.node_count(), 5);

    journal.clear();
    auto owned = tree.root()->remove_child(pa);
    ASSERT_EQ(owned.get(), pa);
    // Exit is the exact reverse of the enter order A, B, D, C: the last node in is the first one
    // out.
    EXPECT_EQ(journal, (Journal{"exit C", "exit D", "exit B", "exit A"}));
    EXPECT_FALSE(pa->is_inside_tree());
    // The branch is still owned by `owned`, so `b` points to a live node; leaving the tree clears
    // the link for descendants too, not just for the removed node.
    EXPECT_EQ(b->tree(), nullptr);
    EXPECT_EQ(tree.node_count(), 1);

    // Ready happens once in a node's life; entering again only enters.
    journal.clear();
    tree.root()->add_child(std::move(owned));
    EXPECT_EQ(journal, (Journal{"enter A", "enter B", "enter D", "enter C"}));
}

TEST_F(NodeTreeTest, ChildAddedDuringEnterIsReadiedWithItsParent) {
    auto a = probe("A");
    // Late is added while A is still inside its own enter hook. It must enter there and be readied
    // once, before A, rather than being missed or readied twice.
    a->on_enter = [this](Probe* self) { add_probe(self, "Late"); };
    tree.root()->add_child(std::move(a));
    EXPECT_EQ(journal, (Journal{"enter A", "enter Late", "ready Late", "ready A"}));
}

TEST_F(NodeTreeTest, SignalsFollowTheHooks) {
    auto a = probe("A");
    Journal seen;
    // Connected before the add, because entered and ready both fire during add_child and a later
    // connection would miss them.
    a->tree_entered.connect([&] { seen.push_back("entered"); });
    a->ready.connect([&] { seen.push_back("ready"); });
    a->tree_exiting.connect([&] { seen.push_back("exiting"); });
    a->tree_exited.connect([&] { seen.push_back("exited"); });
    Probe* pa = tree.root()->add_child(std::move(a));
    // Keeping the returned pointer holds the node alive, so exiting and exited are seen to come
    // from the removal and not from destruction.
    auto back = tree.root()->remove_child(pa);
    EXPECT_EQ(seen, (Journal{"entered", "ready", "exiting", "exited"}));
}

TEST_F(NodeTreeTest, EveryEnteringNodeIsAnnouncedAfterItsEnterHookBeforeItsChildren) {
    Node listener("Listener");
    tree.node_added.connect(&listener, [this](Node* node) { journal.push_back("added " + node->name()); });
    auto a = probe("A");
    add_probe(add_probe(a.get(), "B"), "C");
    Probe* pa = tree.root()->add_child(std::move(a));
    // Each announcement falls between a node's enter line and its first child's, so a node_added
    // handler sees a node whose children have not entered yet. All ready lines come after the last
    // announcement.
    EXPECT_EQ(journal, (Journal{"enter A", "added A", "enter B", "added B", "enter C", "added C", "ready C", "ready B",
                                "ready A"}));

    // A branch moved elsewhere enters again, and is announced again.
    journal.clear();
    // The inner removal is evaluated first, so all exit lines precede the new enter lines. No
    // ready lines follow, since these nodes were readied on their first entry.
    tree.root()->add_child(tree.root()->remove_child(pa));
    EXPECT_EQ(journal, (Journal{"exit C", "exit B", "exit A", "enter A", "added A", "enter B", "added B", "enter C",
                                "added C"}));
}

TEST_F(NodeTreeTest, ClashingNamesGetANumberAndPathsResolve) {
    Node* zones = tree.root()->add_child(std::make_unique<Node>("Zones"));
    Node* morbel = zones->add_child(std::make_unique<Node>("Zone_Morbel"));
    Node* t1 = zones->add_child(std::make_unique<Node>("Timer"));
    Node* t2 = zones->add_child(std::make_unique<Node>("Timer"));
    Node* t3 = zones->add_child(std::make_unique<Node>("Timer"));
    EXPECT_EQ(t1->name(), "Timer");
    // The first sibling keeps the bare name and numbering starts at 2, so three Timers become
    // Timer, Timer2 and Timer3.
    EXPECT_EQ(t2->name(), "Timer2");
    EXPECT_EQ(t3->name(), "Timer3");
    // A rename onto a taken name must not displace the holder: the renamed node ends up with some
    // other name and the lookup still finds the original one.
    t3->set_name("Zone_Morbel");
    EXPECT_NE(t3->name(), "Zone_Morbel");
    EXPECT_EQ(zones->find_child("Zone_Morbel"), morbel);
    // The slash separates path steps, so left in a name it would make the node unreachable by
    // path.
    Node* slash = zones->add_child(std::make_unique<Node>("a/b"));
    EXPECT_EQ(slash->name(), "a_b");

    EXPECT_EQ(morbel->path(), "/root/Zones/Zone_Morbel");
    struct Case {
        const Node* from;
        const char* path;
        const Node* expected;
    };
    // A leading slash starts from the root whatever the starting node; other paths are relative.
    // From Zone_Morbel, "../../Zones//Timer/" climbs to Zones, then to the root, goes down to
    // Zones, skips the empty step, reaches Timer and ignores the trailing slash. Climbing above
    // the root, a missing name and an empty path all give null.
    const Case cases[] = {
        {tree.root(), "/root/Zones/Zone_Morbel", morbel},
        {t1, "/root/Zones/Zone_Morbel", morbel},
        {tree.root(), "Zones/Zone_Morbel", morbel},
        {morbel, "..", zones},
        {morbel, "../Timer2", t2},
        {morbel, ".", morbel},
        {zones, "./Timer", t1},
        {morbel, "../../Zones//Timer/", t1},
        {tree.root(), "/root", tree.root()},
        {tree.root(), "/other/Zones", nullptr},
        {tree.root(), "Zones/Missing", nullptr},
        {tree.root(), "..", nullptr},
        {tree.root(), "", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(c.from->find(c.path), c.expected) << c.path;

    auto detached = zones->remove_child(morbel);
    // A path exists only inside a tree, so a detached node reports an empty one although it keeps
    // its name, and an absolute lookup from it has no root to start at.
    EXPECT_EQ(detached->path(), "");
    EXPECT_EQ(detached->find("/root/Zones"), nullptr);
}

// Whoever keeps the paths of live nodes trusts them while the version stands: every change
// of a path in the tree moves it, and the everyday comings and goings do not.
TEST_F(NodeTreeTest, PathVersionMovesExactlyWhenAPathInTheTreeMayHaveChanged) {
    Node* zones = tree.root()->add_child(std::make_unique<Node>("Zones"));
    Node* zone = zones->add_child(std::make_unique<Node>("Zone"));
    Node* avatar = zone->add_child(std::make_unique<Node>("Avatar"));
    Node* other = tree.root()->add_child(std::make_unique<Node>("Other"));
    auto outside = std::make_unique<Node>("Outside");
    struct Case {
        const char* what;
        std::function<void()> act;
        bool moves;
    };
    // The cases share one tree and run in order, each building on the last. The first adds a
    // second node under Zone, the reorder puts `avatar` last, and so the removal of child 0 frees
    // the newcomer. Reordering the cases could free `avatar` while a later rename still uses it.
    const Case cases[] = {
        {"a new node enters", [&] { zone->add_child(std::make_unique<Node>("Avatar")); }, false},
        {"a node is renamed to its own name", [&] { avatar->set_name("Avatar"); }, false},
        {"a node outside the tree is renamed", [&] { outside->set_name("Elsewhere"); }, false},
        {"siblings are reordered", [&] { zone->move_child(avatar, -1); }, false},
        {"a node leaves", [&] { (void)zone->remove_child(zone->child(0)); }, false},
        {"a node is freed",
         [&] {
             zone->add_child(std::make_unique<Node>("Effect"))->delete_later();
             // delete_later only queues the node, so a frame has to run inside the case for the
             // free itself to be covered.
             tree.process_frame(0.0);
         },
         false},
        {"a node is renamed", [&] { avatar->set_name("Renamed"); }, true},
        {"an ancestor is renamed", [&] { zones->set_name("Regions"); }, true},
        {"an ancestor moves", [&] { other->add_child(tree.root()->remove_child(zones)); }, true},
        {"a node made outside enters", [&] { other->add_child(std::move(outside)); }, false},
    };
    for (const auto& c : cases) {
        const uint64_t before = tree.path_version();
        c.act();
        // Only whether the version changed is compared, not by how much, so one act may move it
        // several times.
        EXPECT_EQ(tree.path_version() != before, c.moves) << c.what;
    }
    // A node taken out, renamed while out, then put back elsewhere: its new path is noticed.
    Node* leaf = other->find("Regions/Zone");
    // An ASSERT, since the next line dereferences it. Finding Zone here also shows that the rename
    // to Regions and the move under Other both took effect.
    ASSERT_NE(leaf, nullptr);
    auto taken = leaf->get_parent()->remove_child(leaf);
    taken->set_name("Moved");
    // Read after the removal and the rename, so a difference can come only from the add. Unlike a
    // node entering for the first time, one that returns under another path must move the version.
    const uint64_t before = tree.path_version();
    tree.root()->add_child(std::move(taken));
    EXPECT_NE(tree.path_version(), before);
    EXPECT_NE(tree.root()->find("Moved"), nullptr);
}

TEST_F(NodeTreeTest, FindAsChecksTheType) {
    add_probe(tree.root(), "P");
    tree.root()->add_child(std::make_unique<Node>("N"));
    EXPECT_NE(tree.root()->find_as<Probe>("P"), nullptr);
    // N exists, but it is a plain Node, so a type mismatch gives null just as a missing name does.
    EXPECT_EQ(tree.root()->find_as<Probe>("N"), nullptr);
}

TEST_F(NodeTreeTest, ManySameNamedSiblingsStayUniqueAndFindable) {
    Node* parent = tree.root()->add_child(std::make_unique<Node>("Monsters"));
    for (int i = 0; i < 2000; ++i) parent->add_child(std::make_unique<Node>("Monster"));
    EXPECT_EQ(parent->child(0)->name(), "Monster");
    // With the bare name counting as the first, the node at index i is numbered i + 1: index 1999
    // is Monster2000 and index 1499 is Monster1500.
    EXPECT_EQ(parent->child(1999)->name(), "Monster2000");
    EXPECT_EQ(parent->find("Monster1500"), parent->child(1499));
    auto gone = parent->remove_child(parent->child(10));
    EXPECT_EQ(parent->find(gone->name()), nullptr);
    // Removing index 10 shifts the later siblings down by one, and their stored indices must
    // follow or index_in_parent would still say 11 here.
    EXPECT_EQ(parent->child(10)->index_in_parent(), 10);
}

TEST_F(NodeTreeTest, MoveChildReorders) {
    Node* a = add_probe(tree.root(), "A");
    Node* b = add_probe(tree.root(), "B");
    Node* c = add_probe(tree.root(), "C");
    tree.root()->move_child(c, 0);
    EXPECT_EQ(tree.root()->child(0), c);
    EXPECT_EQ(tree.root()->child(1), a);
    EXPECT_EQ(tree.root()->child(2), b);
    // An index of -1 means the last place, for moving and for reading alike. The order goes from
    // A, B, C to C, A, B and back again; an index past the end reads as null.
    tree.root()->move_child(c, -1);
    EXPECT_EQ(tree.root()->child(-1), c);
    EXPECT_EQ(c->index_in_parent(), 2);
    EXPECT_EQ(tree.root()->child(7), nullptr);
}

TEST_F(NodeTreeTest, RefusesToAddANodeBelowItself) {
    LogCapture log;
    // The error below is expected, so it is counted through the capture and kept off the console.
    // The setting outlives this test and has to be switched back on at the end.
    set_log_console(false);
    auto top = std::make_unique<Node>("Top");
    Node* inner = top->add_child(std::make_unique<Node>("Inner"));
    // Taken before the move, because `top` is null afterwards and this pointer is then the one way
    // left to free the subtree.
    Node* raw_top = top.get();
    // The failed add gives up its pointer instead of freeing the subtree that holds `inner`.
    inner->add_child(std::move(top));
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_EQ(inner->child_count(), 0);
    EXPECT_EQ(inner->get_parent(), raw_top);
    // The refused add left the subtree without an owner, so the test frees it by hand; Inner goes
    // with it.
    delete raw_top;
    set_log_console(true);
}

TEST_F(NodeTreeTest, GroupsAreReportedInTreeOrder) {
    Node* a = add_probe(tree.root(), "A");
    Node* b = add_probe(tree.root(), "B");
    Node* a1 = add_probe(a, "A1");
    // Joined in the order B, A1, A on purpose, so that a result of A, A1, B can only come from
    // tree order and not from joining order.
    b->add_to_group("enemies");
    a1->add_to_group("enemies");
    a->add_to_group("enemies");
    EXPECT_EQ(tree.nodes_in_group("enemies"), (std::vector<Node*>{a, a1, b}));
    EXPECT_EQ(tree.first_in_group("enemies"), a);

    tree.root()->move_child(b, 0);
    // Moving a sibling changes the group's order without any group call, so an order remembered
    // from before the move would be wrong here.
    EXPECT_EQ(tree.nodes_in_group("enemies"), (std::vector<Node*>{b, a, a1}));

    std::vector<std::string> called;
    tree.call_group("enemies", [&](Node* n) { called.push_back(n->name()); });
    EXPECT_EQ(called, (std::vector<std::string>{"B", "A", "A1"}));

    a->remove_from_group("enemies");
    EXPECT_FALSE(a->is_in_group("enemies"));
    // A has left the group but its child A1 has not: membership belongs to the single node, not to
    // its branch.
    EXPECT_EQ(tree.group_size("enemies"), 2);

    // Leaving the tree leaves the registry; the node keeps its groups for when it returns.
    auto out = tree.root()->remove_child(a);
    EXPECT_EQ(tree.nodes_in_group("enemies"), (std::vector<Node*>{b}));
    EXPECT_TRUE(a1->is_in_group("enemies"));
    tree.root()->add_child(std::move(out));
    // A returns after B and brings A1 back into the registry; A itself stays out, because it left
    // the group before the detour.
    EXPECT_EQ(tree.nodes_in_group("enemies"), (std::vector<Node*>{b, a1}));
    EXPECT_EQ(tree.first_in_group("nobody"), nullptr);
}

TEST_F(NodeTreeTest, CallGroupSkipsMembersGoneDuringThePass) {
    Node* a = add_probe(tree.root(), "A");
    Node* b = add_probe(tree.root(), "B");
    Node* c = add_probe(tree.root(), "C");
    for (Node* n : {a, b, c}) n->add_to_group("g");
    std::vector<std::string> called;
    tree.call_group("g", [&](Node* n) {
        called.push_back(n->name());
        if (n == a) {
            // The returned owner is discarded, so B is destroyed by the end of this statement, in
            // the middle of the pass. The pass must notice that before it reaches B's pointer.
            tree.root()->remove_child(b);  // freed at once
            c->delete_later();
        }
    });
    EXPECT_EQ(called, (std::vector<std::string>{"A"}));
    // No frame has run, so C is still allocated and in the tree; being queued is enough to hide it
    // from group queries.
    EXPECT_TRUE(tree.nodes_in_group("g") == std::vector<Node*>{a}) << "queued nodes are no longer members to callers";
}

TEST_F(NodeTreeTest, Metadata) {
    Node* n = tree.root()->add_child(std::make_unique<Node>("N"));
    EXPECT_FALSE(n->has_meta("hero_slot"));
    // The second argument is the fallback for a missing key. Without one, a missing key reads as a
    // null value, as the last line of this test checks.
    EXPECT_EQ(n->get_meta("hero_slot", 7), 7);
    n->set_meta("hero_slot", 2);
    n->set_meta("zone_sleep_mode", true);
    EXPECT_EQ(n->get_meta("hero_slot"), 2);
    EXPECT_EQ(n->get_meta("zone_sleep_mode"), true);
    n->remove_meta("hero_slot");
    EXPECT_FALSE(n->has_meta("hero_slot"));
    EXPECT_TRUE(n->get_meta("hero_slot").is_null());
}

TEST_F(NodeTreeTest, UpdatesRunByPriorityThenTreeOrderAndOnlyWhenEnabled) {
    Node* branch = add_probe(tree.root(), "Branch");
    updating(branch, "Late", 5);
    updating(branch, "First", -1000);
    updating(tree.root(), "Plain");
    updating(branch, "Plain2");
    add_probe(tree.root(), "Idle");
    journal.clear();
    tree.process_frame(0.016);
    // Lower numbers run first: First at -1000, then the two at 0, then Late at 5. Plain2 beats
    // Plain although it was added later, because its branch stands earlier in the tree. Branch and
    // Idle never enabled updates, so they write nothing.
    EXPECT_EQ(journal, (Journal{"update First", "update Plain2", "update Plain", "update Late"}));

    journal.clear();
    // A frame has already run with the old order, so a priority changed between frames must make
    // the tree sort again.
    tree.root()->find("Branch/Late")->set_update_priority(-5000);
    tree.process_frame(0.016);
    EXPECT_EQ(journal.front(), "update Late");
}

TEST_F(NodeTreeTest, FixedUpdatesHaveTheirOwnSwitchAndPriority) {
    Probe* a = add_probe(tree.root(), "A");
    Probe* sleeper = add_probe(tree.root(), "Sleeper");
    a->set_fixed_update_enabled(true);
    sleeper->set_fixed_update_enabled(true);
    // Sleeper comes second in the tree, so only its fixed priority can put it ahead of A.
    sleeper->set_fixed_update_priority(-1000);
    journal.clear();
    tree.process_fixed(1.0 / 60);
    EXPECT_EQ(journal, (Journal{"fixed Sleeper", "fixed A"}));
    journal.clear();
    tree.process_frame(0.016);
    EXPECT_TRUE(journal.empty()) << "fixed-rate work is not per-frame work";
}

TEST_F(NodeTreeTest, ProcessingOffStopsTheWholeBranchUntilOn) {
    Probe* zone = updating(tree.root(), "Zone");
    Probe* monster = updating(zone, "Monster");
    monster->set_fixed_update_enabled(true);
    Probe* own_off = updating(zone, "OwnOff");
    own_off->set_processing(false);
    journal.clear();

    zone->set_processing(false);
    // can_process takes the ancestors into account, while processing() reports the node's own
    // switch, which the paused parent leaves untouched.
    EXPECT_FALSE(monster->can_process());
    EXPECT_TRUE(monster->processing());
    tree.process_frame(0.016);
    tree.process_fixed(0.016);
    EXPECT_TRUE(journal.empty());

    zone->set_processing(true);
    tree.process_frame(0.016);
    tree.process_fixed(0.016);
    // OwnOff is missing because its own switch is still off: turning the parent back on does not
    // overwrite what a child chose for itself.
    EXPECT_EQ(journal, (Journal{"update Zone", "update Monster", "fixed Monster"}));

    // A branch moved under a paused parent pauses with it.
    journal.clear();
    auto m = zone->remove_child(monster);
    Probe* paused = add_probe(tree.root(), "Paused");
    paused->set_processing(false);
    paused->add_child(std::move(m));
    EXPECT_FALSE(monster->can_process());
}

TEST_F(NodeTreeTest, NodeDeletingItselfAndASiblingDuringUpdate) {
    Probe* a = updating(tree.root(), "A");
    Probe* b = updating(tree.root(), "B");
    Probe* c = updating(tree.root(), "C");
    NodeRef<Probe> ra(a), rb(b), rc(c);
    a->on_update = [&](Probe* self) {
        // A is still running its own callback, held in one of its members, so freeing it here
        // would destroy the function being executed. That is why the free waits until the updates
        // are over.
        self->delete_later();
        rb->delete_later();
        EXPECT_FALSE(ra.valid());
        EXPECT_TRUE(ra.alive()) << "still allocated until the end of the frame";
        EXPECT_EQ(ra.get(), nullptr);
    };
    journal.clear();
    tree.process_frame(0.016);
    // A queued node gets no more callbacks; both are freed after the updates.
    EXPECT_EQ(journal, (Journal{"update A", "update C", "exit A", "exit B"}));
    EXPECT_FALSE(ra.alive());
    EXPECT_FALSE(rb.alive());
    EXPECT_TRUE(rc.valid());
    EXPECT_EQ(tree.root()->child_count(), 1);
    journal.clear();
    tree.process_frame(0.016);
    EXPECT_EQ(journal, (Journal{"update C"}));
}

TEST_F(NodeTreeTest, SiblingFreedAtOnceDuringUpdateIsNotCalled) {
    Probe* a = updating(tree.root(), "A");
    Probe* b = updating(tree.root(), "B");
    // Unlike delete_later, this destroys B on the spot while the update pass still has it ahead,
    // so the pass must not call through a pointer it gathered earlier.
    a->on_update = [&](Probe*) { tree.root()->remove_child(b).reset(); };
    journal.clear();
    tree.process_frame(0.016);
    EXPECT_EQ(journal, (Journal{"update A", "exit B"}));
}

TEST_F(NodeTreeTest, NodeAddedDuringUpdateStartsNextFrame) {
    Probe* a = updating(tree.root(), "A");
    a->on_update = [&](Probe* self) {
        // The count is still 0 during the first frame and 1 during the second, so New is added
        // once only.
        if (tree.frame_count() == 0) updating(tree.root(), "New")->set_update_priority(100);
        (void)self;
    };
    tree.process_frame(0.016);
    // The journal was not cleared and also holds enter and ready lines, so this counts the one
    // line that matters. At priority 100 New would sort after A, so a pass that picked up
    // additions would have called it.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "update New"), 0);
    journal.clear();
    tree.process_frame(0.016);
    EXPECT_EQ(journal, (Journal{"update A", "update New"}));
}

TEST_F(NodeTreeTest, DeleteLaterFreesSubtreeAtFrameEndAndRefsFollow) {
    Node* parent = add_probe(tree.root(), "Parent");
    Node* kid = add_probe(parent, "Kid");
    NodeRef<> rp(parent), rk(kid);
    NodeRef<> copy = rk;
    parent->delete_later();
    EXPECT_TRUE(parent->is_queued_for_deletion());
    EXPECT_FALSE(rp.valid());
    EXPECT_TRUE(rk.valid()) << "only the queued node itself reports invalid before the free";
    kid->delete_later();  // queued twice through its parent: freed once
    tree.process_frame(0.016);
    EXPECT_FALSE(rp.alive());
    EXPECT_FALSE(copy.alive());
    EXPECT_EQ(copy.get(), nullptr);
    // References to the same node stay equal after it is freed, although both now give null.
    EXPECT_TRUE(copy == rk);
    EXPECT_EQ(tree.node_count(), 1);

    LogCapture log;
    set_log_console(false);
    // The root cannot be queued: the request is refused with a warning and the node's flag stays
    // false.
    tree.root()->delete_later();
    EXPECT_FALSE(tree.root()->is_queued_for_deletion());
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    set_log_console(true);
}

TEST_F(NodeTreeTest, NodeQueuedFromAnExitHookIsFreedInTheSamePass) {
    Probe* a = add_probe(tree.root(), "A");
    Probe* b = add_probe(tree.root(), "B");
    NodeRef<> rb(b);
    // B is queued while the deletion pass is already freeing A, so the pass has to go on until the
    // queue is empty instead of working from a list taken at its start.
    a->tree_exiting.connect([&] { rb->delete_later(); });
    a->delete_later();
    tree.process_frame(0.016);
    EXPECT_FALSE(rb.alive());
}

TEST_F(NodeTreeTest, DeferredCallsRunFifoIncludingOnesQueuedDuringTheFlush) {
    std::vector<int> order;
    tree.call_deferred([&] {
        order.push_back(1);
        // Queued while the first call runs, yet it goes behind the one already waiting, which
        // gives 1, 2, 3 and not 1, 3, 2.
        tree.call_deferred([&] { order.push_back(3); });
    });
    tree.call_deferred([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    tree.process_frame(0.016);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(tree.deferred_pending(), 0u);
}

TEST_F(NodeTreeTest, DeferredLoopIsBoundedPerFrameWithOneWarning) {
    LogCapture log;
    set_log_console(false);
    int calls = 0;
    // Each call queues the next, so a flush that ran until the queue was empty would never return.
    std::function<void()> again = [&] {
        ++calls;
        tree.call_deferred(again);
    };
    tree.call_deferred(again);
    tree.process_frame(0.016);
    EXPECT_EQ(calls, NodeTree::MAX_DEFERRED_PER_FLUSH);
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    // The last call allowed by the cap still queued its successor, which is kept for the next
    // frame rather than dropped.
    EXPECT_EQ(tree.deferred_pending(), 1u);
    EXPECT_EQ(tree.frame_count(), 1u) << "the frame completed";
    set_log_console(true);
    // Stop the loop so the tree can be torn down.
    again = [&] { ++calls; };
    tree.process_frame(0.016);
    EXPECT_EQ(tree.deferred_pending(), 0u);
}

TEST_F(NodeTreeTest, QuitRequest) {
    EXPECT_FALSE(tree.quit_requested());
    // The request takes effect at once, without a frame being run: the tree just records the flag
    // and the code for whoever drives it to read.
    tree.request_quit(3);
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 3);
}

TEST_F(NodeTreeTest, TreeTeardownRunsExitHooks) {
    auto clock2 = std::make_unique<ManualClock>();
    Journal j;
    {
        // The inner scope destroys the tree before the journal is checked, while the clock and
        // journal outside it outlive the exit hooks that still write.
        NodeTree t(*clock2);
        auto a = std::make_unique<Probe>("A", &j);
        a->add_child(std::make_unique<Probe>("B", &j));
        t.root()->add_child(std::move(a));
    }
    EXPECT_EQ(j, (Journal{"enter A", "enter B", "ready B", "ready A", "exit B", "exit A"}));
}

}  // namespace
