/*
 * Staff commands become entries in the account records, and the gate's answers are computed from
 * those same entries, so no separate list of active sanctions has to be kept in step. A sanction
 * command resolves its target, writes the entry, marks the store dirty, saves, and then reaches
 * the account's connected peers. That order matters for expulsions and bans, because the text sent
 * with the kick is read back from the record just written. Timed sanctions store an end time that
 * is compared with the clock at each question. A failed save withholds the sender's confirmation
 * but not the effect on connected peers.
 */
#include "game/community/moderation.hpp"

#include <charconv>
#include <cmath>

#include "engine/core/log.hpp"
#include "game/community/chat_service.hpp"
#include "game/net/network_manager.hpp"
#include "game/text/chat_text.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;

// The address log and the broadcasts are both built on _context, so it has to stay declared before
// them in the class: members are constructed in declaration order, whatever order is written here.
Moderation::Moderation(NetworkManager& network, ChatService& chat, Folders folders)
    : _context(network, chat), _ip_log(_context, folders.user), _broadcasts(_context, folders.game) {}

// --- rules -----------------------------------------------------------------------------------------

std::string Moderation::format_duration(int64_t seconds) {
    // Adding 59 before dividing rounds up, so a running sanction never shows as 0 min: 1 second
    // gives 1, 61 seconds give 2, and 3541 seconds already give 60, shown as "1 h 00 min". A
    // negative length counts as zero.
    const int64_t minutes = (std::max<int64_t>(seconds, 0) + 59) / 60;
    if (minutes < 60) return format_text("%d min", static_cast<int>(minutes));
    return format_text("%d h %02d min", static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
}

std::string Moderation::with_reason(const std::string& text, const std::string& reason) {
    if (reason.empty()) return text;
    return text + " " + format_text("Raison : %s", reason.c_str());
}

// Both decimal marks are turned into a point and counted together, so "1.2,3" is refused like
// "1..2". A sign or a space fails too, which means a returned value is never negative.
std::optional<double> Moderation::parse_hours(std::string_view word) {
    std::string text(word);
    int separators = 0;
    for (char& c : text) {
        if (c == ',') c = '.';
        if (c == '.')
            ++separators;
        else if (c < '0' || c > '9')
            return std::nullopt;
    }
    // A missing side is accepted as zero as long as the other one has digits: ".5" reads as 0.5
    // and "2." as 2.
    if (text.empty() || separators > 1 || text == ".") return std::nullopt;
    // Digits and one point only (checked above), read by hand: the browser build's library has no
    // floating-point from_chars, and strtod would follow the process's locale.
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Nine digits on each side keep the integer sums below far from overflow; longer input is
    // refused, not truncated.
    if (whole.size() > 9 || fraction.size() > 9) return std::nullopt;
    // "1,25" ends with units 1, decimals 25 and divisor 100, hence 1.25. The divisor grows with
    // each digit, so leading zeros of the fraction count: "1.05" gives 5 over 100.
    int64_t units = 0, decimals = 0, divisor = 1;
    for (char c : whole) units = units * 10 + (c - '0');
    for (char c : fraction) {
        decimals = decimals * 10 + (c - '0');
        divisor *= 10;
    }
    return static_cast<double>(units) + static_cast<double>(decimals) / static_cast<double>(divisor);
}

// Returns 0 for an unknown account, an absent entry or one without "until", so callers need a
// single test. An expired entry also yields 0 and is not erased here: with "until" at 5000, the
// answer is 600 at 4400 and 0 at 5600.
int64_t Moderation::sanction_seconds_left(const std::string& account, const char* kind) const {
    const Variant* record = _context.network.account_store().record(account);
    if (!record || !record->is_object()) return 0;
    auto it = record->find(kind);
    if (it == record->end() || !it->is_object()) return 0;
    const int64_t until = engine::variant_int(*it, "until", 0);
    return std::max<int64_t>(0, until - _context.network.unix_now());
}

// A ban is looked up first and carries no end time, so its mere presence refuses, and it hides an
// expulsion running beside it.
std::string Moderation::sanction_refusal(const std::string& account) const {
    const Variant* record = _context.network.account_store().record(account);
    if (!record || !record->is_object()) return {};
    if (auto ban = record->find("ban"); ban != record->end() && ban->is_object())
        return with_reason("Ce compte a été banni.", engine::variant_string(*ban, "reason"));
    // Time left above zero proves that the "kick" entry exists and is an object, which the at()
    // below relies on.
    if (const int64_t left = sanction_seconds_left(account, "kick"); left > 0)
        return with_reason(
            format_text("Tu es expulsé du serveur : reconnexion possible dans %s.", format_duration(left).c_str()),
            engine::variant_string(record->at("kick"), "reason"));
    return {};
}

// --- the gate --------------------------------------------------------------------------------------

std::string Moderation::login_refusal(const std::string& account, int peer) {
    // Logged before any check, so the address of a banned or expelled account is recorded as well.
    _ip_log.log_account_ip(account, peer);
    if (std::string refusal = sanction_refusal(account); !refusal.empty()) {
        engine::log_info(
            format_text("Serveur dédié : connexion de \"%s\" refusée (%s).", account.c_str(), refusal.c_str()));
        return refusal;
    }
    // Reached only when no sanction applies; a banned account is therefore told of its ban even
    // during maintenance.
    return _broadcasts.maintenance_refusal(account);
}

std::string Moderation::play_refusal(const std::string& account, int peer) {
    return _ip_log.ip_play_refusal(account, peer);
}

std::string Moderation::mute_refusal(int peer) {
    const int64_t left = sanction_seconds_left(_context.account_of(peer), "mute");
    if (left <= 0) return {};
    return format_text("Tu es muet encore %s.", format_duration(left).c_str());
}

// --- sanctions -------------------------------------------------------------------------------------

std::string Moderation::moderation_target(const std::string& target_name, int sender) {
    // Callers simply stop on an empty result. Lifting a sanction and changing moderators resolve
    // the name directly instead, so the two staff checks below do not apply to them.
    const std::string account = _context.account_of_name(target_name, sender);
    if (account.empty()) return {};
    if (account == _context.account_of(sender)) {
        _context.refuse(sender, "Tu ne peux pas te sanctionner toi-même.");
        return {};
    }
    // An administrator cannot be sanctioned by anyone here, and a moderator only by an
    // administrator.
    if (_context.account_flag(account, "admin") ||
        (_context.account_flag(account, "moderator") && !_context.is_admin(sender))) {
        _context.refuse(sender, STAFF_UNTOUCHABLE);
        return {};
    }
    return account;
}

// `kind` serves as the record key, the command name in the usage line and the choice of effect on
// peers, so these must stay the same word.
void Moderation::moderate_timed(const std::string& kind, const std::string& rest, int sender) {
    auto [name, remainder] = ChatService::split_name_argument(rest);
    if (name.empty() || remainder.empty())
        return _context.refuse(sender, format_text("Utilisation : /%s Nom heures [raison]", kind.c_str()));
    const size_t space = remainder.find(' ');
    const std::optional<double> hours = parse_hours(remainder.substr(0, space));
    // The cap bounds the product before the cast; the range check that follows still tests the
    // uncapped hours. "1,5" gives 5400 seconds, while "0,0002" gives 0.72, cut to 0 and refused.
    const int64_t seconds = hours ? static_cast<int64_t>(std::min(*hours, 1e6) * 3600.0) : 0;
    // A fraction of a second is no sanction at all.
    if (!hours || *hours <= 0.0 || *hours > MODERATION_MAX_HOURS || seconds < 1)
        return _context.refuse(sender, format_text(DURATION_INVALID, MODERATION_MAX_HOURS));
    const std::string account = moderation_target(name, sender);
    if (account.empty()) return;
    // The remainder is taken from the space onward, and strip removes that space. Without a second
    // word the reason is empty, which with_reason later leaves out.
    const std::string reason = ChatText::cut(
        ChatText::strip(ChatText::without_controls(space == std::string::npos ? "" : remainder.substr(space))),
        MODERATION_REASON_MAX);
    const std::string by = _context.account_of(sender);
    NetworkManager& network = _context.network;
    // The new entry replaces one of the same kind instead of adding to it: a mute of 2 hours
    // followed by one of 1 hour ends an hour after the second command.
    Variant* record = network.account_store().record(account);
    if (!record) return;
    (*record)[kind] = Variant{{"until", network.unix_now() + seconds}, {"reason", reason}, {"by", by}};
    network.account_store().mark_dirty();
    engine::log_info(format_text("Serveur dédié : %s de \"%s\" pendant %.2f h par \"%s\" (raison : %s).", kind.c_str(),
                                 account.c_str(), *hours, by.c_str(), reason.c_str()));
    const bool saved = _context.save_accounts(sender);
    const std::string duration = format_duration(seconds);
    // A mute leaves the peers connected and only tells them. Otherwise they are kicked with the
    // refusal a new login would get, which is the ban's text if the account is also banned.
    for (int peer : network.peers_of_account(account)) {
        if (kind == "mute")
            _context.refuse(
                peer, with_reason(
                          format_text("Tu es muet pendant %s : tu ne peux plus écrire dans le chat.", duration.c_str()),
                          reason));
        else
            network.kick_peer(peer, sanction_refusal(account));
    }
    if (!saved) return;
    _context.tell(sender, format_text(kind == "mute" ? "%s (compte %s) est muet pendant %s."
                                                     : "%s (compte %s) est expulsé du serveur pendant %s.",
                                      name.c_str(), account.c_str(), duration.c_str()));
}

void Moderation::admin_ban(const std::string& rest, int sender) {
    auto [name, reason_text] = ChatService::split_name_argument(rest);
    if (name.empty()) return _context.refuse(sender, "Utilisation : /ban Nom [raison]");
    const std::string account = moderation_target(name, sender);
    if (account.empty()) return;
    const std::string whole_reason = ChatText::strip(ChatText::without_controls(reason_text));
    const std::string by = _context.account_of(sender);
    NetworkManager& network = _context.network;
    // The entry holds "at", the moment of the ban, and no "until": it lasts until it is lifted.
    Variant* record = network.account_store().record(account);
    if (!record) return;
    (*record)["ban"] =
        Variant{{"at", network.unix_now()}, {"reason", ChatText::cut(whole_reason, MODERATION_REASON_MAX)}, {"by", by}};
    network.account_store().mark_dirty();
    // The log line keeps the whole reason, whereas the record holds the cut one.
    engine::log_info(format_text("Serveur dédié : compte \"%s\" banni par \"%s\" (raison : %s).", account.c_str(),
                                 by.c_str(), whole_reason.c_str()));
    const bool saved = _context.save_accounts(sender);
    for (int peer : network.peers_of_account(account)) network.kick_peer(peer, sanction_refusal(account));
    if (saved) _context.tell(sender, format_text("Compte %s banni.", account.c_str()));
}

// Presence of the entry is what counts, not the time left, so an expired mute can still be lifted
// and is then removed from the record.
void Moderation::admin_lift_sanction(const std::string& kind, const std::string& target_name, int sender) {
    if (target_name.empty()) return _context.refuse(sender, format_text("Utilisation : /un%s Nom", kind.c_str()));
    const std::string account = _context.account_of_name(target_name, sender);
    if (account.empty()) return;
    NetworkManager& network = _context.network;
    Variant* record = network.account_store().record(account);
    if (!record || !record->is_object() || !record->contains(kind))
        return _context.refuse(sender, format_text("Le compte %s n'a pas de sanction de ce type.", account.c_str()));
    record->erase(kind);
    network.account_store().mark_dirty();
    engine::log_info(format_text("Serveur dédié : %s de \"%s\" levé par \"%s\".", kind.c_str(), account.c_str(),
                                 _context.account_of(sender).c_str()));
    const bool saved = _context.save_accounts(sender);
    if (kind == "mute")
        for (int peer : network.peers_of_account(account))
            _context.tell(peer, "Tu peux de nouveau écrire dans le chat.");
    if (saved) _context.tell(sender, format_text("Sanction levée pour le compte %s.", account.c_str()));
}

void Moderation::admin_set_moderator(bool add, const std::string& target_name, int sender) {
    if (target_name.empty())
        return _context.refuse(sender, add ? "Utilisation : /moderateur Nom" : "Utilisation : /retirermoderateur Nom");
    const std::string account = _context.account_of_name(target_name, sender);
    if (account.empty()) return;
    NetworkManager& network = _context.network;
    Variant* record = network.account_store().record(account);
    if (!record || !record->is_object()) return;
    // Removal erases the key instead of storing false, leaving the record as if the right had
    // never been given.
    if (add)
        (*record)["moderator"] = true;
    else
        record->erase("moderator");
    network.account_store().mark_dirty();
    engine::log_info(format_text("Serveur dédié : \"%s\" %s par \"%s\".", account.c_str(),
                                 add ? "nommé modérateur" : "retiré des modérateurs",
                                 _context.account_of(sender).c_str()));
    const bool saved = _context.save_accounts(sender);
    for (int peer : network.peers_of_account(account))
        _context.tell(peer, add ? "Tu es maintenant modérateur : tape /aide pour voir tes commandes."
                                : "Tu n'es plus modérateur.");
    if (saved)
        _context.tell(
            sender, format_text(add ? "Le compte %s est maintenant modérateur." : "Le compte %s n'est plus modérateur.",
                                account.c_str()));
}

void Moderation::admin_list_moderators(int sender) {
    std::string names;
    int count = 0;
    // Walks the whole account table, so moderators who are not connected are listed too.
    const Variant& table = _context.network.account_store().table();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (_context.account_flag(it.key(), "moderator")) {
            names += (names.empty() ? "" : ", ") + it.key();
            ++count;
        }
    if (count == 0) return _context.tell(sender, "Aucun modérateur.");
    _context.tell(sender, format_text("Modérateurs (%d) : %s", count, names.c_str()));
}

}  // namespace velmora::game
