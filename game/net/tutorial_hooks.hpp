#pragma once
// TutorialHooks: what the rest of the server asks of the tutorial: whether it sends
// players to a zone the start-up listing does not name (its configured zone), the
// forgetting of a released character's tutorial state, and the actions the players'
// tutorial windows and guide send. The network manager holds the one the assembly
// installs; this neutral one runs no tutorial. Main thread, on the authority.
#include <string>

namespace velmora::engine {
class Node;
}

namespace velmora::game {

class TutorialHooks {
public:
    virtual ~TutorialHooks() = default;
    virtual bool sends_players_to(const std::string& zone) const {
        (void)zone;
        return false;
    }
    // The peer's character is released.
    virtual void forget(int peer) { (void)peer; }
    // An action of the avatar's player ("start", "skip", "talk_guide", "finish"); the
    // avatar is null when the sender has none.
    virtual void handle_request(engine::Node* avatar, const std::string& action) {
        (void)avatar;
        (void)action;
    }
};

}  // namespace velmora::game
