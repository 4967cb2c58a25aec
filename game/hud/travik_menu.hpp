#pragma once
// TravikMenu: the window of the Travik teleport network, opened by a teleport totem for the
// player who activated it. It lists the destinations (TravikDestinations) whose name holds
// the search text, each a DestinationRow with the Travik picture, its level band and a
// badge for the player's level, and a detail column with the selected row's level gauge,
// dungeons, status and the "Voyager" button; a double press on a row confirms it. Online
// the journey is the avatar's travel request of kind "travik", which the server decides;
// offline the window changes zone itself. The level and statuses are those of the
// opening. Client main thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/math/color.hpp"
#include "game/shell/npc_window.hpp"
#include "game/world/travik_destinations.hpp"

namespace velmora::engine {
class Texture;
class UiBox;
class UiButton;
class UiLabel;
class UiTextField;
}  // namespace velmora::engine

namespace velmora::game {

class PlayerCharacter;

class TravikMenu : public NpcWindow {
public:
    static constexpr const char* NODE_NAME = "TravikMenu";
    static constexpr double HERE_RADIUS = 900.0;
    static constexpr const char* PICTURE = "Art/ui/header/teleport.png";
    static constexpr engine::Color COL_SELECTED{0.95, 0.88, 0.66};
    static constexpr engine::Color COL_HERE{0.8, 0.74, 0.6};
    static constexpr engine::Color COL_RECOMMENDED{0.15, 0.5, 0.18};
    static constexpr engine::Color COL_LOCKED{0.7, 0.12, 0.08};
    static constexpr engine::Color COL_EASY{0.42, 0.36, 0.28};

    enum class Status { HERE, OPEN, LOCKED, RECOMMENDED, EASY };

    TravikMenu();

    void open(PlayerCharacter* player);

    // The row's status for a player of `level` standing in `zone` at `at` (`at` unset: no avatar).
    static Status status_of(const TravikDestination& row, int64_t level, const std::string& zone,
                            const engine::Vec2* at);
    static bool can_travel(Status status);
    // The colour moved toward white by `by` (0..1): hover looks and the gauge's band.
    static engine::Color lightened(engine::Color c, double by);
    // The first recommended row; else the last easy or open one; else the first.
    static std::string default_selection(int64_t level, const std::string& zone, const engine::Vec2* at);
    // "Tous niveaux" or "Niv. %d - %d" (French, filled).
    static std::string level_text(const TravikDestination& row);
    // The rows whose translated name holds the search text (case and accents folded; outer
    // white space dropped), in table order; every row for an empty search.
    static std::vector<const TravikDestination*> matching_rows(const std::string& search);
    // The display names of the row's dungeons, sorted: the listed ones, else those that
    // return to its zone; only dungeons with a monster layout.
    static std::vector<std::string> dungeon_names(const TravikDestination& row);

    engine::UiTextField* search_field() const { return _search; }
    engine::UiBox* list() const { return _list; }
    engine::UiBox* detail() const { return _detail; }

    const std::string& selected_key() const { return _selected_key; }
    // Selects the row (a single press); a double press confirms it.
    void select(const std::string& key);
    void confirm(const std::string& key);

protected:
    void build_frame() override;

private:
    Status status(const TravikDestination& row) const;
    void rebuild_list();
    void rebuild_detail();
    void travel_to(const std::string& key);
    void scroll_to_selection(int frames_left);

    engine::NodeRef<PlayerCharacter> _player;
    int64_t _level = 1;
    std::string _zone;
    std::string _selected_key;
    engine::UiLabel* _level_line = nullptr;
    engine::UiTextField* _search = nullptr;
    std::shared_ptr<const engine::Texture> _picture;
    engine::UiBox* _list = nullptr;
    engine::UiBox* _detail = nullptr;
};

}  // namespace velmora::game
