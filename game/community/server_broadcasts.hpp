#pragma once
// ServerBroadcasts: what the dedicated server says to everyone on its own (the tip, the
// community invitation, the group and rule reminders on their timers) and the two files an
// operator drops beside the game's folder: `annonce.txt`, broadcast once and deleted, and
// `maintenance`, whose presence keeps everyone but administrators out (its text is the
// reason shown). The administrators' /maintenance command writes or deletes that file.
// Files are read as UTF-8 (a byte-order mark dropped, invalid bytes replaced, controls made
// spaces) and only once they stopped changing for a check interval, so a file still being
// written is never half-read. Owned by Moderation, whose login refusal asks it about
// maintenance; the network manager's timers call it. Server, main thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::game {

class CommandContext;

class ServerBroadcasts {
public:
    static constexpr const char* ANNOUNCE_FILE = "../annonce.txt";
    static constexpr const char* MAINTENANCE_FILE = "../maintenance";
    static constexpr double ANNOUNCE_CHECK_INTERVAL = 2.0;
    static constexpr const char* MAINTENANCE_MESSAGE = "Serveur en maintenance, merci de votre patience.";
    // Longest announcement sent: twice the longest chat line.
    static constexpr int ANNOUNCE_MAX_LENGTH = 400;
    static constexpr int MAINTENANCE_MAX_LENGTH = 400;
    static constexpr size_t OPERATOR_FILE_MAX_BYTES = 64 * 1024;

    // `game_folder` empty: the folder of the running executable.
    explicit ServerBroadcasts(CommandContext& context, std::filesystem::path game_folder = {});

    void set_game_folder(std::filesystem::path folder) { _game_folder = std::move(folder); }
    std::filesystem::path announce_path() const;
    std::filesystem::path maintenance_path() const;

    // At start, before listening: the files' absolute paths for the operator, and the
    // maintenance file read at once.
    void start();
    void broadcast_server_tip();
    void broadcast_discord();
    void broadcast_group_help();
    void broadcast_rule();
    void check_announce_file();
    void check_maintenance_file();

    const std::string& maintenance_message() const { return _maintenance_message; }
    // The maintenance step of the login refusal: "" lets the account in.
    std::string maintenance_refusal(const std::string& account);
    void admin_maintenance(const std::string& rest, int sender);

    // UTF-8 with a leading byte-order mark dropped, invalid bytes replaced by U+FFFD and
    // control characters made spaces, then stripped.
    static std::string clean_operator_text(std::string_view raw);

private:
    // The file's text once it has been still for a check interval; nothing when it does not
    // exist or is too fresh. `ready_now` skips the wait (the start).
    std::optional<std::string> read_settled(const std::filesystem::path& path, bool ready_now) const;
    void apply_maintenance(const std::string& message);

    CommandContext& _context;
    std::filesystem::path _game_folder;
    std::string _maintenance_message;
    int _next_server_tip = 0;
    // The announcement whose delete failed: its time, so it is neither sent nor logged again.
    std::optional<std::filesystem::file_time_type> _undeletable_announce;
};

}  // namespace velmora::game
