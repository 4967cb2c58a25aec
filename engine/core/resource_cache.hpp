#pragma once
// Shared read-only resources keyed by packaged path. A resource type registers one loader
// (the file extension it reads and a function that builds it from the file); every load of
// the same path and type returns the same instance, so designer data is parsed once and
// copied only where an instance must change. Loads can also run on a small worker pool
// while the main thread keeps drawing (zone scenes, class art): request, poll, then take.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <vector>

#include "engine/core/std_compat.hpp"
#include "engine/core/variant.hpp"

namespace velmora::engine {

// Base of every cached resource; `resource_path` is the normalized packaged path.
class Resource {
public:
    virtual ~Resource() = default;
    std::string resource_path;
};

class ResourceCache {
public:
    // Builds a resource from its file; on failure returns nullptr and fills `error` (French).
    using Loader = std::function<std::shared_ptr<Resource>(const std::filesystem::path& file,
                                                           const std::string& packaged_path, std::string& error)>;

    // Without threads (`threaded` false, the default on builds that have none) background
    // loads wait for pump_background, which the frame loop calls with its budget.
    explicit ResourceCache(int worker_count = 2, bool threaded = HAS_THREADS);
    ~ResourceCache();
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    // The process-wide cache that game code uses; tests may build their own.
    static ResourceCache& shared();

    template <class T>
    void register_loader(std::string extension, Loader loader) {
        register_loader_for(typeid(T), std::move(extension), std::move(loader));
    }
    bool has_loader(std::type_index type) const;

    // The resource, loading it on first use; nullptr when the path is invalid, the file is
    // missing or the loader refuses it (one logged French error per path). A load that
    // failed for a reason that passes (descriptors or memory ran out, an I/O error) is not
    // remembered: the next load of the path tries the disk again.
    template <class T>
    std::shared_ptr<const T> load(std::string_view packaged_path) {
        return std::dynamic_pointer_cast<const T>(load_any(typeid(T), packaged_path));
    }
    // Already loaded, without touching the disk.
    template <class T>
    std::shared_ptr<const T> cached(std::string_view packaged_path) const {
        return std::dynamic_pointer_cast<const T>(cached_any(typeid(T), packaged_path));
    }
    template <class T>
    bool exists(std::string_view packaged_path) const {
        return exists_any(typeid(T), packaged_path);
    }

    // Background loading: request starts it (no-op when loaded or in flight); progress is
    // 0 while waiting, 1 once finished (loaded or failed); take returns the result.
    template <class T>
    void request_background(std::string_view packaged_path) {
        request_any(typeid(T), packaged_path);
    }
    template <class T>
    double background_progress(std::string_view packaged_path) const {
        return progress_any(typeid(T), packaged_path);
    }
    // Waits for every background load in flight (spawn functions collect them before
    // building a scene).
    void wait_background();
    // Threadless caches only: loads what was requested, oldest first, until `seconds` have
    // passed (at least one); how many were loaded. Main thread.
    int pump_background(double seconds);
    int loads_in_flight() const;

    // Puts `fresh` where the resource of that path and type was (loaded, failed or never
    // asked for), so every later load and lookup of the path gives it. Holders of the old
    // one keep it until they let go. False, nothing changed, for a path that could leave
    // the data root or for no resource. A background load of the path finishes first, so
    // it cannot overwrite the fresh one.
    template <class T>
    bool replace(std::string_view packaged_path, std::shared_ptr<const T> fresh) {
        return replace_any(typeid(T), packaged_path, std::move(fresh));
    }

    // For loaders: the file's JSON, or nothing with `error` naming the real cause (cannot be
    // opened or read and why, or not valid JSON). A cause that passes marks the load in
    // progress on this thread (and the loads that include it) as not to be remembered.
    static std::optional<Variant> read_json_data(const std::filesystem::path& file, std::string& error);
    // Marks the load in progress on this thread as failed for a reason that passes.
    static void note_transient_failure();
    // Whether a failed open or read with this errno may succeed later.
    static bool is_transient_error(int error_code);

    // Forgets everything cached (tests, hot reload of data).
    void clear();
    size_t size() const;

    std::shared_ptr<const Resource> load_any(std::type_index type, std::string_view packaged_path);
    std::shared_ptr<const Resource> cached_any(std::type_index type, std::string_view packaged_path) const;
    bool replace_any(std::type_index type, std::string_view packaged_path, std::shared_ptr<const Resource> fresh);

private:
    struct LoaderEntry {
        std::string extension;
        Loader loader;
    };
    using Key = std::pair<std::type_index, std::string>;
    struct Entry {
        std::shared_ptr<const Resource> resource;
        bool failed = false;
        bool in_flight = false;
    };

    void register_loader_for(std::type_index type, std::string extension, Loader loader);
    bool exists_any(std::type_index type, std::string_view packaged_path) const;
    void request_any(std::type_index type, std::string_view packaged_path);
    double progress_any(std::type_index type, std::string_view packaged_path) const;
    // The built resource; `transient` tells a failure that should not be remembered.
    std::shared_ptr<const Resource> build(std::type_index type, const std::string& path, bool& transient);
    std::shared_ptr<const Resource> build_once(std::type_index type, const std::string& path);
    void worker_main();
    void finish(const Key& key);

    mutable std::mutex _mutex;
    std::condition_variable _work_ready;
    std::condition_variable _work_done;
    std::map<std::type_index, LoaderEntry> _loaders;
    std::map<Key, Entry> _entries;
    std::deque<Key> _queue;
    std::vector<std::thread> _workers;
    int _worker_count;
    bool _threaded;
    int _in_flight = 0;
    bool _stopping = false;
};

}  // namespace velmora::engine
