/*
 * Logs guests in and turns them into named accounts. A login with an empty id passes the creation
 * caps, puts a record in the store and waits for a background save before logging in; a login with
 * an id checks the token against the stored hash and logs in at once. A conversion writes the new
 * secret into the guest's record, then relies on rename_account to move it. That method saves the
 * accounts table first and touches connections, characters and bank files after that, so a failed
 * save can still be undone in memory.
 */
#include "game/account/guest_accounts.hpp"

#include <system_error>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/account/account_host.hpp"
#include "game/account/account_rules.hpp"
#include "game/account/account_store.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/account/moderation_gate.hpp"
#include "game/account/password_hasher.hpp"
#include "game/account/signup_service.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;
namespace fs = std::filesystem;

namespace {
constexpr int64_t HOUR_MS = 3'600'000;
constexpr const char* TOO_MANY_GUESTS = "Trop de comptes invités créés en ce moment : réessaie dans quelques minutes.";
}  // namespace

GuestAccounts::GuestAccounts(AccountHost& network) : _network(network) {}

// `forget` is true where the credentials the device sent cannot work again (unknown guest,
// converted account, wrong token) and false for passing refusals such as the queue, the caps or a
// failed write.
void GuestAccounts::reply(int peer, bool ok, const std::string& reason, const std::string& guest_id,
                          const std::string& token, bool forget) {
    _network.send_reply(peer, "_guest_login_result", Variant::array({ok, reason, guest_id, token, forget}));
}

void GuestAccounts::try_guest_login(const std::string& guest_id, const std::string& token, int peer) {
    if (!_network.is_admitted(peer)) {
        reply(peer, false, AccountHost::QUEUE_WAIT_MESSAGE, "", "", false);
        return;
    }
    if (_network.login_taken(peer)) {
        reply(peer, false, AccountHost::ALREADY_LOGGED_IN_MESSAGE, "", "", false);
        return;
    }
    AccountStore& store = _network.account_store();
    std::string name = guest_id;
    std::string new_token;
    // An empty id asks for a new guest; a filled one resumes an existing guest with its token.
    if (guest_id.empty()) {
        const int64_t now = _network.now_msec();
        while (!_guest_creation_times.empty() && now - _guest_creation_times.front() >= HOUR_MS)
            _guest_creation_times.pop_front();
        const std::string client = _network.share_address(peer);
        // _creating holds back a second request from a connection whose first account is still
        // being written. After it come the server's hourly cap, the client address's share, and
        // the per-connection count, which is kept by the sign-up service and therefore shared with
        // ordinary sign-ups.
        if (_creating.count(peer) || static_cast<int>(_guest_creation_times.size()) >= MAX_GUEST_CREATIONS_PER_HOUR ||
            _client_share.spent(client, now) ||
            _network.signup().creations(peer) >= SignupService::MAX_ACCOUNT_CREATIONS_PER_PEER) {
            reply(peer, false, TOO_MANY_GUESTS, "", "", false);
            return;
        }
        std::optional<std::string> drawn;
        // A taken name is reset before the next draw, so 64 collisions leave `drawn` empty and end
        // in the refusal below. A draw that yields nothing leaves the loop at once, with the same
        // result.
        for (int tries = 0; tries < 64; ++tries) {
            drawn = AccountRules::new_guest_name();
            if (!drawn || _network.signup().username_taken_error(*drawn).empty()) break;
            drawn.reset();
        }
        auto token_drawn = AccountRules::new_token();
        if (!drawn || !token_drawn) {
            reply(peer, false, TOO_MANY_GUESTS, "", "", false);
            return;
        }
        name = *drawn;
        new_token = *token_drawn;
        Variant record = Variant::object();
        const std::string salt = PasswordHasher::new_salt();
        record["salt"] = salt;
        // The record stores the salt and the hash; the plain token lives on in new_token, to be
        // sent to the device after the write.
        record["hash"] = PasswordHasher::hash_password(new_token, salt);
        record["guest"] = true;
        record["created"] = _network.unix_now();
        store.set_record(name, record);
        store.hold_until_written(name);
        // Counted now, not once written: a burst of requests in one frame must meet the caps
        // before any of them reaches the disk.
        _guest_creation_times.push_back(now);
        _client_share.note(client, now);
        _network.signup().note_creation(peer);
        _creating.insert(peer);
        // The device gets its credentials once the file on disk holds the account.
        store.save_in_background([this, peer, name, new_token](bool written) {
            // The mark and the hold are lifted before the outcome is looked at, so a failed write
            // does not block the connection from trying again.
            _creating.erase(peer);
            _network.account_store().release_hold(name);
            if (!written) {
                // The device would keep credentials of an account the file may never hold.
                _network.account_store().erase_record(name);
                engine::log_error("Compte invité non créé : le fichier des comptes n'a pas pu être écrit.");
                if (_network.peer_connected(peer))
                    reply(peer, false, "Impossible d'enregistrer le compte pour le moment. Réessaie plus tard.", "", "",
                          false);
                return;
            }
            if (_network.hosts_accounts())
                engine::log_info(
                    format_text("Serveur dédié : compte invité \"%s\" créé par le pair %d.", name.c_str(), peer));
            // The write takes time, and the connection may have left or logged in by another way
            // meanwhile. It is logged in here just when neither has happened.
            if (_network.peer_connected(peer) && !_network.login_taken(peer)) log_in(peer, name, new_token);
        });
        // Leaves without reaching the log_in at the end, which would let the guest in before its
        // account is on disk.
        return;
    } else {
        const Variant* record = store.record(guest_id);
        if (!record) {
            // A conversion moves the record to its new name and leaves the old one in
            // former_guest. If guest A became B, a device still sending A finds no record A, but
            // this search finds B and can name it in the refusal.
            for (const auto& [account, r] : store.table().items()) {
                if (r.is_object() && engine::variant_string(r, "former_guest") == guest_id) {
                    reply(peer, false,
                          format_text("Ce compte invité est devenu le compte « %s » : connecte-toi avec ce nom et ton "
                                      "mot de passe.",
                                      account.c_str()),
                          "", "", true);
                    return;
                }
            }
            reply(peer, false, "Compte invité introuvable : clique à nouveau sur « Jouer en invité » pour en créer un.",
                  "", "", true);
            return;
        }
        // A record without the guest key counts as a full account, so a guest token cannot open
        // it.
        if (!engine::variant_bool(*record, "guest", false)) {
            reply(peer, false,
                  "Ce compte invité est devenu un vrai compte : connecte-toi avec ton nom d'utilisateur et ton mot de "
                  "passe.",
                  "", "", true);
            return;
        }
        const std::string expected = engine::variant_string(*record, "hash");
        const std::string got = PasswordHasher::hash_password(token, engine::variant_string(*record, "salt"));
        // An empty token is refused whatever its hash gives. The comparison takes constant time,
        // so its duration does not tell how much of the hash matched.
        if (token.empty() || !PasswordHasher::constant_time_equal(got, expected)) {
            reply(peer, false,
                  "Identifiants d'invité invalides : clique à nouveau sur « Jouer en invité » pour en créer un.", "",
                  "", true);
            return;
        }
    }
    // On this path new_token is empty: the device already holds the token it has just proved.
    log_in(peer, name, new_token);
}

void GuestAccounts::log_in(int peer, const std::string& name, const std::string& new_token) {
    // The success reply is sent from the callback, so it waits until complete_authentication runs
    // it.
    _network.complete_authentication(peer, name, [this, peer, name, new_token] {
        if (_network.hosts_accounts())
            engine::log_info(
                format_text("Serveur dédié : pair %d identifié en tant que \"%s\" (invité).", peer, name.c_str()));
        reply(peer, true, "", name, new_token, false);
    });
}

// finish_conversion asks this at the moment of the move, because the connection may have entered
// the world or changed account while the e-mail code was on its way.
std::string GuestAccounts::validate_conversion(int peer) const {
    const std::string account = _network.peer_username(peer);
    const Variant* record = account.empty() ? nullptr : _network.account_store().record(account);
    if (!record || !engine::variant_bool(*record, "guest", false)) return "Seul un compte invité peut être converti.";
    if (_network.player_in_world(peer)) return "Reviens à l'écran des personnages pour créer ton compte.";
    return {};
}

void GuestAccounts::finish_conversion(const SignupService::PendingSignup& pending, int peer) {
    auto refuse = [this, peer](const std::string& why) {
        _network.send_reply(peer, "_account_code_result", Variant::array({false, why, std::string()}));
    };
    if (std::string rule = validate_conversion(peer); !rule.empty()) {
        refuse(rule);
        return;
    }
    // convert_from must be set here: the caller hands over pending sign-ups that are conversions.
    const std::string old_name = *pending.convert_from;
    // The connection may by now be logged into another guest account than the one the code was
    // asked for.
    if (_network.peer_username(peer) != old_name) {
        refuse("Conversion impossible : reconnecte-toi en invité.");
        return;
    }
    AccountStore& store = _network.account_store();
    Variant* record = store.record(old_name);
    if (!record) {
        refuse("Conversion impossible : reconnecte-toi en invité.");
        return;
    }
    // The new secret goes into the record before the move, so one save carries both.
    Variant before = *record;
    record->erase("guest");
    (*record)["salt"] = pending.salt;
    (*record)["hash"] = pending.hash;
    (*record)["email"] = pending.email;
    (*record)["converted"] = _network.unix_now();
    // The key has to match the hash just stored: one left over from the guest's record would
    // describe the old hash, so it is erased when the pending sign-up carries none.
    if (pending.kdf)
        (*record)[std::string(PasswordHasher::KDF_KEY)] = *pending.kdf;
    else
        record->erase(std::string(PasswordHasher::KDF_KEY));
    (*record)["former_guest"] = old_name;
    if (!rename_account(old_name, pending.username)) {
        // On a failed save rename_account puts back the table as it received it, which already
        // holds the edits above. `before` restores the guest flag, salt and hash. The record is
        // looked up again because `record` pointed into the table that was replaced.
        if (Variant* still = store.record(old_name)) *still = std::move(before);
        store.mark_dirty();
        refuse("Impossible d'enregistrer le compte pour le moment. Réessaie plus tard.");
        return;
    }
    if (_network.hosts_accounts())
        engine::log_info(
            format_text("Serveur dédié : compte invité \"%s\" converti en \"%s\" (email confirmé, pair %d).",
                        old_name.c_str(), pending.username.c_str(), peer));
    _network.send_reply(peer, "_account_converted", Variant::array({pending.username}));
}

bool GuestAccounts::rename_account(const std::string& old_name, const std::string& new_name) {
    AccountStore& store = _network.account_store();
    const Variant* found = store.record(old_name);
    if (!found || old_name == new_name) return false;
    // Copied before the first change, so that one assignment can undo the move and the edited
    // ignore lists together.
    const Variant saved_table = store.table();
    // A copy, since erasing the old entry would leave `found` dangling.
    Variant record = *found;
    store.erase_record(old_name);
    store.set_record(new_name, std::move(record));
    // Ignore lists name accounts, so other players' entries must follow the new name or they would
    // stop matching this account.
    for (auto& [name, r] : store.mutable_table().items()) {
        if (!r.is_object() || !r.contains("ignored") || !r["ignored"].is_array()) continue;
        for (auto& entry : r["ignored"])
            if (entry.is_object() && engine::variant_string(entry, "account") == old_name) entry["account"] = new_name;
    }
    if (!store.save_accounts()) {
        // Nothing moves unless the table that names the new account is on disk.
        store.mutable_table() = saved_table;
        store.save_if_dirty();
        return false;
    }
    // Every connection logged into the account follows it, so none keeps using the old name
    // (a deposit would otherwise re-create the old name's bank).
    _network.rename_logged_in(old_name, new_name);
    _network.characters().rename_owner(old_name, new_name);
    _network.moderation().account_renamed(old_name, new_name);
    const fs::path banks = engine::user_dir() / SaveManager::BANK_DIR;
    const fs::path old_bank = banks / (old_name + ".json");
    const fs::path new_bank = banks / (new_name + ".json");
    std::error_code ec;
    if (fs::exists(old_bank, ec)) {
        if (fs::exists(new_bank, ec)) {
            // A bank already under the new name is set aside with the time as suffix, such as
            // B.json.ancien_1000, because a rename onto it could replace it. If setting it aside
            // fails, `ec` stays set and the old bank is left where it is.
            fs::path aside = new_bank;
            aside += format_text(".ancien_%lld", static_cast<long long>(_network.unix_now()));
            fs::rename(new_bank, aside, ec);
            if (ec)
                engine::log_error(format_text("Banque de \"%s\" impossible à mettre de côté : %s", new_name.c_str(),
                                              ec.message().c_str()));
        }
        if (!ec) fs::rename(old_bank, new_bank, ec);
        if (ec)
            engine::log_error(format_text("Banque de \"%s\" impossible à renommer en \"%s\" : %s", old_name.c_str(),
                                          new_name.c_str(), ec.message().c_str()));
    }
    if (rename_elsewhere) rename_elsewhere(old_name, new_name);
    // A bank that could not be moved is logged but does not turn the result into false: the
    // accounts table already names the new account on disk.
    return true;
}

}  // namespace velmora::game
