#pragma once
// BotFightWatch: a playing bot's fight and what it tells of it, one line per event, so a test
// run against the real server can check what a kill paid and how summons and pets behave as
// a client sees them. Made by the bot's main from its flags; `frame` runs once a frame while
// the bot plays. Headless client only.
//
//   --fight         walks up to the nearest living monster of its zone and keeps within the
//                   reach of its --cast spell (main's cast casts it); it is done once a kill has
//                   left a drop for it and, with a pet, once the pet took a drop or had time to
//   --watch-kills   the lines below without fighting (a second bot that watches)
// Lines: "tué : MONSTER" (a monster of its zone within sight died), "expérience gagnée : N",
// "butin au sol : ITEM" (a ground item of its zone dropped for it; "sivres N" for a pile),
// "invocation : NAME vitalité max=M base=B maître=S part=P %" for an allied summon beside its
// summoner, "invocation partie : NAME" when one it saw alive is taken away ("invocation tombée : NAME" when
// it dies), "familier :
// NAME suit à D px" once its own pet stands near, "ramassé par le familier : ITEM".
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/core/command_line.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class Node;
}

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class BotFightWatch {
public:
    // How near the pet must stand to a vanishing drop to count as its taker.
    static constexpr double PET_TAKE_DISTANCE = 120.0;
    // How long after its first drop a fighter with a pet waits for the pet.
    static constexpr double PET_WAIT_SECONDS = 12.0;

    BotFightWatch(NetworkManager& network, const engine::CommandLine& args);

    bool active() const { return _fight || _watch; }
    // Reports, and with --fight walks the avatar; `delta` is the frame's time.
    void frame(double delta);
    bool finished() const;

private:
    struct Drop {
        std::string label;
        engine::Vec2 at;
    };
    void report_monsters(const PlayerCharacter& avatar);
    void report_drops(const PlayerCharacter& avatar);
    void report_pet(const PlayerCharacter& avatar);
    void walk(PlayerCharacter& avatar);
    engine::Node* own_pet() const;
    // The designer vitality of a monster scene, read once per scene.
    double base_vitality(const std::string& scene_path);

    NetworkManager& _network;
    bool _fight = false;
    bool _watch = false;
    int _cast_slot = 0;
    double _time = 0.0;
    int64_t _xp_seen = -1;
    int _kills = 0;
    double _first_drop_at = -1.0;
    bool _pet_told = false;
    bool _pet_took = false;
    engine::Vec2 _pet_at;
    bool _pet_seen = false;
    // Monsters of its zone seen alive, by node name; summons told.
    std::set<std::string> _alive;
    std::set<std::string> _summons;
    std::map<std::string, Drop> _drops;
    std::map<std::string, double> _base_vitality;
    // Allied monsters waiting for their shared statistics: when first seen.
    std::map<std::string, double> _summon_seen_at;
};

}  // namespace velmora::game
