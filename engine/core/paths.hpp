#pragma once
// Where packaged data and per-user files live. Packaged paths are written the game's way
// ("Items/poudres/poudre_mineure", optionally with the "data://" prefix and an extension)
// and resolve under the data root. The user folder holds saves, settings and server files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::engine {

// Marks a packaged path inside data that can also hold plain text.
inline constexpr std::string_view PACKAGED_PREFIX = "data://";

// The data root: VELMORA_DATA_DIR when set, else data/ beside the executable, else ./data.
const std::filesystem::path& data_root();
void set_data_root(const std::filesystem::path& root);

// Generated data (placeholder art made at build time) lives apart from the committed data:
// VELMORA_GENERATED_DATA_DIR when set, else data-gen/ beside the executable. A packaged
// path resolves to the committed file when it exists, else to the generated one.
const std::filesystem::path& generated_data_root();
void set_generated_data_root(const std::filesystem::path& root);

// Packs mounted over the packaged data (an extra art pack shipped beside a mobile package):
// a pack is a folder laid out like the data root, and a packaged path resolves to the file of
// the latest mounted pack that holds it, before the committed and generated data. False for
// a folder that does not exist.
bool mount_data_pack(const std::filesystem::path& folder);
std::vector<std::filesystem::path> mounted_data_packs();
void unmount_data_packs();

// The per-user folder: set_user_dir (from --user-dir=), else $XDG_DATA_HOME/velmora,
// else ~/.local/share/velmora. Created on first use.
const std::filesystem::path& user_dir();
void set_user_dir(const std::filesystem::path& dir);

bool is_packaged_path(std::string_view text);

// "Items/x", "data://Items/x", "Items/x.json" -> "Items/x" (prefix and extension removed).
// Nothing for a path that could leave the data root (absolute, "..", empty, NUL).
std::optional<std::string> normalize_packaged_path(std::string_view packaged);

// The file on disk for a packaged path; `extension` is added when the path has none.
std::optional<std::filesystem::path> packaged_file(std::string_view packaged, std::string_view extension = ".json");

// The folder of the running executable (for operator files beside the game).
std::filesystem::path executable_dir();

}  // namespace velmora::engine
