/*
 * Keeps rise times in one JSON object on disk and turns a recorded time into a waiting time.
 * Reading and writing both load the whole file through the same helper, so nothing is cached
 * between calls.
 */
#include "game/monster/world_boss_schedule.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/variant.hpp"
#include "engine/core/write_failure_log.hpp"

namespace velmora::game {

std::filesystem::path WorldBossSchedule::default_path() { return engine::user_dir() / STATE_FILE; }

namespace {

engine::Variant read_object(const std::filesystem::path& path) {
    const auto text = engine::read_text(path);
    if (!text) return engine::Variant::object();
    // Damaged text and valid JSON of another type both end as an empty object, so callers look up
    // keys without checking the type.
    engine::Variant value = engine::Variant::parse(*text, nullptr, false);
    return value.is_object() ? value : engine::Variant::object();
}

}  // namespace

double WorldBossSchedule::read(const std::string& boss_id) const {
    const engine::Variant all = read_object(_path);
    const auto it = all.find(boss_id);
    if (it == all.end() || !it->is_number()) return 0.0;
    const double value = it->get<double>();
    return std::isfinite(value) ? value : 0.0;
}

bool WorldBossSchedule::write(const std::string& boss_id, double unix_seconds) const {
    engine::Variant all = read_object(_path);
    all[boss_id] = std::isfinite(unix_seconds) ? unix_seconds : 0.0;
    return engine::WriteFailureLog::shared().write(_path, all.dump());
}

double WorldBossSchedule::delay_after_start(double recorded, double now, double respawn_delay,
                                            double first_spawn_delay) {
    // A recorded 0 lands here too. With now 1,000 and a respawn delay of 7,200, a record of 4,000
    // waits 3,000 and one of 10,000 is cut from 9,000 to 7,200.
    if (!std::isfinite(recorded) || !std::isfinite(now) || recorded <= now) return first_spawn_delay;
    const double left = recorded - now;
    return std::isfinite(respawn_delay) && respawn_delay > 0.0 ? std::min(left, respawn_delay) : left;
}

}  // namespace velmora::game
