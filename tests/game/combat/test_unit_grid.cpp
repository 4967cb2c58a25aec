// The per-frame grid of fighting units: nearest-foe and radius questions, what a frame
// files, and the pack index.
#include "combat_fixture.hpp"
#include "game/combat/unit_grid.hpp"

namespace velmora::test {
namespace {

using engine::Vec2;
using game::UnitGrid;

class UnitGridTest : public CombatTest {
protected:
    // The grid learns a unit's pack through this hook. A node whose pack_id is missing or not a
    // string yields an empty id, which stands for no pack.
    UnitGridTest() {
        UnitGrid::install_pack_of([](engine::Node* n) {
            const engine::Variant v = n->get_meta("pack_id");
            return v.is_string() ? v.get<std::string>() : std::string();
        });
    }
    // The hook is static and outlives the fixture, so it is emptied here to keep it from reaching
    // into later tests.
    ~UnitGridTest() override { UnitGrid::install_pack_of({}); }
    // Group, position and pack are all set before a test asks for the grid, because the grid files
    // units as they stand at that moment.
    TestUnit* unit(const std::string& name, const char* group, Vec2 at, const std::string& pack = "") {
        TestUnit* u = spawn(name);
        u->add_to_group(group);
        u->set_position(at);
        if (!pack.empty()) u->set_meta("pack_id", pack);
        return u;
    }
};

TEST_F(UnitGridTest, TheNearestUnitWithinTheLimitAcrossCellsTheFirstFiledWinningATie) {
    unit("Loin", "allies", {1000, 0});
    // This unit and Second both stand exactly 300 from the origin, in different directions, so
    // only the filing order can separate them.
    TestUnit* first = unit("Premier", "allies", {-300, 0});
    unit("Second", "allies", {0, 300});
    unit("Ennemi", "enemies", {10, 0});
    UnitGrid& grid = UnitGrid::of(tree);
    EXPECT_EQ(grid.unit_count(), 4u);
    struct Case {
        double limit;
        const char* expected;
    };
    // The limit is inclusive: 299 finds nobody and 300 finds the unit at exactly that distance. A
    // huge limit still returns the nearest one, not Loin at 1000.
    for (const Case& c : {Case{299.0, ""}, Case{300.0, "Premier"}, Case{1e9, "Premier"}}) {
        engine::Node* found = grid.nearest("allies", "", {0, 0}, c.limit);
        EXPECT_EQ(found ? found->name() : std::string(), c.expected) << c.limit;
    }
    // The filter rejects the winner of the tie, so the search must go on to the other unit at the
    // same distance.
    EXPECT_EQ(
        grid.nearest("allies", "", {0, 0}, 400.0, [&](const UnitGrid::Unit& u) { return u.node != first; })->name(),
        "Second");
}

TEST_F(UnitGridTest, AFrameFilesOnceAndUnitsFreedSinceAreSkipped) {
    TestUnit* a = unit("A", "enemies", {0, 0});
    UnitGrid& grid = UnitGrid::of(tree);
    unit("Tard", "enemies", {5, 0});  // comes within the frame: filed by the next one
    // A was filed and is then freed, while Tard came too late to be filed. The count of 0 covers
    // both cases at once.
    a->delete_later();
    int seen = 0;
    grid.for_each_within("enemies", "", {0, 0}, 50.0, [&](const UnitGrid::Unit&) { ++seen; });
    EXPECT_EQ(seen, 0);
    // Even a step of zero seconds begins a new frame, and the next request for the grid then files
    // the units again.
    tree.process_frame(0.0);
    EXPECT_EQ(UnitGrid::of(tree).nearest("enemies", "", {0, 0}, 50.0)->name(), "Tard");
}

TEST_F(UnitGridTest, PacksAreIndexedByTheirId) {
    TestUnit* a = unit("A", "enemies", {0, 0}, "spawn_1");
    // Placed 5000 away from its pack mate: membership goes by id alone, whatever the distance, and
    // members come back in filing order.
    TestUnit* b = unit("B", "enemies", {5000, 0}, "spawn_1");
    unit("C", "enemies", {0, 0}, "spawn_2");
    const auto members = UnitGrid::of(tree).pack_members("", "spawn_1");
    EXPECT_EQ(members, (std::vector<engine::Node*>{a, b}));
    EXPECT_TRUE(UnitGrid::of(tree).pack_members("", "").empty());
}

}  // namespace
}  // namespace velmora::test
