#pragma once
// AdminCommands: what administrators do to the running world from the chat line: teleports
// to a player, of a player, or to a zone's arrival point; gifts of experience, sivres,
// paragon levels and items; monsters made to appear around them and a zone cleared of its
// monsters; titles granted and revoked. Every change writes one "[ADMIN]" console line
// naming the administrator's account, the target's account and what changed. Owned by
// ChatCommands, which checked the administrator right; server, main thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class CommandContext;
class PlayerCharacter;

class AdminCommands {
public:
    static constexpr int64_t ADMIN_GIVE_MAX_AMOUNT = 100'000'000;
    static constexpr int ADMIN_GIVE_MAX_ITEMS = 100;
    static constexpr int64_t ADMIN_GIVE_MAX_PARAGON = 1000;
    static constexpr const char* MONSTERS_DIR = "Scenes/monstre/";
    static constexpr const char* ITEMS_DIR = "Items/";
    static constexpr double ADMIN_SPAWN_DISTANCE = 100.0;
    static constexpr int ADMIN_SPAWN_MAX = 20;
    // Monsters administrators made that may stand in one zone at once.
    static constexpr int ADMIN_SPAWN_ZONE_CAP = 60;
    static constexpr const char* ADMIN_SPAWN_META = "admin_spawned";
    static constexpr double TELEPORT_OFFSET = 30.0;

    explicit AdminCommands(CommandContext& context) : _context(context) {}

    void admin_teleport(bool bring_here, const std::string& target_name, int sender, PlayerCharacter& admin);
    void admin_teleport_zone(const std::string& text, int sender, PlayerCharacter& admin);
    void admin_give(const std::string& text, int sender);
    void admin_spawn(const std::string& text, int sender, PlayerCharacter& admin);
    void admin_kill_all(int sender, PlayerCharacter& admin);
    void admin_title(bool grant, const std::string& text, int sender);
    void admin_list_titles(const std::string& target_name, int sender);

    // Zone paths whose base or display name matches (exact matches before partial ones),
    // dungeons left out.
    std::vector<std::string> admin_zone_matches(const std::string& text) const;
    static std::string zone_search_key(std::string_view text);
    // Item template paths of every folder under Items/ matching by name or file name.
    static std::vector<std::string> find_item_templates(const std::string& text);
    static std::vector<std::string> find_monster_scenes(const std::string& text);
    // A whole number from digits only, within [1, max]; nothing for anything else.
    static std::optional<int64_t> parse_amount(std::string_view text, int64_t max);

private:
    void admin_give_item(PlayerCharacter& target, const std::string& text, int sender);
    // Moves the traveller (clamped into the destination zone's limit).
    void teleport_to(PlayerCharacter& traveller, const std::string& zone, engine::Vec2 point);
    void admin_log(int sender, const PlayerCharacter* target, const std::string& what) const;
    std::string account_of(const PlayerCharacter* avatar) const;

    CommandContext& _context;
    // The monsters administrators made, by zone, for the zone's cap.
    std::map<std::string, std::vector<engine::NodeRef<engine::Node>>> _spawned;
};

}  // namespace velmora::game
