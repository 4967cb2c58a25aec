/*
 * Turns a type and a packaged path into a shared read-only resource and remembers the outcome,
 * success or lasting failure, in one table under one mutex. Direct loads build on the calling
 * thread; background requests go through a queue emptied by worker threads, or by pumping in a
 * threadless cache, and both routes share the same build step. Building runs with the mutex
 * released. A thread-local flag carries passing failures up to the step that decides whether to
 * remember them.
 */
#include "engine/core/resource_cache.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"

namespace velmora::engine {

namespace {
// Set while a load on this thread met a failure that passes; nested loads (a scene's
// children) hand theirs to the load that includes them.
thread_local bool t_transient_failure = false;
}  // namespace

// Errors outside this list, such as ENOENT or EACCES, count as lasting, so a load that fails on
// them is not tried again until clear or replace_any resets its entry.
bool ResourceCache::is_transient_error(int error_code) {
    switch (error_code) {
        case EMFILE:
        case ENFILE:
        case EIO:
        case ENOMEM:
        case ENOBUFS:
        case EAGAIN:
        case EINTR:
        case ETIMEDOUT: return true;
        default: return false;
    }
}

void ResourceCache::note_transient_failure() { t_transient_failure = true; }

std::optional<Variant> ResourceCache::read_json_data(const std::filesystem::path& file, std::string& error) {
    JsonFile read = read_json_file(file);
    switch (read.state) {
        case JsonFileState::Read: return std::move(read.value);
        case JsonFileState::Missing: error = "fichier introuvable"; break;
        case JsonFileState::Unreadable:
            error = format_text("ouverture ou lecture impossible (%s)", std::strerror(read.error_code));
            if (is_transient_error(read.error_code)) note_transient_failure();
            break;
        case JsonFileState::Malformed: error = "JSON illisible"; break;
    }
    return std::nullopt;
}

// A count below 1 becomes 1, so a threaded cache has a worker to empty its queue. No thread starts
// here; request_any creates them on demand.
ResourceCache::ResourceCache(int worker_count, bool threaded)
    : _worker_count(worker_count < 1 ? 1 : worker_count), _threaded(threaded) {}

// Workers leave only when stopping is set and the queue is empty, so destroying a threaded cache
// first completes the loads already queued. The lock is released before join because workers need
// the mutex to take keys and store results.
ResourceCache::~ResourceCache() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _work_ready.notify_all();
    for (auto& t : _workers) t.join();
}

ResourceCache& ResourceCache::shared() {
    static ResourceCache cache;
    return cache;
}

void ResourceCache::register_loader_for(std::type_index type, std::string extension, Loader loader) {
    std::lock_guard lock(_mutex);
    _loaders[type] = LoaderEntry{std::move(extension), std::move(loader)};
}

bool ResourceCache::has_loader(std::type_index type) const {
    std::lock_guard lock(_mutex);
    return _loaders.count(type) > 0;
}

// Clears the flag so this load sees just its own failures, then merges the result back for the
// enclosing load. Say a scene's child hits EMFILE: the child's build leaves the flag set, and if
// the scene's loader then returns null, the scene is transient too. If the scene is built anyway,
// transient is false and the flag returns to its outer value.
std::shared_ptr<const Resource> ResourceCache::build(std::type_index type, const std::string& path, bool& transient) {
    const bool outer = t_transient_failure;
    t_transient_failure = false;
    auto made = build_once(type, path);
    transient = !made && t_transient_failure;
    t_transient_failure = outer || transient;
    return made;
}

std::shared_ptr<const Resource> ResourceCache::build_once(std::type_index type, const std::string& path) {
    LoaderEntry loader;
    {
        std::lock_guard lock(_mutex);
        auto it = _loaders.find(type);
        if (it == _loaders.end()) {
            log_error(format_text("Aucun chargeur pour la ressource %s", path.c_str()));
            return nullptr;
        }
        // Copied out so that the loader runs unlocked: a nested load takes this non-recursive
        // mutex again and would deadlock otherwise.
        loader = it->second;
    }
    auto file = packaged_file(path, loader.extension);
    if (!file) return nullptr;
    std::error_code ec;
    if (!std::filesystem::exists(*file, ec)) {
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
            if (is_transient_error(ec.value())) note_transient_failure();
            log_error(format_text("Ressource inaccessible %s : %s", file->string().c_str(), ec.message().c_str()));
        } else {
            log_error(format_text("Ressource introuvable : %s", file->string().c_str()));
        }
        return nullptr;
    }
    std::string error;
    std::shared_ptr<Resource> made;
    // A std::exception from a loader becomes an ordinary failure. Escaping, it would end the
    // process on a worker thread and skip the flag handling at the end of build.
    try {
        made = loader.loader(*file, path, error);
    } catch (const std::exception& e) {
        error = e.what();
        made = nullptr;
    }
    if (!made) {
        const char* why = error.empty() ? "erreur inconnue" : error.c_str();
        if (t_transient_failure)
            log_error(format_text("Ressource non chargée pour le moment %s : %s ; nouvel essai au prochain chargement.",
                                  file->string().c_str(), why));
        else
            log_error(format_text("Ressource invalide %s : %s", file->string().c_str(), why));
        return nullptr;
    }
    made->resource_path = path;
    return made;
}

std::shared_ptr<const Resource> ResourceCache::load_any(std::type_index type, std::string_view packaged_path) {
    auto normal = normalize_packaged_path(packaged_path);
    if (!normal) {
        log_error(format_text("Chemin de ressource refusé : %.*s", static_cast<int>(packaged_path.size()),
                              packaged_path.data()));
        return nullptr;
    }
    Key key{type, *normal};
    {
        std::unique_lock lock(_mutex);
        auto it = _entries.find(key);
        if (it != _entries.end()) {
            // A background load of the same resource is finishing: wait rather than load twice.
            _work_done.wait(lock, [&] { return !_entries[key].in_flight; });
            Entry& e = _entries[key];
            // After a passing failure neither field is set, so control falls through and this call
            // builds the resource itself.
            if (e.resource || e.failed) return e.resource;
        }
    }
    bool transient = false;
    auto made = build(type, *normal, transient);
    std::lock_guard lock(_mutex);
    Entry& e = _entries[key];
    // The mutex was free during the build, so another load may have stored its result first; that
    // instance then wins and this one is dropped.
    if (!e.resource) {
        e.resource = made;
        e.failed = !made && !transient;
    }
    return e.resource;
}

std::shared_ptr<const Resource> ResourceCache::cached_any(std::type_index type, std::string_view packaged_path) const {
    auto normal = normalize_packaged_path(packaged_path);
    if (!normal) return nullptr;
    std::lock_guard lock(_mutex);
    auto it = _entries.find(Key{type, *normal});
    return it == _entries.end() ? nullptr : it->second.resource;
}

bool ResourceCache::replace_any(std::type_index type, std::string_view packaged_path,
                                std::shared_ptr<const Resource> fresh) {
    if (!fresh) return false;
    auto normal = normalize_packaged_path(packaged_path);
    if (!normal) return false;
    Key key{type, *normal};
    // Without workers, the queue must be emptied here for the wait below to end. It happens before
    // locking because finish takes the mutex itself.
    if (!_threaded) pump_background(std::numeric_limits<double>::infinity());
    std::unique_lock lock(_mutex);
    if (auto it = _entries.find(key); it != _entries.end())
        _work_done.wait(lock, [&] { return !_entries[key].in_flight; });
    Entry& e = _entries[key];
    e.resource = std::move(fresh);
    e.failed = false;
    return true;
}

bool ResourceCache::exists_any(std::type_index type, std::string_view packaged_path) const {
    std::string extension;
    {
        std::lock_guard lock(_mutex);
        auto it = _loaders.find(type);
        if (it == _loaders.end()) return false;
        extension = it->second.extension;
    }
    auto file = packaged_file(packaged_path, extension);
    std::error_code ec;
    return file && std::filesystem::is_regular_file(*file, ec);
}

void ResourceCache::request_any(std::type_index type, std::string_view packaged_path) {
    auto normal = normalize_packaged_path(packaged_path);
    if (!normal) return;
    Key key{type, *normal};
    {
        std::lock_guard lock(_mutex);
        auto it = _entries.find(key);
        // A load that failed for a passing reason is tried again.
        if (it != _entries.end() && (it->second.in_flight || it->second.resource || it->second.failed)) return;
        _entries[key].in_flight = true;
        ++_in_flight;
        _queue.push_back(key);
        while (_threaded && static_cast<int>(_workers.size()) < _worker_count)
            _workers.emplace_back([this] { worker_main(); });
    }
    _work_ready.notify_one();
}

double ResourceCache::progress_any(std::type_index type, std::string_view packaged_path) const {
    auto normal = normalize_packaged_path(packaged_path);
    // An invalid path counts as finished, so a caller polling for 1 does not wait on a load that
    // request_any refused.
    if (!normal) return 1.0;
    std::lock_guard lock(_mutex);
    auto it = _entries.find(Key{type, *normal});
    if (it == _entries.end()) return 0.0;
    return it->second.in_flight ? 0.0 : 1.0;
}

void ResourceCache::worker_main() {
    for (;;) {
        Key key{typeid(void), {}};
        {
            std::unique_lock lock(_mutex);
            _work_ready.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_stopping && _queue.empty()) return;
            key = _queue.front();
            _queue.pop_front();
        }
        finish(key);
    }
}

void ResourceCache::finish(const Key& key) {
    bool transient = false;
    auto made = build(key.first, key.second, transient);
    {
        std::lock_guard lock(_mutex);
        Entry& e = _entries[key];
        e.resource = made;
        e.failed = !made && !transient;
        // Cleared under the same lock that stores the result and lowers the counter, so a waiter
        // cannot see the load finished without its outcome.
        e.in_flight = false;
        --_in_flight;
    }
    // Waiters test different conditions, one entry or the whole counter, so all of them must wake.
    _work_done.notify_all();
}

int ResourceCache::pump_background(double seconds) {
    if (_threaded) return 0;
    // The sum is kept in floating point, so an infinite budget gives a deadline that is not
    // reached and the loop ends on an empty queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int loaded = 0;
    for (;;) {
        Key key{typeid(void), {}};
        {
            std::lock_guard lock(_mutex);
            if (_queue.empty()) return loaded;
            key = _queue.front();
            _queue.pop_front();
        }
        finish(key);
        ++loaded;
        // Checked after the load, so a budget of 0 still loads one. With 0.004 s and loads of 3 ms
        // each, the loop goes on at 3 ms and stops at 6 ms, returning 2.
        if (std::chrono::steady_clock::now() >= deadline) return loaded;
    }
}

// A loader run by a background load must not call this: its own load still counts in _in_flight,
// so the wait could not end.
void ResourceCache::wait_background() {
    if (!_threaded) pump_background(std::numeric_limits<double>::infinity());
    std::unique_lock lock(_mutex);
    _work_done.wait(lock, [&] { return _in_flight == 0; });
}

int ResourceCache::loads_in_flight() const {
    std::lock_guard lock(_mutex);
    return _in_flight;
}

// Waiting for zero keeps a background load from putting an entry back after the erase. Loaders
// stay registered, and resources held elsewhere live on through their shared pointers.
void ResourceCache::clear() {
    if (!_threaded) pump_background(std::numeric_limits<double>::infinity());
    std::unique_lock lock(_mutex);
    _work_done.wait(lock, [&] { return _in_flight == 0; });
    _entries.clear();
}

size_t ResourceCache::size() const {
    std::lock_guard lock(_mutex);
    return _entries.size();
}

}  // namespace velmora::engine
