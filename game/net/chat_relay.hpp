#pragma once
// ChatRelay: the roads of the chat through the network: the typed line on its way to the
// server, the chat line on its way to one peer, the online players list, and the party's
// combat lines, batched on the client. The delivery rules belong to the community's chat
// service, which installs the hooks; without it a line reaches nobody. Owned by the network
// manager, whose remote handlers hand the requests over with their checked sender and whose
// client-bound handlers announce what arrives. Main thread, every peer.
#include <functional>
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/core/timer.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class ServiceHost;

class ChatRelay {
public:
    // The chat service's work on the server: a received line, already capped, from a peer;
    // the online players list for a peer; a batch of combat lines for the sender's party.
    struct Hooks {
        std::function<void(const std::string& text, int sender)> resolve_chat_message;
        std::function<void(int peer)> send_social_list;
        std::function<void(const engine::Variant& lines, int sender)> resolve_combat_log;
    };

    explicit ChatRelay(ServiceHost& host);
    Hooks& hooks() { return _hooks; }

    // Trimmed and cut to the longest line; resolved here on the server (sender 1), otherwise
    // sent to it. Nothing for an empty text or without a connection.
    void send_chat_message(const std::string& text);
    // Server: a line a client sent, weighed and cut before anything reads it.
    void receive_chat_message(const engine::Variant& text, int peer);
    // Server: one chat line to one peer (here when it is this process).
    void deliver_chat(int peer, const std::string& channel, const std::string& sender_name, const std::string& text);

    void request_social_list();
    // Server: who is online is told to players only.
    void receive_social_request(int peer);

    // Queued for the next batch to the party; nothing offline or outside a party.
    void send_combat_log(const std::string& kind, int amount, const std::string& spell_name);
    void receive_combat_log(const engine::Variant& lines, int peer);

private:
    void send_combat_batch();

    ServiceHost& _host;
    Hooks _hooks;
    engine::Variant _combat_batch = engine::Variant::array();
    engine::NodeRef<engine::Timer> _combat_batch_timer;
};

}  // namespace velmora::game
