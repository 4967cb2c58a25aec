#pragma once
// Moderation: the sanctions of accounts and the staff's rights, kept in the account records
// (`moderator`, `ban`, `mute`, `kick`; `admin` is set only by the operator in the accounts
// file), so they hold across reconnections and restarts; the moderators' and
// administrators' commands that set and lift them; and, as the network manager's
// ModerationGate, the one refusal order every authentication passes (address log, ban,
// running expulsion, maintenance), the play refusal of the one-account-per-address rule and
// the mute of spoken lines. It owns the address log and the operator files, which take part
// in those answers. Installed by the game assembly as the manager's moderation door; the
// chat commands reach it through the chat service. Server, main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/account/moderation_gate.hpp"
#include "game/community/command_context.hpp"
#include "game/community/ip_log.hpp"
#include "game/community/server_broadcasts.hpp"

namespace velmora::game {

class Moderation : public ModerationGate {
public:
    static constexpr int MODERATION_MAX_HOURS = 24;
    static constexpr int MODERATION_REASON_MAX = 120;
    static constexpr const char* DURATION_INVALID = "Durée invalide : indique un nombre d'heures, %d au maximum.";
    static constexpr const char* STAFF_UNTOUCHABLE = "Impossible de sanctionner un membre de l'équipe de modération.";

    struct Folders {
        std::filesystem::path user;  // ip_log.json, ip_exceptions.json (empty: the user folder)
        std::filesystem::path game;  // beside which the operator files lie (empty: the executable's)
    };

    Moderation(NetworkManager& network, ChatService& chat, Folders folders = {});

    CommandContext& context() { return _context; }
    IpLog& ip_log() { return _ip_log; }
    ServerBroadcasts& broadcasts() { return _broadcasts; }

    // --- the gate ------------------------------------------------------------------------------
    std::string login_refusal(const std::string& account, int peer) override;
    std::string play_refusal(const std::string& account, int peer) override;
    std::string mute_refusal(int peer) override;
    void account_renamed(const std::string& old_name, const std::string& new_name) override {
        _ip_log.rename_account(old_name, new_name);
    }

    // --- the commands (the dispatcher checked the right) ----------------------------------------
    void moderate_timed(const std::string& kind, const std::string& rest, int sender);
    void admin_ban(const std::string& rest, int sender);
    void admin_lift_sanction(const std::string& kind, const std::string& target_name, int sender);
    void admin_set_moderator(bool add, const std::string& target_name, int sender);
    void admin_list_moderators(int sender);

    // --- rules ---------------------------------------------------------------------------------
    int64_t sanction_seconds_left(const std::string& account, const char* kind) const;
    // The ban's or running expulsion's refusal, "" when none.
    std::string sanction_refusal(const std::string& account) const;
    // "%d min" under an hour, "%d h %02d min" from an hour on; minutes rounded up.
    static std::string format_duration(int64_t seconds);
    static std::string with_reason(const std::string& text, const std::string& reason);
    // Hours written as digits with at most one "." or "," (nothing else); nothing otherwise.
    static std::optional<double> parse_hours(std::string_view word);

private:
    // The account a sanction may hit, "" after a refusal.
    std::string moderation_target(const std::string& target_name, int sender);

    CommandContext _context;
    IpLog _ip_log;
    ServerBroadcasts _broadcasts;
};

}  // namespace velmora::game
