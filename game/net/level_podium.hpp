#pragma once
// LevelPodium: the dedicated server's record of the first three characters ever to reach
// the top level, kept in PODIUM_FILE (a JSON array indented with tabs, first place first,
// written atomically). The file is read once, on first use; from then on the copy in memory
// decides who holds which place, so a write that fails (logged, and tried again at the next
// change, on the network manager's save tick and at exit) can never hand one place to two
// characters. A file that exists but does not read
// back as a podium is moved aside before anything is written over it; one that cannot be
// read at all is left alone. The network manager
// owns it and does the announcing; server only, main thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/clock.hpp"
#include "engine/core/variant.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

class LevelPodium {
public:
    static constexpr std::string_view PODIUM_FILE = "podium_niveau_100.json";
    static constexpr int PODIUM_SIZE = 3;
    // The slots a statue wears, in the order they are recorded.
    static constexpr std::array<std::string_view, 6> PODIUM_SLOTS = {"hat",      "cape",      "shield",
                                                                     "cosm_hat", "cosm_cape", "cosm_shield"};
    // Global chat announcements by place: the character's name, then its class's display name.
    static constexpr std::array<const char*, 3> PODIUM_ANNOUNCES = {
        "%s (%s) est le premier personnage à atteindre le niveau 100 ! Sa statue en or trône désormais sur le "
        "podium d'Morbel.",
        "%s (%s) est le deuxième personnage à atteindre le niveau 100 ! Sa statue en argent rejoint le podium "
        "d'Morbel.",
        "%s (%s) est le troisième personnage à atteindre le niveau 100 ! Sa statue en bronze complète le podium "
        "d'Morbel.",
    };

    // Who takes a place, as read from the avatar at that moment.
    struct Contender {
        std::string id;
        std::string name;
        std::string class_id;
        std::string gender;
        engine::Variant equipped = engine::Variant::object();  // slot id -> item path
    };

    // `file` empty: PODIUM_FILE in the user folder. `clock` stamps the names of set-aside
    // copies (the system clock when null).
    explicit LevelPodium(std::filesystem::path file = {}, const engine::Clock* clock = nullptr);

    const std::filesystem::path& file() const { return _file; }

    // The places, first place first: {id, name, class_id, gender, equipped, date}.
    const engine::Variant& entries();
    // What clients get of each place: name ("?" when absent), class_id, gender ("male" when
    // absent) and equipped (an object); never the id or the date.
    engine::Variant public_entries();
    bool holds(std::string_view id);

    // Gives the contender the next free place and writes the file. The place (1 to
    // PODIUM_SIZE), or 0 when the id is empty, already on the podium, the podium is full, or
    // its file exists but cannot be read now (it is left alone, and read again next time).
    // A place is given once it is in memory, whether or not the file could be written.
    int take_place(const Contender& contender, double date);
    // Writes the podium when a change still waits for its file; true when nothing waits.
    bool flush();
    bool write_pending() const { return _pending; }

    // {slot id: the item's template path, or its own path} for the slots of PODIUM_SLOTS
    // that hold an item, in that order.
    static engine::Variant equipped_of(const std::map<std::string, ItemData>& equipped);

private:
    void load();
    bool write();
    // Moves a file that does not read back as a podium out of the way; false when it stays.
    bool set_aside();
    int64_t unix_now() const;

    std::filesystem::path _file;
    const engine::Clock* _clock = nullptr;
    engine::Variant _entries = engine::Variant::array();
    bool _loaded = false;
    bool _pending = false;
    bool _failure_told = false;
    // The file on disk is damaged and still in the way: it must be moved before a write.
    bool _damaged = false;
};

}  // namespace velmora::game
