#pragma once
// AvatarProgression: what a character earned beyond its level: the titles it owns and the
// one it shows, the passives in its four slots, and the paragon points it spread, with the
// statistic bonuses the passives and the points give (applied by the authority only; an
// owner's client hears their effect in its statistics). Made and held by PlayerCharacter,
// whose owner requests ("_req_set_title", ...) check their sender and hand over here; the
// save manager fills and reads the fields through the avatar's record. Main thread, every peer.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "game/data/stat_table.hpp"

namespace velmora::game {

class PlayerCharacter;

class AvatarProgression {
public:
    static constexpr size_t MAX_TITLE_LENGTH = 40;  // code points
    static constexpr size_t MAX_TITLES = 64;
    // Longest paragon allocation a request may carry: one key per bonus stat.
    static constexpr size_t MAX_PARAGON_KEYS = BONUS_STAT_COUNT;

    explicit AvatarProgression(PlayerCharacter& avatar) : _avatar(avatar) {}

    std::vector<std::string> titles;
    std::string active_title;
    std::vector<std::string> passives;
    engine::Variant paragon_points = engine::Variant::object();
    bool paragon_seeded = false;
    // The account's paragon level and xp as the owner last heard them.
    int64_t paragon_level = 0;
    int64_t paragon_xp = 0;
    // Server: the account whose paragon level this character uses (its save's owner).
    std::string paragon_account;
    // A replica's account paragon level, from its snapshot; the emblem shows it.
    int64_t paragon_display_level = 0;

    engine::Signal<> titles_changed;
    engine::Signal<> passives_changed;
    engine::Signal<> paragon_changed;

    // --- titles --------------------------------------------------------------------------
    // The title as it may be stored: trimmed, cut at MAX_TITLE_LENGTH code points, and
    // empty when it is not valid UTF-8.
    static std::string cut_title(std::string_view title);
    // A saved list, cut and without doubles, and the shown title.
    void set_titles(const std::vector<std::string>& list, const std::string& active);
    // Owner: the displayed title ("" for none), through the server online.
    void request_set_title(const std::string& title);
    // Server or offline: a title the character owns (or "") becomes the displayed one.
    void server_set_active_title(const std::string& title);
    // Server: true when the title was added or removed; published only on a change.
    bool server_grant_title(const std::string& title);
    bool server_revoke_title(const std::string& title);
    // A viewer hears the shown title of another avatar.
    void receive_title(const std::string& title);

    // --- passives --------------------------------------------------------------------------
    // The refusal (French), or "" on success.
    std::string server_set_passive(int slot, const std::string& passive_id);
    void refresh_passive_bonuses();
    // Owner request; a refusal is shown locally offline.
    void request_set_passive(int slot, const std::string& passive_id);
    // Server: the owner's request, its sender checked; a refusal puts the owner's slots back.
    void owner_set_passive(int slot, const std::string& passive_id);

    // --- paragon ---------------------------------------------------------------------------
    // The points every character of the account may allocate: on the online server the
    // account's level, elsewhere the mirrored one.
    int64_t paragon_total_points() const;
    // A hero's points are set only by its leader (`by_leader`).
    std::string server_set_paragon_points(const engine::Variant& wanted, bool by_leader = false);
    // The payer (this avatar when null) is charged the reset cost.
    std::string server_reset_paragon(PlayerCharacter* payer = nullptr);
    void refresh_paragon_bonuses();
    void set_paragon(const engine::Variant& points, bool seeded);
    // Owner requests; a refusal is shown locally offline.
    void request_paragon_points(const engine::Variant& wanted);
    void request_paragon_reset();
    // Server: the owner's requests, their sender checked.
    void owner_paragon_points(const engine::Variant& wanted);
    void owner_paragon_reset();
    // Server, at the private set-up: the account link, the allocation the account's level
    // allows, the bonuses, and the experience a first seeding owes the account (handed out
    // once: the caller credits it after the character's file is written).
    void server_init_paragon(const engine::Variant& full_save);
    int64_t take_paragon_seed_xp() { return std::exchange(_paragon_seed_xp, 0); }
    // Owner: the paragon part of a private state; true when something changed.
    bool apply_paragon_mirror(const engine::Variant& block);

private:
    // The owner hears the list; the viewers hear the shown title only when it changed.
    void publish_title(bool shown_changed = true);
    void apply_totals(std::map<std::string, double>& applied,
                      const std::vector<std::pair<std::string, double>>& totals);

    PlayerCharacter& _avatar;
    std::map<std::string, double> _applied_passive_totals;
    std::map<std::string, double> _applied_paragon_totals;
    // Experience a first seeding moves to the account once the character's file is written.
    int64_t _paragon_seed_xp = 0;
};

}  // namespace velmora::game
