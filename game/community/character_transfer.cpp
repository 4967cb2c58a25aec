/*
 * Turns three typed names into one character save rewritten under another owner. Both accounts are
 * resolved first, then the character is looked up in the source's roster, and its save is loaded
 * once it is known to be at rest. Owner and hero team change in memory and reach the disk in one
 * write; a refusal before that leaves the owner as it was. The steps after that write remove the
 * id from the source's other saves.
 */
#include "game/community/character_transfer.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/community/chat_service.hpp"
#include "game/community/command_context.hpp"
#include "game/net/network_manager.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/chat_text.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;

namespace {

std::string lowered(std::string_view text) { return ChatText::lowered(text); }

// A missing or non-array hero_team counts as an empty team, and entries that are not strings are
// skipped, so an odd record gives false instead of an error.
bool team_holds(const Variant& record, const std::string& id) {
    auto team = record.find("hero_team");
    if (team == record.end() || !team->is_array()) return false;
    return std::any_of(team->begin(), team->end(), [&](const Variant& v) { return v.is_string() && v == id; });
}

}  // namespace

// The exact spelling is tried before the scan: with accounts Anna and ANNA, typing Anna finds the
// first, while anna matches both and gives an empty string. Callers see an ambiguous name just as
// an unknown one.
std::string CharacterTransfer::account_named(const std::string& name_in) const {
    const std::string name = ChatText::strip(name_in);
    AccountStore& accounts = _context.network.account_store();
    if (name.empty()) return {};
    if (accounts.has_account(name)) return name;
    std::string found;
    const std::string wanted = lowered(name);
    for (auto it = accounts.table().begin(); it != accounts.table().end(); ++it) {
        if (lowered(it.key()) != wanted) continue;
        if (!found.empty()) return {};  // several: none
        found = it.key();
    }
    return found;
}

// Reads the teams from the saves on disk, not from the running world, so queued writes must be
// settled before the call. A holder equal to id is skipped: the caller tests the character itself
// through character_locked.
bool CharacterTransfer::in_live_team(const std::string& id) const {
    NetworkManager& network = _context.network;
    CharacterRosterIndex* roster = network.roster_index();
    if (!roster) return false;
    for (int peer : network.playing_peers()) {
        const std::string holder = network.peer_character_id(peer);
        if (holder.empty() || holder == id) continue;
        if (team_holds(SaveManager::load_character(holder, roster->folder()), id)) return true;
    }
    return false;
}

void CharacterTransfer::admin_transfer_character(const std::string& args, int sender) {
    // Each split passes its remainder to the next. Unquoted, A Jean Le B gives A, Jean and Le with
    // B left over, and that leftover brings the usage line instead of a search for the wrong
    // character.
    auto [source_text, rest1] = ChatService::split_name_argument(args);
    auto [character_text, rest2] = ChatService::split_name_argument(rest1);
    auto [target_text, rest3] = ChatService::split_name_argument(rest2);
    if (source_text.empty() || character_text.empty() || target_text.empty() || !rest3.empty())
        return _context.refuse(sender, USAGE);
    const std::string source = account_named(source_text);
    if (source.empty()) return _context.refuse(sender, format_text("Compte introuvable : %s", source_text.c_str()));
    const std::string target = account_named(target_text);
    if (target.empty()) return _context.refuse(sender, format_text("Compte introuvable : %s", target_text.c_str()));
    // Compared after resolving, so anna and Anna typed for one account count as the same.
    if (source == target)
        return _context.refuse(sender, format_text("Le personnage est déjà sur le compte %s.", source.c_str()));

    NetworkManager& network = _context.network;
    CharacterRosterIndex* roster = network.roster_index();
    if (!roster) return _context.refuse(sender, WRITE_FAILED);
    // Every queued save of a played character is on disk before anything is read.
    network.characters().settle_writes();
    // matches keeps pointers into this vector, so it must stay alive and unchanged until the id
    // and name are copied out.
    const std::vector<Variant> entries = roster->roster_summaries(source);
    std::vector<const Variant*> matches;
    const std::string wanted = lowered(character_text);
    std::string all_names;
    for (const Variant& entry : entries) {
        const std::string name = ChatText::strip(engine::variant_string(entry, "character_name"));
        all_names += (all_names.empty() ? "" : ", ") + name;
        if (lowered(name) == wanted) matches.push_back(&entry);
    }
    // Exact case breaks a tie: with Lyra and lyra, typing lyra picks the second, while LYRA fits
    // neither exactly, leaves two matches and is refused.
    if (matches.size() > 1) {
        std::vector<const Variant*> same_case;
        for (const Variant* entry : matches)
            if (ChatText::strip(engine::variant_string(*entry, "character_name")) == character_text)
                same_case.push_back(entry);
        if (same_case.size() == 1) matches = same_case;
    }
    if (matches.empty())
        return _context.refuse(sender, format_text("%s n'a aucun personnage nommé « %s ». Ses personnages : %s",
                                                   source.c_str(), character_text.c_str(), all_names.c_str()));
    if (matches.size() > 1)
        return _context.refuse(sender, format_text("%s a plusieurs personnages nommés « %s » : transfert annulé.",
                                                   source.c_str(), character_text.c_str()));
    const std::string id = engine::variant_string(*matches.front(), "id");
    const std::string shown = engine::variant_string(*matches.front(), "character_name");
    if (network.character_locked(id) || in_live_team(id))
        return _context.refuse(
            sender, format_text("%s est en jeu : il doit d'abord revenir à l'écran des personnages.", shown.c_str()));
    // The roster gave the id, but the save must itself load, be non-empty and name the source as
    // owner before it is changed.
    Variant save = SaveManager::load_character(id, roster->folder());
    if (!save.is_object() || save.empty() || engine::variant_string(save, "owner") != source)
        return _context.refuse(sender, "Sauvegarde du personnage illisible : transfert annulé.");

    save["owner"] = target;
    // A hero stays in the moved team only when the roster says the target account already owns it.
    // A team of one source hero and one target hero keeps just the second; an id the roster does
    // not know is dropped.
    if (auto team = save.find("hero_team"); team != save.end() && team->is_array()) {
        Variant kept = Variant::array();
        for (const Variant& hero : *team)
            if (hero.is_string() && SaveManager::is_character_id(hero.get<std::string>())) {
                const Variant* entry = roster->entry(hero.get<std::string>());
                if (entry && engine::variant_string(*entry, "owner") == target) kept.push_back(hero);
            }
        *team = kept;
    }
    // The moved character first: when it cannot be written, nothing else changes.
    if (!network.save_manager().save_character_data(id, save, roster->folder()))
        return _context.refuse(sender, WRITE_FAILED);
    if (!network.characters().owner_of(id).empty()) network.characters().forget_owner(id);
    for (const Variant& entry : roster->roster_summaries(source)) {
        const std::string other = engine::variant_string(entry, "id");
        Variant record = SaveManager::load_character(other, roster->folder());
        if (!record.is_object() || !team_holds(record, id)) continue;
        Variant& team = record["hero_team"];
        Variant kept = Variant::array();
        for (const Variant& hero : team)
            if (!(hero.is_string() && hero == id)) kept.push_back(hero);
        team = kept;
        // A failure here is logged and the loop goes on: the character has already changed
        // account, so the transfer is not undone.
        if (!network.save_manager().save_character_data(other, record, roster->folder()))
            engine::log_error(
                format_text("Serveur dédié : l'équipe de héros de %s n'a pas pu être réécrite.", other.c_str()));
    }
    const std::string admin = _context.account_of(sender);
    engine::log_info(
        format_text("Serveur dédié : personnage %s (« %s ») transféré du compte \"%s\" vers \"%s\" par %s.", id.c_str(),
                    shown.c_str(), source.c_str(), target.c_str(), admin.c_str()));
    engine::log_info(format_text("[ADMIN] %s -> %s : transfert de %s depuis %s", admin.c_str(), target.c_str(),
                                 id.c_str(), source.c_str()));
    // A save without a level, or with one below 1, is announced as level 1.
    const int level = static_cast<int>(std::max<long long>(1, engine::variant_int(save, "level", 1)));
    _context.tell(sender,
                  format_text("« %s » (niveau %d) transféré du compte %s vers le compte %s. La banque reste sur %s.",
                              shown.c_str(), level, source.c_str(), target.c_str(), source.c_str()));
}

}  // namespace velmora::game
