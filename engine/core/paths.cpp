/*
 * Resolves packaged names to files on disk and remembers the folders they are looked up in. The
 * roots and the pack list sit in one mutex-guarded state; each root is worked out on first
 * request, then kept until its setter replaces it. A lookup first normalises the name, which
 * refuses anything that could climb out of a root, then tries packs, committed data and generated
 * data in turn.
 */
#include "engine/core/paths.hpp"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace velmora::engine {

namespace fs = std::filesystem;

namespace {
struct PathState {
    std::mutex mutex;
    std::optional<fs::path> data;
    std::optional<fs::path> user;
    std::optional<fs::path> generated;
    std::vector<fs::path> packs;
};
PathState& paths() {
    // Built on first call, so it is ready even for code that runs during static initialisation.
    static PathState s;
    return s;
}
}  // namespace

fs::path executable_dir() {
    std::error_code ec;
    // On Linux this link names the running binary whatever the working directory; if it can't be
    // read, the working directory stands in.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

const fs::path& data_root() {
    PathState& s = paths();
    std::lock_guard lock(s.mutex);
    // The environment is read once: changing the variable after the first call has no effect. The
    // returned reference points into the shared state, so a later set_data_root shows through it.
    if (!s.data) {
        std::error_code ec;
        if (const char* env = std::getenv("VELMORA_DATA_DIR"); env && *env) {
            s.data = fs::path(env);
        } else if (fs::path beside = executable_dir() / "data"; fs::is_directory(beside, ec)) {
            s.data = beside;
        } else {
            s.data = fs::current_path(ec) / "data";
        }
    }
    return *s.data;
}

void set_data_root(const fs::path& root) {
    PathState& s = paths();
    std::lock_guard lock(s.mutex);
    s.data = root;
}

const fs::path& generated_data_root() {
    PathState& s = paths();
    std::lock_guard lock(s.mutex);
    if (!s.generated) {
        if (const char* env = std::getenv("VELMORA_GENERATED_DATA_DIR"); env && *env)
            s.generated = fs::path(env);
        else
            s.generated = executable_dir() / "data-gen";
    }
    return *s.generated;
}

void set_generated_data_root(const fs::path& root) {
    PathState& s = paths();
    std::lock_guard lock(s.mutex);
    s.generated = root;
}

bool mount_data_pack(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    PathState& s = paths();
    std::lock_guard lock(s.mutex);
    // Order matters: packaged_file searches from the back, so the last folder mounted wins.
    s.packs.push_back(folder);
    return true;
}

std::vector<fs::path> mounted_data_packs() {
    PathState& s = paths();
    std::lock_guard lock(s.mutex);
    return s.packs;
}

void unmount_data_packs() {
    PathState& s = paths();
    std::lock_guard lock(s.mutex);
    s.packs.clear();
}

const fs::path& user_dir() {
    PathState& s = paths();
    std::lock_guard lock(s.mutex);
    if (!s.user) {
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            s.user = fs::path(xdg) / "velmora";
        else if (const char* home = std::getenv("HOME"); home && *home)
            s.user = fs::path(home) / ".local" / "share" / "velmora";
        else
            s.user = fs::temp_directory_path() / "velmora";
        std::error_code ec;
        // A failure to create the folder is not reported; the path is returned all the same, and
        // callers meet the error when they write.
        fs::create_directories(*s.user, ec);
    }
    return *s.user;
}

void set_user_dir(const fs::path& dir) {
    PathState& s = paths();
    std::lock_guard lock(s.mutex);
    s.user = dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
}

bool is_packaged_path(std::string_view text) { return text.starts_with(PACKAGED_PREFIX); }

std::optional<std::string> normalize_packaged_path(std::string_view packaged) {
    if (packaged.starts_with(PACKAGED_PREFIX)) packaged.remove_prefix(PACKAGED_PREFIX.size());
    if (packaged.empty() || packaged.front() == '/' || packaged.find('\0') != std::string_view::npos ||
        packaged.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string out;
    size_t start = 0;
    // The bound is inclusive so that a trailing slash yields one last empty part and is refused:
    // for "Items/" the second round starts at 6, the size. "Items/x" ends with start at 8, past
    // its size of 7.
    while (start <= packaged.size()) {
        size_t slash = packaged.find('/', start);
        if (slash == std::string_view::npos) slash = packaged.size();
        std::string_view part = packaged.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        if (!out.empty()) out.push_back('/');
        out.append(part);
        start = slash + 1;
    }
    // The extension belongs to the file, not to the name the game stores.
    size_t last_slash = out.rfind('/');
    size_t dot = out.rfind('.');
    // Only the last extension goes: "Items/a.b.json" becomes "Items/a.b". A dot right after the
    // slash, as in "Items/.x", begins the name and stays.
    if (dot != std::string::npos && (last_slash == std::string::npos || dot > last_slash + 1)) out.erase(dot);
    return out;
}

std::optional<fs::path> packaged_file(std::string_view packaged, std::string_view extension) {
    std::string_view raw = packaged.starts_with(PACKAGED_PREFIX) ? packaged.substr(PACKAGED_PREFIX.size()) : packaged;
    auto normal = normalize_packaged_path(packaged);
    if (!normal) return std::nullopt;
    // Keep an extension the caller wrote; otherwise use the kind's default.
    size_t last_slash = raw.rfind('/');
    size_t dot = raw.rfind('.');
    bool has_ext = dot != std::string_view::npos && (last_slash == std::string_view::npos || dot > last_slash + 1);
    std::string file = *normal + (has_ext ? std::string(raw.substr(dot)) : std::string(extension));
    std::error_code ec;
    // Works on a copy, so the mutex is free again when data_root and generated_data_root lock it
    // below.
    const std::vector<fs::path> packs = mounted_data_packs();
    for (auto pack = packs.rbegin(); pack != packs.rend(); ++pack)
        if (fs::path replaced = *pack / file; fs::exists(replaced, ec)) return replaced;
    fs::path committed = data_root() / file;
    if (fs::exists(committed, ec)) return committed;
    fs::path generated = generated_data_root() / file;
    if (fs::exists(generated, ec)) return generated;
    // Nothing found: the committed path comes back anyway, so a result does not prove that the
    // file exists. An empty optional means the name itself was refused.
    return committed;
}

}  // namespace velmora::engine
