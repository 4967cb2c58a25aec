// The packaged spell books: every class has a complete book (its starting spells, an
// ultimate, spells for every slot), every spell and book loads without a single issue, and
// the books together use every kind of spell the caster resolves.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/class_table.hpp"
#include "game/data/spell_data.hpp"
#include "game/text/loc.hpp"

using velmora::engine::LogCapture;
using velmora::engine::Variant;
using velmora::game::ClassSpellbook;
using velmora::game::ClassTable;
using velmora::game::DeliveryMode;
using velmora::game::SpellData;
using velmora::game::SpellRef;
using velmora::game::SpellType;

namespace {

constexpr size_t BOOK_SIZE = 8;

// Goes through the class table, not a fixed path, so the table's own link to the book is tested
// too. The id has to be a key of that table, since the entry is used without a check.
std::shared_ptr<const ClassSpellbook> book_of(std::string_view class_id) {
    const Variant& entry = ClassTable::classes()[std::string(class_id)];
    return ClassSpellbook::load(entry["spellbook"].get<std::string>());
}

TEST(SpellbookTest, EveryClassBookIsComplete) {
    // Capturing starts before the first load, so that a warning from any book or spell reaches the
    // two counts at the end of the test.
    LogCapture log;
    for (std::string_view class_id : ClassTable::CLASS_IDS) {
        // Adds the class name to each failure inside the loop, which otherwise would not say which
        // book is wrong.
        SCOPED_TRACE(std::string(class_id));
        auto book = book_of(class_id);
        ASSERT_TRUE(book);
        EXPECT_EQ(book->class_display_name, ClassTable::classes()[std::string(class_id)]["display_name"]);
        ASSERT_EQ(book->spells.size(), BOOK_SIZE);
        int ultimates = 0;
        int open_at_start = 0;
        for (const SpellRef& spell : book->spells) {
            ASSERT_TRUE(spell);
            EXPECT_FALSE(spell->spell_name.empty());
            EXPECT_FALSE(spell->description.empty());
            EXPECT_TRUE(spell->resource_path.starts_with("Spells/Class/" + ClassTable::folder_of(class_id) + "/"));
            // An ultimate is counted apart and does not count as open at the start, even if its
            // required level were 1. The two spells a new character needs must be ordinary ones.
            if (spell->is_ultimate)
                ++ultimates;
            else if (spell->level_required == 1)
                ++open_at_start;
        }
        EXPECT_EQ(ultimates, 1);
        ASSERT_TRUE(book->ultimate());
        // The ultimate has to be the last spell of the book as well as the only one, so reordering
        // a book in the data can fail here.
        EXPECT_EQ(book->ultimate(), book->spells.back());
        EXPECT_GE(open_at_start, 2) << "two spells from level 1";
        // Every starting spell is an ordinary spell of the book that a new character can use.
        for (const auto& path : ClassTable::classes()[std::string(class_id)]["starting_spells"]) {
            std::string written = path.get<std::string>();
            // A starting slot may be left empty in the class table; it is skipped and not treated
            // as a broken path.
            if (written.empty()) continue;
            auto spell = SpellData::load(written);
            ASSERT_TRUE(spell) << written;
            // Loading alone would accept a spell of another class, so the path must also be found
            // in this class's own book.
            EXPECT_TRUE(book->contains(written)) << written;
            EXPECT_FALSE(spell->is_ultimate);
            EXPECT_EQ(spell->level_required, 1);
        }
    }
    EXPECT_EQ(log.count(velmora::engine::LogLevel::Warning), 0) << log.text();
    EXPECT_EQ(log.count(velmora::engine::LogLevel::Error), 0) << log.text();
}

TEST(SpellbookTest, ThornakStartsWithASummon) {
    const Variant& slots = ClassTable::classes()["thornak"]["starting_spells"];
    // Slots count from 0, so this is the second starting spell.
    auto second = SpellData::load(slots[1].get<std::string>());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->spell_type, SpellType::SUMMON);
}

// Looks at every spell that can be reached from the books, not only those listed in them, because
// some effects appear only in spells cast by other spells. Each flag is switched on by the first
// spell that has the effect and stays on.
TEST(SpellbookTest, BooksCoverEveryKindOfSpell) {
    std::set<SpellType> types;
    std::set<DeliveryMode> deliveries;
    std::set<velmora::game::AoeShape> shapes;
    bool over_time_damage = false, over_time_heal = false, poison = false, pull = false, push = false, draw = false,
         multi_reel = false, echo = false, also = false, on_hit = false, on_hit_self = false, execute = false,
         self_damage = false, invisible = false, life_steal = false;
    std::vector<const SpellData*> pending;
    std::set<const SpellData*> seen;
    for (std::string_view class_id : ClassTable::CLASS_IDS)
        for (const SpellRef& spell : book_of(class_id)->spells) pending.push_back(spell.get());
    // Walks the references with a list of pending spells instead of recursion. Each spell is taken
    // off the list, recorded, and then its own references are added, until none is left.
    while (!pending.empty()) {
        const SpellData* s = pending.back();
        pending.pop_back();
        // Optional references are added without a test, so null is dropped here. The seen set
        // skips a spell that several others share, so its references are followed once.
        if (!s || !seen.insert(s).second) continue;
        types.insert(s->spell_type);
        deliveries.insert(s->delivery_mode);
        shapes.insert(s->aoe_shape);
        over_time_damage |= s->damage_mode == velmora::game::DamageMode::OVER_TIME;
        over_time_heal |= s->heal_mode == velmora::game::HealMode::OVER_TIME;
        poison |= s->poison_damage_max > 0.0;
        // The sign tells the two effects apart: a negative distance pulls, a positive one pushes,
        // and 0 does neither.
        pull |= s->knockback_distance < 0.0;
        push |= s->knockback_distance > 0.0;
        draw |= !s->tirage.empty();
        multi_reel |= s->tirage_rouleaux > 1;
        echo |= s->echo_chance > 0.0;
        also |= !s->also_cast.empty();
        on_hit |= s->on_hit_spell != nullptr;
        on_hit_self |= s->on_hit_self_spell != nullptr;
        execute |= s->execute_threshold_percent > 0.0;
        self_damage |= s->self_damage_percent > 0.0;
        // Compared with 0 and not with > 0, so a negative value counts as well.
        invisible |= s->invisibility != 0.0;
        life_steal |= s->life_steal_percent > 0.0;
        // The draw faces and the extra casts are lists of the same type, so one loop follows both.
        // The two on-hit references are single pointers and are added separately.
        for (const auto* list : {&s->tirage, &s->also_cast})
            for (const auto& next : *list) pending.push_back(next.get());
        pending.push_back(s->on_hit_spell.get());
        pending.push_back(s->on_hit_self_spell.get());
    }
    // These counts are written by hand. Once the books use a new spell type, delivery mode or
    // shape, the matching number has to be raised here.
    EXPECT_EQ(types.size(), 7u);
    EXPECT_EQ(deliveries.size(), 4u);
    EXPECT_EQ(shapes.size(), 4u);
    for (bool covered : {over_time_damage, over_time_heal, poison, pull, push, draw, multi_reel, echo, also, on_hit,
                         on_hit_self, execute, self_damage, invisible, life_steal})
        EXPECT_TRUE(covered);
}

// Visits the files themselves, so it also covers spells that no book refers to. The books are only
// checked for their kind here; their content is tested above.
TEST(SpellbookTest, EveryPackagedSpellLoadsCleanly) {
    LogCapture log;
    int count = 0;
    std::error_code ec;
    auto base = velmora::engine::data_root() / "Spells";
    // With an error code, a folder that cannot be opened gives the end iterator instead of an
    // exception. The loop then does not run, and the count of files at the end makes the test
    // fail.
    for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->path().extension() != ".json") continue;
        auto record = velmora::engine::read_json(it->path());
        ASSERT_TRUE(record) << it->path();
        // Makes the path relative to the data root with forward slashes on every platform, as the
        // packaged paths are written.
        std::string packaged = std::filesystem::relative(it->path(), velmora::engine::data_root()).generic_string();
        std::string kind = velmora::engine::variant_string(*record, "resource_type");
        if (kind == "SpellData")
            EXPECT_TRUE(SpellData::load(packaged)) << packaged;
        else
            EXPECT_EQ(kind, "ClassSpellbook") << packaged;
        ++count;
    }
    // A lower bound, not an exact number, so adding spells needs no change here, while an empty or
    // wrong folder cannot pass unnoticed.
    EXPECT_GT(count, 100);
    EXPECT_EQ(log.count(velmora::engine::LogLevel::Warning), 0) << log.text();
    EXPECT_EQ(log.count(velmora::engine::LogLevel::Error), 0) << log.text();
}

TEST(SpellbookTest, EverySpellAndPassiveTextHasItsEnglishEntry) {
    // Every English table the game loads (each subsystem keeps its own file).
    std::optional<velmora::engine::Variant> english = velmora::engine::Variant::object();
    // Merges the English files into one table, so a text may be translated in any of them. If two
    // files hold the same key, the later one wins. A file that cannot be read or is not an object
    // is skipped, and its missing entries then show up below.
    for (const auto& [language, files] : velmora::game::Loc::TRANSLATION_FILES)
        if (language == "en")
            for (const std::string& file : files)
                if (auto table = velmora::engine::read_json(velmora::engine::data_root() / file);
                    table && table->is_object())
                    english->update(*table);
    // A known entry proves that the tables were really found, before hundreds of texts are
    // reported as missing.
    ASSERT_TRUE(english && english->contains("Frappe du colosse"));
    // The French text itself is the key, so changing even one character of it in the data needs
    // the same change in the English table. An empty text needs no entry.
    auto has = [&](const std::string& french) { return french.empty() || english->contains(french); };
    std::error_code ec;
    auto base = velmora::engine::data_root() / "Spells";
    for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->path().extension() != ".json") continue;
        // Reads the raw record and not the loaded spell, so the text is compared exactly as
        // written in the file.
        auto record = velmora::engine::read_json(it->path());
        ASSERT_TRUE(record);
        for (const char* key : {"spell_name", "description"})
            EXPECT_TRUE(has(velmora::engine::variant_string(*record, key))) << it->path() << " " << key;
    }
    // Passives live together in a single file outside the Spells folder, so the walk above does
    // not reach them. They also have an effect text to translate.
    auto passives = velmora::engine::read_json(velmora::engine::data_root() / "Resources/passifs.json");
    ASSERT_TRUE(passives);
    for (const auto& entry : (*passives)["passives"])
        for (const char* key : {"name", "description", "effect"})
            EXPECT_TRUE(has(velmora::engine::variant_string(entry, key))) << entry.dump() << " " << key;
}

}  // namespace
