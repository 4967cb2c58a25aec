#pragma once
// NpcClasses: declares the talking characters that zone maps place (the nine service
// characters, the storyteller and the dungeon gatekeeper) to the scene registry, under the
// class names the server's search asks for. The game assembly calls `register_into` once at start on every role, and
// every other reader of zone maps that hold them (the zone checker, tests) does too; a
// second call changes nothing. Main thread.
#include <array>
#include <string_view>

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class NpcClasses {
public:
    // Every class declared, in the order the art tool draws their figures.
    // The arena's character is declared with the world's map classes; its figure is drawn here.
    static constexpr std::array<std::string_view, 14> CLASS_NAMES = {
        "Alchimiste", "Banquiere", "Bibliothecaire", "Bijoutiere", "Coloriste", "Forgeron",      "HotelDeVente",
        "Mystique",   "Vendeuse",  "ConteurForet",   "Orsinel",    "Ladder",    "PasseurDonjon", "ArenaNpc"};

    // Where the art tool draws each class's figure: this folder, the class name, ".png".
    static constexpr std::string_view FIGURE_FOLDER = "Art/npcs/";

    static void register_into(engine::ClassRegistry& registry);
};

}  // namespace velmora::game
