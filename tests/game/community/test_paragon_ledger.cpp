// The account's paragon state on the server: levels and experience, the notices to every
// connection of the account, and when the accounts file is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.hpp"
#include "game/account/paragon_ledger.hpp"
#include "game/community/chat_world.hpp"

namespace velmora::testing {
namespace {

class ParagonLedgerTest : public ChatWorld {
protected:
    game::ParagonLedger& ledger() { return nm().paragon(); }
    engine::Variant stored(const std::string& account) {
        nm().account_store().settle_writes();
        auto file = engine::read_json(nm().account_store().file());
        return file && file->contains(account) ? (*file)[account].value("paragon", engine::Variant())
                                               : engine::Variant();
    }
};

TEST_F(ParagonLedgerTest, GivenLevelsKeepTheExperienceAndReachEveryConnection) {
    Player& first = join("Ana", "ana", zone("olvaris"));
    Player& second = join("Anne", "ana", zone("plaine"));  // a second connection of the account
    Player& other = join("Bob", "bob", zone("olvaris"));
    (*nm().account_store().record("ana"))["paragon"] = engine::Variant{{"level", 3}, {"xp", 1000}, {"v", 2}};
    EXPECT_EQ(ledger().server_add_paragon_xp("ana", 0, 5), 5);
    world.step(4);
    const std::string notice =
        "Parangon 8 atteint : +5 point(s) de statistique à répartir (fiche de personnage, onglet Parangon).";
    EXPECT_EQ(texts(first, "system"), std::vector<std::string>{notice});
    EXPECT_EQ(texts(second, "system"), std::vector<std::string>{notice});
    EXPECT_TRUE(other.heard.empty());
    // A level is written at once.
    const engine::Variant saved = stored("ana");
    EXPECT_EQ(saved["level"], 8);
    EXPECT_EQ(saved["xp"], 1000);
    EXPECT_FALSE(ledger().paragon_dirty());
}

TEST_F(ParagonLedgerTest, ExperienceWithoutALevelWaitsForTheInterval) {
    join("Ana", "ana", zone("olvaris"));
    EXPECT_EQ(ledger().server_add_paragon_xp("ana", 0, 0), 0);
    EXPECT_FALSE(ledger().paragon_dirty());
    // The first flush after start may write at once; from then on the interval holds.
    ledger().server_add_paragon_xp("ana", 10);
    world.step(4);
    ledger().server_add_paragon_xp("ana", 10);
    world.step(40);  // a second: still waiting
    EXPECT_TRUE(ledger().paragon_dirty());
    EXPECT_NE(stored("ana").value("xp", 0), 20);
    world.step(21 * 40);  // past 20 s: the save tick wrote it
    EXPECT_FALSE(ledger().paragon_dirty());
    EXPECT_EQ(stored("ana")["xp"], 20);
    // Two characters of one account add to the same state.
    EXPECT_EQ(ledger().paragon_state("ana")["xp"], 20);
}

TEST_F(ParagonLedgerTest, TheMarkStaysUntilAWriteSucceeds) {
    join("Ana", "ana", zone("olvaris"));
    nm().account_store().settle_writes();
    const std::filesystem::path file = nm().account_store().file();
    // A folder where the file should go: every write fails.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    ledger().server_add_paragon_xp("ana", 0, 1);
    world.step(4);
    EXPECT_TRUE(ledger().paragon_dirty());
    ledger().flush_paragon(true);
    world.step(4);
    EXPECT_TRUE(ledger().paragon_dirty());
    std::filesystem::remove(file);
    ledger().flush_paragon(true);
    world.step(4);
    EXPECT_FALSE(ledger().paragon_dirty());
    EXPECT_EQ(stored("ana")["level"], 1);
}

TEST_F(ParagonLedgerTest, AnOldCurvesStateIsConvertedOnce) {
    join("Ana", "ana", zone("olvaris"));
    (*nm().account_store().record("ana"))["paragon"] = engine::Variant{{"level", 2}, {"xp", 5}};
    const engine::Variant first = ledger().paragon_state("ana");
    EXPECT_EQ(first["v"], 2);
    EXPECT_GE(first["level"].get<int64_t>(), 2);
    EXPECT_TRUE(ledger().paragon_dirty());
    EXPECT_EQ((*nm().account_store().record("ana"))["paragon"]["v"], 2);
    EXPECT_EQ(ledger().paragon_state("ana"), first);
    EXPECT_EQ(ledger().paragon_state("nobody")["level"], 0);
    EXPECT_EQ(ledger().server_add_paragon_xp("nobody", 100, 1), 0);
}

}  // namespace
}  // namespace velmora::testing
