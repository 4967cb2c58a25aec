#pragma once
// CharacterMenu: the client's character screen, the scene a client starts in and comes
// back to (after leaving its character, or when its first zone could not be loaded).
// Here it is the part every road already needs: a full-window control under the tree
// root, made the current scene through the zone loader, with one status line that shows
// a French sentence translated into the player's language. The screen's list, creation
// and selection come with the character screen subsystem, which fills this class.
// Built by the game assembly's client road; main thread, clients only.
#include <string>
#include <string_view>

#include "engine/core/node_tree.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {
class UiLabel;
}

namespace velmora::game {

class CharacterMenu : public engine::UiControl {
public:
    static constexpr std::string_view NODE_NAME = "CharacterMenu";
    // What the screen says before anything happened.
    static constexpr const char* WELCOME_MESSAGE = "Choisis ton personnage.";

    CharacterMenu();

    // Makes a character screen the current scene of the tree, saying `sentence`; returns it.
    static CharacterMenu* show(engine::NodeTree& tree, const std::string& sentence = WELCOME_MESSAGE);

    // A French sentence (a server's, with its values filled in), shown translated.
    void set_status(const std::string& sentence);
    // The French sentence, and what the player reads.
    const std::string& status_source() const { return _status_source; }
    std::string status_shown() const;

private:
    engine::UiLabel* _status = nullptr;
    std::string _status_source;
};

}  // namespace velmora::game
