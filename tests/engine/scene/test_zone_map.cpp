/*
 * Turns tile maps in the editor's JSON format into node trees and checks the result cell by cell.
 * A path goes through the cache to a parsed ZoneMap, which is shared, and build_tree makes an
 * independent tree from it: tile layers become TileLayer nodes, objects become nodes of registered
 * classes. The first two tests read prepared fixture maps, the others write small maps under a
 * temporary root. Helpers compress and encode cell data for those, and the malformed cases each
 * change one valid map and expect null with a logged reason.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <numbers>

#include "engine/scene/sprite_node.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/y_ordered_group.hpp"
#include "scene_test_support.hpp"

namespace velmora::engine::testing {
namespace {

class ZoneMapTest : public SceneFixture {};

// Compares corner by corner, so the same outline listed from another corner or in the other
// direction does not match. The size check comes first because the loop indexes both lists with
// the length of a.
bool polygon_near(const Polygon& a, const Polygon& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].is_near(b[i], 1e-9)) return false;
    return true;
}

TEST_F(ZoneMapTest, OrthogonalMapGivesTileLayersByNameAndObjectsAsRegisteredNodes) {
    // The root has to be chosen before the first load, since the paths below are relative to it.
    use_fixture_root();
    // Captured here so that a failed load can print its reason in the assertion message.
    LogCapture log;
    auto map = cache.load<ZoneMap>("Scenes/zone/zone_test");
    ASSERT_TRUE(map) << log.text();
    auto zone = map->build_tree();
    ASSERT_TRUE(zone);
    auto* root = dynamic_cast<TestZone*>(zone.get());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "zone_test");
    EXPECT_EQ(root->ambiance, "forêt");
    EXPECT_EQ(SceneFile::scene_path_of(*root), "Scenes/zone/zone_test");
    // Fatal on a wrong count, because the lines below index the children by position.
    ASSERT_EQ(root->child_count(), 3);
    EXPECT_EQ(root->child(0)->name(), "Ground");
    EXPECT_EQ(root->child(1)->name(), "Collision");
    EXPECT_EQ(root->child(2)->name(), "Objets");

    // Ground: read from the editor's number list, painted with the external tile set.
    auto* ground = root->find_as<TileLayer>("Ground");
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->cell_count(), 12u);
    EXPECT_EQ(ground->tile_id_at({0, 0}), 1);
    EXPECT_EQ(ground->tile_id_at({2, 0}), 2);
    EXPECT_EQ(ground->tile_id_at({1, 1}), 3);
    EXPECT_EQ(ground->tile_id_at({3, 2}), 4);
    // A cell with nothing painted reads as -1, not as an error.
    EXPECT_EQ(ground->tile_id_at({4, 0}), -1);
    EXPECT_EQ(ground->custom_data({0, 0}, "sol"), Variant("herbe"));
    EXPECT_EQ(ground->custom_data({0, 0}, "vitesse"), Variant(1.5));
    // Tile 2 carries no such property, and the answer is null rather than an empty text.
    EXPECT_TRUE(ground->custom_data({2, 0}, "sol").is_null());
    const TileCatalog& terrain = *ground->catalog();
    EXPECT_EQ(terrain.resource_path, "Scenes/zone/tiles/terrain");
    ASSERT_EQ(terrain.sources().size(), 1u);  // only the set this layer paints with
    EXPECT_EQ(terrain.tile(4)->texture, "Art/tiles/terrain.png");
    // Ids run along the rows of the picture: the fourth tile of a sheet two tiles wide is in
    // column 1, row 1, which at 32 pixels a tile starts at (32, 32).
    EXPECT_EQ(terrain.tile(4)->region, (Rect{32, 32, 32, 32}));
    // 40 / 32 is 1.25 and 70 / 32 is about 2.19; rounding down gives column 1, row 2.
    EXPECT_EQ(ground->cell_at_global({40, 70}), (Cell{1, 2}));
    // Tile 4's solid lower half, placed on cell (0, 2) whose centre is (16, 80).
    auto walls = ground->collision_polygons({0, 2});
    ASSERT_EQ(walls.size(), 1u);
    // Relative to the centre the shape runs from (-16, 0) to (16, 16); adding (16, 80) gives x
    // from 0 to 32 and y from 80 to 96.
    EXPECT_TRUE(polygon_near(walls[0], {{0, 80}, {32, 80}, {32, 96}, {0, 96}}));
    EXPECT_TRUE(ground->collision_polygons({0, 0}).empty());

    // Collision: zlib-compressed base64 with mirrored cells, hidden and half transparent.
    auto* collision = root->find_as<TileLayer>("Collision");
    ASSERT_TRUE(collision);
    EXPECT_EQ(collision->used_cells(), (std::vector<Cell>{{3, 0}, {1, 1}, {3, 2}}));
    // The first flag is the left-right mirror, as the polygon checked below confirms for this
    // cell.
    EXPECT_EQ(*collision->tile_at({3, 0}), (TileLayer::TileCell{5, true, false, false}));
    EXPECT_EQ(*collision->tile_at({3, 2}), (TileLayer::TileCell{5, false, false, true}));
    EXPECT_FALSE(collision->is_visible());
    EXPECT_DOUBLE_EQ(collision->modulate().a, 0.5);
    EXPECT_EQ(collision->get_meta("origine"), Variant("peinte"));
    EXPECT_EQ(collision->custom_data({1, 1}, "mur"), Variant(true));
    EXPECT_TRUE(collision->catalog()->resource_path.empty());  // an embedded set has no file
    // The triangle (0,0) (32,0) (0,32), mirrored left-right on cell (3, 0).
    auto mirrored = collision->collision_polygons({3, 0});
    ASSERT_EQ(mirrored.size(), 1u);
    // Mirroring turns x into 32 - x, giving (32, 0), (0, 0), (32, 32), and the cell starts at x =
    // 96. The points also come out in reverse order, because a mirror flips the winding and
    // reversing the list restores it.
    EXPECT_TRUE(polygon_near(mirrored[0], {{128, 32}, {96, 0}, {128, 0}}));
    // Origin, then size: the painted cells span columns 1 to 3 and rows 0 to 2.
    EXPECT_EQ(collision->used_rect(), (TileLayer::CellRect{{1, 0}, {3, 3}}));
    // One byte per cell, row by row from the rectangle's corner: the index is y * 3 + (x - 1), so
    // (3, 0) falls on 2, (1, 1) on 3 and (3, 2) on 8.
    EXPECT_EQ(collision->painted_mask(collision->used_rect()), (std::vector<uint8_t>{0, 0, 1, 1, 0, 0, 0, 0, 1}));

    // Objects: a "topdown" layer orders by y.
    auto* objects = dynamic_cast<YOrderedGroup*>(root->find("Objets"));
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->child_count(), 4);
    auto* guard = objects->find_as<TestMarker>("Gardien");
    ASSERT_TRUE(guard);
    EXPECT_EQ(guard->position(), (Vec2{40, 50}));
    // The node's rotation is in radians; this one is a quarter turn.
    EXPECT_NEAR(guard->rotation(), std::numbers::pi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(guard->speed(), 120);
    EXPECT_EQ(guard->label, "Gardien du pont");
    EXPECT_TRUE(guard->tint.is_near(Color(1, 0, 0, 128 / 255.0)));
    EXPECT_EQ(guard->frames, "Art/gardien.json");  // a file property becomes a packaged path
    auto* outline = objects->find_as<TestOutline>("Limite");
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->position(), (Vec2{10, 20}));
    EXPECT_EQ(outline->shape.kind, MapShape::Kind::Polygon);
    // The points are relative to the node's position, which is why the first is (0, 0) and not
    // (10, 20).
    EXPECT_EQ(outline->shape.points, (std::vector<Vec2>{{0, 0}, {100, 0}, {100, 60}}));
    auto* spawn = objects->find_as<WorldNode>("Apparition");
    ASSERT_TRUE(spawn);
    EXPECT_EQ(registry.class_of(*spawn)->name(), "WorldNode");
    // On this WorldNode the extra property is kept as meta. The "unknown_field" case further down
    // shows the opposite for a TestMarker, where a property that is no field is refused.
    EXPECT_EQ(spawn->get_meta("rayon"), Variant(3));
    auto* decor = dynamic_cast<SpriteNode*>(objects->child(3));
    ASSERT_TRUE(decor);
    EXPECT_EQ(decor->texture(), "Art/tiles/terrain.png");
    EXPECT_EQ(decor->region(), (Rect{32, 0, 32, 32}));
    EXPECT_TRUE(decor->flip_h());
    // The scale stretches the 32 pixel wide picture to 64; local_rect below does not include it.
    EXPECT_EQ(decor->scale(), (Vec2{2, 1}));
    // The rectangle ends at y = 0, so the node's position is the foot of the picture, the point
    // that a group ordered by y should compare.
    EXPECT_EQ(decor->local_rect(), (Rect{0, -32, 32, 32}));  // standing on its position

    // Introspection without building nodes.
    EXPECT_EQ(map->all_layers().size(), 3u);
    const ZoneMap::MapLayer* painted = map->find_layer("Collision");
    ASSERT_TRUE(painted);
    EXPECT_EQ(painted->kind, ZoneMap::LayerKind::Tiles);
    // Counts the painted cells only, the same three that used_cells lists on the built layer.
    EXPECT_EQ(painted->painted, 3u);
    EXPECT_EQ(map->find_layer("Objets")->objects.size(), 4u);
    // The map knows both sets, while the catalog of the ground layer above holds one.
    EXPECT_EQ(map->tile_sets().size(), 2u);
    EXPECT_EQ(ZoneMap::tile_layers_in(*root).size(), 2u);

    // Every instance is its own tree; the parsed map is shared.
    auto second = ZoneMap::build_path("Scenes/zone/zone_test", cache);
    ASSERT_TRUE(second);
    // Erasing in the second tree must not show in the first: cells are held per tree, even though
    // both come from the same parsed map.
    second->find_as<TileLayer>("Ground")->erase_cell({0, 0});
    EXPECT_EQ(ground->tile_id_at({0, 0}), 1);
    // Compares pointers, not contents: a second load has to return the very object parsed at the
    // start.
    EXPECT_EQ(cache.load<ZoneMap>("Scenes/zone/zone_test"), map);
}

TEST_F(ZoneMapTest, IsometricMapProjectsObjectsOntoTheCellsTheyWereDrawnOn) {
    use_fixture_root();
    LogCapture log;
    auto zone = ZoneMap::build_path("Scenes/zone/iso_test", cache);
    ASSERT_TRUE(zone) << log.text();
    // The layer sits inside a group, and the group becomes a node of its own, hence the two-part
    // path.
    auto* walls = zone->find_as<TileLayer>("Monde/Collision");
    ASSERT_TRUE(walls);
    EXPECT_TRUE(walls->geometry().is_isometric());
    EXPECT_EQ(walls->geometry().cell_size(), (Vec2{64, 32}));
    EXPECT_EQ(walls->used_cells(), (std::vector<Cell>{{0, 0}, {1, 1}, {2, 2}}));
    // The full diamond, relative to the cell's centre: what the collision merger looks for.
    const TileCatalog::Tile* diamond = walls->catalog()->tile(1);
    ASSERT_TRUE(diamond);
    // Both levels are checked to hold exactly one entry before they are indexed: the outer list
    // goes by physics layer, the inner one holds that layer's polygons.
    ASSERT_EQ(diamond->collision.size(), 1u);
    ASSERT_EQ(diamond->collision[0].size(), 1u);
    // Half of a 64 x 32 cell in each direction: 16 up and down, 32 to the sides, starting at the
    // top corner.
    EXPECT_TRUE(polygon_near(diamond->collision[0][0], {{0, -16}, {32, 0}, {0, 16}, {-32, 0}}));
    auto* centre = zone->find_as<WorldNode>("Points/Centre11");
    ASSERT_TRUE(centre);
    // With 64 x 32 diamonds whose first cell is centred on (0, 16), each step in x adds (32, 16)
    // and each step in y adds (-32, 16). Cell (1, 1) is therefore centred on (0, 48).
    EXPECT_TRUE(centre->position().is_near(walls->cell_centre({1, 1})));
    // The reverse check: the projected point has to fall back into the cell it was placed on.
    EXPECT_EQ(walls->cell_at(centre->position()), (Cell{1, 1}));
    EXPECT_FALSE(dynamic_cast<YOrderedGroup*>(zone->find("Points")));  // "index" order
}

std::string base64_of(const std::string& bytes) {
    // Base64 gives 4 characters for every 3 bytes begun, and EVP_EncodeBlock also writes a closing
    // zero byte, hence the + 1. For 16 bytes that is 4 * 6 + 1 = 25.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned length leaves out the closing zero, so this cuts it off; left in, it would
    // become part of the JSON text.
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string zlib_of(const std::string& raw) {
    // size has two roles: it goes into compress as the room available and comes out as the bytes
    // written. compressBound gives the worst case, so the buffer is large enough even for data
    // that does not shrink.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    out.resize(size);
    return out;
}

// A small valid orthogonal map whose parts the malformed cases replace.
Variant small_map() {
    // Layer 0 holds tiles and layer 1 objects, and the edits below rely on these positions. The
    // single set has two tiles and so covers ids 1 and 2, both of which are used. Every call
    // parses a new value, so callers may change theirs freely.
    return Variant::parse(R"({"orientation": "orthogonal", "width": 2, "height": 1, "tilewidth": 16, "tileheight": 16,
        "tilesets": [{"firstgid": 1, "name": "t", "tilewidth": 16, "tileheight": 16, "tilecount": 2, "columns": 2,
                      "image": "t.png", "imagewidth": 32, "imageheight": 16}],
        "layers": [{"type": "tilelayer", "name": "Sol", "width": 2, "height": 1, "data": [1, 2]},
                   {"type": "objectgroup", "name": "Objets", "objects": []}]})");
}

TEST_F(ZoneMapTest, InfiniteMapsReadTheirChunksAtTheirCells) {
    use_temp_root();
    Variant map = small_map();
    map["infinite"] = true;
    // Four cells of four bytes each, lowest byte first, so setting one byte is enough for a small
    // id. Byte 12 begins the cell at index 3, which is column 1, row 1 of the chunk: (-16 + 1, 4 +
    // 1) = (-15, 5). The two cells left at zero stay empty.
    std::string raw(4 * 4, '\0');
    // clang-format off
    raw[0] = 2;   // cell (-16, 4) holds tile 2
    raw[12] = 1;  // cell (-15, 5) holds tile 1
    // Replaces the whole layer, so the flat list of cells is gone and the chunk alone says where
    // its cells lie. Its origin has a negative x on purpose.
    map["layers"][0] = {{"type", "tilelayer"}, {"name", "Sol"},
                        {"chunks", Variant::array({Variant{{"x", -16}, {"y", 4}, {"width", 2}, {"height", 2},
                                                           {"encoding", "base64"}, {"compression", "zlib"},
                                                           {"data", base64_of(zlib_of(raw))}}})}};
    // clang-format on
    write("Scenes/zone/infinie.tmj", dump_json(map));
    auto zone = ZoneMap::build_path("Scenes/zone/infinie", cache);
    ASSERT_TRUE(zone);
    auto* ground = zone->find_as<TileLayer>("Sol");
    // Exactly two cells: the zeros in the chunk must not count as painted.
    EXPECT_EQ(ground->used_cells(), (std::vector<Cell>{{-16, 4}, {-15, 5}}));
    EXPECT_EQ(ground->tile_id_at({-16, 4}), 2);
}

TEST_F(ZoneMapTest, MalformedMapsGiveALoggedErrorAndNoNode) {
    use_temp_root();
    // The file really exists, so the refusal in the "xml_tileset" case cannot come from a missing
    // file, which "missing_tileset" covers.
    write("Scenes/zone/tiles/xml.tsx", "<tileset/>");
    // A compressed layer that unpacks to far more than its cells: must stop at the size.
    const std::string bomb = base64_of(zlib_of(std::string(16u * 1024u * 1024u, '\x01')));
    using Edit = std::function<void(Variant&)>;
    struct Case {
        const char* name;
        // Receives a fresh valid map and breaks one thing in it, so that the expected reason is
        // the first fault the reader meets.
        Edit edit;
        const char* reason;
    };
    // clang-format off
    const Case cases[] = {
        {"no_orientation", [](Variant& m) { m.erase("orientation"); }, "« orientation » manquant"},
        {"staggered", [](Variant& m) { m["orientation"] = "staggered"; }, "orientation non prise en charge"},
        {"no_width", [](Variant& m) { m.erase("width"); }, "« width » manquant"},
        {"text_width", [](Variant& m) { m["width"] = "2"; }, "« width » : entier attendu"},
        {"huge_side", [](Variant& m) { m["width"] = 1'000'000; }, "« width » hors limites"},
        {"huge_area", [](Variant& m) { m["width"] = 5000; m["height"] = 5000; }, "carte trop grande"},
        {"zero_tile", [](Variant& m) { m["tilewidth"] = 0; }, "« tilewidth » hors limites"},
        {"no_layers", [](Variant& m) { m.erase("layers"); }, "« layers » manquant"},
        {"short_data", [](Variant& m) { m["layers"][0]["data"] = Variant::array({1}); }, "2 cellules attendues"},
        {"negative_cell", [](Variant& m) { m["layers"][0]["data"] = Variant::array({1, -1}); }, "cellule invalide"},
        {"huge_layer", [](Variant& m) { m["layers"][0]["width"] = 5000; m["layers"][0]["height"] = 5000; },
         "calque trop grand"},
        {"unknown_gid", [](Variant& m) { m["layers"][0]["data"] = Variant::array({1, 9}); }, "tuile 9 inconnue"},
        {"bad_base64", [](Variant& m) { m["layers"][0]["encoding"] = "base64"; m["layers"][0]["data"] = "@@@@"; },
         "base64 invalide"},
        {"bomb", [&](Variant& m) {
             m["layers"][0]["encoding"] = "base64";
             m["layers"][0]["compression"] = "zlib";
             // The layer has two cells of four bytes, so 8 bytes are expected where 16 MiB would
             // come out.
             m["layers"][0]["data"] = bomb;
         }, "données décompressées trop longues"},
        {"zstd", [](Variant& m) {
             m["layers"][0]["encoding"] = "base64";
             m["layers"][0]["compression"] = "zstd";
             // The text is valid base64, which leaves the name of the compression as the reason
             // for the refusal.
             m["layers"][0]["data"] = "AAAA";
         }, "compression non prise en charge"},
        {"layer_type", [](Variant& m) { m["layers"][0]["type"] = "hexlayer"; }, "type de calque inconnu"},
        {"unknown_class", [](Variant& m) { m["layers"][1]["objects"] = Variant::parse(R"([{"id": 1, "type": "Dragon"}])"); },
         "classe inconnue « Dragon »"},
        {"unknown_field", [](Variant& m) {
             m["layers"][1]["objects"] = Variant::parse(R"([{"id": 1, "type": "TestMarker",
                 "properties": [{"name": "vitesse", "type": "float", "value": 3}]}])");
         }, "champ inconnu « vitesse »"},
        {"wrong_field_type", [](Variant& m) {
             // The property is consistent in itself, a string holding text. What fails is its
             // conversion to the numeric field.
             m["layers"][1]["objects"] = Variant::parse(R"([{"id": 1, "type": "TestMarker",
                 "properties": [{"name": "speed", "type": "string", "value": "vite"}]}])");
         }, "nombre attendu"},
        {"refused_field", [](Variant& m) {
             // Here name and type both fit, and it is the field itself that turns the negative
             // value down.
             m["layers"][1]["objects"] = Variant::parse(R"([{"id": 1, "type": "TestMarker",
                 "properties": [{"name": "speed", "type": "float", "value": -4}]}])");
         }, "valeur refusée"},
        {"layer_not_tiles", [](Variant& m) { m["layers"][0]["class"] = "TestMarker"; }, "n'est pas un TileLayer"},
        {"bad_property", [](Variant& m) {
             // Unlike the object cases, the fault lies in the property: it is declared as int but
             // holds text.
             m["properties"] = Variant::parse(R"([{"name": "x", "type": "int", "value": "3"}])");
         }, "entier attendu"},
        {"missing_tileset", [](Variant& m) { m["tilesets"] = Variant::parse(R"([{"firstgid": 1, "source": "tiles/absent.tsj"}])"); },
         "jeu de tuiles Scenes/zone/tiles/absent"},
        {"xml_tileset", [](Variant& m) { m["tilesets"] = Variant::parse(R"([{"firstgid": 1, "source": "tiles/xml.tsx"}])"); },
         "seul le format .tsj est lu"},
        {"escaping_tileset", [](Variant& m) {
             // Climbs more levels than the map's folder has, so the path would leave the root.
             m["tilesets"] = Variant::parse(R"([{"firstgid": 1, "source": "../../../../../etc/t.tsj"}])");
         }, "source refusée"},
        {"escaping_image", [](Variant& m) { m["tilesets"][0]["image"] = "../../../../secret.png"; }, "image refusée"},
        {"overlap", [](Variant& m) {
             // A full copy, so the first set keeps its own number when this one is changed. The
             // first covers ids 1 and 2, so a second one starting at 2 claims an id already taken;
             // 3 would be free.
             Variant second = m["tilesets"][0];
             second["firstgid"] = 2;
             m["tilesets"].push_back(second);
         }, "se chevauchent"},
        {"template", [](Variant& m) { m["layers"][1]["objects"] = Variant::parse(R"([{"id": 1, "template": "a.tj"}])"); },
         "modèles d'objets"},
        {"deep_groups", [](Variant& m) {
             Variant layer = {{"type", "group"}, {"name", "G"}, {"layers", Variant::array()}};
             // Each pass puts the group built so far into a new one: 40 passes around the first
             // make 41 levels.
             for (int i = 0; i < 40; ++i)
                 layer = Variant{{"type", "group"}, {"name", "G"}, {"layers", Variant::array({layer})}};
             m["layers"] = Variant::array({layer});
         }, "trop imbriqués"},
        {"huge_polygon", [](Variant& m) {
             Variant points = Variant::array();
             // Every point is valid by itself; the length of the list is what gets refused.
             for (int i = 0; i < 10'001; ++i) points.push_back({{"x", i}, {"y", 0}});
             m["layers"][1]["objects"] = Variant::array({Variant{{"id", 1}, {"polygon", points}}});
         }, "liste de points invalide"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so edits do not add up.
        Variant map = small_map();
        c.edit(map);
        const std::string path = std::string("Scenes/zone/") + c.name;
        // The file gets the editor's extension, while the load below uses the bare path.
        write(path + ".tmj", dump_json(map));
        // Starts after the file is written and ends with the case, so the count and the search see
        // the messages of this load only.
        LogCapture log;
        EXPECT_FALSE(ZoneMap::build_path(path, cache));
        EXPECT_GE(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(c.reason)) << log.text();
    }
    // Cut off in the middle, which no edit of a parsed map can produce, so it is written as raw
    // text outside the table.
    write("Scenes/zone/broken.tmj", "{\"orientation\": ");
    LogCapture log;
    EXPECT_FALSE(ZoneMap::build_path("Scenes/zone/broken", cache));
    EXPECT_TRUE(log.contains("JSON illisible"));
    // The untouched map loads: the cases above fail for their own reason only.
    write("Scenes/zone/ok.tmj", dump_json(small_map()));
    EXPECT_TRUE(ZoneMap::build_path("Scenes/zone/ok", cache));
}

}  // namespace
}  // namespace velmora::engine::testing
