#pragma once
// File access for everything of lasting value. Writers go through write_text_atomic so a
// file is always either its old complete self or the new complete text; readers of missing
// or damaged files get nothing back and never an exception.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.hpp"

namespace velmora::engine {

// Which step of an atomic write failed, so callers can word their own error line.
enum class WriteStep { None, Open, Write, Rename };

struct WriteResult {
    bool ok = true;
    WriteStep failed_step = WriteStep::None;
    int error_code = 0;          // errno of the failed call
    std::string temporary_path;  // path + ".tmp"
    explicit operator bool() const { return ok; }
};

// Writes `text` to path + ".tmp", flushes it to disk, then renames it over `path`. The file
// at `path` is only ever touched by the rename. The failure is returned, not logged. A
// temporary file whose write failed is removed (on a full disk it only takes space); one
// complete but not renamed stays, a full copy of the new text.
WriteResult write_text_atomic(const std::filesystem::path& path, std::string_view text);

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_text(const std::filesystem::path& path);

// How reading a JSON file went. Readers that move damaged files aside need to tell a file
// that was read and is damaged from one the system would not hand over (descriptors run
// out, an I/O error, a permission): only the first may be judged; the second is as good as
// it was and must be left where it is.
enum class JsonFileState { Missing, Unreadable, Malformed, Read };

struct JsonFile {
    JsonFileState state = JsonFileState::Missing;
    int error_code = 0;            // errno of the failed open or read, when Unreadable
    std::optional<Variant> value;  // the parsed content, when Read
};

// Reads and parses the whole file; never logs and never throws.
JsonFile read_json_file(const std::filesystem::path& path);

// Parses the whole file as JSON. A missing file gives nothing silently; an unreadable or
// malformed one (bad syntax, truncated, invalid UTF-8) gives nothing and, unless `quiet`,
// one French error line naming the file.
std::optional<Variant> read_json(const std::filesystem::path& path, bool quiet = false);

// Parses JSON text; nothing on any error (never throws).
std::optional<Variant> parse_json(std::string_view text);

// JSON text of a value: `indent` < 0 is compact, otherwise `indent` copies of `indent_char`
// per level. Invalid UTF-8 in strings is replaced rather than throwing.
std::string dump_json(const Variant& value, int indent = -1, char indent_char = ' ');

// Creates the folder and its parents; false when it could not be made.
bool ensure_directory(const std::filesystem::path& path);

// Entries of a folder sorted by name (stable on every machine); empty when missing.
// `extension` (e.g. ".json") keeps only regular files with that ending.
std::vector<std::filesystem::path> list_directory(const std::filesystem::path& path, std::string_view extension = {});

// True when `text` is valid UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace velmora::engine
