#pragma once
// TutorialHooks: what the rest of the server asks of the tutorial: whether it sends
// players to a zone the start-up listing does not name (its configured zone), and the
// forgetting of a released character's tutorial state. The network manager holds the one
// the assembly installs; this neutral one runs no tutorial. Main thread, server side.
#include <string>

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
};

}  // namespace velmora::game
