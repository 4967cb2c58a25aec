#pragma once
// CharacterRosterIndex: the dedicated server's index of the hosted-saves folder, one small
// entry per character record ({id, owner, character_name, class_id, level, xp,
// last_played}), in insertion order. The save manager tells it of every write and removal
// in the folder; a refresh picks up files added or removed by other means, reading only
// the files it has not indexed yet, and lists the folder only when the folder's own time
// moved since the last listing (any entry added, removed or renamed moves it), so requests
// on a quiet folder of thousands of saves cost no listing. The character list, the claim's
// id check, renaming and the ladder read it instead of every file. A child node of the network manager, main
// thread only; memory only, rebuilt at each start.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "game/data/character_roster.hpp"

namespace velmora::game {

class CharacterRosterIndex : public engine::Node, public CharacterRoster {
public:
    CharacterRosterIndex();

    // The folder indexed; the hosted-saves folder of the user folder unless set.
    void set_folder(std::filesystem::path folder) { _folder = std::move(folder); }
    std::filesystem::path folder() const;

    void roster_note(const std::string& id, const engine::Variant& record) override;
    void roster_forget(const std::string& id) override;
    // Records an entry made elsewhere (the save writer builds it off the main thread).
    void note_entry(const std::string& id, engine::Variant entry);
    static engine::Variant roster_entry(const std::string& id, const engine::Variant& record);
    // Refreshes from the folder, then the entries (of one owner when given), in order.
    std::vector<engine::Variant> roster_summaries(const std::string& owner_name = {});
    // Whether the id has an entry (no refresh).
    bool has(const std::string& id) const { return _index.count(id) > 0; }
    const engine::Variant* entry(const std::string& id) const;
    size_t size() const { return _index.size(); }
    // How many times the folder was listed (tests and benchmarks).
    size_t folder_listings() const { return _listings; }
    // Drops every entry (the server stops hosting).
    void clear();

private:
    void refresh();

    std::filesystem::path _folder;
    // The folder's time at the last listing, and whether it was too recent to be trusted.
    std::optional<std::filesystem::file_time_type> _listed_stamp;
    bool _stamp_racy = false;
    size_t _listings = 0;
    std::vector<std::string> _order;
    std::unordered_map<std::string, engine::Variant> _index;
};

}  // namespace velmora::game
