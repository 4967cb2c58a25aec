/*
 * Checks secrets against stored credentials, either directly through the static helpers or on
 * worker threads. submit queues a job under the mutex, a worker takes it out and runs verify with
 * the mutex released, and the verdict waits in a list until take_results empties it. verify picks
 * the check by the presence of an iterated entry and, for a right secret, may hand back a new
 * entry to store. The helpers signal failure with an empty string or a null value, which verify
 * turns into a refusal or a missing upgrade.
 */
#include "game/account/password_hasher.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>

namespace velmora::game {

using engine::Variant;

namespace {

// Two digits a byte, high half first: 0x0a becomes "0a", and a 32-byte digest takes 64 characters.
std::string to_hex(const unsigned char* bytes, size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 0x0f];
    }
    return out;
}

// The bytes are overwritten before clear(), which on its own may just reset the length and leave
// them in memory.
void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

}  // namespace

std::string PasswordHasher::hash_password(std::string_view secret, std::string_view salt) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
              EVP_DigestUpdate(ctx, secret.data(), secret.size()) == 1 &&
              EVP_DigestUpdate(ctx, salt.data(), salt.size()) == 1 && EVP_DigestFinal_ex(ctx, digest, nullptr) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    return to_hex(digest, sizeof digest);
}

std::string PasswordHasher::new_salt() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    return to_hex(bytes, sizeof bytes);
}

std::string PasswordHasher::derive_key(std::string_view secret, std::string_view salt, int iterations) {
    if (iterations < 1) return {};
    unsigned char key[32];
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), sizeof key, key) != 1)
        return {};
    std::string out = to_hex(key, sizeof key);
    OPENSSL_cleanse(key, sizeof key);
    return out;
}

// Two empty values count as equal, so verify makes sure its own digest isn't empty before it
// relies on this.
bool PasswordHasher::constant_time_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

StoredCredentials PasswordHasher::credentials_of(const Variant& record) {
    StoredCredentials c;
    if (!record.is_object()) return c;
    c.salt = engine::variant_string(record, "salt");
    c.hash = engine::variant_string(record, "hash");
    auto it = record.find(KDF_KEY);
    if (it != record.end()) {
        // Set before the entry is looked at: with a damaged entry or another algorithm the round
        // count stays 0, and verify refuses instead of turning to the old form.
        c.has_kdf = true;
        const Variant& kdf = *it;
        if (kdf.is_object() && engine::variant_string(kdf, "alg") == KDF_ALGORITHM) {
            // Clamped before the cast to int, to one past the maximum. A count read as
            // 4,295,567,296 becomes 10,000,001, which verify refuses, where a bare cast would wrap
            // it to a plausible 600,000.
            c.kdf_iterations = static_cast<int>(
                std::clamp<long long>(engine::variant_int(kdf, "iter"), 0, PBKDF2_ITERATIONS_MAX + 1LL));
            c.kdf_salt = engine::variant_string(kdf, "salt");
            c.kdf_hash = engine::variant_string(kdf, "hash");
        }
    }
    return c;
}

// A null result means the salt or the key could not be made; verify then leaves the upgrade out
// and the stored record stays usable.
Variant PasswordHasher::make_kdf(std::string_view secret, int iterations) {
    std::string salt = new_salt();
    std::string hash = derive_key(secret, salt, iterations);
    if (salt.empty() || hash.empty()) return nullptr;
    Variant kdf = Variant::object();
    kdf["alg"] = KDF_ALGORITHM;
    kdf["iter"] = iterations;
    kdf["salt"] = salt;
    kdf["hash"] = hash;
    return kdf;
}

PasswordHasher::Verdict PasswordHasher::verify(std::string_view secret, const StoredCredentials& stored,
                                               int target_iterations) {
    Verdict verdict;
    if (secret.size() > SECRET_MAX_BYTES) return verdict;
    if (stored.has_kdf) {
        // A damaged iterated entry fails closed: falling back to the old form would let
        // anyone who can spoil the entry fall back to the weaker check.
        bool sane = stored.kdf_iterations >= 1 && stored.kdf_iterations <= PBKDF2_ITERATIONS_MAX &&
                    !stored.kdf_salt.empty() && stored.kdf_hash.size() == 64;
        // The 64 in the test is the hex length of the 32-byte key that derive_key produces.
        if (!sane) return verdict;
        std::string derived = derive_key(secret, stored.kdf_salt, stored.kdf_iterations);
        verdict.ok = !derived.empty() && constant_time_equal(derived, stored.kdf_hash);
        OPENSSL_cleanse(derived.data(), derived.size());
        // A right secret is the one chance to derive again. With a target of 600,000, a record at
        // 100,000 rounds gets a new entry with a new salt, and one at 800,000 is left alone. The
        // login stands even if the new entry can't be made.
        if (verdict.ok && stored.kdf_iterations < target_iterations) {
            Variant kdf = make_kdf(secret, target_iterations);
            if (!kdf.is_null()) verdict.upgraded_kdf = std::move(kdf);
        }
        return verdict;
    }
    std::string digest = hash_password(secret, stored.salt);
    verdict.ok = !digest.empty() && constant_time_equal(digest, stored.hash);
    if (verdict.ok) {
        Variant kdf = make_kdf(secret, target_iterations);
        if (!kdf.is_null()) verdict.upgraded_kdf = std::move(kdf);
    }
    return verdict;
}

// The target is held to the maximum because verify would refuse an entry made with more rounds. A
// queue size or worker count below 1 is raised to 1.
PasswordHasher::PasswordHasher(int workers, size_t queue_max, int target_iterations)
    : _queue_max(std::max<size_t>(1, queue_max)),
      _target_iterations(std::clamp(target_iterations, 1, PBKDF2_ITERATIONS_MAX)) {
    _worker_count = std::max(1, workers);
}

// Waiting jobs are wiped and dropped without a verdict. A worker in the middle of a derivation
// finishes it first, since it looks at _stopping when it returns to the wait, so the join can take
// that long.
PasswordHasher::~PasswordHasher() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        for (Job& job : _queue) wipe(job.secret);
        _queue.clear();
    }
    _work_ready.notify_all();
    for (auto& t : _workers) t.join();
}

std::optional<uint64_t> PasswordHasher::submit(std::string secret, StoredCredentials stored) {
    if (secret.size() > SECRET_MAX_BYTES) {
        wipe(secret);
        return std::nullopt;
    }
    uint64_t ticket;
    {
        std::lock_guard lock(_mutex);
        // Jobs already taken by a worker don't count here: with the defaults, 256 can wait while 2
        // are being derived.
        if (_stopping || _queue.size() >= _queue_max) {
            wipe(secret);
            return std::nullopt;
        }
        ticket = _next_ticket++;
        _queue.push_back(Job{ticket, std::move(secret), std::move(stored)});
    }
    // The workers start with the first secret: a client, which never checks one, runs none
    // (and a build without threads could not start them).
    while (static_cast<int>(_workers.size()) < _worker_count) _workers.emplace_back([this] { worker_main(); });
    _work_ready.notify_one();
    return ticket;
}

std::vector<PasswordHasher::Result> PasswordHasher::take_results() {
    std::lock_guard lock(_mutex);
    std::vector<Result> out;
    out.swap(_results);
    return out;
}

// A worker raises _busy in the same locked section that takes the job out, so no job is missed
// between the two counts.
size_t PasswordHasher::pending() const {
    std::lock_guard lock(_mutex);
    return _queue.size() + static_cast<size_t>(_busy);
}

void PasswordHasher::wait_idle() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _queue.empty() && _busy == 0; });
}

void PasswordHasher::worker_main() {
    std::unique_lock lock(_mutex);
    while (true) {
        _work_ready.wait(lock, [this] { return _stopping || !_queue.empty(); });
        if (_stopping) return;
        Job job = std::move(_queue.front());
        _queue.pop_front();
        ++_busy;
        // The slow derivation runs without the mutex, so submit, take_results and the other
        // workers are not held up by it.
        lock.unlock();
        Result result{job.ticket, verify(job.secret, job.stored, _target_iterations)};
        wipe(job.secret);
        lock.lock();
        // The count drops and the verdict is stored under one lock, so whoever returns from
        // wait_idle finds the results ready to take.
        --_busy;
        _results.push_back(std::move(result));
        if (_queue.empty() && _busy == 0) _idle.notify_all();
    }
}

}  // namespace velmora::game
