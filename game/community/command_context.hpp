#pragma once
// CommandContext: what every chat command of the server shares: the answer lines to the
// sender, the accounts of peers and their rights, and the two ways a command names
// someone: an online player by character name, or an account through a character (online
// or hosted) or its own name. A name that several online avatars bear is refused with their
// accounts, never settled by whoever came first, so nobody is sanctioned, moved or given
// anything in another's place. Made by the chat service for its commands; server side,
// main thread.
#include <string>
#include <string_view>
#include <vector>

namespace velmora::game {

class ChatService;
class NetworkManager;
class PlayerCharacter;

class CommandContext {
public:
    static constexpr const char* NOBODY_ONLINE = "Aucun joueur connecté nommé \"%s\".";
    static constexpr const char* NO_PLAYER_OR_ACCOUNT = "Aucun joueur ni compte nommé \"%s\".";
    static constexpr const char* SEVERAL_NAMED =
        "Plusieurs joueurs connectés s'appellent \"%s\" (comptes : %s) : nomme plutôt le compte.";
    static constexpr const char* ACCOUNTS_NOT_WRITTEN =
        "Le fichier des comptes n'a pas pu être écrit : la modification reste en mémoire et sera réécrite à la "
        "prochaine sauvegarde.";

    CommandContext(NetworkManager& network_manager, ChatService& chat_service)
        : network(network_manager), chat(chat_service) {}

    void tell(int peer, const std::string& text) const;
    void refuse(int peer, const std::string& text) const;

    std::string account_of(int peer) const;
    // The key holds the boolean true in the peer's account record.
    bool account_flag(const std::string& account, const char* key) const;
    bool is_admin(int peer) const;
    // An administrator holds every moderator right.
    bool is_moderator(int peer) const;

    // The one online player of that name (letter case ignored); null, with the refusal sent
    // to `sender`, when nobody or several bear it.
    PlayerCharacter* online_player(std::string_view name, int sender) const;
    // The online players of that name, without any answer.
    std::vector<PlayerCharacter*> online_named(std::string_view name) const;
    // The account meant by a name: an online player's, else the owner of a hosted character
    // of that name, else an account of that name (letter case ignored). "" with the refusal
    // sent when none or an ambiguous online name.
    std::string account_of_name(std::string_view name, int sender, const char* missing = NO_PLAYER_OR_ACCOUNT) const;
    // The same without answers and without the ambiguity test ("" when none).
    std::string find_account(std::string_view name) const;
    // The accounts' save after a change: false (and the error line to `sender`) when the
    // file could not be written; the table stays dirty and the save tick tries again.
    bool save_accounts(int sender) const;

    NetworkManager& network;
    ChatService& chat;
};

}  // namespace velmora::game
