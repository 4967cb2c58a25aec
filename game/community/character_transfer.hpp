#pragma once
// CharacterTransfer: an administrator moves a hosted character (what it wears and carries,
// its sivres) from one account to another; the account bank and paragon state stay behind.
// Only a character at rest moves: not one being played or serving as a hero, not one in the
// team of a character being played. The moved save is written first, after the ordered save
// writer has finished every queued write, and a failure there changes nothing at all; the
// source's other characters then drop it from their hero teams. Owned by ChatCommands (the
// administrator right checked); server, main thread.
#include <string>

#include "engine/core/variant.hpp"

namespace velmora::game {

class CommandContext;

class CharacterTransfer {
public:
    static constexpr const char* USAGE =
        "Utilisation : /transfert CompteSource \"Nom du personnage\" CompteDestination";
    static constexpr const char* WRITE_FAILED = "Écriture de la sauvegarde impossible : transfert annulé.";

    explicit CharacterTransfer(CommandContext& context) : _context(context) {}

    void admin_transfer_character(const std::string& args, int sender);
    // The account of exactly that name, else the only one equal to it ignoring case; "".
    std::string account_named(const std::string& name) const;

private:
    // Whether a character being played holds `id` in its hero team.
    bool in_live_team(const std::string& id) const;

    CommandContext& _context;
};

}  // namespace velmora::game
