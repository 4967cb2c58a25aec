#pragma once
// PasseurDonjon: the passage guardian standing inside a dungeon before a sealed passage. A
// player who carries the items it asks for (shown and tested, never taken) may hand it one
// key and is moved to its destination marker; online the server runs the passage itself
// (found again by class and node name near the avatar), then joins the player to the timed
// run that names this guardian and, with shortcut bosses set, narrows the instance's exit to
// them. A guardian without a positioned destination takes nothing and logs: a key must never
// buy a passage that leads nowhere. It joins "npcs". Main thread, every peer (the dialogue on
// the talking player's client; the passage on the authority).
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/sprite_node.hpp"
#include "game/player/interactable.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class PasseurDonjon : public engine::SpriteNode, public Interactable {
public:
    static constexpr const char* CLASS_NAME = "PasseurDonjon";
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -70};
    static constexpr size_t MAX_TEXT_BYTES = 512;
    static constexpr size_t MAX_LIST = 8;

    PasseurDonjon();

    std::string npc_name = "Gardien du passage";
    std::string key_template_path = "Items/cles/cle_course_taurgax";
    std::vector<std::string> required_item_paths;
    // Node path of the arrival marker, from the guardian's parent.
    std::string destination;
    std::string text_missing_items =
        "La forêt ne laisse passer que celui qu'elle reconnaît. Reviens quand tu porteras "
        ": %s.\nIl te manque : %s.";
    std::string text_missing_key = "Tu portes ce qu'il faut, mais le passage reste scellé. Il me faut une %s.";
    std::string text_offer = "La forêt te reconnaît. Me donner ta %s pour passer ?";
    std::string accept_label = "Passer";
    std::vector<std::string> shortcut_boss_scenes;

    engine::Vec2 get_interact_point() const override { return global_position() + INTERACT_OFFSET; }
    void interact(PlayerCharacter& player) override;
    // The required items the bag lacks, in list order.
    std::vector<std::string> missing_items(const PlayerCharacter& player) const;
    // The uid of the key the player would hand in, 0 for none.
    int64_t find_key(const PlayerCharacter& player) const;
    // On the authority: takes the key and moves the player; false (nothing taken) when refused.
    bool pass_player(PlayerCharacter& player);
    // The marker's global position; nothing when the marker is missing or not positioned.
    std::optional<engine::Vec2> destination_position() const;

    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;

private:
    std::string item_display_name(const std::string& path) const;
    void accept();
};

}  // namespace velmora::game
