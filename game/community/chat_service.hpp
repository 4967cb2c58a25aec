#pragma once
// ChatService: chat delivery on the server. It takes the lines the network manager hands
// over (already capped), cleans them, spends the sender's budget, and delivers zone lines to
// the avatars of the sender's zone path (a dungeon instance is a zone of its own), global
// lines and whispers across zones, with the ignore lists of the receivers' accounts and up to
// three item links per line. It answers every refusal with an error line, keeps the accounts'
// ignore lists, builds the online players list and relays party combat lines. Lines that
// begin with "/" go to its ChatCommands, made once moderation is handed over. Created by the
// game assembly as a child of the network manager on every peer; only the server (or the
// offline game) runs it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "game/community/chat_budget.hpp"
#include "game/community/chat_commands.hpp"

namespace velmora::game {

class ItemData;
class Moderation;
class NetworkManager;
class PlayerCharacter;

class ChatService : public engine::Node {
public:
    static constexpr int IGNORE_MAX = 100;
    static constexpr int MAX_LINKS_PER_LINE = 3;
    static constexpr int LINK_UID_MAX_DIGITS = 12;
    static constexpr int SPELL_NAME_MAX = 200;
    static constexpr int64_t COMBAT_AMOUNT_MAX = 1'000'000'000;
    // Batches of combat lines a peer may send, a second and in a burst.
    static constexpr double COMBAT_BATCHES_PER_SECOND = 6.0;
    static constexpr const char* TOO_FAST_MESSAGE = "Tu envoies trop de messages : attends un instant.";

    explicit ChatService(NetworkManager& network);
    ~ChatService() override;

    // The manager's chat hooks point here from now on. The sender's party comes from the
    // manager's party directory, a muted sender's refusal from its moderation gate.
    void install();
    // The commands from now on; moderation answers their sanctions and rights.
    void set_moderation(std::shared_ptr<Moderation> moderation);
    ChatCommands* commands() const { return _commands.get(); }

    // --- server work --------------------------------------------------------------------------
    void resolve_chat_message(const std::string& text, int sender);
    void deliver_system_message(int peer, const std::string& text);
    void deliver_error_message(int peer, const std::string& text);
    void chat_reply(int peer, const std::string& text, bool is_error = false);
    bool is_ignoring(int target_peer, int sender_peer) const;
    void send_social_list(int requester);
    void resolve_combat_log(const engine::Variant& lines, int sender);

    std::string expand_item_links(const std::string& text, const PlayerCharacter& sender) const;
    static engine::Variant item_link_data(const ItemData& item);
    // The line with each item link as its French name between brackets (the chat export).
    static std::string readable_chat_text(std::string_view text);
    // A name (between double quotes when it holds spaces) and what follows it.
    static std::pair<std::string, std::string> split_name_argument(std::string_view text);
    static std::string social_zone_name(std::string_view zone);
    // The online player avatars (heroes left out), in the players root's order.
    std::vector<PlayerCharacter*> player_avatars() const;
    // Every online player whose name equals `name`, ignoring letter case.
    std::vector<PlayerCharacter*> players_named(std::string_view name) const;
    // The hero avatars of that name.
    std::vector<PlayerCharacter*> heroes_named(std::string_view name) const;

    // --- talk (the commands' talk words) ------------------------------------------------------
    // True (and the refusal sent) when moderation keeps the sender from speaking.
    bool muted(int sender);
    void chat_party(const std::string& text, int sender, PlayerCharacter& avatar);
    void chat_global(const std::string& text, int sender, PlayerCharacter& avatar);
    void chat_whisper(const std::string& target_name, const std::string& text, int sender, PlayerCharacter& avatar);
    void chat_ignore(const std::string& target_name, int sender, PlayerCharacter& avatar, bool add);

private:
    PlayerCharacter* avatar_of(int peer) const;
    int64_t now_msec() const;

    NetworkManager& _network;
    ChatBudget _budget;
    ChatBudget _combat_budget{COMBAT_BATCHES_PER_SECOND, COMBAT_BATCHES_PER_SECOND};
    std::unordered_map<int, int64_t> _social_last_request;
    std::shared_ptr<Moderation> _moderation;
    std::unique_ptr<ChatCommands> _commands;
};

}  // namespace velmora::game
