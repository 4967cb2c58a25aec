#pragma once
// AccountRules: the pure rules of account creation shared by the sign-up, reset and guest
// workers on the dedicated server: the shape of account names and addresses, and the
// random secrets (e-mail codes, guest names and tokens) drawn from the system's
// cryptographic source. No state; tools and tests call it directly.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::game {

class AccountRules {
public:
    static constexpr int USERNAME_MIN = 3;
    static constexpr int USERNAME_MAX = 20;
    static constexpr int PASSWORD_MIN = 6;
    static constexpr size_t EMAIL_MAX = 254;
    static constexpr std::string_view GUEST_PREFIX = "Invite-";
    static constexpr std::string_view GUEST_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

    // Trimmed (ASCII white space) and in lower case.
    static std::string normalise_email(std::string_view email);
    // The refusal for a name's length or characters, or "" (taken names are the caller's).
    static std::string username_shape_error(std::string_view username);
    // Characters counted as UTF-8 code points (a password is "at least 6 characters").
    static size_t character_count(std::string_view text);
    // For an address already normalised: "Entre ton adresse email." when empty, "Adresse
    // email invalide." when too long, holding control characters, starting its local part
    // with "-" or ".", or not matching the pattern; "" when acceptable. The length and
    // character tests run before any pattern, so a huge text costs nothing.
    static std::string email_format_error(std::string_view email);

    // Six decimal digits, zero-padded, from 4 random bytes (little-endian) modulo 1,000,000.
    // Nothing when the random source fails.
    static std::optional<std::string> new_code();
    // "Invite-" and 6 letters of GUEST_ALPHABET; nothing when the random source fails.
    static std::optional<std::string> new_guest_name();
    // 16 random bytes as 32 lower-case hex digits.
    static std::optional<std::string> new_token();
    // The sent code trimmed of ASCII white space, compared in constant time.
    static bool code_matches(std::string_view sent, std::string_view expected);
    static std::string trim(std::string_view text);
    static std::string lower(std::string_view text);
};

}  // namespace velmora::game
