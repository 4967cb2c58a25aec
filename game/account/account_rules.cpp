/*
 * Checks, normalises and generates the short texts that accounts are built from. The two checks
 * return a French message, or an empty string when the text passes, so a caller tests the result
 * for emptiness. The generators all draw from random_bytes and return nullopt when it fails, so a
 * half-filled buffer never becomes a code, name or token. email_format_error relies on
 * normalise_email having run first, because its pattern accepts lower-case letters only.
 */
#include "game/account/account_rules.hpp"

#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <regex>

#include "game/account/password_hasher.hpp"

namespace velmora::game {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

template <size_t N>
bool random_bytes(std::array<unsigned char, N>& out) {
    // RAND_bytes reports success with 1 exactly; 0 and -1 are both failures, so a plain truth test
    // would take -1 for success.
    return RAND_bytes(out.data(), static_cast<int>(N)) == 1;
}

}  // namespace

std::string AccountRules::trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string AccountRules::lower(std::string_view text) {
    std::string out(text);
    // Only A to Z change. The bytes of a multi-byte UTF-8 character lie outside that range and
    // pass through intact.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string AccountRules::normalise_email(std::string_view email) { return lower(trim(email)); }

size_t AccountRules::character_count(std::string_view text) {
    size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
    // once, at its first byte: "é" (C3 A9) gives 1. The unsigned type keeps the mask free of sign
    // extension.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string AccountRules::username_shape_error(std::string_view username) {
    // The byte length settles the plain ASCII case. Twelve "é" take 24 bytes but count as 12
    // characters, so they get past the length message and meet the character message below.
    if (username.size() < static_cast<size_t>(USERNAME_MIN) || username.size() > static_cast<size_t>(USERNAME_MAX)) {
        // A multi-byte name may still have 3 to 20 characters: its characters are refused next.
        size_t n = character_count(username);
        if (n < static_cast<size_t>(USERNAME_MIN) || n > static_cast<size_t>(USERNAME_MAX)) {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "Le nom d'utilisateur doit faire entre %d et %d caractères.",
                          USERNAME_MIN, USERNAME_MAX);
            return buffer;
        }
    }
    for (char c : username) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return "Le nom d'utilisateur ne peut contenir que des lettres, chiffres, _ et -.";
    }
    return {};
}

std::string AccountRules::email_format_error(std::string_view email) {
    if (email.empty()) return "Entre ton adresse email.";
    constexpr const char* INVALID = "Adresse email invalide.";
    if (email.size() > EMAIL_MAX) return INVALID;
    for (unsigned char c : email)
        if (c < 32 || c == 127) return INVALID;
    // An address is handed to the mail script as an argument: one that looks like an option
    // or a hidden file name is no address we need.
    if (email.front() == '-' || email.front() == '.') return INVALID;
    // Compiled once, at the first call that gets this far, then reused.
    static const std::regex pattern("^[a-z0-9._%+-]+@[a-z0-9-]+(\\.[a-z0-9-]+)*\\.[a-z]{2,}$",
                                    std::regex::ECMAScript | std::regex::optimize);
    if (!std::regex_match(email.begin(), email.end(), pattern)) return INVALID;
    return {};
}

std::optional<std::string> AccountRules::new_code() {
    std::array<unsigned char, 4> bytes{};
    if (!random_bytes(bytes)) return std::nullopt;
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    char buffer[8];
    // The remainder is at most 999999, so six digits and the terminator fit in 8 bytes. Bytes 41
    // 42 0F 00 make 1000001, which gives "000001".
    std::snprintf(buffer, sizeof buffer, "%06u", value % 1'000'000u);
    return std::string(buffer);
}

std::optional<std::string> AccountRules::new_guest_name() {
    std::array<unsigned char, 6> bytes{};
    if (!random_bytes(bytes)) return std::nullopt;
    std::string name(GUEST_PREFIX);
    // The alphabet has 32 characters and 256 is a multiple of 32, so the remainder favours none of
    // them. An alphabet of another length could lose that. Byte 33 gives index 1, "B".
    for (unsigned char b : bytes) name += GUEST_ALPHABET[b % GUEST_ALPHABET.size()];
    return name;
}

std::optional<std::string> AccountRules::new_token() {
    std::array<unsigned char, 16> bytes{};
    if (!random_bytes(bytes)) return std::nullopt;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // High half first: byte AF becomes "af".
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out;
}

bool AccountRules::code_matches(std::string_view sent, std::string_view expected) {
    // Only the sent text is trimmed; the expected code must already be stored without surrounding
    // white space.
    return PasswordHasher::constant_time_equal(trim(sent), expected);
}

}  // namespace velmora::game
