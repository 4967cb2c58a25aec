/*
 * Turns the names and peers in chat commands into avatars, accounts and rights, and sends the
 * answers back through the chat service. An online lookup goes through that service; an account
 * lookup then falls back on the roster of hosted characters and on the account table. Rights are
 * read from the account store at each call, so a changed flag counts from the next command.
 * Lookups that take a sender send their own refusal, so a caller that gets null or an empty string
 * can simply return.
 */
#include "game/community/command_context.hpp"

#include "engine/core/log.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/community/chat_service.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/text/chat_text.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;

void CommandContext::tell(int peer, const std::string& text) const { chat.deliver_system_message(peer, text); }

void CommandContext::refuse(int peer, const std::string& text) const { chat.deliver_error_message(peer, text); }

std::string CommandContext::account_of(int peer) const { return network.peer_username(peer); }

// Anything short of a stored boolean true gives false: an empty account, a missing record, an
// absent key, or a value of another type such as 1 or "true".
bool CommandContext::account_flag(const std::string& account, const char* key) const {
    if (account.empty()) return false;
    const Variant* record = network.account_store().record(account);
    if (!record || !record->is_object()) return false;
    auto it = record->find(key);
    return it != record->end() && it->is_boolean() && it->get<bool>();
}

bool CommandContext::is_admin(int peer) const { return account_flag(account_of(peer), "admin"); }

bool CommandContext::is_moderator(int peer) const {
    const std::string account = account_of(peer);
    return account_flag(account, "moderator") || account_flag(account, "admin");
}

std::vector<PlayerCharacter*> CommandContext::online_named(std::string_view name) const {
    return chat.players_named(name);
}

PlayerCharacter* CommandContext::online_player(std::string_view name, int sender) const {
    const std::vector<PlayerCharacter*> named = online_named(name);
    if (named.size() == 1) return named.front();
    const std::string typed(name);
    if (named.empty()) {
        refuse(sender, format_text(NOBODY_ONLINE, typed.c_str()));
        return nullptr;
    }
    std::string accounts;
    for (PlayerCharacter* avatar : named)
        accounts += (accounts.empty() ? "" : ", ") + account_of(NetworkManager::peer_of(avatar));
    refuse(sender, format_text(SEVERAL_NAMED, typed.c_str(), accounts.c_str()));
    return nullptr;
}

std::string CommandContext::find_account(std::string_view name) const {
    // A name that folds to nothing stops here; the comparisons below could otherwise match an
    // entry whose own name is empty.
    const std::u32string wanted = ChatText::folded(ChatText::strip(name));
    if (wanted.empty()) return {};
    const std::vector<PlayerCharacter*> named = online_named(name);
    // With several bearers the first one is taken, which is why account_of_name tests for more
    // than one before it comes here.
    if (!named.empty()) return account_of(NetworkManager::peer_of(named.front()));
    AccountStore& accounts = network.account_store();
    if (CharacterRosterIndex* roster = network.roster_index())
        for (const Variant& entry : roster->roster_summaries()) {
            // A matching character whose owner has no account is passed over and the search goes
            // on, so the result names an account present in the table.
            const std::string owner = engine::variant_string(entry, "owner");
            if (ChatText::folded(engine::variant_string(entry, "character_name")) == wanted &&
                accounts.has_account(owner))
                return owner;
        }
    for (auto it = accounts.table().begin(); it != accounts.table().end(); ++it)
        if (ChatText::folded(it.key()) == wanted) return it.key();
    return {};
}

std::string CommandContext::account_of_name(std::string_view name, int sender, const char* missing) const {
    if (online_named(name).size() > 1) {
        online_player(name, sender);  // answers with the accounts
        return {};
    }
    std::string account = find_account(name);
    if (account.empty()) refuse(sender, format_text(missing, std::string(name).c_str()));
    return account;
}

bool CommandContext::save_accounts(int sender) const {
    if (network.account_store().save_accounts()) return true;
    network.account_store().mark_dirty();
    engine::log_error("Serveur dédié : écriture du fichier des comptes impossible après une commande.");
    refuse(sender, ACCOUNTS_NOT_WRITTEN);
    return false;
}

}  // namespace velmora::game
