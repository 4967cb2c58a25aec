#pragma once
// TutorialSteps: the tutorial's step table (numbers, objective and hint texts), the five
// Morbel visits and the step of an avatar. Constants and static functions, read by the
// authority (TutorialServer) and by the client's guide. Every peer.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::game {

class PlayerCharacter;

class TutorialSteps {
public:
    enum Step : int {
        WELCOME = 0,
        GO_GUIDE = 1,
        TALK_GUIDE = 2,
        EQUIP_SWORD = 3,
        SPELLS = 4,
        FIGHT = 5,
        LOOT = 6,
        EQUIP_PIECE = 7,
        POTION = 8,
        HUNT = 9,
        GO_MORBEL = 10,
        MORBEL = 11,
        DONE = 12,
    };
    static constexpr int HUNT_COUNT = 3;
    static constexpr int NUMBERED_STEPS = GO_MORBEL;

    struct Visit {
        std::string_view key;
        std::string_view script_class;
        std::string_view label;
        std::string_view text;
    };
    static const std::array<Visit, 5> MORBEL_VISITS;

    // The French objective of a step; "" for the unnamed ones.
    static std::string objective(int step);
    // The French hint, its key names filled ("spell1", "spell2", "loot", "potion1"; the
    // default bindings when absent), translated first.
    static std::string hint(int step, bool touch, const std::map<std::string, std::string>& keys = {});
    static std::vector<std::string> visit_keys();
    // The row of that key, or null.
    static const Visit* visit_info(std::string_view key);
    // DONE when the tutorial is over; else the stored step, read as a whole number; a stored
    // step outside 0..12 reads as MORBEL, a missing one as DONE.
    static int step_of(const PlayerCharacter& avatar);
};

}  // namespace velmora::game
