#pragma once
// CodeLimits: the server's memory of e-mail code requests and of wrong reset codes. It
// keeps the three limits of code requests (per connection, per address within a minute,
// for the whole server within the hour, of which one client address may use only a share),
// caps reset codes per address (an hour and a day),
// and counts wrong reset codes per address across connections, so that reconnecting gives
// no fresh guesses. Owned by the sign-up worker on the dedicated server; memory only, a
// restart forgets it. Times are millisecond ticks of the tree's Clock.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/account/address_share.hpp"

namespace velmora::game {

class CodeLimits {
public:
    static constexpr int MAX_CODES_PER_PEER = 5;
    static constexpr int64_t RESEND_COOLDOWN_MS = 60'000;
    static constexpr int MAX_CODES_PER_HOUR = 60;
    // What one client address may take of the hourly cap.
    static constexpr int MAX_CODES_PER_CLIENT_HOUR = 10;
    static constexpr int64_t HOUR_MS = 3'600'000;
    static constexpr int64_t DAY_MS = 24 * HOUR_MS;
    static constexpr int MAX_RESETS_PER_ADDRESS_HOUR = 5;
    static constexpr int MAX_RESETS_PER_ADDRESS_DAY = 10;
    // Wrong reset codes one address may collect within the hour, whatever the connections.
    static constexpr int MAX_WRONG_RESET_CODES = 10;

    static constexpr const char* PEER_LIMIT =
        "Trop de codes demandés depuis cette connexion. Relance le jeu pour réessayer.";
    static constexpr const char* COOLDOWN =
        "Un code vient d'être envoyé à cette adresse : attends une minute avant d'en redemander un.";
    static constexpr const char* SERVER_LIMIT =
        "Trop de demandes de code en ce moment : réessaie dans quelques minutes.";
    static constexpr const char* ADDRESS_LIMIT = "Trop de codes demandés pour cette adresse : réessaie plus tard.";

    // The first of the request limits broken, or "". `client` is the connection's address.
    std::string request_refusal(int peer, const std::string& email, int64_t now, const std::string& client = {});
    // The reset cap of the address, or "" (tested after request_refusal).
    std::string reset_refusal(const std::string& email, int64_t now);
    // Counts an accepted request in the three counters (before its mail goes out).
    void note_request(int peer, const std::string& email, int64_t now, const std::string& client = {});
    void note_reset(const std::string& email, int64_t now);
    // A wrong reset code for the address; true when the address has now used up its guesses.
    bool note_wrong_reset(const std::string& email, int64_t now);
    bool reset_guesses_spent(const std::string& email, int64_t now);
    void forget_peer(int peer) { _codes_by_peer.erase(peer); }

private:
    static void prune(std::deque<int64_t>& times, int64_t now, int64_t window);

    std::unordered_map<int, int> _codes_by_peer;
    std::map<std::string, int64_t, std::less<>> _last_code_by_email;
    std::deque<int64_t> _code_times;
    AddressShare _client_share{MAX_CODES_PER_CLIENT_HOUR};
    std::map<std::string, std::deque<int64_t>, std::less<>> _reset_times;
    std::map<std::string, std::deque<int64_t>, std::less<>> _wrong_resets;
};

}  // namespace velmora::game
