#pragma once
// SaveManager: the one place where lasting game files are read and written. It owns the
// JSON file helpers, the atomic text write that every server and save file goes through,
// the per-account bank files and the colour dictionary of character records. Inventories,
// banks, the auction house, accounts, ladders and the character screen call it, on the
// server and on a solo client alike. The file operations are static: they need no node,
// so a tool or a test can use them without a tree.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/clock.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"

namespace velmora::game {

// The always-present singleton node (character records, its base class and members) is
// declared in the second section below.
class SaveManager {
public:
    // ======================================================================================
    // Files: JSON, atomic writes, bank files and colours
    // ======================================================================================

    // Folder of the bank files, inside the per-user folder.
    static constexpr std::string_view BANK_DIR = "banks";

    // The whole file parsed, whatever its type; nothing when it cannot be opened or is not
    // valid JSON. Logs nothing: callers test the type of what they get.
    static std::optional<engine::Variant> _read_json(const std::filesystem::path& path);

    // Writes `data` as JSON indented with one tab per level, atomically. False (and one
    // logged French line) when the write failed or the data holds a NaN or infinite number;
    // the old file is then left as it was.
    static bool _write_json(const std::filesystem::path& path, const engine::Variant& data);

    // The file at `path` is at every moment either its old complete self or the new text.
    // Logs the failed step in French and returns false on failure.
    static bool write_text_atomic(const std::filesystem::path& path, std::string_view text);

    // <user folder>/banks, and the file of one account's bank inside it.
    static std::filesystem::path bank_dir();
    static std::filesystem::path bank_path(std::string_view username);

    // The account's bank: {"items": [...], "sivres": integer}. A missing file is an empty
    // bank. A file that exists but does not read back as a bank is moved aside first
    // (name + ".corrompu_" + unix seconds) so that no later save can write over it.
    static engine::Variant load_bank(std::string_view username);
    // Writes the bank file (creating the folder). False when nothing was written: callers
    // must then undo their change in memory.
    static bool save_bank(std::string_view username, const engine::Variant& data);

    // {"r","g","b"} of a colour, opacity dropped; and back, fully opaque, each channel taken
    // from `fallback` when absent. A null entry gives `fallback` itself.
    static engine::Variant _color_to_dict(const engine::Color& color);
    static engine::Color _dict_to_color(const engine::Variant& entry, const engine::Color& fallback);

    // True when `username` can name a file in a folder of ours: letters, digits, '_', '-'.
    static bool is_safe_file_name(std::string_view username);

    // Unix seconds for the names of set-aside files come from this clock (the system clock
    // unless a test or the tree sets one; nullptr restores the system clock).
    static void set_file_clock(const engine::Clock* clock);

private:
    static int64_t _file_unix_time();
    // Moves a damaged file aside; false when it could not be moved.
    static bool _set_aside_damaged(const std::filesystem::path& path);

public:
    // ======================================================================================
    // Character records and the singleton node
    // ======================================================================================
};

}  // namespace velmora::game
