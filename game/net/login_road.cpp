// The login road of the server: the version check, the password login and its verdicts.
#include "game/net/login_road.hpp"

#include <openssl/crypto.h>

#include <optional>

#include "engine/core/log.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/transport.hpp"
#include "game/account/account_host.hpp"
#include "game/account/account_store.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/service_host.hpp"

namespace velmora::game {

using engine::format_text;
using engine::log_info;
using engine::log_warn;

namespace {

constexpr const char* VERSION_MISMATCH =
    "Version différente de celle du serveur (serveur : %s, toi : %s). Mets à jour ton jeu.";

}  // namespace

LoginRoad::LoginRoad(AccountHost& accounts, ServiceHost& host) : _accounts(accounts), _host(host) {}

std::string LoginRoad::version_refusal(int peer) const {
    auto it = _version_sent.find(peer);
    return format_text(VERSION_MISMATCH, std::string(NetworkManager::GAME_VERSION).c_str(),
                       it == _version_sent.end() ? "?" : it->second.c_str());
}

void LoginRoad::forget_peer(int peer) {
    _version_passed.erase(peer);
    _version_sent.erase(peer);
    _peers_logging_in.erase(peer);
    _guard.forget_peer(peer);
}

void LoginRoad::clear() {
    _version_passed.clear();
    _version_sent.clear();
    _peers_logging_in.clear();
    _pending_logins.clear();
}

void LoginRoad::try_version_check(const std::string& client_version, int peer) {
    _version_sent[peer] = client_version;
    const bool ok = client_version == NetworkManager::GAME_VERSION;
    if (ok)
        _version_passed.insert(peer);
    else
        _version_passed.erase(peer);
    // A client of our version may send whole frames; strangers stay on small messages.
    if (auto* s = _host.session(); ok && s && s->has_transport() && peer > engine::Transport::SERVER_PEER)
        s->transport()->raise_message_limit(peer);
    std::string reason =
        ok ? std::string()
           : format_text(VERSION_MISMATCH, std::string(NetworkManager::GAME_VERSION).c_str(), client_version.c_str());
    if (auto* s = _host.session(); s && peer > engine::Transport::SERVER_PEER)
        s->call_remote_to(peer, &_host.node(), "_version_check_result", ok, reason);
    else
        _accounts.send_reply(engine::Transport::SERVER_PEER, "_version_check_result",
                             engine::Variant::array({ok, reason}));
}

StoredCredentials LoginRoad::unknown_name_credentials() {
    // Shaped like a stored record, so a name nobody has costs the same derivation as a
    // wrong password: the answer's timing tells nothing about which names exist.
    if (_unknown_name_salt.empty()) _unknown_name_salt = PasswordHasher::new_salt();
    StoredCredentials stored;
    stored.has_kdf = true;
    stored.kdf_iterations = _accounts.password_hasher().target_iterations();
    stored.kdf_salt = _unknown_name_salt;
    stored.kdf_hash = std::string(64, '0');
    return stored;
}

void LoginRoad::try_login(const std::string& username, const std::string& password, int peer) {
    if (_host.is_dedicated_server && peer > engine::Transport::SERVER_PEER && !_version_passed.count(peer)) {
        _accounts.reply_login(peer, false, version_refusal(peer));
        return;
    }
    if (!_accounts.is_admitted(peer)) {
        _accounts.reply_login(peer, false, NetworkManager::QUEUE_WAIT_MESSAGE);
        return;
    }
    // One connection, one account: a check under way counts as a login already.
    if (_accounts.login_taken(peer)) {
        _accounts.reply_login(peer, false, NetworkManager::ALREADY_LOGGED_IN_MESSAGE);
        return;
    }
    const int64_t now = _accounts.now_msec();
    std::string throttled = _guard.throttle_refusal(peer, _accounts.peer_address(peer), now);
    if (!throttled.empty()) {
        _accounts.reply_login(peer, false, throttled);
        return;
    }
    const engine::Variant* record = _accounts.account_store().record(username);
    if (!record) {
        auto ticket = _accounts.password_hasher().submit(password, unknown_name_credentials());
        if (!ticket) {
            _accounts.reply_login(peer, false, NetworkManager::LOGIN_BUSY_MESSAGE);
            return;
        }
        _pending_logins[*ticket] = PendingLogin{peer, username, {}, {}, 0, true};
        _peers_logging_in.insert(peer);
        return;
    }
    // A sign-up still being written may yet be taken back: its account is not there to enter.
    if (_accounts.account_store().awaiting_write(username)) {
        _accounts.reply_login(peer, false, NetworkManager::LOGIN_BUSY_MESSAGE);
        return;
    }
    if (int minutes = _guard.lock_minutes_left(username, now); minutes > 0) {
        _accounts.reply_login(peer, false,
                              format_text("Trop de tentatives : compte bloqué, réessaie dans %d min.", minutes));
        return;
    }
    if (engine::variant_bool(*record, "guest", false)) {
        _accounts.reply_login(peer, false,
                              "Compte invité : utilise le bouton « Jouer en invité » sur l'appareil où tu l'as créé.");
        return;
    }
    // Checks already under way for the name cover every try it has left.
    if (!_guard.begin_check(username, now)) {
        _accounts.reply_login(peer, false, NetworkManager::LOGIN_BUSY_MESSAGE);
        return;
    }
    StoredCredentials credentials = PasswordHasher::credentials_of(*record);
    auto ticket = _accounts.password_hasher().submit(password, credentials);
    if (!ticket) {
        _guard.end_check(username);
        _accounts.reply_login(peer, false, NetworkManager::LOGIN_BUSY_MESSAGE);
        return;
    }
    _pending_logins[*ticket] = PendingLogin{peer, username, std::move(credentials), password, 0, false};
    _peers_logging_in.insert(peer);
}

void LoginRoad::finish_login(uint64_t ticket, const PasswordHasher::Verdict& verdict) {
    auto it = _pending_logins.find(ticket);
    if (it == _pending_logins.end()) return;
    PendingLogin pending = std::move(it->second);
    _pending_logins.erase(it);
    _peers_logging_in.erase(pending.peer);
    struct Wipe {
        std::string& s;
        ~Wipe() {
            if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
        }
    } wipe{pending.secret};
    // The name's check ends here unless it is submitted again below.
    bool resubmitted = false;
    struct EndCheck {
        LoginGuard& guard;
        const PendingLogin& pending;
        const bool& resubmitted;
        ~EndCheck() {
            if (!pending.unknown_name && !resubmitted) guard.end_check(pending.account);
        }
    } end_check{_guard, pending, resubmitted};
    auto* s = _host.session();
    const bool local = pending.peer <= engine::Transport::SERVER_PEER;
    if (!local && (!s || !s->is_peer_connected(pending.peer))) return;  // gone while we checked
    const int64_t now = _accounts.now_msec();
    if (pending.unknown_name) {
        _guard.record_unknown_name(pending.peer, _accounts.peer_address(pending.peer), now);
        _accounts.reply_login(pending.peer, false, "Nom d'utilisateur inconnu.");
        return;
    }

    engine::Variant* record = _accounts.account_store().record(pending.account);
    if (!record) {
        _accounts.reply_login(pending.peer, false, "Nom d'utilisateur inconnu.");
        return;
    }
    // The secret changed while the check ran (a reset): the verdict is about the old one.
    // (The iterated form of the same secret arriving meanwhile changes nothing.)
    const StoredCredentials now_stored = PasswordHasher::credentials_of(*record);
    const bool same_secret = now_stored == pending.credentials ||
                             (!pending.credentials.has_kdf && now_stored.salt == pending.credentials.salt &&
                              now_stored.hash == pending.credentials.hash);
    if (!same_secret) {
        // The verdict is about the secret as it was: check again against the new one.
        std::optional<uint64_t> again;
        if (pending.retries < 3) again = _accounts.password_hasher().submit(pending.secret, now_stored);
        if (!again) {
            _accounts.reply_login(pending.peer, false, NetworkManager::LOGIN_BUSY_MESSAGE);
            return;
        }
        _pending_logins[*again] =
            PendingLogin{pending.peer, pending.account, now_stored, pending.secret, pending.retries + 1, false};
        _peers_logging_in.insert(pending.peer);
        resubmitted = true;
        return;
    }
    // Locked while this check ran: not even the right password opens it now.
    if (int minutes = _guard.lock_minutes_left(pending.account, now); minutes > 0) {
        if (!verdict.ok) _guard.record_unknown_name(pending.peer, _accounts.peer_address(pending.peer), now);
        _accounts.reply_login(pending.peer, false,
                              format_text("Trop de tentatives : compte bloqué, réessaie dans %d min.", minutes));
        return;
    }
    if (!verdict.ok) {
        bool locked = false;
        std::string reply = _guard.record_wrong_password(pending.account, pending.peer,
                                                         _accounts.peer_address(pending.peer), now, locked);
        log_warn(format_text("Serveur dédié : mot de passe faux pour \"%s\" (pair %d, %s).", pending.account.c_str(),
                             pending.peer, _accounts.peer_address(pending.peer).c_str()));
        if (locked)
            log_info(format_text(
                "Serveur dédié : compte \"%s\" bloqué %d min après %d mots de passe faux (dernier essai : pair %d).",
                pending.account.c_str(), static_cast<int>(LoginGuard::LOGIN_LOCK_MS / 60'000),
                LoginGuard::LOGIN_MAX_FAILURES, pending.peer));
        _accounts.reply_login(pending.peer, false, reply);
        return;
    }
    _guard.clear_name(pending.account);
    if (verdict.upgraded_kdf) {
        (*record)[std::string(PasswordHasher::KDF_KEY)] = *verdict.upgraded_kdf;
        // The old form still opens the account, so the stronger one can wait for the save
        // tick: a burst of logins then costs one write, not one flush to disk per login.
        _accounts.account_store().mark_dirty();
    }
    const int peer = pending.peer;
    const std::string account = pending.account;
    _accounts.complete_authentication(peer, account, [this, peer, account] {
        log_info(format_text("Serveur dédié : pair %d (%s) identifié en tant que \"%s\".", peer,
                             _accounts.peer_address(peer).c_str(), account.c_str()));
        _accounts.reply_login(peer, true, "");
    });
}

}  // namespace velmora::game
