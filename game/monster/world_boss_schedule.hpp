#pragma once
// WorldBossSchedule: the world bosses' rise times in "world_boss.json" of the server's user
// folder, one key per boss id with the unix second of its next rise (0 while the boss is
// up). Writing keeps the other bosses' entries and goes through the atomic writer, with an
// error line when the file cannot be written; reading a missing or damaged file gives 0.
// Also decides how long a recorded rise still waits. Used by WorldBoss on the server, main
// thread.
#include <filesystem>
#include <string>

namespace velmora::game {

class WorldBossSchedule {
public:
    static constexpr const char* STATE_FILE = "world_boss.json";

    // The file in the process's user folder.
    static std::filesystem::path default_path();

    explicit WorldBossSchedule(std::filesystem::path path) : _path(std::move(path)) {}

    // The recorded rise of `boss_id`; 0 for a missing file, a non-object content, a missing
    // key or a value that is not a finite number.
    double read(const std::string& boss_id) const;
    // Sets the boss's entry; false (and one error line) when the file could not be written.
    bool write(const std::string& boss_id, double unix_seconds) const;

    // Seconds until the first rise after a start: the recorded time left when it lies in
    // the future (at most `respawn_delay`, so a clock jump or a hand-edited file cannot
    // push the boss away for days), else `first_spawn_delay`.
    static double delay_after_start(double recorded, double now, double respawn_delay, double first_spawn_delay);

    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace velmora::game
