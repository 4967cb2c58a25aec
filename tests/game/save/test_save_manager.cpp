/*
 * Checks the character side of SaveManager: name and id rules, record files on disk, and the trip
 * between a live character and its JSON record. FakeCharacter stands in for the player, storing
 * what apply_state_to_player hands over and giving it back through recorded_state to
 * capture_player_state, so both directions can be compared. The fixture sets the data and user
 * folders and both clocks before a test runs, which makes ids and set-aside names predictable.
 * Old, hostile or glitched records are expected to load with defaults field by field, not to be
 * rejected whole.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "game/save/save_manager.hpp"
#include "support/no_descriptors_left.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace velmora;
using engine::Variant;
using game::CharacterRecord;
using game::CharacterState;
using game::SaveManager;
using velmora::test::TempDir;

namespace {

// A character node as the save manager sees it: it keeps what it is given, in the order it
// is given, and hands it back on capture.
class FakeCharacter : public game::RecordedCharacter {
public:
    CharacterState state;
    // This and the colour reference below stay outside CharacterState. recorded_state returns the
    // state alone, so neither reaches a capture.
    engine::Variant class_info;
    engine::Variant reference;
    // Filled by some setters and not by others: set_experience, set_position and set_potion_slots,
    // for example, leave no entry, so the order test says nothing about when they run.
    std::vector<std::string> calls;
    int level_ups = 0;

    CharacterState recorded_state() const override { return state; }
    void set_identity(const std::string& name, const std::string& class_id, const std::string& gender) override {
        calls.push_back("identity");
        state.character_name = name;
        state.class_id = class_id;
        state.gender = gender;
    }
    void apply_class(const engine::Variant& info) override {
        calls.push_back("class");
        class_info = info;
    }
    // The loop runs level - 1 times, so level 100 adds 99 steps and level 1 adds none. The count
    // is not reset, so a second call on the same object adds to the first.
    void sync_level(int64_t level) override {
        calls.push_back("level");
        // Like the real statistics: one step per level gained.
        for (int64_t l = 1; l < level; ++l) ++level_ups;
        state.level = level;
    }
    void set_experience(int64_t xp) override { state.xp = xp; }
    void set_sivres(int64_t sivres) override { state.sivres = sivres; }
    void set_tutorial(bool done, const engine::Variant& tutorial) override {
        state.tutorial_done = done;
        state.tutorial = tutorial;
    }
    void set_titles(const std::vector<std::string>& titles, const std::string& active) override {
        state.titles = titles;
        state.active_title = active;
    }
    void set_respawn(const std::string& zone, engine::Vec2 p) override {
        state.respawn_scene = zone;
        state.respawn_position = p;
    }
    void set_position(engine::Vec2 p) override { state.position = p; }
    void apply_colors(const std::array<engine::Color, 4>& colors, const engine::Variant& ref) override {
        calls.push_back("colors");
        state.colors = colors;
        reference = ref;
    }
    // A null spell becomes an empty string rather than being skipped, which keeps later spells at
    // their slot index.
    void set_spell_slots(const std::vector<game::SpellRef>& slots) override {
        calls.push_back("spells");
        state.equipped_spells.clear();
        for (auto& s : slots) state.equipped_spells.push_back(s ? s->resource_path : std::string());
    }
    void set_potion_slots(const std::array<std::string, 3>& slots) override { state.potion_slots = slots; }
    void set_bag(std::vector<game::ItemData> items) override {
        calls.push_back("bag");
        state.bag = std::move(items);
    }
    // Appends without looking for the slot, so restoring one slot twice would leave two entries
    // and show up in a count.
    void restore_equipped(const std::string& slot, game::ItemData item) override {
        calls.push_back("equip");
        state.equipped.emplace_back(slot, std::move(item));
    }
    void set_passives(const std::vector<std::string>& passives) override {
        calls.push_back("passives");
        state.passives = passives;
    }
    void set_paragon(const engine::Variant& points, bool seeded) override {
        calls.push_back("paragon");
        state.paragon_points = points;
        state.paragon_seeded = seeded;
    }
};

class FakeRoster : public engine::Node, public game::CharacterRoster {
public:
    std::vector<std::string> noted, forgotten;
    void roster_note(const std::string& id, const engine::Variant&) override { noted.push_back(id); }
    void roster_forget(const std::string& id) override { forgotten.push_back(id); }
};

// Members are destroyed in reverse order, so saves goes before the cache and clock it was given.
class SaveManagerTest : public ::testing::Test {
protected:
    TempDir user;
    engine::ManualClock clock{0, 1'700'000'000};
    engine::ResourceCache cache;
    std::unique_ptr<SaveManager> saves;
    fs::path folder;

    // The data roots and the user folder are set before the manager is built and before
    // hosted_save_dir is asked for its path, so no path is taken while another user folder is in
    // force.
    void SetUp() override {
        engine::set_data_root(VELMORA_DATA_DIR);
        engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
        engine::set_user_dir(user.path);
        saves = std::make_unique<SaveManager>(cache);
        saves->set_clock(&clock);
        SaveManager::set_file_clock(&clock);
        folder = SaveManager::hosted_save_dir();
    }
    // The file clock is set through a static call and would outlive the clock member, so it is
    // cleared while that member still exists.
    void TearDown() override { SaveManager::set_file_clock(nullptr); }

    // The stream is a temporary, so it is flushed and closed by the end of the statement and the
    // file is complete on return.
    static void write_file(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
};

}  // namespace

TEST_F(SaveManagerTest, NameRules) {
    const std::string length = "Le nom du personnage doit faire entre 2 et 20 caractères.";
    const std::string forbidden = "Le nom du personnage contient un caractère interdit.";
    // A non-breaking space is two bytes but one character, and counts as blank at the ends. The
    // letter a followed by it would make 2 characters, yet is refused for length because 1 remains
    // after trimming.
    const std::string nbsp = "\xC2\xA0";
    // An empty error means the name is accepted; otherwise the text shows which of the two rules
    // fired.
    struct Case {
        std::string name;
        std::string error;
    } cases[] = {
        {"Li", ""},
        {"Éloïse de Morbel", ""},
        {"abcdefghij klmnopqrs", ""},       // 20 with an inner space
        {"ééééééééééééééééééééé", length},  // 21 characters, 42 bytes
        {"éééééééééééééééééééé", ""},       // 20 characters
        {"L", length},
        {nbsp + nbsp, length},
        {"a" + nbsp, length},
        {"Li\tna", forbidden},
        {"Li\nna", forbidden},
        {"Li\x7Fna", forbidden},
        {"Li\xC2\x85na", forbidden},            // U+0085
        {"Li\xFFna", forbidden},                // not UTF-8
        {"Li\xC3", forbidden},                  // cut in the middle of a character
        {std::string(25, 'a') + "\t", length},  // too long wins over the control character
        {"Li\u202Ena", forbidden},              // a direction override
        {"Li\u2067na", forbidden},              // a direction isolate
        {"Li\u200Bna", forbidden},              // a zero-width space
        {"Li\u200Dna", forbidden},              // a zero-width joiner
        {"Li\u200Fna", forbidden},              // a right-to-left mark
        {"Li\u2060na", forbidden},              // a word joiner
        {"Li\u2064na", forbidden},              // an invisible plus
        {"\uFEFFLina", forbidden},              // a byte-order mark
        {"Li/na", forbidden},
        {"..\\Lina", forbidden},
    };
    for (auto& c : cases) EXPECT_EQ(SaveManager::character_name_error(c.name), c.error) << c.name;
}

TEST_F(SaveManagerTest, HostileIdsCountAsMissing) {
    // A real record is created first, so ids that nearly spell it, such as the ones with a
    // trailing slash or .json, have a file they could wrongly reach.
    ASSERT_FALSE(saves->create_character("Lina", "brask", "female", folder).empty());
    write_file(user.path / "x.json", R"({"character_name": "hors du dossier"})");
    // clang-format off
    const char* hostile[] = {"../x", "./brask_1700000000", "brask_1700000000/", "rogue_1700000000", "", "brask",
                             "brask_", "brask_17x", "Brask_1700000000", "brask_1700000000.json", "brask_-1",
                             "brask_12345678901234567890"};
    // clang-format on
    for (const char* id : hostile) {
        EXPECT_FALSE(SaveManager::is_character_id(id)) << id;
        EXPECT_EQ(SaveManager::load_character(id, folder), Variant::object()) << id;
        EXPECT_FALSE(saves->save_character_data(id, Variant{{"a", 1}}, folder)) << id;
        // A malformed id makes deletion fail, whereas a well-formed id with no file counts as
        // deleted; a later test checks that case.
        EXPECT_FALSE(saves->delete_character(id, folder)) << id;
    }
    EXPECT_TRUE(fs::exists(user.path / "x.json"));
    EXPECT_TRUE(fs::exists(folder / "brask_1700000000.json"));
    EXPECT_TRUE(SaveManager::is_character_id("brask_1700000000"));
    // The number after the underscore may be as short as one digit, while the twenty-digit one
    // above is too big for int64_t and is refused.
    EXPECT_TRUE(SaveManager::is_character_id("kelsh_7"));
}

TEST_F(SaveManagerTest, NewRecordHasTheKeysOfCreationAndItsFile) {
    Variant r = saves->create_character("Lina", "wardel", "male", folder);
    ASSERT_FALSE(r.empty());
    std::vector<std::string> keys;
    // Iteration follows insertion order, so the vector comparison fixes the order of the keys as
    // well as their presence.
    for (auto& [k, v] : r.items()) keys.push_back(k);
    std::vector<std::string> expected = {
        "id",           "character_name",   "class_id",        "gender",          "level",
        "xp",           "sivres",           "tutorial_done",   "tutorial",        "current_scene",
        "position",     "respawn_position", "respawn_scene",   "outfit_color",    "hair_color",
        "accent_color", "skin_color",       "equipped_spells", "inventory_items", "equipped_items",
        "last_played"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(r["id"], "wardel_1700000000");
    EXPECT_TRUE(r["position"].is_null());
    EXPECT_EQ(r["respawn_position"], (Variant{{"x", 28940.0}, {"y", 60675.0}}));
    EXPECT_EQ(r["tutorial"], (Variant{{"step", 0}, {"n", 0}, {"visits", Variant::array()}}));
    // Creation writes five spell slots, though applying a record yields six; the shorter list has
    // to be padded on loading.
    EXPECT_EQ(r["equipped_spells"], Variant::array({"", "", "", "", ""}));
    EXPECT_EQ(SaveManager::load_character("wardel_1700000000", folder), r);
}

TEST_F(SaveManagerTest, SameSecondCreationsKeepBothFiles) {
    Variant a = saves->create_character("Lina", "brask", "female", folder);
    Variant b = saves->create_character("Maël", "brask", "male", folder);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // The clock does not advance between the calls, so the second creation meets a taken id and
    // must pick another that still passes is_character_id.
    EXPECT_NE(a["id"], b["id"]);
    EXPECT_EQ(SaveManager::load_character(a["id"], folder)["character_name"], "Lina");
    EXPECT_EQ(SaveManager::load_character(b["id"], folder)["character_name"], "Maël");
    EXPECT_TRUE(SaveManager::is_character_id(b["id"].get<std::string>()));
}

TEST_F(SaveManagerTest, FailedWritesAreReportedAndTheRosterHearsOnlyOfSuccess) {
    auto roster = std::make_unique<FakeRoster>();
    saves->set_roster(roster.get());
    ASSERT_TRUE(saves->save_character_data("velk_5", Variant{{"level", 3}}, folder));
    EXPECT_EQ(roster->noted, std::vector<std::string>{"velk_5"});

    // A folder that is a file cannot hold records: nothing is written, nothing noted.
    fs::path blocked = user.path / "blocked";
    write_file(blocked, "");
    engine::LogCapture log;
    EXPECT_FALSE(saves->save_character_data("velk_6", Variant{{"level", 3}}, blocked));
    EXPECT_TRUE(saves->create_character("Lina", "velk", "female", blocked).empty());
    // A write that fails in the hosted folder itself.
    fs::create_directories(folder / "velk_7.json.tmp" / "in_the_way");
    // The temporary path is a non-empty folder, which can neither be opened as a file nor cleared
    // by a plain remove.
    EXPECT_FALSE(saves->save_character_data("velk_7", Variant{{"level", 3}}, folder));
    EXPECT_EQ(roster->noted.size(), 1u);

    // Records in another folder (the offline one) are not hosted ones.
    ASSERT_TRUE(saves->save_character_data("velk_8", Variant::object(), SaveManager::save_dir()));
    EXPECT_EQ(roster->noted.size(), 1u);

    EXPECT_TRUE(saves->delete_character("velk_5", folder));
    EXPECT_FALSE(fs::exists(folder / "velk_5.json"));
    EXPECT_EQ(roster->forgotten, std::vector<std::string>{"velk_5"});
    // Deleting an absent record succeeds, but the roster is not told, since no record went away.
    EXPECT_TRUE(saves->delete_character("velk_404", folder));  // nothing to delete
    EXPECT_EQ(roster->forgotten.size(), 1u);
    EXPECT_EQ(SaveManager::load_character("velk_404", folder), Variant::object());
}

TEST_F(SaveManagerTest, DamagedRecordIsMovedAsideNotReplaced) {
    // The two files are damaged in different ways: one is cut short and does not parse, the other
    // parses but is a list instead of an object.
    write_file(folder / "gribbel_9.json", "{\"character_name\": \"Lin");
    write_file(folder / "gribbel_10.json", "[1, 2]");
    engine::LogCapture log;
    EXPECT_EQ(SaveManager::load_character("gribbel_9", folder), Variant::object());
    EXPECT_EQ(SaveManager::load_character("gribbel_10", folder), Variant::object());
    size_t aside = 0;
    for (auto& p : engine::list_directory(folder))
        if (p.filename().string().find(".corrompu_") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 2u);
    EXPECT_FALSE(fs::exists(folder / "gribbel_9.json"));
}

TEST_F(SaveManagerTest, ARecordThatCannotBeReadIsLeftWhereItIs) {
    write_file(folder / "gribbel_11.json", "{\"character_name\": \"Lina\"}");
    engine::LogCapture log;
    {
        // The block frees the descriptors before the reload below, which has to find the record
        // intact under its old name.
        velmora::test::NoDescriptorsLeft exhausted;
        EXPECT_EQ(SaveManager::load_character("gribbel_11", folder), Variant::object());
    }
    EXPECT_TRUE(log.contains("laissé tel quel")) << log.text();
    EXPECT_EQ(SaveManager::load_character("gribbel_11", folder)["character_name"], "Lina");
}

TEST_F(SaveManagerTest, CaptureApplyCaptureGivesTheSameRecord) {
    FakeCharacter source;
    CharacterState& s = source.state;
    s.character_name = "Lina";
    s.class_id = "kelsh";
    s.gender = "male";
    s.level = 42;
    s.xp = 123456789012;
    s.sivres = 5000;
    s.tutorial_done = false;
    s.tutorial = Variant{{"step", 11}, {"n", 2}, {"visits", Variant::array({"forge", "banque"})}};
    s.titles = {"Le Brave", "Pourfendeur"};
    s.active_title = "Pourfendeur";
    s.passives = {"vigueur", "", "", ""};
    s.paragon_points = Variant{{"vitality", 12}};
    s.paragon_seeded = true;
    // No setter of FakeCharacter writes current_scene, so applying a record does not carry this
    // value to the copy. The two records agree when the copy's own capture names this same scene.
    s.current_scene = "data://Scenes/zone/Zone_Morbel.tmj";
    s.position = {120.5, -40.25};
    s.respawn_scene = "data://Scenes/zone/olvaris.tmj";
    s.respawn_position = {10.0, 20.0};
    s.colors = {engine::Color(0.1, 0.2, 0.3), engine::Color(0.4, 0.5, 0.6), engine::Color(0.7, 0.8, 0.9),
                engine::Color(1.0, 0.0, 0.5)};
    s.equipped_spells = {"Spells/Class/Kelsh/trait_de_givre", "", "", "", "Spells/Class/Kelsh/tempete_boreale", ""};
    s.potion_slots = {"", "Items/Potions/potion_vie_mineure", ""};
    auto sword = game::ItemData::load_template("Items/epee_apprenti", cache);
    auto potion = game::ItemData::load_template("Items/Potions/potion_vie_mineure", cache);
    ASSERT_TRUE(sword && potion);
    s.bag.push_back(potion->create_instance());
    s.bag.back().quantity = 4;
    s.bag.push_back(sword->create_instance());
    s.equipped.emplace_back("weapon", sword->create_instance());
    Variant first = saves->capture_player_state(source, "kelsh_1700000000");

    FakeCharacter fresh;
    // The last argument is true in the two tests that check the position and false in the others.
    saves->apply_state_to_player(fresh, first, true);
    Variant second = saves->capture_player_state(fresh, "kelsh_1700000000");
    // A field that apply dropped would keep the fresh character's value and differ here, which is
    // why the source holds distinctive values such as male, 42 and an unfinished tutorial. A field
    // missing from both captures would go unseen, hence the direct checks that follow.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first["inventory_items"].size(), 2u);
    EXPECT_EQ(first["equipped_items"].size(), 1u);
    EXPECT_EQ(fresh.state.equipped_spells[4], "Spells/Class/Kelsh/tempete_boreale");
    EXPECT_EQ(fresh.state.position.x, 120.5);
    EXPECT_EQ(fresh.calls.front(), "identity");
    std::vector<std::string> order = {"identity", "class", "level",    "colors", "spells",
                                      "bag",      "equip", "passives", "paragon"};
    // Setters that log no call are absent from this list. The bag is set before equipment is
    // restored, and equip appears once because one item is worn.
    EXPECT_EQ(fresh.calls, order);
    EXPECT_EQ(fresh.class_info["spellbook"], "data://Spells/Class/Kelsh/KelshSpellbook.json");
    EXPECT_EQ(fresh.class_info["sprite_frames_hat"], "data://Art/Player/Kelsh/KelshSpriteFrames_M_coiffe.json");
    EXPECT_EQ(fresh.class_info["body_position"], Variant::array({0.0, 22.1}));
    EXPECT_EQ(fresh.reference, SaveManager::get_recolor_reference("kelsh", "male"));

    // Not in a scene: the capture names the main town.
    fresh.state.current_scene.clear();
    EXPECT_EQ(saves->capture_player_state(fresh)["current_scene"], SaveManager::WORLD_SCENE);
    EXPECT_EQ(saves->capture_player_state(fresh)["id"], "");
}

// One glitched number must not freeze every later save of a character: the capture writes
// its field's default instead, names the field in the log, and the record can be written.
TEST_F(SaveManagerTest, NonFiniteNumbersAreCapturedAsTheirDefaultAndLogged) {
    FakeCharacter glitched;
    glitched.state.character_name = "Lina";
    glitched.state.class_id = "kelsh";
    // x alone is broken, so y must come through as 40.0: the replacement works number by number,
    // not on the whole point.
    glitched.state.position = {std::nan(""), 40.0};
    glitched.state.respawn_scene = "data://Scenes/zone/olvaris.tmj";
    glitched.state.respawn_position = {std::numeric_limits<double>::infinity(), 5.0};
    glitched.state.colors[1] = engine::Color(-std::numeric_limits<double>::infinity(), 0.5, 0.5);
    glitched.state.paragon_points = Variant{{"vitality", std::nan("")}, {"force", 3}};

    engine::LogCapture log;
    Variant record = saves->capture_player_state(glitched, "kelsh_1700000000");
    // Creation supplies the expected defaults. The frozen clock also gives this record the id
    // kelsh_1700000000, so the save at the end replaces its file.
    const Variant defaults = saves->create_character("Lina", "kelsh", "female", folder);
    // Creation leaves position null and so offers no number to compare with; a broken coordinate
    // falls back to 0.
    EXPECT_EQ(record["position"]["x"], 0);
    EXPECT_EQ(record["position"]["y"], 40.0);
    EXPECT_EQ(record["respawn_position"]["x"], defaults["respawn_position"]["x"]);
    EXPECT_EQ(record["respawn_position"]["y"], 5.0);
    EXPECT_EQ(record["hair_color"]["r"], defaults["hair_color"]["r"]);
    EXPECT_EQ(record["paragon_points"]["vitality"], 0);
    EXPECT_EQ(record["paragon_points"]["force"], 3);
    // The parentheses matter: a search for position.x alone would also match inside
    // respawn_position.x and could not prove that the first was logged.
    for (const char* field : {"(position.x)", "respawn_position.x", "hair_color.r", "paragon_points.vitality"})
        EXPECT_NE(log.text().find(field), std::string::npos) << field;
    // By the same substring match this search covers respawn_position.y too, so it rules out both.
    EXPECT_EQ(log.text().find("position.y"), std::string::npos);
    // Writing refuses non-finite numbers, so success shows that none is left in the record.
    EXPECT_TRUE(saves->save_character_data("kelsh_1700000000", record, folder));
}

TEST_F(SaveManagerTest, OlderRecordLayoutsUpgrade) {
    using Layout = CharacterRecord::Layout;
    // The layout follows from the first key that is missing: tutorial_done, then tutorial, then
    // equipped_spells. The last sample has these three and lacks the progress fields.
    struct Case {
        const char* json;
        Layout layout;
    } cases[] = {
        {R"({"class_id": "thornak", "gender": "male"})", Layout::NO_TUTORIAL},
        {R"({"class_id": "thornak", "tutorial_done": false})", Layout::TUTORIAL_WITHOUT_STATE},
        {R"({"class_id": "thornak", "tutorial_done": true, "tutorial": {}})", Layout::NO_SPELLS},
        {R"({"class_id": "thornak", "tutorial_done": true, "tutorial": {}, "equipped_spells": []})",
         Layout::NO_PROGRESS},
    };
    for (auto& c : cases) {
        Variant record = *engine::parse_json(c.json);
        EXPECT_EQ(CharacterRecord::layout_of(record), c.layout) << c.json;
        FakeCharacter fresh;
        saves->apply_state_to_player(fresh, record, false);
        const CharacterState& s = fresh.state;
        EXPECT_EQ(s.level, 1);
        EXPECT_EQ(s.xp, 0);
        EXPECT_EQ(s.sivres, 0);
        EXPECT_TRUE(s.titles.empty());
        EXPECT_TRUE(s.passives.empty());
        EXPECT_EQ(s.paragon_points, Variant::object());
        EXPECT_FALSE(s.paragon_seeded);
        EXPECT_EQ(s.potion_slots, (std::array<std::string, 3>{"", "", ""}));
        EXPECT_TRUE(s.bag.empty());
        // A missing list and an empty one both end up as six slots.
        EXPECT_EQ(s.equipped_spells.size(), 6u);
        switch (c.layout) {
            // Without a flag the tutorial counts as done; with a false flag and no state, the next
            // case resumes at step 11.
            case Layout::NO_TUTORIAL:
                EXPECT_TRUE(s.tutorial_done);
                EXPECT_EQ(s.tutorial, Variant::object());
                EXPECT_EQ(s.gender, "male");
                break;
            case Layout::TUTORIAL_WITHOUT_STATE:
                EXPECT_FALSE(s.tutorial_done);
                EXPECT_EQ(s.tutorial, (Variant{{"step", 11}, {"n", 0}, {"visits", Variant::array()}}));
                EXPECT_EQ(s.gender, "female");
                break;
            default: EXPECT_TRUE(s.tutorial_done);
        }
    }
    // A freshly created record has no titles, potion slots, passives or paragon keys, so it reads
    // as this layout too and loading must fill them in.
    EXPECT_EQ(CharacterRecord::layout_of(saves->create_character("Lina", "velk", "male", folder)), Layout::NO_PROGRESS);
}

TEST_F(SaveManagerTest, HostileFieldsApplyClamped) {
    Variant record = *engine::parse_json(R"({
        "character_name": "Lina", "class_id": "gatimor", "gender": "robot",
        "level": 1000000000, "xp": -50, "sivres": -1e30,
        "tutorial_done": false, "tutorial": {"step": 99, "n": -4, "visits": ["forge", 3, "banque"]},
        "titles": ["Le Brave", 7], "active_title": "Roi du monde",
        "paragon_points": [1, 2], "paragon_seeded": "yes",
        "position": {"x": 5}, "respawn_scene": "../../etc/passwd", "respawn_position": {"x": 1, "y": 2},
        "outfit_color": {"r": 7, "g": -2, "b": 0.5}, "hair_color": {"g": 0.25},
        "equipped_spells": ["Items/poudres/poudre_mineure", "../secret", 12, "", "", "", "", "", ""],
        "potion_slots": ["Items/nulle_part", 4, "", "en trop", "encore"],
        "inventory_items": [1, "x", {"template": "Items/nulle_part"}],
        "equipped_items": {"weapon": {"template": "Items/nulle_part"}}
    })");
    FakeCharacter fresh;
    saves->apply_state_to_player(fresh, record, true);
    const CharacterState& s = fresh.state;
    EXPECT_EQ(s.level, 100);
    // Clamping has to come before sync_level, whose loop would otherwise take almost a billion
    // steps.
    EXPECT_EQ(fresh.level_ups, 99);
    EXPECT_EQ(s.xp, 0);
    // -1e30 is a floating value far outside int64_t, where a plain cast is undefined, so the bound
    // has to apply before the conversion.
    EXPECT_EQ(s.sivres, 0);
    EXPECT_EQ(s.gender, "female");
    // The parts are handled separately: step 99 is lowered to 12, n rises from -4 to 0, and the 3
    // is dropped from visits while its neighbours stay.
    EXPECT_EQ(s.tutorial, (Variant{{"step", 12}, {"n", 0}, {"visits", Variant::array({"forge", "banque"})}}));
    EXPECT_EQ(s.titles, std::vector<std::string>{"Le Brave"});
    // The active title must be among the titles kept, and "Roi du monde" is not.
    EXPECT_EQ(s.active_title, "");
    EXPECT_EQ(s.paragon_points, Variant::object());
    EXPECT_FALSE(s.paragon_seeded);
    EXPECT_EQ(s.position.x, 5.0);
    EXPECT_EQ(s.position.y, 0.0);
    EXPECT_EQ(s.respawn_scene, "");  // not a zone: no respawn applied
    EXPECT_EQ(s.colors[0], engine::Color(1.0, 0.0, 0.5));
    // Absent channels take this colour's own default, here 0.996 for red and 0.0 for blue; the
    // given 0.25 stays.
    EXPECT_EQ(s.colors[1], engine::Color(0.996, 0.25, 0.0));
    // Nine spell entries come down to six slots and, below, five potion entries to three. Entries
    // inside that range are blanked when they name no usable spell or potion.
    EXPECT_EQ(s.equipped_spells, std::vector<std::string>(6, ""));
    EXPECT_EQ(s.potion_slots, (std::array<std::string, 3>{"", "", ""}));
    EXPECT_TRUE(s.bag.empty());
    EXPECT_TRUE(s.equipped.empty());

    // A respawn zone is taken only under the zone folder, and only with its point.
    FakeCharacter other;
    // A marker value shows whether the setter ran: with no respawn_position it stays "avant", and
    // with x alone and no y the zone is taken.
    other.state.respawn_scene = "avant";
    saves->apply_state_to_player(other, Variant{{"respawn_scene", "data://Scenes/zone/olvaris.tmj"}}, false);
    EXPECT_EQ(other.state.respawn_scene, "avant");
    saves->apply_state_to_player(
        other, Variant{{"respawn_scene", "data://Scenes/zone/olvaris.tmj"}, {"respawn_position", {{"x", 3}}}}, false);
    EXPECT_EQ(other.state.respawn_scene, "data://Scenes/zone/olvaris.tmj");
}

TEST_F(SaveManagerTest, SpellsPotionsAndItemsAreCheckedAgainstTheData) {
    const std::string sword = "data://Items/epee_apprenti.json";
    const std::string potion = "data://Items/Potions/potion_vie_mineure.json";
    const std::string frost = "data://Spells/Class/Kelsh/trait_de_givre.json";
    Variant record = {
        {"class_id", "kelsh"},
        {"equipped_spells", Variant::array({frost, "data://Items/epee_apprenti.json", frost,
                                            "data://Spells/Class/Kelsh/KelshSpellbook.json"})},
        {"potion_slots", Variant::array({sword, potion})},
        {"inventory_items", Variant::array({Variant{{"template_path", potion}, {"quantity", 3}}})},
        {"equipped_items", Variant{{"weapon", Variant{{"template_path", sword}, {"quantity", 1}}},
                                   {"hat", Variant{{"template_path", sword}, {"quantity", 1}}},
                                   {"cosm_hat", Variant{{"template_path", sword}, {"quantity", 1}}},
                                   {"dos", Variant{{"template_path", sword}, {"quantity", 1}}}}},
    };
    FakeCharacter fresh;
    saves->apply_state_to_player(fresh, record, false);
    const CharacterState& s = fresh.state;
    ASSERT_EQ(s.equipped_spells.size(), 6u);
    // The spell reference loses its data prefix and .json ending on the way in, whereas the potion
    // slot below keeps the form it was given.
    EXPECT_EQ(s.equipped_spells[0], "Spells/Class/Kelsh/trait_de_givre");
    EXPECT_EQ(s.equipped_spells[1], "");
    EXPECT_EQ(s.equipped_spells[2], "Spells/Class/Kelsh/trait_de_givre");
    EXPECT_EQ(s.equipped_spells[3], "") << "a spell book is no spell";
    // The sword is refused in slot 0 and the potion stays in slot 1, so a refusal leaves a gap.
    EXPECT_EQ(s.potion_slots, (std::array<std::string, 3>{"", potion, ""}));
    ASSERT_EQ(s.equipped.size(), 1u);
    EXPECT_EQ(s.equipped[0].first, "weapon");
    // The sword worn on the head, as a cosmetic and under no slot at all waits in the bag.
    ASSERT_EQ(s.bag.size(), 4u);
    // One potion from the inventory plus three refused swords make four, with the inventory first;
    // the quantity of 3 tells the potion from the swords.
    EXPECT_EQ(s.bag[0].quantity, 3);
    EXPECT_EQ(s.bag[3].template_path, "Items/epee_apprenti");

    // Without equipped_spells the class's starting spells fill slots 1 and 5.
    FakeCharacter starter;
    saves->apply_state_to_player(starter, Variant{{"class_id", "brask"}}, false);
    EXPECT_EQ(starter.state.equipped_spells,
              (std::vector<std::string>{"Spells/Class/Brask/frappe_du_colosse", "", "", "",
                                        "Spells/Class/Brask/colere_ancestrale", ""}));
}

TEST_F(SaveManagerTest, RecordOfClassAndGenderOnly) {
    FakeCharacter fresh;
    saves->apply_state_to_player(fresh, Variant{{"class_id", "solvane"}, {"gender", "male"}}, false);
    EXPECT_EQ(fresh.state.level, 1);
    EXPECT_TRUE(fresh.state.tutorial_done);
    EXPECT_EQ(fresh.state.equipped_spells.size(), 6u);
    EXPECT_EQ(fresh.class_info["sprite_frames"], "data://Art/Player/Solvane/SolvaneSpriteFrames_M.json");
    EXPECT_EQ(fresh.class_info["sprite_frames_hat"], "");

    // An unknown class keeps the scene's art: the merged info holds no paths.
    FakeCharacter stranger;
    saves->apply_state_to_player(stranger, Variant{{"class_id", "rogue"}}, false);
    EXPECT_EQ(stranger.class_info,
              (Variant{{"sprite_frames", ""}, {"accessory_anchors", ""}, {"sprite_frames_hat", ""}}));
}

TEST_F(SaveManagerTest, PendingCharacterIsConsumedOnce) {
    EXPECT_EQ(saves->consume_pending_character(), Variant::object());
    saves->pending_character = Variant{{"class_id", "velk"}};
    // Consuming clears the field, so the next call gives the empty object, the same answer as when
    // nothing was set.
    EXPECT_EQ(saves->consume_pending_character()["class_id"], "velk");
    EXPECT_EQ(saves->consume_pending_character(), Variant::object());
    EXPECT_EQ(SaveManager::current(), saves.get());
}

TEST_F(SaveManagerTest, ClosingTheWindowEndsTheProgram) {
    engine::NodeTree tree(clock);
    // The tree takes ownership of this second instance, which is separate from the fixture's
    // saves, so the returned pointer is good while the tree keeps the node.
    SaveManager* node = tree.root()->add_child(std::make_unique<SaveManager>(cache));
    EXPECT_FALSE(tree.quit_requested());
    // Called directly in place of a window event; the request must reach the tree the node belongs
    // to.
    node->handle_close_request();
    EXPECT_TRUE(tree.quit_requested());
}
