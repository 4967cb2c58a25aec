#pragma once
// SaveManager: the one place where lasting game files are read and written. It owns the
// JSON file helpers, the atomic text write that every server and save file goes through,
// the per-account bank files and the colour dictionary of character records. Inventories,
// banks, the auction house, accounts, ladders and the character screen call it, on the
// server and on a solo client alike. The file operations are static: they need no node,
// so a tool or a test can use them without a tree.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/clock.hpp"
#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "game/data/item_data.hpp"
// For the character section below.
#include <array>

#include "engine/core/node_ref.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/character_record.hpp"
#include "game/data/character_roster.hpp"
#include "game/data/class_table.hpp"
#include "game/data/recorded_character.hpp"

namespace velmora::game {

class CommitJournal;

// The always-present singleton node (character records, its base class and members) is
// declared in the second section below.
class SaveManager : public engine::Node {
public:
    // ======================================================================================
    // Files: JSON, atomic writes, bank files and colours
    // ======================================================================================

    // The record of an item, and a new instance from a record (nothing when the record names
    // no item template). Every subsystem that stores or sends items goes through these.
    static engine::Variant serialize_item(const ItemData& item);
    static std::optional<ItemData> deserialize_item(const engine::Variant& entry);

    // Folder of the bank files, inside the per-user folder.
    static constexpr std::string_view BANK_DIR = "banks";

    // The whole file parsed, whatever its type; nothing when it cannot be opened or is not
    // valid JSON. Logs nothing: callers test the type of what they get.
    static std::optional<engine::Variant> read_json(const std::filesystem::path& path);

    // Character, bank and auction files are indented with tabs; the other server files
    // (accounts, records, IP log) are written compact.
    enum class JsonLayout { Tabs, Compact };

    // Writes `data` as JSON, atomically. False (and one logged French line) when the write
    // failed or the data holds a NaN or infinite number; the old file is then left as it was.
    static bool write_json(const std::filesystem::path& path, const engine::Variant& data,
                           JsonLayout layout = JsonLayout::Tabs);

    // The file at `path` is at every moment either its old complete self or the new text.
    // Logs the failed step in French and returns false on failure.
    static bool write_text_atomic(const std::filesystem::path& path, std::string_view text);

    // <user folder>/banks, and the file of one account's bank inside it.
    static std::filesystem::path bank_dir();
    static std::filesystem::path bank_path(std::string_view username);

    // The account's bank: {"items": [...], "sivres": integer}. A missing file is an empty
    // bank. A file that was read and does not hold a bank is moved aside first
    // (name + ".corrompu_" + unix seconds) so that no later save can write over it. A file
    // the system would not hand over (no descriptor left, an I/O error, a permission) is
    // reported and left alone: `read_bank` then gives nothing, and a caller about to change
    // the bank must refuse; `load_bank` gives an empty bank, for display only.
    static std::optional<engine::Variant> read_bank(std::string_view username);
    static engine::Variant load_bank(std::string_view username);
    // Writes the bank file (creating the folder), every item without its `uid`. A damaged
    // file in the way is moved aside first, and never written over when it cannot be, nor
    // when it cannot be read at all. False when nothing was written: callers must then undo
    // their change in memory.
    static bool save_bank(std::string_view username, const engine::Variant& data);
    // The whole text save_bank would write for `data`, for a change that spans files and
    // goes through the commit journal (the caller read the bank with read_bank first, which
    // set a damaged file aside). Nothing when the name cannot name a file, the currency is
    // no whole number or a number is NaN or infinite.
    static std::optional<std::string> bank_text(std::string_view username, const engine::Variant& data);
    // Moves a damaged file of ours aside (name + ".corrompu_" + unix seconds), as read_bank
    // does for a bank; false when it could not be moved. A file with a clock of its own names
    // the copy by that clock's seconds.
    static bool set_aside(const std::filesystem::path& path) { return _set_aside_damaged(path); }
    static bool set_aside(const std::filesystem::path& path, int64_t unix_seconds);

    // {"r","g","b"} of a colour, opacity dropped; and back, fully opaque, each channel taken
    // from `fallback` when absent or not a finite number. An entry that is not an object
    // (null included) gives `fallback` itself, opacity and all.
    static engine::Variant color_to_dict(const engine::Color& color);
    static engine::Color dict_to_color(const engine::Variant& entry, const engine::Color& fallback);

    // True when `username` can name a file in a folder of ours: letters, digits, '_', '-'.
    static bool is_safe_file_name(std::string_view username);

    // Unix seconds for the names of set-aside files come from this clock (the system clock
    // unless a test or the tree sets one; nullptr restores the system clock).
    static void set_file_clock(const engine::Clock* clock);

private:
    static int64_t _file_unix_time();
    // Moves a damaged file aside; false when it could not be moved.
    static bool _set_aside_damaged(const std::filesystem::path& path);
    // Logs a file that exists but could not be read, and is therefore left where it is.
    static void _report_unreadable(const std::filesystem::path& path, int error_code);
    // Whether a file's parsed content is a bank: an object whose `items`, when present, is
    // a list, and whose `sivres`, when present, is a whole number.
    static bool _is_bank(const std::optional<engine::Variant>& content);

public:
    // ======================================================================================
    // Character records and the singleton node
    // ======================================================================================

    // --- class table (every peer, no side effects) ---------------------------------------
    static inline const engine::Variant& CLASSES = ClassTable::classes();
    static constexpr auto GENDERS = ClassTable::GENDERS;
    static inline const engine::Variant& GENDER_DISPLAY_NAMES = ClassTable::gender_display_names();
    static constexpr std::string_view DEFAULT_GENDER = ClassTable::DEFAULT_GENDER;
    static inline const engine::Variant& CREATION_DISABLED_CLASSES = ClassTable::creation_disabled_classes();
    static bool is_class_creatable(std::string_view class_id) { return ClassTable::is_class_creatable(class_id); }
    static engine::Variant get_class_visuals(std::string_view class_id, std::string_view gender) {
        return ClassTable::get_class_visuals(class_id, gender);
    }
    static engine::Variant get_recolor_reference(std::string_view class_id, std::string_view gender) {
        return ClassTable::get_recolor_reference(class_id, gender);
    }

    // --- character records ---------------------------------------------------------------
    // The server's folder of character records, inside the per-user folder.
    static constexpr std::string_view HOSTED_SAVE_DIR = "hosted_saves";
    // Zone paths: the start and tutorial zone (also the first respawn zone), and the main
    // town, which stands in for a zone that is missing or not a zone.
    static constexpr std::string_view START_SCENE = "data://Scenes/zone/olvaris.tmj";
    static constexpr engine::Vec2 START_RESPAWN_POSITION{28940.0, 60675.0};
    static constexpr std::string_view WORLD_SCENE = "data://Scenes/zone/Zone_Morbel.tmj";
    static constexpr int CHARACTER_NAME_MIN = 2;
    static constexpr int CHARACTER_NAME_MAX = 20;
    // Digits after the class id and "_" in a character id (unix seconds, raised on clashes).
    static constexpr size_t CHARACTER_ID_MAX_DIGITS = 19;

    // The folder of characters kept on this machine for offline play, inside the per-user
    // folder. Offline play keeps no record today (see save_current_player); records put
    // there go through the same checked operations as hosted ones.
    static constexpr std::string_view SAVE_DIR = "saves";

    static std::filesystem::path hosted_save_dir();
    static std::filesystem::path save_dir();

    // Empty when the name is acceptable, else the French refusal. Callers pass the name with
    // outer white space removed. Text that is not valid UTF-8 counts as a forbidden character.
    static std::string character_name_error(std::string_view name);

    // A character id that may name a file: a class id of CLASSES, "_" and digits. Anything
    // else (paths, aliases such as "./brask_1", unknown classes, empty text) is no id, and
    // every operation below treats it as a character that does not exist.
    static bool is_character_id(std::string_view id);

    // Builds, writes and returns the record of a new character. The id is the class id and
    // the current second, raised until no record of that name exists, so a creation never
    // writes over another character. An empty object when the file could not be written, or
    // when the class id is not one of CLASSES (no id could name the record): the creation
    // must then be refused. Checks nothing else: callers check the class with
    // is_class_creatable and the name with character_name_error first.
    engine::Variant create_character(const std::string& name, const std::string& class_id, const std::string& gender,
                                     const std::filesystem::path& folder);
    engine::Variant create_character(const std::string& name, const std::string& class_id, const std::string& gender,
                                     const CharacterRecord::Colors& colors, const std::filesystem::path& folder);

    // Writes the record to <folder>/<id>.json; in the hosted-saves folder the roster hears of
    // it, only after the write succeeded. False when the id is no character id or the write
    // failed (the old file then stays whole).
    bool save_character_data(const std::string& id, const engine::Variant& record, const std::filesystem::path& folder);
    // The record, or an empty object when there is none. A file that was read and does not
    // hold a JSON object is moved aside first, so that no later save writes over what is left
    // of the character; one that could not be read at all is reported and left alone.
    static engine::Variant load_character(const std::string& id, const std::filesystem::path& folder);
    // Removes the record file; the roster forgets it when it was in the hosted-saves folder.
    // False when the id is no character id or a file that exists could not be removed.
    bool delete_character(const std::string& id, const std::filesystem::path& folder);

    // The record of a live character; reads only.
    engine::Variant capture_player_state(const RecordedCharacter& character, const std::string& id = {}) const;
    // Applies a record to a freshly made character node (checked values; see CharacterRecord).
    void apply_state_to_player(RecordedCharacter& character, const engine::Variant& record,
                               bool restore_position = true) const;

    // The record held across an offline zone change; empty when none.
    engine::Variant pending_character = engine::Variant::object();
    engine::Variant consume_pending_character();
    // The autosave hook of offline play: offline play keeps no record, so it writes nothing.
    void save_current_player() {}
    // The window's close request: the autosave hook, then the program ends.
    void handle_close_request();

    // --- the singleton node ----------------------------------------------------------------
    explicit SaveManager(engine::ResourceCache& cache = engine::ResourceCache::shared());
    ~SaveManager() override;
    static SaveManager* current();

    // The index of hosted characters (a node that implements CharacterRoster), or null.
    void set_roster(engine::Node* roster);
    // Time of creations and captures (the system clock when none is set).
    void set_clock(const engine::Clock* clock) { _clock = clock; }
    // The one commit journal of the per-user folder, made at first use.
    CommitJournal& journal();

private:
    CharacterRoster* _roster_if_hosted(const std::filesystem::path& folder) const;
    int64_t _now_seconds() const;
    double _now_real() const;

    engine::ResourceCache& _cache;
    engine::NodeRef<engine::Node> _roster;
    const engine::Clock* _clock = nullptr;
    std::unique_ptr<CommitJournal> _journal;
};

}  // namespace velmora::game
