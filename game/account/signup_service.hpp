#pragma once
// SignupService: the dedicated server's workers for accounts proven by e-mail: sign-up
// codes and their confirmation (a guest conversion included, which GuestAccounts finishes),
// password-reset codes and the reset itself. It owns the pending sign-ups and resets of
// each connection, the code limits, the per-connection creation count shared with guest
// accounts, and the mail sender. The network manager owns one, calls its workers from its
// remote calls (the sender is always the connection the call came from) and forgets a
// connection's state when it leaves. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/core/variant.hpp"
#include "game/account/code_limits.hpp"
#include "game/account/mail_sender.hpp"
#include "game/account/password_hasher.hpp"

namespace velmora::game {

class AccountHost;

class SignupService {
public:
    static constexpr int MAX_ACCOUNT_CREATIONS_PER_PEER = 3;
    static constexpr int64_t CODE_TTL_MS = 15 * 60 * 1000;
    static constexpr int CODE_MAX_ATTEMPTS = 5;

    struct PendingSignup {
        std::string username;
        std::string salt;
        std::string hash;
        std::string email;
        std::string code;
        int64_t expires = 0;
        int attempts = 0;
        std::optional<std::string> convert_from;
        // The iterated form of the password, once the worker has derived it.
        std::optional<engine::Variant> kdf;
    };
    struct PendingReset {
        std::string username;  // "" when no account uses the address
        std::string email;
        std::string code;
        int64_t expires = 0;
        int attempts = 0;
    };

    explicit SignupService(AccountHost& network);

    // Replaces the mail sender (the server start, and tests with their own script).
    void set_mail_sender(std::unique_ptr<MailSender> sender) { _mail = std::move(sender); }
    MailSender* mail_sender() { return _mail.get(); }

    void try_send_account_code(const std::string& username, const std::string& password, const std::string& email,
                               int peer, bool converting);
    void try_confirm_account(const std::string& code, int peer);
    void try_send_reset_code(const std::string& email, int peer);
    void try_reset_password(const std::string& code, const std::string& new_password, int peer);

    // The rule functions: the refusal, or "".
    std::string username_taken_error(const std::string& username) const;
    std::string email_taken_error(const std::string& email) const;
    // The first account, in table order, whose address is `email`; "" when none.
    std::string username_for_email(const std::string& email) const;

    // Whether the connection holds a sign-up or reset whose code has not expired.
    bool waits_for_code(int peer, int64_t now) const;
    void forget_peer(int peer);
    int creations(int peer) const;
    void note_creation(int peer) { ++_creations_by_peer[peer]; }
    // The 2 s timer: collects finished mail children.
    void reap_mail(int64_t now);
    const PendingSignup* pending_signup(int peer) const;
    // A new secret is stored first in the one-pass form; the iterated form is derived on
    // the hasher's workers and joins the pending sign-up or the record when it is ready.
    void derive_later(const std::string& account, const std::string& secret, const std::string& salt,
                      const std::string& hash);
    bool owns_ticket(uint64_t ticket) const { return _kdf_jobs.count(ticket) > 0; }
    bool deriving() const { return !_kdf_jobs.empty(); }
    void kdf_ready(uint64_t ticket, const PasswordHasher::Verdict& verdict);
    const PendingReset* pending_reset(int peer) const;

private:
    void reply_code(int peer, bool ok, const std::string& reason, const std::string& email);
    void reply_reset(int peer, bool ok, const std::string& reason, const std::string& email);
    bool send_mail(const std::string& email, const std::string& code, const std::string& username,
                   const std::string& kind);
    // "Code incorrect (encore %d essai%s)." or "Trop d'essais..." after counting one attempt.
    static std::string wrong_code_reply(int& attempts, bool& spent);
    // The outcome of a confirmed sign-up's write: the login, or the refusal.
    void finish_signup(int peer, PendingSignup done, bool written);

    AccountHost& _network;
    std::unique_ptr<MailSender> _mail;
    CodeLimits _limits;
    std::unordered_map<int, PendingSignup> _pending_accounts;
    std::unordered_map<int, PendingReset> _pending_resets;
    std::unordered_map<int, int> _creations_by_peer;
    struct KdfJob {
        std::string account;
        std::string salt;
        std::string hash;
    };
    std::unordered_map<uint64_t, KdfJob> _kdf_jobs;
};

}  // namespace velmora::game
