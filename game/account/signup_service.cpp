/*
 * Creates accounts and resets passwords by way of a code sent by email. A request is checked,
 * limited and kept as a pending entry under its peer number; the matching confirmation compares
 * the code, changes the account table and starts a background write. The player is logged in from
 * the callback of that write, once it has succeeded. Alongside, derive_later hands the new secret
 * to the password hasher, and kdf_ready attaches the iterated form to whichever pending entry or
 * record still holds the same salt and hash.
 */
#include "game/account/signup_service.hpp"

#include "engine/core/log.hpp"
#include "game/account/account_host.hpp"
#include "game/account/account_rules.hpp"
#include "game/account/account_store.hpp"
#include "game/account/guest_accounts.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/account/password_hasher.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;

namespace {
constexpr const char* NAME_TAKEN = "Ce nom d'utilisateur est déjà pris.";
constexpr const char* EMAIL_TAKEN = "Cette adresse email est déjà utilisée par un autre compte.";
constexpr const char* TOO_MANY_TRIES = "Trop d'essais : redemande un code.";
constexpr const char* SAVE_FAILED = "Impossible d'enregistrer le compte pour le moment. Réessaie plus tard.";
}  // namespace

SignupService::SignupService(AccountHost& network) : _network(network) {}

// The address is sent back with a success and replaced by an empty text in a refusal, whatever the
// caller passed.
void SignupService::reply_code(int peer, bool ok, const std::string& reason, const std::string& email) {
    _network.send_reply(peer, "_account_code_result", Variant::array({ok, reason, ok ? email : std::string()}));
}

void SignupService::reply_reset(int peer, bool ok, const std::string& reason, const std::string& email) {
    _network.send_reply(peer, "_password_reset_result", Variant::array({ok, reason, ok ? email : std::string()}));
}

// Both sides go through AccountRules::lower, so two names that become equal there clash even when
// their spelling differs. The whole table is scanned because its keys keep the original spelling.
std::string SignupService::username_taken_error(const std::string& username) const {
    const std::string wanted = AccountRules::lower(username);
    for (const auto& [name, record] : _network.account_store().table().items())
        if (AccountRules::lower(name) == wanted) return NAME_TAKEN;
    return {};
}

std::string SignupService::email_taken_error(const std::string& email) const {
    return username_for_email(email).empty() ? std::string() : EMAIL_TAKEN;
}

// The comparison is exact, so the address must already have gone through normalise_email, as it
// has in both request methods. An empty result means no account uses it.
std::string SignupService::username_for_email(const std::string& email) const {
    for (const auto& [name, record] : _network.account_store().table().items())
        if (record.is_object() && engine::variant_string(record, "email") == email) return name;
    return {};
}

int SignupService::creations(int peer) const {
    auto it = _creations_by_peer.find(peer);
    return it == _creations_by_peer.end() ? 0 : it->second;
}

// The pointer leads into the map and is good until that entry is erased. An entry past its expiry
// is still returned; waits_for_code is the one that looks at the time.
const SignupService::PendingSignup* SignupService::pending_signup(int peer) const {
    auto it = _pending_accounts.find(peer);
    return it == _pending_accounts.end() ? nullptr : &it->second;
}

const SignupService::PendingReset* SignupService::pending_reset(int peer) const {
    auto it = _pending_resets.find(peer);
    return it == _pending_resets.end() ? nullptr : &it->second;
}

// Either kind of code is enough: an expired sign-up doesn't hide a reset that is still running.
bool SignupService::waits_for_code(int peer, int64_t now) const {
    auto s = _pending_accounts.find(peer);
    if (s != _pending_accounts.end() && s->second.expires > now) return true;
    auto r = _pending_resets.find(peer);
    return r != _pending_resets.end() && r->second.expires > now;
}

// Derivation jobs are left alone, since they are filed by ticket and find their target by salt and
// hash, not by peer.
void SignupService::forget_peer(int peer) {
    _pending_accounts.erase(peer);
    _pending_resets.erase(peer);
    _creations_by_peer.erase(peer);
    _limits.forget_peer(peer);
}

void SignupService::reap_mail(int64_t now) {
    if (_mail) _mail->reap(now);
}

// Without a mailer this reports failure like a failed send, so callers need one path for both.
bool SignupService::send_mail(const std::string& email, const std::string& code, const std::string& username,
                              const std::string& kind) {
    if (!_mail) {
        engine::log_error("Email : aucun envoi configuré.");
        return false;
    }
    return _mail->send(email, code, username, kind, _network.now_msec());
}

// Counts through the caller's own counter and leaves it to the caller to erase the entry when
// `spent` is set. If the limit were 5, the third wrong code would leave "2 essais", the fourth "1
// essai", and the fifth would spend the code.
std::string SignupService::wrong_code_reply(int& attempts, bool& spent) {
    ++attempts;
    const int left = CODE_MAX_ATTEMPTS - attempts;
    spent = left <= 0;
    if (spent) return TOO_MANY_TRIES;
    return format_text("Code incorrect (encore %d essai%s).", left, left > 1 ? "s" : "");
}

// ---------------------------------------------------------------------------------------

void SignupService::try_send_account_code(const std::string& username, const std::string& password,
                                          const std::string& raw_email, int peer, bool converting) {
    if (!_network.is_admitted(peer)) {
        reply_code(peer, false, AccountHost::QUEUE_WAIT_MESSAGE, "");
        return;
    }
    // Normalised once at the start, so the checks, the limits and the pending entry all work on
    // the same form of the address.
    const std::string email = AccountRules::normalise_email(raw_email);
    const int64_t now = _network.now_msec();
    // The first refusal wins: later checks run while the text is still empty, and the player gets
    // one reason at a time.
    std::string refusal;
    // A converting guest is judged by validate_conversion instead of login_taken, because the
    // account being converted is the one its connection is using.
    if (converting)
        refusal = _network.guests().validate_conversion(peer);
    else if (_network.login_taken(peer))
        refusal = AccountHost::ALREADY_LOGGED_IN_MESSAGE;
    // This counts accounts created, not codes asked for, and holds for conversions as well.
    if (refusal.empty() && creations(peer) >= MAX_ACCOUNT_CREATIONS_PER_PEER)
        refusal = "Trop de comptes créés depuis cette connexion.";
    if (refusal.empty()) refusal = AccountRules::username_shape_error(username);
    if (refusal.empty() && AccountRules::character_count(password) < static_cast<size_t>(AccountRules::PASSWORD_MIN))
        refusal = format_text("Le mot de passe doit faire au moins %d caractères.", AccountRules::PASSWORD_MIN);
    if (refusal.empty()) refusal = username_taken_error(username);
    if (refusal.empty()) refusal = AccountRules::email_format_error(email);
    if (refusal.empty()) refusal = email_taken_error(email);
    // The limits are asked here, but the request is noted further down, after a code has been
    // made. A refusal for a short password or a taken name therefore doesn't reach note_request.
    if (refusal.empty()) refusal = _limits.request_refusal(peer, email, now, _network.share_address(peer));
    if (!refusal.empty()) {
        reply_code(peer, false, refusal, "");
        return;
    }
    auto code = AccountRules::new_code();
    if (!code) {
        reply_code(peer, false, "Impossible d'envoyer l'email pour le moment. Réessaie plus tard.", "");
        return;
    }
    // While the code is awaited, the entry holds a salted hash, not the password itself.
    PendingSignup pending;
    pending.username = username;
    pending.salt = PasswordHasher::new_salt();
    pending.hash = PasswordHasher::hash_password(password, pending.salt);
    pending.email = email;
    pending.code = *code;
    pending.expires = now + CODE_TTL_MS;
    // The guest's current name is fixed now; its presence is what later sends the confirmation
    // down the conversion path.
    if (converting) pending.convert_from = _network.peer_username(peer);
    // Started before the mail goes out, so the slow derivation can run while the player waits for
    // the code. It must come before the move below, which empties `pending`.
    derive_later(username, password, pending.salt, pending.hash);
    // A new request replaces the peer's earlier entry, so the previous code stops working and the
    // wrong tries start afresh.
    _pending_accounts[peer] = std::move(pending);
    // Noted before the send, so a mail that fails still counts against the limits.
    _limits.note_request(peer, email, now, _network.share_address(peer));
    if (!send_mail(email, *code, username, "signup")) {
        // The player can't receive this code, so the entry goes. A derivation still under way then
        // finds no matching salt and hash, and its result is dropped.
        _pending_accounts.erase(peer);
        reply_code(peer, false, "Impossible d'envoyer l'email pour le moment. Réessaie plus tard.", "");
        return;
    }
    if (_network.hosts_accounts())
        engine::log_info(
            format_text("Serveur dédié : code d'inscription envoyé pour \"%s\" (pair %d).", username.c_str(), peer));
    reply_code(peer, true, "", email);
}

// The checks run from the connection to the entry, its age, the code and last the names, so a
// wrong or expired code doesn't reveal whether the name has been taken meanwhile.
void SignupService::try_confirm_account(const std::string& code, int peer) {
    if (!_network.is_admitted(peer)) {
        reply_code(peer, false, AccountHost::QUEUE_WAIT_MESSAGE, "");
        return;
    }
    auto it = _pending_accounts.find(peer);
    if (it == _pending_accounts.end()) {
        reply_code(peer, false, "Aucune inscription en cours : redemande un code.", "");
        return;
    }
    // This refers into the map, so it is dead once the entry is erased; the refusals below erase
    // and return at once.
    PendingSignup& pending = it->second;
    // A plain sign-up may not land in a second account of a logged-in connection.
    if (!pending.convert_from && _network.login_taken(peer)) {
        reply_code(peer, false, AccountHost::ALREADY_LOGGED_IN_MESSAGE, "");
        return;
    }
    const int64_t now = _network.now_msec();
    if (now > pending.expires) {
        _pending_accounts.erase(it);
        reply_code(peer, false, "Code expiré : redemande un code.", "");
        return;
    }
    if (!AccountRules::code_matches(code, pending.code)) {
        bool spent = false;
        // The reply is built before the erase because the counter lives in the entry.
        std::string reply = wrong_code_reply(pending.attempts, spent);
        if (spent) _pending_accounts.erase(it);
        reply_code(peer, false, reply, "");
        return;
    }
    // The name and the address were free when the code was asked for, but another player may have
    // taken either since then.
    std::string taken = username_taken_error(pending.username);
    if (taken.empty()) taken = email_taken_error(pending.email);
    if (!taken.empty()) {
        _pending_accounts.erase(it);
        reply_code(peer, false, taken, "");
        return;
    }
    if (pending.convert_from) {
        // Moved out first, because erasing the entry destroys what `pending` refers to.
        PendingSignup done = std::move(pending);
        _pending_accounts.erase(it);
        _network.guests().finish_conversion(done, peer);
        return;
    }
    const PendingSignup& done = pending;
    Variant record = Variant::object();
    record["salt"] = done.salt;
    record["hash"] = done.hash;
    record["email"] = done.email;
    record["created"] = _network.unix_now();
    // A record without this entry is still complete: verify accepts the salt and hash, and offers
    // the iterated form at the first successful login.
    if (done.kdf) record[std::string(PasswordHasher::KDF_KEY)] = *done.kdf;
    AccountStore& store = _network.account_store();
    store.set_record(done.username, record);
    // finish_signup lifts this hold whether the write succeeded or not.
    store.hold_until_written(done.username);
    // The record holds the name meanwhile, so nobody else signs up under it; the player is
    // let in once the file on disk has it.
    store.save_in_background(
        [this, peer, done](bool written) mutable { finish_signup(peer, std::move(done), written); });
}

void SignupService::finish_signup(int peer, PendingSignup done, bool written) {
    AccountStore& store = _network.account_store();
    store.release_hold(done.username);
    // The write took time and the player may have left, so the result is settled first and the
    // connection is used only if it is still there.
    const bool here = _network.peer_connected(peer);
    if (!written) {
        // An account only in memory would be gone at the next stop: the player is not let in,
        // and the sign-up stays pending so the same code can be sent again.
        store.erase_record(done.username);
        engine::log_error(format_text("Compte \"%s\" non créé : le fichier des comptes n'a pas pu être écrit.",
                                      done.username.c_str()));
        if (!here) return;
        _pending_accounts.emplace(peer, std::move(done));
        reply_code(peer, false, SAVE_FAILED, "");
        return;
    }
    // Counted after the write, so a failed one doesn't use up one of the creations allowed to the
    // connection.
    note_creation(peer);
    if (_network.hosts_accounts())
        engine::log_info(format_text("Serveur dédié : compte \"%s\" créé par le pair %d (email confirmé).",
                                     done.username.c_str(), peer));
    // The account stays even though its player has gone; a normal login opens it later.
    if (!here) return;
    const std::string account = done.username;
    // The success reply is handed over as a callback, so complete_authentication decides when it
    // is sent.
    _network.complete_authentication(peer, account, [this, peer] { _network.reply_login(peer, true, ""); });
}

void SignupService::try_send_reset_code(const std::string& raw_email, int peer) {
    if (!_network.is_admitted(peer)) {
        reply_reset(peer, false, AccountHost::QUEUE_WAIT_MESSAGE, "");
        return;
    }
    const std::string email = AccountRules::normalise_email(raw_email);
    const int64_t now = _network.now_msec();
    std::string refusal;
    if (_network.login_taken(peer)) refusal = AccountHost::ALREADY_LOGGED_IN_MESSAGE;
    if (refusal.empty()) refusal = AccountRules::email_format_error(email);
    if (refusal.empty()) refusal = _limits.request_refusal(peer, email, now, _network.share_address(peer));
    // Resets have a limit of their own on the address, on top of the one shared with sign-up
    // requests.
    if (refusal.empty()) refusal = _limits.reset_refusal(email, now);
    if (!refusal.empty()) {
        reply_reset(peer, false, refusal, "");
        return;
    }
    // Both notes are made before the account is looked up, so an unknown address uses up the
    // limits like a known one.
    _limits.note_request(peer, email, now, _network.share_address(peer));
    _limits.note_reset(email, now);
    // The older code is dropped first, so it stops working even if no new one can be made.
    _pending_resets.erase(peer);
    // A pending reset is made whether or not an account uses the address, so neither the
    // reply nor its work tells the two apart.
    auto code = AccountRules::new_code();
    // Empty when no account uses the address. The entry then takes guesses like a real one, and
    // even the right code ends in "Compte introuvable".
    const std::string account = username_for_email(email);
    if (code) _pending_resets[peer] = PendingReset{account, email, *code, now + CODE_TTL_MS, 0};
    // The answer goes before any mail process starts, so its timing says nothing either.
    reply_reset(peer, true, "", email);
    if (!code || account.empty()) return;
    if (send_mail(email, *code, account, "reset")) {
        if (_network.hosts_accounts())
            engine::log_info(format_text("Serveur dédié : code de nouveau mot de passe envoyé pour \"%s\" (pair %d).",
                                         account.c_str(), peer));
    } else {
        // The player has already been answered, so a failed send appears in the log alone, and the
        // entry stays until it is replaced, spent or expired.
        engine::log_error(format_text("Mot de passe oublié : envoi impossible pour \"%s\".", account.c_str()));
    }
}

void SignupService::try_reset_password(const std::string& code, const std::string& new_password, int peer) {
    if (!_network.is_admitted(peer)) {
        reply_reset(peer, false, AccountHost::QUEUE_WAIT_MESSAGE, "");
        return;
    }
    if (_network.login_taken(peer)) {
        reply_reset(peer, false, AccountHost::ALREADY_LOGGED_IN_MESSAGE, "");
        return;
    }
    // Tested before the code, so a password that is too short doesn't cost a try.
    if (AccountRules::character_count(new_password) < static_cast<size_t>(AccountRules::PASSWORD_MIN)) {
        reply_reset(peer, false,
                    format_text("Le mot de passe doit faire au moins %d caractères.", AccountRules::PASSWORD_MIN), "");
        return;
    }
    const int64_t now = _network.now_msec();
    auto it = _pending_resets.find(peer);
    // No request and an expired one get the same sentence; the expired entry is removed on the
    // way.
    if (it == _pending_resets.end() || now > it->second.expires) {
        if (it != _pending_resets.end()) _pending_resets.erase(it);
        reply_reset(peer, false, "Code incorrect ou expiré : redemande un code.", "");
        return;
    }
    PendingReset& pending = it->second;
    // Guesses are counted per address too: a new connection brings no new ones.
    if (_limits.reset_guesses_spent(pending.email, now)) {
        _pending_resets.erase(it);
        reply_reset(peer, false, TOO_MANY_TRIES, "");
        return;
    }
    if (!AccountRules::code_matches(code, pending.code)) {
        bool spent = false;
        std::string reply = wrong_code_reply(pending.attempts, spent);
        // A wrong guess counts twice, on this entry and on the address. Either limit ends the
        // entry: with tries left here but none for the address, the player is told to ask for a
        // new code.
        if (_limits.note_wrong_reset(pending.email, now)) {
            spent = true;
            reply = TOO_MANY_TRIES;
        }
        if (spent) _pending_resets.erase(it);
        reply_reset(peer, false, reply, "");
        return;
    }
    // Copied before the erase. The code is used up from here on, so a failed write below means
    // asking for another.
    const std::string account = pending.username;
    _pending_resets.erase(it);
    AccountStore& store = _network.account_store();
    // The name can be empty, for an address without an account, or the record may have gone since
    // the code was sent.
    Variant* record = account.empty() ? nullptr : store.record(account);
    if (!record) {
        reply_reset(peer, false, "Compte introuvable.", "");
        return;
    }
    // A full copy, iterated form included, so a failed write can bring the old password back
    // whole.
    const Variant before = *record;
    const std::string salt = PasswordHasher::new_salt();
    (*record)["salt"] = salt;
    (*record)["hash"] = PasswordHasher::hash_password(new_password, salt);
    // Kept to recognise this change later: the salt is new for each reset, so a different hash in
    // the callback means the record has been changed again.
    const std::string hash = engine::variant_string(*record, "hash");
    // The iterated form belongs to the old password; the new one is derived on a worker.
    record->erase(std::string(PasswordHasher::KDF_KEY));
    derive_later(account, new_password, salt, hash);
    store.mark_dirty();
    // The player is told the password changed only once the file holds it: otherwise the old
    // one, the one being revoked, would open the account again after a restart.
    store.save_in_background([this, account, peer, before, hash](bool written) {
        if (!written) {
            engine::log_error(format_text("Nouveau mot de passe de \"%s\" non enregistré.", account.c_str()));
            AccountStore& accounts = _network.account_store();
            // Put back only if nothing newer took the record's place meanwhile.
            if (Variant* held = accounts.record(account); held && engine::variant_string(*held, "hash") == hash) {
                *held = before;
                accounts.mark_dirty();
            }
            // The connection may have closed during the write; the record has been dealt with by
            // then either way.
            if (_network.peer_connected(peer))
                reply_reset(peer, false, "Impossible d'enregistrer le compte pour le moment. Réessaie plus tard.", "");
            return;
        }
        // Reached after a successful write, so a reset that failed leaves the counted login
        // failures as they were.
        _network.forget_login_failures(account);
        if (_network.hosts_accounts())
            engine::log_info(format_text("Serveur dédié : mot de passe de \"%s\" réinitialisé par email (pair %d).",
                                         account.c_str(), peer));
        // The peer may have left or logged in during the write. The new password holds in both
        // cases, and just the automatic login is skipped.
        if (_network.peer_connected(peer) && !_network.login_taken(peer))
            _network.complete_authentication(peer, account, [this, peer] { _network.reply_login(peer, true, ""); });
    });
}

void SignupService::derive_later(const std::string& account, const std::string& secret, const std::string& salt,
                                 const std::string& hash) {
    // The secret is submitted as a check against its own new salt and hash. has_kdf stays false,
    // so verify takes the old form, succeeds and returns the iterated form as an upgrade.
    StoredCredentials stored;
    stored.salt = salt;
    stored.hash = hash;
    // A full queue only means the first login derives it instead.
    if (auto ticket = _network.password_hasher().submit(secret, stored))
        _kdf_jobs[*ticket] = KdfJob{account, salt, hash};
}

void SignupService::kdf_ready(uint64_t ticket, const PasswordHasher::Verdict& verdict) {
    auto it = _kdf_jobs.find(ticket);
    // A ticket that derive_later didn't file, or one already handled, is ignored here.
    if (it == _kdf_jobs.end()) return;
    KdfJob job = std::move(it->second);
    _kdf_jobs.erase(it);
    // The job is forgotten even when no iterated form came out; the salt and hash remain valid,
    // and a later login can derive it.
    if (!verdict.ok || !verdict.upgraded_kdf) return;
    for (auto& [peer, pending] : _pending_accounts) {
        // Matched by salt and hash rather than by name: if the player has asked again with another
        // password, the entry has a new salt and this late result doesn't fit it.
        if (pending.salt == job.salt && pending.hash == job.hash) {
            pending.kdf = *verdict.upgraded_kdf;
            return;
        }
    }
    // Already an account (a confirmed sign-up or conversion, a reset): only while the secret
    // is still the one derived.
    AccountStore& store = _network.account_store();
    // The scan also goes by salt and hash, so it finds the record under whatever name it now has.
    // A record that already has an iterated form, from a login for instance, is passed over.
    for (auto& [name, record] : store.mutable_table().items()) {
        if (!record.is_object() || engine::variant_string(record, "salt") != job.salt ||
            engine::variant_string(record, "hash") != job.hash || record.contains(std::string(PasswordHasher::KDF_KEY)))
            continue;
        record[std::string(PasswordHasher::KDF_KEY)] = *verdict.upgraded_kdf;
        store.mark_dirty();
        // No callback is needed: if this write fails, the account still opens with its salt and
        // hash.
        store.save_in_background();
        return;
    }
}

}  // namespace velmora::game
