#pragma once
// PasswordHasher: everything the server does with account secrets (passwords and guest
// tokens). It reads the two stored forms of an account record, the old one-pass salted
// SHA-256 ("salt" + "hash") and the iterated PBKDF2-HMAC-SHA256 form kept under "kdf" with
// its own salt and iteration count, compares in constant time, and makes the iterated form
// that replaces the old one after a successful login.
//
// Derivation is slow on purpose, so the network manager never runs it on the main thread:
// it submits a job to this object's worker threads (a bounded queue) and collects the
// verdict on a later frame with take_results. The static helpers are pure and can be used
// by tools and tests directly. Server only.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/variant.hpp"

namespace velmora::game {

// The secret-checking fields of one account record, copied so a worker can use them
// without touching the accounts table.
struct StoredCredentials {
    std::string salt;  // the old form: SHA-256(secret + salt)
    std::string hash;
    bool has_kdf = false;  // "kdf" present in the record (even if damaged)
    int kdf_iterations = 0;
    std::string kdf_salt;
    std::string kdf_hash;
    bool operator==(const StoredCredentials&) const = default;
};

class PasswordHasher {
public:
    // Current guidance for PBKDF2-HMAC-SHA256. Stored with each record, so it can rise
    // later: a record derived with fewer rounds is derived again at its next login.
    static constexpr int PBKDF2_ITERATIONS = 600'000;
    // A record claiming more rounds than this is treated as damaged rather than letting a
    // bad file stall a worker for minutes.
    static constexpr int PBKDF2_ITERATIONS_MAX = 10'000'000;
    // Secrets longer than this are refused before any hashing.
    static constexpr size_t SECRET_MAX_BYTES = 1024;
    // Logins waiting for a worker; past this the server answers "busy".
    static constexpr size_t QUEUE_MAX = 256;
    static constexpr std::string_view KDF_KEY = "kdf";
    static constexpr std::string_view KDF_ALGORITHM = "pbkdf2_sha256";

    // --- pure helpers ---------------------------------------------------------------
    // Lower-case hex SHA-256 of the secret's bytes followed directly by the salt's.
    static std::string hash_password(std::string_view secret, std::string_view salt);
    // 16 bytes from the secure random source as 32 lower-case hex digits.
    static std::string new_salt();
    // Lower-case hex of the 32-byte PBKDF2-HMAC-SHA256 key; empty on a library failure.
    static std::string derive_key(std::string_view secret, std::string_view salt, int iterations);
    // Equal length and equal bytes, in time that depends only on the length.
    static bool constant_time_equal(std::string_view a, std::string_view b);

    static StoredCredentials credentials_of(const engine::Variant& record);
    // The "kdf" entry of a record: {"alg", "iter", "salt", "hash"}.
    static engine::Variant make_kdf(std::string_view secret, int iterations);

    struct Verdict {
        bool ok = false;
        // Set when the secret was right but the record should be stored anew: an old-form
        // record, or one derived with fewer rounds than asked for.
        std::optional<engine::Variant> upgraded_kdf;
    };
    // Slow when the record holds the iterated form or needs upgrading.
    static Verdict verify(std::string_view secret, const StoredCredentials& stored, int target_iterations);

    // --- the worker -----------------------------------------------------------------
    struct Result {
        uint64_t ticket = 0;
        Verdict verdict;
    };

    explicit PasswordHasher(int workers = 2, size_t queue_max = QUEUE_MAX, int target_iterations = PBKDF2_ITERATIONS);
    ~PasswordHasher();
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // Queues a check and returns its ticket; nothing when the queue is full or the secret
    // is too long. The secret is wiped from memory once checked.
    std::optional<uint64_t> submit(std::string secret, StoredCredentials stored);
    // Verdicts finished since the last call, in no particular order. Main thread.
    std::vector<Result> take_results();
    // Jobs queued or being derived.
    size_t pending() const;
    // Blocks until every queued job is done (tests and shutdown).
    void wait_idle();
    int target_iterations() const { return _target_iterations; }

private:
    struct Job {
        uint64_t ticket = 0;
        std::string secret;
        StoredCredentials stored;
    };
    void worker_main();

    mutable std::mutex _mutex;
    std::condition_variable _work_ready;
    std::condition_variable _idle;
    std::deque<Job> _queue;
    std::vector<Result> _results;
    std::vector<std::thread> _workers;  // owner thread only
    int _worker_count = 1;
    size_t _queue_max;
    int _target_iterations;
    int _busy = 0;
    uint64_t _next_ticket = 1;
    bool _stopping = false;
};

}  // namespace velmora::game
