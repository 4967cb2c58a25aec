/*
 * Exercises the node registry through names alone: a class name yields a node, and field, signal
 * and method names reach into it with Variant values. The tests work on the registry member
 * inherited from SceneFixture. Writes go through set_field, which answers true or false and leaves
 * its reason in an error string; the tests then look at the typed node as well, so that both the
 * lookup and the conversion are covered. The last test adds entries of its own before it creates
 * nodes from them.
 */
#include <gtest/gtest.h>

#include "engine/scene/view_camera.hpp"
#include "scene_test_support.hpp"

namespace velmora::engine::testing {
namespace {

class ClassRegistryTest : public SceneFixture {};

// Not registered itself: reaches the table of its nearest registered ancestor.
class EliteMarker : public TestMarker {};

TEST_F(ClassRegistryTest, SetsAndReadsFieldsByNameThroughTheClassChain) {
    std::string error;
    auto node = registry.create("TestMarker", error);
    ASSERT_TRUE(node) << error;
    EXPECT_EQ(node->name(), "TestMarker");
    EXPECT_TRUE(registry.set_field(*node, "speed", 120, error)) << error;
    EXPECT_TRUE(registry.set_field(*node, "position", Variant{{"x", 4}, {"y", -2}}, error)) << error;
    EXPECT_TRUE(registry.set_field(*node, "z_index", 3.0, error)) << error;  // a whole real is an integer
    EXPECT_TRUE(registry.set_field(*node, "tint", "#ff000080", error)) << error;
    auto* marker = dynamic_cast<TestMarker*>(node.get());
    EXPECT_DOUBLE_EQ(marker->speed(), 120.0);
    EXPECT_EQ(marker->position(), (Vec2{4, -2}));
    EXPECT_EQ(marker->z_index(), 3);
    // The last two hex digits are the alpha: 0x80 is 128, hence 128 / 255, about 0.502.
    EXPECT_NEAR(marker->tint.a, 128 / 255.0, 1e-9);
    EXPECT_EQ(registry.get_field(*node, "speed"), Variant(120.0));
    EXPECT_EQ(registry.get_field(*node, "position"), (Variant{{"x", 4.0}, {"y", -2.0}}));
    // Reading an unknown name gives a null Variant, whereas writing one is refused with a reason,
    // as the "vitesse" case below shows.
    EXPECT_TRUE(registry.get_field(*node, "nothing").is_null());

    EliteMarker elite;
    EXPECT_EQ(registry.class_of(elite), registry.find("TestMarker"));
    EXPECT_TRUE(registry.set_field(elite, "speed", 80, error)) << error;
    EXPECT_DOUBLE_EQ(elite.speed(), 80.0);
    EXPECT_TRUE(registry.find("TestMarker")->is_a("VisualNode"));
}

TEST_F(ClassRegistryTest, RefusesBadValuesWithAReasonAndLeavesTheNodeAsItWas) {
    struct Case {
        const char* field;
        Variant value;
        const char* reason;
    };
    const Case cases[] = {
        {"speed", "vite", "nombre attendu"},
        {"speed", -5, "valeur refusée"},
        {"speed", nullptr, "nombre attendu"},
        {"vitesse", 1, "champ inconnu « vitesse »"},
        {"position", Variant::array({1}), "point {x, y} attendu"},
        {"position", Variant{{"x", 1}}, "point {x, y} attendu"},
        {"label", 5, "texte attendu"},
        {"tint", "#zzzzzz", "couleur attendue"},
        {"z_index", 3.5, "entier attendu"},
        {"z_index", 1e12, "entier hors limites"},
        {"visible", 1, "booléen attendu"},
        {"region", Variant::array({0, 0, -1, 4}), "rectangle"},
    };
    // Both nodes are built anew for each case, so the checks after the call compare against
    // untouched defaults (speed 200, empty label, z 0) and one case cannot hide what another
    // changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TestMarker marker;
        SpriteNode sprite;
        // "region" is tried on the sprite, the other names on the marker. The cast is needed
        // because ?: does not look for a shared base class by itself; once one side is a Node&,
        // the other converts to it.
        Node& target = std::string(c.field) == "region" ? static_cast<Node&>(sprite) : marker;
        std::string error;
        EXPECT_FALSE(registry.set_field(target, c.field, c.value, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_DOUBLE_EQ(marker.speed(), 200.0);
        EXPECT_EQ(marker.label, "");
        EXPECT_EQ(marker.z_index(), 0);
        EXPECT_FALSE(sprite.region().has_value());
    }
    // A field whose setter explains its refusal.
    ViewCamera camera;
    std::string why;
    EXPECT_TRUE(registry.set_field(camera, "limits", Variant::array({0, -10, 640, 480}), why)) << why;
    // The array reads left, top, right, bottom: -10 is the top edge and 640 the right one.
    EXPECT_EQ(camera.limit_top(), -10);
    EXPECT_FALSE(registry.set_field(camera, "limits", Variant::array({0, 1}), why));
    EXPECT_NE(why.find("quatre entiers"), std::string::npos) << why;
    // The two-number array was refused as a whole, so the right limit from the accepted call still
    // stands.
    EXPECT_EQ(camera.limit_right(), 640);
    // A class's table refuses a node of another class.
    EXPECT_FALSE(registry.find("TestMarker")->set_field(camera, "speed", 1, why));

    std::string error;
    EXPECT_FALSE(registry.create("Inconnue", error));
    EXPECT_NE(error.find("classe inconnue"), std::string::npos);
}

TEST_F(ClassRegistryTest, SignalsByNameCarryTheirArgumentsAndDieWithTheirOwner) {
    TestMarker emitter;
    auto owner = std::make_unique<TestMarker>();
    const NodeClass* info = registry.class_of(emitter);
    const NodeClass::SignalEntry* hit = info->find_signal("hit");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->arity, 2);
    std::vector<Variant> seen;
    // The second argument ties the connection to the owner's lifetime. The handler writes to seen
    // by reference, so seen must outlive the connection.
    hit->connect(emitter, owner.get(), [&](const std::vector<Variant>& args) { seen = args; });
    emitter.hit.emit(7, "épée");
    EXPECT_EQ(seen, (std::vector<Variant>{7, "épée"}));
    seen.clear();
    // seen is emptied before the owner goes, so finding it still empty after the second emit
    // proves that the handler did not run.
    owner.reset();
    emitter.hit.emit(1, "x");
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(info->find_method("delete_later"));  // inherited from Node
    EXPECT_FALSE(info->find_signal("nope"));
}

// Two names over one type, told apart by a setting: each name makes its own kind, a node
// answers to its own name only, and fields reach it through that name's table.
TEST_F(ClassRegistryTest, ConfigurationsOfOneTypeAnswerToTheirOwnNames) {
    // The factory and the predicate have to agree: one writes kind into the label, the other
    // recognises a node by it. Both capture the pointer by value, which stays valid after the loop
    // because it points at a string literal; a reference to the loop variable would dangle by the
    // time create runs.
    for (const char* kind : {"Smith", "Banker"})
        registry
            .add_configuration<TestMarker>(
                kind, "WorldNode",
                [kind] {
                    auto marker = std::make_unique<TestMarker>();
                    marker->label = kind;
                    return marker;
                },
                [kind](const TestMarker& m) { return m.label == kind; })
            .field(
                "frames", [](const TestMarker& m) { return m.frames; },
                [](TestMarker& m, std::string v) { m.frames = v; });
    std::string error;
    auto smith = registry.create("Smith", error);
    auto banker = registry.create("Banker", error);
    ASSERT_TRUE(smith && banker) << error;
    EXPECT_EQ(smith->name(), "Smith");
    EXPECT_EQ(registry.class_of(*smith), registry.find("Smith"));
    EXPECT_EQ(registry.class_of(*banker), registry.find("Banker"));
    EXPECT_TRUE(registry.set_field(*banker, "frames", "walk", error)) << error;
    EXPECT_EQ(dynamic_cast<TestMarker&>(*banker).frames, "walk");
    // The banker is a TestMarker too, but its label is "Banker", so the predicate of "Smith" turns
    // it down.
    EXPECT_FALSE(registry.find("Smith")->is_instance(*banker));
    // The type's own registration still answers for its plain nodes.
    TestMarker plain;
    // An empty label satisfies neither predicate, which leaves the entry of the type itself.
    EXPECT_EQ(registry.class_of(plain), registry.find("TestMarker"));
}

}  // namespace
}  // namespace velmora::engine::testing
