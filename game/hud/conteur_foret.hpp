#pragma once
// ConteurForet: the storyteller of the forest. A picture placed by the zone maps with its
// exported `npc_name` (French), `pages` (the story, one multi-line French text per page)
// and `leaf` (the item it gives once at the end, or none). Talking to it tells the story
// page by page in the dialogue box; at the end a player without the leaf thanks it and
// asks for the leaf through the inventory, which the server grants after finding this
// storyteller again by class and node name near the avatar. It keeps no state: the page
// shown lives in the dialogue box's pending choice. It joins "npcs" and "minimap_hidden"
// (no minimap marker). Main thread, every peer (the story runs on the talking player's
// client; the server only finds the node and reads its leaf).
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/sprite_node.hpp"
#include "game/data/item_data.hpp"
#include "game/player/interactable.hpp"
#include "game/player/story_leaf_source.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class ConteurForet : public engine::SpriteNode, public Interactable, public StoryLeafSource {
public:
    static constexpr const char* MINIMAP_HIDDEN_GROUP = "minimap_hidden";
    static constexpr const char* TITLE_FORMAT = "%s (%d/%d)";
    static constexpr const char* NEXT_TEXT = "Suivant";
    static constexpr const char* GOODBYE_TEXT = "Au revoir";
    static constexpr const char* THANKS_TEXT = "Merci !";
    static constexpr const char* CLOSE_TEXT = "Fermer";
    static constexpr size_t MAX_PAGES = 64;
    static constexpr size_t MAX_TEXT_BYTES = 4096;

    ConteurForet();

    std::string npc_name;
    std::shared_ptr<const ItemData> leaf;
    std::vector<std::string> pages;

    // The point on the figure: where the picture is drawn from the node.
    engine::Vec2 get_interact_point() const override { return global_position() + offset(); }
    void interact(PlayerCharacter& avatar) override;
    // Page `index` (from 0) in the dialogue box; nothing outside the story.
    void show_page(int index);
    // Whether the local player holds the leaf already (or there is nobody or nothing to give).
    bool local_player_has_leaf() const;

    std::shared_ptr<const ItemData> story_leaf() const override { return leaf; }
    const std::string& teller_name() const override { return npc_name; }

    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;

private:
    PlayerCharacter* local_player() const;
    void on_choice(int index, int choice);
};

}  // namespace velmora::game
