#pragma once
// ChatCommands: the server's dispatcher of the lines that begin with "/": the command word
// (lower-cased, accented capitals included), the mute of talk words, the sender's right
// (player, moderator, administrator), and the operation of the command with its argument.
// It answers help, kill and the invitations by name itself and hands everything else to
// the chat service's talk, to Moderation (sanctions, staff, the address log, the operator
// files) and to its own AdminCommands and CharacterTransfer. Every answer is a system or
// error line to the sender. Owned by the chat service; server, main thread.
#include <array>
#include <memory>
#include <string>

#include "game/community/admin_commands.hpp"
#include "game/community/character_transfer.hpp"

namespace velmora::game {

class ChatService;
class Moderation;
class PlayerCharacter;

class ChatCommands {
public:
    static constexpr const char* UNKNOWN_COMMAND = "Commande inconnue : /%s — tape /aide pour la liste.";
    static constexpr const char* MODERATORS_ONLY = "Commande réservée aux modérateurs.";
    static constexpr const char* ADMINS_ONLY = "Commande réservée aux administrateurs.";

    static const std::array<const char*, 11> CHAT_HELP;
    static const std::array<const char*, 2> CHAT_MOD_HELP;
    static const std::array<const char*, 17> CHAT_ADMIN_HELP;

    explicit ChatCommands(Moderation& moderation);

    // `text` begins with "/"; the sender plays `avatar`.
    void run_chat_command(const std::string& text, int sender, PlayerCharacter& avatar);

    AdminCommands& admin() { return _admin; }
    CharacterTransfer& transfer() { return _transfer; }

private:
    void chat_help(int sender);
    void chat_kill(int sender, PlayerCharacter& avatar);
    void chat_invite_or_trade(bool invite, const std::string& target_name, int sender, PlayerCharacter& avatar);
    // The moderator or administrator words; false when the word is none of them.
    bool run_staff_command(const std::string& word, const std::string& rest, int sender, PlayerCharacter& avatar);

    Moderation& _moderation;
    AdminCommands _admin;
    CharacterTransfer _transfer;
};

}  // namespace velmora::game
