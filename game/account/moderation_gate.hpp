#pragma once
// ModerationGate: moderation's last word on what a connection may do: log into an account,
// play a character, speak in the chat. Each answer is a refusal as a French sentence, sent
// to the peer as it stands; the empty text lets it through. The network manager holds the
// one the assembly installs; this neutral one refuses nothing. Main thread, server side.
#include <string>

namespace velmora::game {

class ModerationGate {
public:
    virtual ~ModerationGate() = default;
    // After the secret is proven, before the account is recorded on the connection.
    virtual std::string login_refusal(const std::string& account, int peer) {
        (void)account;
        (void)peer;
        return {};
    }
    // Before a claimed character enters the world (the one-account-per-address rule).
    virtual std::string play_refusal(const std::string& account, int peer) {
        (void)account;
        (void)peer;
        return {};
    }
    // Before a chat line of the peer is delivered: the refusal of a muted player.
    virtual std::string mute_refusal(int peer) {
        (void)peer;
        return {};
    }
    // An account took a new name (a guest's conversion): what moderation keeps by name follows.
    virtual void account_renamed(const std::string& old_name, const std::string& new_name) {
        (void)old_name;
        (void)new_name;
    }
};

}  // namespace velmora::game
