/*
 * Takes node trees through their JSON form and back. One direction captures a live tree as a
 * Variant, which is dumped to a file; the other loads a path through the cache, parses it and
 * builds a new tree with the registry's classes. Scenes may include other scenes by path and
 * connect signals to methods by name, and both are tested on small files written for the purpose.
 * Malformed input must end in a null result and a logged reason, never in a partial tree.
 */
#include <gtest/gtest.h>

#include "scene_test_support.hpp"

namespace velmora::engine::testing {
namespace {

class SceneFileTest : public SceneFixture {
protected:
    // The base set-up has to be called by hand, since an override replaces it. The root is
    // switched before a test body runs, because the bodies write their scenes first and then load
    // them by the same relative paths.
    void SetUp() override {
        SceneFixture::SetUp();
        use_temp_root();
    }
    // The caller owns the tree that comes back; null means that the scene was refused. Paths are
    // passed without the extension, while the files are written with ".json".
    std::unique_ptr<Node> load(const std::string& path) { return SceneFile::build_path(path, cache); }
};

TEST_F(SceneFileTest, ATreeWrittenAndReadBackKeepsClassesFieldsGroupsAndMeta) {
    auto root = std::make_unique<TestMarker>();
    root->set_name("Gobelin");
    root->set_speed(120);
    root->label = "Gobelin des marais";
    root->tint = Color(0.5, 0.25, 1.0, 0.5);
    root->add_to_group("enemies");
    root->set_meta("family", "gobelins");
    // The leading underscore is what marks the key as private; "family" above has none and is
    // written.
    root->set_meta("_engine_only", 1);  // engine-private: never written
    auto* sprite = root->add_child(std::make_unique<SpriteNode>("Corps"));
    sprite->set_texture("Art/gobelin.png");
    sprite->set_region(Rect{0, 32, 32, 32});
    sprite->set_offset({0, -16});
    sprite->set_z_index(2);
    auto* inner = sprite->add_child(std::make_unique<WorldNode>("Tete"));
    inner->set_position({3, -20});
    inner->set_rotation(0.5);

    std::string error;
    // The result tests false on failure, with the reason in error. The root itself is only read
    // and stays usable for the comparisons below.
    auto captured = SceneFile::capture(*root, registry, error, cache);
    ASSERT_TRUE(captured) << error;
    // Only what differs from a fresh node is written.
    EXPECT_EQ((*captured)["root"]["fields"], (Variant{{"speed", 120.0},
                                                      {"label", "Gobelin des marais"},
                                                      {"tint", {{"r", 0.5}, {"g", 0.25}, {"b", 1.0}, {"a", 0.5}}}}));
    // The capture itself must lack the key, so this is checked before anything goes through a
    // file.
    EXPECT_FALSE((*captured)["root"]["meta"].contains("_engine_only"));
    write("Scenes/units/gobelin.json", dump_json(*captured, 2));

    auto copy = load("Scenes/units/gobelin");
    ASSERT_TRUE(copy);
    // The cast proves that the class name survived: a node rebuilt as a mere base class would give
    // null here.
    auto* marker = dynamic_cast<TestMarker*>(copy.get());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->name(), "Gobelin");
    EXPECT_DOUBLE_EQ(marker->speed(), 120);
    EXPECT_EQ(marker->tint, root->tint);
    EXPECT_TRUE(marker->is_in_group("enemies"));
    EXPECT_EQ(marker->get_meta("family"), Variant("gobelins"));
    // A tree built from a file remembers where it came from, in the form without extension.
    EXPECT_EQ(SceneFile::scene_path_of(*marker), "Scenes/units/gobelin");
    auto* body = marker->find_as<SpriteNode>("Corps");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->texture(), "Art/gobelin.png");
    EXPECT_EQ(body->region(), (Rect{0, 32, 32, 32}));
    EXPECT_EQ(body->z_index(), 2);
    // Names joined by a slash walk down from the node that is asked, so this also proves that the
    // nesting was kept.
    auto* head = marker->find_as<WorldNode>("Corps/Tete");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->position(), (Vec2{3, -20}));

    // Capturing the copy gives the same file again.
    auto again = SceneFile::capture(*copy, registry, error, cache);
    // Equality of the two captures covers fields not checked one by one above: a value lost or
    // altered while loading would show up as a difference here.
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, *captured);
    // And the parsed file writes itself back unchanged.
    EXPECT_EQ(cache.load<SceneFile>("Scenes/units/gobelin")->to_variant(), *captured);
}

TEST_F(SceneFileTest, ChildScenesAreBuiltWithOverridesAndWrittenBackByPath) {
    // The included scene has two nodes, a sprite with its own depth of -1 and one child. Both
    // values matter below, where one use overrides the depth and the other keeps it.
    write("Scenes/units/ombre.json", R"({"root": {"class": "SpriteNode", "name": "Ombre",
        "fields": {"texture": "Art/ombre.png", "z_index": -1},
        "children": [{"class": "WorldNode", "name": "Pied"}]}})");
    write("Scenes/units/loup.json", R"({"root": {"class": "TestMarker", "name": "Loup",
        "children": [{"scene": "Scenes/units/ombre", "name": "OmbreLoup", "fields": {"z_index": -3},
                      "children": [{"class": "WorldNode", "name": "Extra"}]},
                     {"scene": "data://Scenes/units/ombre.json"}]}})");
    auto wolf = load("Scenes/units/loup");
    ASSERT_TRUE(wolf);
    auto* shadow = wolf->find_as<SpriteNode>("OmbreLoup");
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->texture(), "Art/ombre.png");
    // The entry's z_index replaces the -1 of the included scene, while the texture, which the
    // entry does not mention, comes through from there.
    EXPECT_EQ(shadow->z_index(), -3);
    EXPECT_TRUE(wolf->find("OmbreLoup/Pied"));
    EXPECT_TRUE(wolf->find("OmbreLoup/Extra"));
    // The override belongs to one use only: the second instance still has the depth written in its
    // own file.
    EXPECT_EQ(wolf->find_as<SpriteNode>("Ombre")->z_index(), -1);
    // Included nodes count as well: the wolf, then OmbreLoup with Pied and Extra, then Ombre with
    // its own Pied, which makes 1 + 3 + 2.
    EXPECT_EQ(cache.load<SceneFile>("Scenes/units/loup")->node_count(), 6u);

    // Loading in the background reads the child scenes on the worker too.
    cache.clear();
    cache.request_background<SceneFile>("Scenes/units/loup");
    // The wait has to come before the lookup below; without it the worker might not have finished
    // and the entry could still be absent.
    cache.wait_background();
    auto background = cache.cached<SceneFile>("Scenes/units/loup");
    ASSERT_TRUE(background);
    // The tree can only be complete if the included scene was resolved as well.
    EXPECT_TRUE(background->build_tree());

    std::string error;
    auto captured = SceneFile::capture(*wolf, registry, error, cache);
    ASSERT_TRUE(captured) << error;
    // A reference into captured, which therefore has to stay alive and unchanged while first is
    // used.
    const Variant& first = (*captured)["root"]["children"][0];
    // The use is written as a reference to its scene with the name and the one field that differs.
    // The texture equals the one in the included file and is not repeated.
    EXPECT_EQ(first, (Variant{{"scene", "Scenes/units/ombre"}, {"name", "OmbreLoup"}, {"fields", {{"z_index", -3}}}}));
}

TEST_F(SceneFileTest, ConnectionsByNameReachTheTargetMethod) {
    write("Scenes/fx/piege.json", R"({"root": {"class": "TestMarker", "name": "Piege",
        "children": [{"class": "TestMarker", "name": "Declencheur"}]},
        "connections": [{"from": "Declencheur", "signal": "hit", "to": ".", "method": "on_hit"},
                        {"from": ".", "signal": "hit", "to": "Declencheur", "method": "count"}]})");
    // Count's arity (0) differs from hit's (2): refused as a whole.
    auto refused = load("Scenes/fx/piege");
    // The first connection is valid by itself, but one bad entry is enough to refuse the scene: no
    // tree comes back with half of its connections.
    EXPECT_FALSE(refused);

    // The same scene without the mismatched entry. In a connection "." stands for the scene's
    // root, other paths start from it.
    write("Scenes/fx/piege2.json", R"({"root": {"class": "TestMarker", "name": "Piege",
        "children": [{"class": "TestMarker", "name": "Declencheur"}]},
        "connections": [{"from": "Declencheur", "signal": "hit", "to": ".", "method": "on_hit"}]})");
    auto trap = load("Scenes/fx/piege2");
    ASSERT_TRUE(trap);
    auto* root = dynamic_cast<TestMarker*>(trap.get());
    auto* trigger = trap->find_as<TestMarker>("Declencheur");
    // The handler sits on the root while the signal is emitted by the child, so hits and last_args
    // on the root show that the call crossed over with both arguments.
    trigger->hit.emit(12, "feu");
    EXPECT_EQ(root->hits, 1);
    EXPECT_EQ(root->last_args, (std::vector<Variant>{12, "feu"}));
    // The connection is bound to its target: freeing it silences the handler.
    auto kept = trap->remove_child(trigger);
    // remove_child handed the trigger over to kept, so this destroys the root alone and leaves an
    // emitter whose receiver is gone. The emit that follows has no expectation: it passes by not
    // calling into the freed root.
    trap.reset();
    static_cast<TestMarker*>(kept.get())->hit.emit(1, "x");
}

TEST_F(SceneFileTest, MalformedScenesGiveALoggedErrorAndNoNode) {
    // Each of the two files is well formed by itself; only following the includes from a to b and
    // back to a reveals the loop.
    write("Scenes/bad/cycle_a.json",
          R"({"root": {"class": "WorldNode", "children": [{"scene": "Scenes/bad/cycle_b"}]}})");
    write("Scenes/bad/cycle_b.json",
          R"({"root": {"class": "WorldNode", "children": [{"scene": "Scenes/bad/cycle_a"}]}})");
    write("Scenes/bad/self.json", R"({"root": {"class": "WorldNode", "children": [{"scene": "Scenes/bad/self"}]}})");
    // 400 children of 400 nodes each: far more than a scene may build.
    {
        Variant many = Variant::array();
        // 399 children and their parent make 400 nodes in this scene.
        for (int i = 0; i < 399; ++i) many.push_back({{"class", "Node"}});
        write("Scenes/bad/wide.json", dump_json({{"root", {{"class", "Node"}, {"children", many}}}}));
        Variant wides = Variant::array();
        // Including that scene 400 times gives 400 x 400 + 1 = 160001 nodes, over the limit of
        // 100000 named in the expected message, although both files stay small.
        for (int i = 0; i < 400; ++i) wides.push_back({{"scene", "Scenes/bad/wide"}});
        write("Scenes/bad/bomb.json", dump_json({{"root", {{"class", "Node"}, {"children", wides}}}}));
    }
    {
        Variant node = {{"class", "Node"}};
        // Each pass wraps the node built so far in a new parent, so 70 passes give a chain of 71
        // nodes. The right-hand side is complete before node is overwritten.
        for (int i = 0; i < 70; ++i) node = Variant{{"class", "Node"}, {"children", Variant::array({node})}};
        write("Scenes/bad/deep.json", dump_json({{"root", node}}));
    }
    struct Case {
        const char* name;
        const char* text;  // nullptr: the file is already written
        // A part of the expected message. It has to be specific enough to tell the intended
        // refusal from another one, since the check is a plain substring search.
        const char* reason;
    };
    const Case cases[] = {
        {"not_json", "{\"root\": ", "JSON illisible"},
        {"not_object", "[1, 2]", "doit contenir un objet"},
        {"no_root", R"({"version": 1})", "« root » manquant"},
        {"future", R"({"version": 7, "root": {"class": "Node"}})", "version de format"},
        {"unknown_key", R"({"root": {"class": "Node", "colour": 1}})", "clé inconnue « colour »"},
        {"unknown_class", R"({"root": {"class": "Dragon"}})", "classe inconnue « Dragon »"},
        {"no_class", R"({"root": {"name": "Vide"}})", "soit « class », soit « scene »"},
        {"both", R"({"root": {"class": "Node", "scene": "Scenes/x"}})", "soit « class », soit « scene »"},
        {"unknown_field", R"({"root": {"class": "TestMarker", "fields": {"vitesse": 3}}})",
         "champ inconnu « vitesse »"},
        {"wrong_type", R"({"root": {"class": "TestMarker", "fields": {"speed": "rapide"}}})", "nombre attendu"},
        {"deep_wrong_type", R"({"root": {"class": "Node", "children": [{"class": "SpriteNode", "name": "S",
            "fields": {"texture": 3}}]}})",
         "S : champ « texture »"},
        {"refused", R"({"root": {"class": "TestMarker", "fields": {"speed": -1}}})", "valeur refusée"},
        {"bad_name", R"({"root": {"class": "Node", "name": "a/b"}})", "nom de nœud invalide"},
        {"bad_groups", R"({"root": {"class": "Node", "groups": "enemies"}})", "« groups »"},
        {"missing_child", R"({"root": {"class": "Node", "children": [{"scene": "Scenes/nulle_part"}]}})",
         "scène enfant Scenes/nulle_part"},
        {"escaping_child", R"({"root": {"class": "Node", "children": [{"scene": "../../etc/passwd"}]}})",
         "chemin de scène refusé"},
        {"cycle_a", nullptr, "inclusion cyclique de scènes"},
        {"self", nullptr, "inclusion cyclique de scènes : Scenes/bad/self -> Scenes/bad/self"},
        {"bomb", nullptr, "plus de 100000 nœuds"},
        {"deep", nullptr, "arbre de nœuds trop profond"},
        {"bad_connection", R"({"root": {"class": "Node"}, "connections": [{"from": ".", "signal": "ready"}]})",
         "connexion 0"},
        {"absolute_connection", R"({"root": {"class": "Node"}, "connections": [{"from": "/root", "signal": "ready",
            "to": ".", "method": "delete_later"}]})",
         "chemins relatifs"},
        {"unknown_signal", R"({"root": {"class": "Node"}, "connections": [{"from": ".", "signal": "boom",
            "to": ".", "method": "delete_later"}]})",
         "signal inconnu « boom »"},
        {"unknown_method", R"({"root": {"class": "Node"}, "connections": [{"from": ".", "signal": "ready",
            "to": ".", "method": "explode"}]})",
         "méthode inconnue « explode »"},
        {"missing_node", R"({"root": {"class": "Node"}, "connections": [{"from": "Absent", "signal": "ready",
            "to": ".", "method": "delete_later"}]})",
         "nœud « Absent » introuvable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("Scenes/bad/") + c.name;
        // The cases with a null text load the files prepared above under the same name.
        if (c.text) write(path + ".json", c.text);
        // A new capture for each case, so an error logged by an earlier one can satisfy neither
        // the count nor the search.
        LogCapture log;
        EXPECT_FALSE(load(path));
        EXPECT_GE(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(c.reason)) << log.text();
    }
}

}  // namespace
}  // namespace velmora::engine::testing
