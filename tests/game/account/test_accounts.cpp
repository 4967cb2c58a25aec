// The accounts file, the wrong-password memory and the secret checks, without a network:
// what the login worker decides from them is exercised here on plain objects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "game/account/account_store.hpp"
#include "game/account/login_guard.hpp"
#include "game/account/password_hasher.hpp"

using namespace velmora;
using namespace velmora::game;
namespace fs = std::filesystem;

namespace {

// Gives a test its own scratch folder and deletes it with everything inside when the object goes
// out of scope. The name joins the process id and a counter, so two objects in one process, or two
// test processes side by side, get different folders.
class TempDir {
public:
    TempDir() {
        _path = fs::temp_directory_path() /
                ("velmora_accounts_" + std::to_string(::getpid()) + "_" + std::to_string(_counter++));
        // Process ids are reused, so a run that ended before its destructor ran may have left a
        // folder of this very name. Clearing it keeps old files out of the new test.
        fs::remove_all(_path);
        fs::create_directories(_path);
    }
    ~TempDir() {
        // The overloads taking ec report a failure through it instead of throwing; an exception
        // leaving a destructor would end the whole test program. Owner rights come back first,
        // because a folder without write permission refuses to have its entries removed.
        std::error_code ec;
        fs::permissions(_path, fs::perms::owner_all, ec);
        fs::remove_all(_path, ec);
    }
    const fs::path& path() const { return _path; }

private:
    // Shared by all objects of the class and raised after each use: the first folder ends in _0,
    // the second in _1.
    static inline int _counter = 0;
    fs::path _path;
};

// The fallback text keeps a file that cannot be read apart from an empty one, and shows up plainly
// in a failed comparison.
std::string read_all(const fs::path& path) { return engine::read_text(path).value_or("<absent>"); }

}  // namespace

TEST(AccountStore, MissingFileIsAnEmptyTableAndSavesCompact) {
    TempDir dir;
    AccountStore store(dir.path() / "accounts.json");
    auto loaded = store.load_accounts();
    EXPECT_EQ(loaded.status, AccountStore::LoadStatus::Missing);
    // Missing still counts as usable: on a first start there is no file yet, and the save below
    // must be allowed to create it.
    EXPECT_TRUE(loaded.usable());
    EXPECT_EQ(store.size(), 0u);

    store.set_record("Alice", engine::Variant{{"salt", "ab"}, {"hash", "cd"}, {"created", 1700000000}});
    ASSERT_TRUE(store.save_accounts());
    // The exact text pins three things: no spaces, keys in the order they were given (sorted keys
    // would put created first), and the time written as a whole number.
    EXPECT_EQ(read_all(dir.path() / "accounts.json"), R"({"Alice":{"salt":"ab","hash":"cd","created":1700000000}})");

    // A second store on the same path shows what reached the disk, not what the first one still
    // holds in memory.
    AccountStore again(dir.path() / "accounts.json");
    EXPECT_EQ(again.load_accounts().status, AccountStore::LoadStatus::Loaded);
    EXPECT_TRUE(again.has_account("Alice"));
    EXPECT_FALSE(again.has_account("alice"));  // names compare with their letter case
}

// After a load that fails this way the table in memory is not the one on disk. If saving were
// allowed, a table holding just Bob would replace every account in the file, so both ways of
// saving must refuse and leave the bytes as they were.
TEST(AccountStore, AFileThatDoesNotReadBackIsNeverReplaced) {
    struct Case {
        const char* name;
        const char* text;
        AccountStore::LoadStatus status;
    } cases[] = {
        {"list", "[]", AccountStore::LoadStatus::NotAnObject},
        {"truncated", R"({"Alice":{"salt":"ab")", AccountStore::LoadStatus::Unreadable},
        {"number", "12", AccountStore::LoadStatus::NotAnObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path file = dir.path() / "accounts.json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the store reads it.
        std::ofstream(file) << c.text;
        AccountStore store(file);
        auto loaded = store.load_accounts();
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_FALSE(loaded.usable());
        EXPECT_FALSE(loaded.error.empty());
        // The new record leaves a change pending, so the false from save_if_dirty below means a
        // refusal and not that there was nothing to write.
        store.set_record("Bob", engine::Variant::object());
        EXPECT_FALSE(store.save_accounts());
        EXPECT_FALSE(store.save_if_dirty());
        EXPECT_EQ(read_all(file), c.text);
    }
}

TEST(AccountStore, AFailedSaveStaysDirtyAndTheSaveTickRetries) {
    TempDir dir;
    fs::path folder = dir.path() / "server";
    AccountStore store(folder / "accounts.json");
    store.load_accounts();
    store.set_record("Alice", engine::Variant::object());
    // The folder is a plain file for now, so no write can succeed (even as root).
    std::ofstream(folder) << "in the way";
    EXPECT_FALSE(store.save_accounts());
    EXPECT_TRUE(store.dirty());
    // The plain file has to go before a folder can take its name. No record is set again after
    // this: the change that failed to save is still pending, and that alone must make the next
    // save write.
    fs::remove(folder);
    fs::create_directories(folder);
    EXPECT_TRUE(store.save_if_dirty());
    EXPECT_FALSE(store.dirty());
    EXPECT_FALSE(store.save_if_dirty());  // nothing pending: no write
}

// A background save takes its copy and clears the dirty mark at once. The outcome is kept until
// this thread collects it, and a failed write sets the mark again so that the change is not lost.
TEST(AccountStore, BackgroundSavesLandInOrderReportOnTheMainThreadAndAFailureStaysDirty) {
    TempDir dir;
    fs::path folder = dir.path() / "server";
    fs::path file = folder / "accounts.json";
    AccountStore store(file);
    store.load_accounts();
    std::vector<std::string> heard;
    // Builds a callback that logs one outcome, so a good write for Bob adds "Bob ok". The inner
    // lambda holds its own copy of the label, because the parameter is gone by the time the
    // callback runs.
    auto note = [&](std::string what) {
        return [&heard, what](bool ok) { heard.push_back(what + (ok ? " ok" : " raté")); };
    };

    // The folder is a plain file: the write fails, the outcome waits for collect_writes.
    std::ofstream(folder) << "in the way";
    store.set_record("Alice", engine::Variant::object());
    store.save_in_background(note("Alice"));
    EXPECT_FALSE(store.dirty()) << "a copy is on its way";
    // Waits for the queued write and runs its callback here, on the calling thread, so the list
    // can be read right after without a lock.
    store.settle_writes();
    EXPECT_EQ(heard, std::vector<std::string>{"Alice raté"});
    EXPECT_TRUE(store.dirty()) << "the next tick writes it again";

    fs::remove(folder);
    fs::create_directories(folder);
    store.set_record("Bob", engine::Variant::object());
    store.save_in_background(note("Bob"));
    store.set_record("Carol", engine::Variant::object());
    store.save_in_background(note("Carol"));
    // Holds even if both writes are already on disk: the count stays at the one entry from Alice
    // until this thread collects.
    EXPECT_EQ(heard.size(), 1u) << "nothing is told before it is collected";
    // A write on this thread waits for the queued ones, so the newest table lands last.
    store.set_record("Dave", engine::Variant::object());
    // Besides writing Dave, this call delivers the outcomes of Bob and Carol before it returns, in
    // the order they were queued.
    EXPECT_TRUE(store.save_accounts());
    EXPECT_EQ(heard, (std::vector<std::string>{"Alice raté", "Bob ok", "Carol ok"}));
    auto table = engine::read_json(file);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->contains("Dave"));
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(store.writes_pending(), 0u);

    // The tick's save: only when something changed.
    store.save_in_background_if_dirty();
    EXPECT_EQ(store.writes_pending(), 0u);
}

TEST(AccountStore, AProtectedFileRefusesABackgroundSaveAtOnce) {
    TempDir dir;
    fs::path file = dir.path() / "accounts.json";
    std::ofstream(file) << "[1, 2]";
    AccountStore store(file);
    ASSERT_FALSE(store.load_accounts().usable());
    // Starts empty so that a callback that did not run can be told from one that ran with false.
    std::optional<bool> told;
    store.set_record("Bob", engine::Variant::object());
    // No settle or collect follows: the refusal calls back before this call returns. No copy was
    // taken either, so the change stays marked as dirty.
    store.save_in_background([&](bool ok) { told = ok; });
    EXPECT_EQ(told, std::optional<bool>(false));
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(read_all(file), "[1, 2]");
}

TEST(LoginGuard, CountsDownThenLocksFiveMinutes) {
    LoginGuard guard;
    const char* replies[] = {
        "Mot de passe incorrect (4 essais restants).",
        "Mot de passe incorrect (3 essais restants).",
        "Mot de passe incorrect (2 essais restants).",
        "Mot de passe incorrect (1 essai restant).",
        "Mot de passe incorrect. Trop de tentatives : compte bloqué 5 min.",
    };
    int64_t now = 1000;
    for (int i = 0; i < 5; ++i) {
        // Set to true before each call, so the first four calls must write false themselves;
        // leaving the flag untouched would fail the check.
        bool locked = true;
        // Each from a new connection and address: the count belongs to the name.
        EXPECT_EQ(guard.record_wrong_password("Alice", 10 + i, "10.0.0." + std::to_string(i), now, locked), replies[i]);
        EXPECT_EQ(locked, i == 4);
    }
    EXPECT_EQ(guard.lock_minutes_left("Alice", now), 5);
    // Minutes are rounded up: 4 min 1 s left reads as 5, and exactly 60 s left reads as 1. At the
    // very millisecond the lock ends the answer is 0.
    EXPECT_EQ(guard.lock_minutes_left("Alice", now + LoginGuard::LOGIN_LOCK_MS - 4 * 60'000 - 1'000), 5);
    EXPECT_EQ(guard.lock_minutes_left("Alice", now + LoginGuard::LOGIN_LOCK_MS - 60'000), 1);
    EXPECT_EQ(guard.lock_minutes_left("Alice", now + LoginGuard::LOGIN_LOCK_MS), 0);

    // Once the lock has run out, the next wrong password counts one again.
    bool locked = false;
    EXPECT_EQ(guard.record_wrong_password("Alice", 20, "10.0.1.1", now + LoginGuard::LOGIN_LOCK_MS, locked),
              "Mot de passe incorrect (4 essais restants).");
}

TEST(LoginGuard, ARightPasswordClearsTheCount) {
    LoginGuard guard;
    bool locked = false;
    // Four failures leave one try, so without the clearing below the next wrong password would
    // lock the name instead of answering that 4 are left.
    for (int i = 0; i < 4; ++i) guard.record_wrong_password("Alice", 2, "a", 0, locked);
    guard.clear_name("Alice");
    EXPECT_EQ(guard.failure_of("Alice"), nullptr);
    EXPECT_EQ(guard.record_wrong_password("Alice", 3, "b", 0, locked), "Mot de passe incorrect (4 essais restants).");
}

TEST(LoginGuard, OneConnectionOrAddressCannotSprayGuesses) {
    LoginGuard guard;
    bool locked = false;
    // Each guess uses another name, so no name comes near its own limit of five. What fills up is
    // the count of connection 7, which must let through CONNECTION_MAX_FAILURES guesses and then
    // refuse.
    for (int i = 0; i < LoginGuard::CONNECTION_MAX_FAILURES; ++i) {
        EXPECT_EQ(guard.throttle_refusal(7, "1.2.3.4", 0), "");
        guard.record_wrong_password("name" + std::to_string(i), 7, "1.2.3.4", 0, locked);
    }
    EXPECT_NE(guard.throttle_refusal(7, "1.2.3.4", 0), "");
    guard.forget_peer(7);
    EXPECT_EQ(guard.throttle_refusal(8, "1.2.3.4", 0), "");  // a new connection may try again...
    // Five more guesses a minute later, through connection 8. The check then asks as connection 9,
    // which has no failures of its own, so a refusal can come from the address alone.
    for (int i = 0; i < 5; ++i) guard.record_wrong_password("other" + std::to_string(i), 8, "1.2.3.4", 60'000, locked);
    // ...but the address as a whole has used its share of the window.
    std::string refusal = guard.throttle_refusal(9, "1.2.3.4", 60'000);
    // The wait runs from the guesses made at time 0: one minute on, 29 minutes are left. At
    // ADDRESS_WINDOW_MS the address is free again, although the guesses of connection 8 came a
    // minute later.
    EXPECT_EQ(refusal, "Trop de mots de passe faux depuis ton adresse : réessaie dans 29 min.");
    EXPECT_EQ(guard.throttle_refusal(9, "5.6.7.8", 60'000), "");
    EXPECT_EQ(guard.throttle_refusal(9, "1.2.3.4", LoginGuard::ADDRESS_WINDOW_MS), "");
    // The last guesses were made at 60 000 ms, so this is a full window after them and nothing
    // about the address needs to be kept.
    guard.prune(LoginGuard::ADDRESS_WINDOW_MS + 60'000);
    EXPECT_EQ(guard.address_entries(), 0u);
}

TEST(PasswordHasher, KnownDigestsAndConstantTimeCompare) {
    // SHA-256("abc"), split between secret and salt: the salt follows the secret directly.
    EXPECT_EQ(PasswordHasher::hash_password("ab", "c"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // PBKDF2-HMAC-SHA256 published vector (password, salt, 1 round).
    EXPECT_EQ(PasswordHasher::derive_key("password", "salt", 1),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    std::string salt = PasswordHasher::new_salt();
    EXPECT_EQ(salt.size(), 32u);
    // npos means that no character falls outside the set: the salt is 32 lower-case hex digits.
    EXPECT_EQ(salt.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Two accounts with the same password and the same salt would store the same hash, so each
    // call must draw a new salt.
    EXPECT_NE(salt, PasswordHasher::new_salt());
    EXPECT_TRUE(PasswordHasher::constant_time_equal("abc", "abc"));
    EXPECT_FALSE(PasswordHasher::constant_time_equal("abc", "abd"));
    // A shared beginning is not a match: the lengths count too.
    EXPECT_FALSE(PasswordHasher::constant_time_equal("abc", "abcd"));
}

TEST(PasswordHasher, LegacyRecordVerifiesThenUpgradesAndFailsClosedWhenDamaged) {
    constexpr int ROUNDS = 1000;
    engine::Variant record = {{"salt", "00112233445566778899aabbccddeeff"}};
    record["hash"] = PasswordHasher::hash_password("secret1", "00112233445566778899aabbccddeeff");

    auto legacy = PasswordHasher::credentials_of(record);
    EXPECT_FALSE(PasswordHasher::verify("wrong", legacy, ROUNDS).ok);
    auto verdict = PasswordHasher::verify("secret1", legacy, ROUNDS);
    ASSERT_TRUE(verdict.ok);
    ASSERT_TRUE(verdict.upgraded_kdf.has_value());
    EXPECT_EQ((*verdict.upgraded_kdf)["iter"], ROUNDS);

    // verify hands the new entry back and leaves storing it to the caller. The old salt and hash
    // stay in the record here, so the legacy check could still succeed for this password; the
    // damaged cases below depend on that.
    record[PasswordHasher::KDF_KEY] = *verdict.upgraded_kdf;
    auto upgraded = PasswordHasher::credentials_of(record);
    auto again = PasswordHasher::verify("secret1", upgraded, ROUNDS);
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.upgraded_kdf.has_value());  // already at the asked rounds
    EXPECT_FALSE(PasswordHasher::verify("wrong", upgraded, ROUNDS).ok);
    // The entry was made with 1000 rounds and 2000 are asked for, so a right password brings a
    // stronger entry to store. Raising the rounds thus moves accounts over as their players log
    // in.
    EXPECT_TRUE(PasswordHasher::verify("secret1", upgraded, ROUNDS * 2).upgraded_kdf.has_value());

    // A spoiled iterated entry never falls back to the weaker legacy check.
    engine::Variant damaged = record;
    // The password is right and the legacy hash is intact in both damaged cases, so a refusal
    // shows that the mere presence of the iterated entry rules out the legacy check.
    damaged[PasswordHasher::KDF_KEY]["iter"] = 0;
    EXPECT_FALSE(PasswordHasher::verify("secret1", PasswordHasher::credentials_of(damaged), ROUNDS).ok);
    damaged[PasswordHasher::KDF_KEY] = "garbage";
    EXPECT_FALSE(PasswordHasher::verify("secret1", PasswordHasher::credentials_of(damaged), ROUNDS).ok);

    std::string huge(PasswordHasher::SECRET_MAX_BYTES + 1, 'x');
    EXPECT_FALSE(PasswordHasher::verify(huge, legacy, ROUNDS).ok);
}

namespace {
// Reads the thread count the Linux kernel reports. The label takes 8 characters and stoi skips the
// blank after it. Without the file or the line the result is -1, which the caller's check for a
// positive count catches.
int threads_of_this_process() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}
}  // namespace

// Every network manager owns a hasher, clients too: it may start its threads only once a
// secret comes (a browser build has none to start).
TEST(PasswordHasher, StartsItsWorkersWithTheFirstSecret) {
    // Taken before the hasher exists, so threads started earlier in this process do not upset the
    // comparison.
    const int before = threads_of_this_process();
    ASSERT_GT(before, 0);
    PasswordHasher hasher(2, 4, 10);
    EXPECT_EQ(threads_of_this_process(), before);
    engine::Variant record = {{"salt", "s"}};
    record["hash"] = PasswordHasher::hash_password("pw1234", "s");
    ASSERT_TRUE(hasher.submit("pw1234", PasswordHasher::credentials_of(record)));
    // The first request starts both workers together, not one worker per request.
    EXPECT_EQ(threads_of_this_process(), before + 2);
    // Results are handed over only once a worker has finished, so taking them without this wait
    // could find none.
    hasher.wait_idle();
    ASSERT_EQ(hasher.take_results().size(), 1u);
}

TEST(PasswordHasher, WorkerAnswersOnALaterPollAndBoundsItsQueue) {
    engine::Variant record = {{"salt", "s"}};
    record["hash"] = PasswordHasher::hash_password("pw1234", "s");
    auto stored = PasswordHasher::credentials_of(record);

    PasswordHasher hasher(2, 4, 100);
    auto right = hasher.submit("pw1234", stored);
    auto wrong = hasher.submit("nope", stored);
    ASSERT_TRUE(right && wrong);
    // A secret one byte over the limit is turned away on submission and gets no ticket, so two
    // results are still all there is to expect.
    EXPECT_FALSE(hasher.submit(std::string(PasswordHasher::SECRET_MAX_BYTES + 1, 'x'), stored));
    hasher.wait_idle();
    auto results = hasher.take_results();
    ASSERT_EQ(results.size(), 2u);
    // Two workers may finish in either order, so the ticket, not the position in the list, tells
    // which answer belongs to which request.
    for (const auto& r : results) EXPECT_EQ(r.verdict.ok, r.ticket == *right);
    EXPECT_TRUE(hasher.take_results().empty());

    // A full queue says no at once rather than growing without bound.
    PasswordHasher slow(1, 1, 2'000'000);
    int accepted = 0;
    for (int i = 0; i < 4; ++i) accepted += slow.submit("pw1234", stored) ? 1 : 0;
    // The exact number depends on whether the worker has already taken the first request off the
    // queue when the next one arrives, so the test asks only that at least one of the four be
    // refused.
    EXPECT_LT(accepted, 4);
}
